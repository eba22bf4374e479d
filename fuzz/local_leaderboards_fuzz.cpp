// The local service's leaderboards file ("leaderboards.txt" in the user's folder): any text
// through the store's reader. A text it refuses must say why and leave the boards as they
// were. One it reads must keep each board in rank order with one score a user, and write back
// a text that reads again to the same boards; so must the boards after new scores on every
// board (a better one for the leader, another user's level with it), whatever numbers the text
// held.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/online/local/local_leaderboard_store.h"

namespace {

using XK::LocalLeaderboardEntry;
using XK::LocalLeaderboardStore;

// Every kept board in rank order (higher score first, equal scores by the earlier upload), with
// one score for each user and no user 0.
bool RanksHold(const LocalLeaderboardStore& store) {
  for (uint64_t board = 1; board <= XK::kLeaderboardNames.size(); ++board) {
    const std::vector<LocalLeaderboardEntry>& entries = *store.Board(board);
    for (size_t i = 0; i < entries.size(); ++i) {
      const LocalLeaderboardEntry& e = entries[i];
      if (e.user == 0 || store.RankOf(board, e.user) != static_cast<int>(i) + 1) return false;
      if (i == 0) continue;
      const LocalLeaderboardEntry& above = entries[i - 1];
      if (above.score < e.score || (above.score == e.score && above.upload > e.upload)) return false;
    }
  }
  return true;
}

// The store's text reads back to the same text.
bool WritesBack(const LocalLeaderboardStore& store) {
  const std::string text = store.Format();
  LocalLeaderboardStore read;
  std::string error;
  return read.Parse(text, &error) && read.Format() == text && RanksHold(read);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  LocalLeaderboardStore store;
  store.Upload(1, 7, XK::OnlineLeaderboardUpload::ForceUpdate, 70, nullptr, 0);
  const std::string before = store.Format();
  std::string error;
  if (!store.Parse(text, &error)) {
    if (error.empty() || store.Format() != before) __builtin_trap();
    return 0;
  }
  if (!RanksHold(store) || !WritesBack(store)) __builtin_trap();

  const int32_t details[] = {1, -1};
  for (uint64_t board = 1; board <= XK::kLeaderboardNames.size(); ++board) {
    const std::vector<LocalLeaderboardEntry>& entries = *store.Board(board);
    if (entries.empty()) continue;
    const LocalLeaderboardEntry leader = entries.front();
    const uint64_t other = leader.user == UINT64_MAX ? 1 : leader.user + 1;
    if (leader.score == INT32_MAX) {
      store.Upload(board, other, XK::OnlineLeaderboardUpload::ForceUpdate, leader.score, details, 2);
    } else {
      // The leader alone at the top, then another user level with it ranks second.
      if (!store.Upload(board, leader.user, XK::OnlineLeaderboardUpload::KeepBest, leader.score + 1, details, 2))
        __builtin_trap();
      store.Upload(board, other, XK::OnlineLeaderboardUpload::ForceUpdate, leader.score + 1, nullptr, 0);
      if (store.RankOf(board, leader.user) != 1 || store.RankOf(board, other) != 2) __builtin_trap();
    }
    if (!RanksHold(store)) __builtin_trap();
  }
  if (!WritesBack(store)) __builtin_trap();
  return 0;
}
