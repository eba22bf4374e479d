#pragma once
// Leaderboards for the game: XK::ILeaderboard over the online layer's leaderboards
// (online.h). The game names boards by integer ids, each registered with the service's
// board name. One object serves two independent activities, each with its own found board,
// busy flag and call result: reading (find a board, then download a range of its entries,
// kept as records with player names) and uploading (find a board, then upload a score with
// optional detail values).
//
// Answers: 0, kLeaderboardBusy (38) while the same activity has a request running or an
// upload's details are still pending, kLeaderboardNoBoard (57) for an upload without a
// found board. Read states: -2 new, 3 finding, 5 downloading, 6 entries ready, -1 nothing
// can be read (no service, the board not found, no entries sent; the log says which); upload
// states: -2 new, 3 finding, 6 found, -1 not found.
//
// Ownership: xk_CreateLeaderboard's object belongs to the caller; destroying it with a
// request in flight unbinds the request, so no handler runs on the freed object.
// Threads: main thread; handlers run inside xk_Steam_RunCallbacks.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/online/online.h"

namespace XK {

inline constexpr int kLeaderboardBusy = 38;
inline constexpr int kLeaderboardNoBoard = 57;

inline constexpr int32_t kLeaderboardStateNew = -2;
inline constexpr int32_t kLeaderboardStateNotFound = -1;
inline constexpr int32_t kLeaderboardStateFinding = 3;
inline constexpr int32_t kLeaderboardStateDownloading = 5;
inline constexpr int32_t kLeaderboardStateReady = 6;

// Request types of SetRequestType.
inline constexpr int32_t kLeaderboardAroundUser = 0;
inline constexpr int32_t kLeaderboardGlobal = 1;
inline constexpr int32_t kLeaderboardFriends = 2;

struct LeaderboardEntry {
  std::string playerName;
  int32_t globalRank = 0;
  int32_t score = 0;
  uint32_t userAccount = 0;  // the low 32 bits of the user's id
  std::vector<std::pair<int32_t, int32_t>> details;  // {index, value}
  int32_t detailCount = 0;
};

class ILeaderboard {
public:
  virtual int Initialise() = 0;
  virtual void Update() = 0;
  virtual void ReservedSlot2(int32_t value) = 0;
  virtual void AddBoard(const std::string& name, int32_t id) = 0;
  virtual int FindBoard(int32_t id) = 0;
  virtual int FindUploadBoard(int32_t id) = 0;
  virtual int UploadScoreToReadBoard(int32_t score, const int32_t* details, int32_t detailCount) = 0;
  virtual int UploadScore(int32_t score, const int32_t* details, int32_t detailCount) = 0;
  virtual int DownloadEntries(int32_t start, int32_t end) = 0;
  virtual void GetBoardName(std::string* out) const = 0;
  virtual int32_t GetBoardId() const = 0;
  virtual int32_t GetState() const = 0;
  virtual void SetState(int32_t state) = 0;
  virtual void SetEntryCount(int32_t count) = 0;
  virtual void SetDetailCount(int32_t count) = 0;
  virtual int32_t GetEntryCount() const = 0;
  virtual void CopyEntries(std::vector<LeaderboardEntry>* out) const = 0;
  virtual int32_t GetBoardEntryCount() = 0;
  virtual int32_t GetRangeStart() const = 0;
  virtual void SetRangeStart(int32_t start) = 0;
  virtual void SetRequestType(int32_t type) = 0;
  virtual bool IsBusy() const = 0;
  virtual bool IsUploadBusy() const = 0;
  virtual uint8_t GetUserFlag() const = 0;
  virtual void SetUserFlag(uint8_t flag) = 0;
  virtual int ReservedSlot25() = 0;
  virtual void SetUserOnly(uint8_t userOnly) = 0;
  virtual ~ILeaderboard() = default;
};

class CSteamLeaderboard final : public ILeaderboard {
public:
  // Null: the running services (xk_Online_Get) at Initialise.
  explicit CSteamLeaderboard(IOnline* online = nullptr) : m_online(online) {}

  int Initialise() override;
  void Update() override {}
  void ReservedSlot2(int32_t) override {}
  void AddBoard(const std::string& name, int32_t id) override { m_boards.emplace(id, name); }
  int FindBoard(int32_t id) override;
  int FindUploadBoard(int32_t id) override;
  int UploadScoreToReadBoard(int32_t score, const int32_t* details, int32_t detailCount) override;
  int UploadScore(int32_t score, const int32_t* details, int32_t detailCount) override;
  int DownloadEntries(int32_t start, int32_t end) override;
  void GetBoardName(std::string* out) const override { *out = m_readName; }
  int32_t GetBoardId() const override { return m_readId; }
  int32_t GetState() const override { return m_state; }
  void SetState(int32_t state) override { m_state = state; }
  void SetEntryCount(int32_t count) override { m_entryCount = count; }
  void SetDetailCount(int32_t count) override { m_detailCount = count; }
  int32_t GetEntryCount() const override { return static_cast<int32_t>(m_entries.size()); }
  void CopyEntries(std::vector<LeaderboardEntry>* out) const override;
  int32_t GetBoardEntryCount() override;
  int32_t GetRangeStart() const override { return m_rangeStart; }
  void SetRangeStart(int32_t start) override { m_rangeStart = start; }
  void SetRequestType(int32_t type) override;
  bool IsBusy() const override { return m_busy; }
  bool IsUploadBusy() const override { return m_uploadBusy; }
  uint8_t GetUserFlag() const override { return m_userFlag; }
  void SetUserFlag(uint8_t flag) override { m_userFlag = flag; }
  int ReservedSlot25() override { return 0; }
  void SetUserOnly(uint8_t userOnly) override { m_userOnly = userOnly; }

  int32_t GetUploadState() const { return m_uploadState; }

private:
  void OnReadBoardFound(const OnlineResult& result);
  void OnUploadBoardFound(const OnlineResult& result);
  void OnEntriesDownloaded(const OnlineResult& result);
  int Upload(uint64_t board, int32_t score, const int32_t* details, int32_t detailCount);
  // Logs why the board being read shows nothing ("ONLINE: [board] ...").
  void LogReadFailure(const char* why) const;

  IOnline* m_online;
  int32_t m_state = kLeaderboardStateNew;
  IOnlineLeaderboards* m_service = nullptr;
  bool m_busy = false;
  uint64_t m_readBoard = 0;
  int32_t m_entryCount = 0;
  int32_t m_rangeStart = 0;
  std::string m_readName;
  int32_t m_readId = -1;
  OnlineLeaderboardRequest m_requestType = OnlineLeaderboardRequest::Friends;
  std::vector<int32_t> m_pendingDetails;
  int32_t m_pendingDetailCount = 0;
  int32_t m_detailCount = 0;
  uint8_t m_userFlag = 0;
  uint8_t m_userOnly = 0;
  bool m_uploadBusy = false;
  uint64_t m_uploadBoard = 0;
  std::string m_uploadName;
  int32_t m_uploadId = -1;
  int32_t m_uploadState = kLeaderboardStateNew;
  std::vector<LeaderboardEntry> m_entries;
  std::map<int32_t, std::string> m_boards;
  // One per activity: a find for uploading never unbinds a find for reading that is still
  // running (the two may run at the same time).
  OnlineCallResult m_readFound;
  OnlineCallResult m_uploadFound;
  OnlineCallResult m_scoreUploaded;
  OnlineCallResult m_entriesDownloaded;
};

} // namespace XK

// A new, not yet initialised leaderboard object (null when out of memory).
XK::ILeaderboard* xk_CreateLeaderboard();
