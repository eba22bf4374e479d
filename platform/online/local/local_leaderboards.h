#pragma once
// The local backend's leaderboards: the game's seven boards (local_leaderboard_store.h) kept in
// "<user data>/online/leaderboards.txt", so the scores of every game this user finished on
// this machine last across runs. The one player is the only user with scores (a file brought
// from elsewhere may hold others); "friends" is that player alone.
//
// The file is read when the services start and replaced whole through a temporary file and
// rename at every change of a score (platform/os/user_file_write.h): a crash leaves the old or the new file.
// A damaged file is logged with the reason, moved aside ("leaderboards.damaged.txt", or
// ".damaged-2.txt" and so on when that name is taken) so no later write destroys it, and the
// boards start empty. A write that fails is logged and answered as a failed upload, with the
// boards as they were.
//
// Answers arrive through the backend's callbacks (OnlineCallbacks::Run), like every other
// backend's; the last eight downloads stay readable.
//
// Threads: main thread only.

#include <deque>
#include <filesystem>
#include <utility>
#include <vector>

#include "platform/online/local/local_leaderboard_store.h"
#include "platform/online/online.h"

namespace XK {

class LocalLeaderboards final : public IOnlineLeaderboards {
public:
  // Reads the boards of `file` for the user `self`; answers go to `callbacks`.
  LocalLeaderboards(OnlineCallbacks& callbacks, uint64_t self, std::filesystem::path file);

  OnlineCall FindLeaderboard(const char* name) override;
  OnlineCall DownloadLeaderboardEntries(uint64_t board, OnlineLeaderboardRequest request, int start, int end) override;
  bool GetDownloadedLeaderboardEntry(uint64_t entries, int index, OnlineLeaderboardEntry* entry, int32_t* details,
                                     int detailCapacity) override;
  OnlineCall UploadLeaderboardScore(uint64_t board, OnlineLeaderboardUpload method, int32_t score, const int32_t* details,
                                    int detailCount) override;
  int GetLeaderboardEntryCount(uint64_t board) override;

private:
  void Load();
  // Moves a damaged file out of the way of later writes; false (logged) when it stays.
  bool SetDamagedFileAside();

  struct Download {
    uint64_t handle = 0;
    std::vector<std::pair<int, LocalLeaderboardEntry>> entries;  // {rank, entry}
  };

  OnlineCallbacks& m_callbacks;
  uint64_t m_self;
  std::filesystem::path m_file;
  LocalLeaderboardStore m_store;
  // False while a damaged file could not be moved aside: writing would destroy it.
  bool m_writable = true;
  std::deque<Download> m_downloads;
  uint64_t m_nextDownload = 1;
};

} // namespace XK
