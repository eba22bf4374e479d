#pragma once
// The hub's leaderboards, kept in one SQLite file so they outlive the daemon: the seven boards
// the game registers, each holding at most one entry per user (score, details, the order of
// upload), the names users last logged on with, and friendships (set by the operator).
//
// Ranks count from 1: a higher score ranks first, and of equal scores the one uploaded first.
// Each board's order is also kept in memory (HubRankIndex, loaded by Open), so an upload and a
// download cost O(log n) in the board's size: no request walks a whole board.
//
// The file also keeps each account's salted secret hash (HubAccountKey), when it was claimed
// (seconds since 1970) and whether it was used since (a later log-on or a score).
//
// Threads: the daemon's thread only.

#include "platform/online/hub/hub_protocol.h"
#include "platform/online/leaderboard_names.h"
#include "tools/hub/hub_accounts.h"
#include "tools/hub/hub_rank_index.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace XK {

// The boards every hub holds, by the names the game asks for.

class HubLeaderboards {
public:
  HubLeaderboards() = default;
  ~HubLeaderboards();
  HubLeaderboards(const HubLeaderboards&) = delete;
  HubLeaderboards& operator=(const HubLeaderboards&) = delete;

  // Opens or creates the file and the seven boards; false with *error set when it cannot.
  bool Open(const std::string& path, std::string* error);

  // The board's handle (above 0); 0 for a name that is not one of the boards.
  uint64_t FindBoard(const std::string& name) const;
  // Entries on the board; -1 for an unknown board.
  int32_t EntryCount(uint64_t board) const;

  // Remembers the name a user goes by, for the entries' names.
  bool SetUserName(uint64_t user, const std::string& name);
  // The name last stored for the user; false when there is none.
  bool UserName(uint64_t user, std::string* name) const;
  bool AddFriends(uint64_t a, uint64_t b);

  // The key stored for the account; false when it has none yet.
  bool AccountKey(uint64_t user, HubAccountKey* key) const;
  bool SetAccountKey(uint64_t user, const HubAccountKey& key, int64_t claimed);
  void MarkAccountUsed(uint64_t user);
  size_t AccountCount() const;
  // Deletes the accounts claimed before `claimedBefore` and never used since, but those in `keep`;
  // how many.
  size_t PruneUnusedAccounts(int64_t claimedBefore, const std::set<uint64_t>& keep);

  // Stores the user's score: KeepBest keeps a better or equal stored score (and its details).
  HubUploaded Upload(uint64_t board, uint64_t user, HubUploadMethod method, int32_t score,
                     const std::vector<int32_t>& details);

  // Global: ranks start to end. AroundUser: ranks start to end relative to the user's (the
  // window moved inside the board at its ends; nothing when the user has no entry). Friends: the
  // user's and the friends' entries, the range ignored. At most kHubMaxEntries in rank order;
  // false for an unknown board or a storage error.
  bool Download(uint64_t board, uint64_t user, HubRange range, int32_t start, int32_t end,
                std::vector<HubEntry>* out) const;

private:
  bool Exec(const char* sql, std::string* error) const;
  bool LoadRanks(std::string* error);
  bool HasColumn(const char* table, const std::string& column) const;
  const HubRankIndex* Ranks(uint64_t board) const;
  // The user's entry on the board with its name, ranked; false when there is none.
  bool Entry(uint64_t board, uint64_t user, HubEntry* out) const;
  bool RankRange(uint64_t board, int32_t first, int32_t last, std::vector<HubEntry>* out) const;

  sqlite3* m_db = nullptr;
  std::map<uint64_t, HubRankIndex> m_ranks;  // by board
  int64_t m_lastSeq = 0;
};

} // namespace XK
