#pragma once
// The local backend's leaderboards as data: the game's seven boards, each with one score per
// user, ranked by score (higher first; equal scores by the earlier upload), and their text.
//
// The text (the file "<user data>/online/leaderboards.txt", local_leaderboards.h):
//   tolmaran-leaderboards 1
//   entry <board> <user> <score> <upload> [<detail> ...]
// one line per score, where <board> is a kept board's name, <user> the user's 64-bit id in
// decimal (never 0, once per board), <score> and the details signed 32-bit decimals (at most
// kOnlineMaxLeaderboardDetails of them) and <upload> the upload's sequence number, which
// orders equal scores. A text that does not parse as a whole (no heading, a line that is not
// an entry, an unknown board, a number out of range, a user twice on a board) is damaged: it
// is refused whole rather than partly guessed at.
//
// Threads: main thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/online/leaderboard_names.h"
#include "platform/online/online.h"

namespace XK {


struct LocalLeaderboardEntry {
  uint64_t user = 0;
  int32_t score = 0;
  uint64_t upload = 0;
  std::vector<int32_t> details;
};

class LocalLeaderboardStore {
public:
  // The handle of a kept board; 0 for any other name.
  static uint64_t FindBoard(std::string_view name);

  // The board's entries in rank order (rank = place + 1); null for a handle not kept.
  const std::vector<LocalLeaderboardEntry>* Board(uint64_t board) const;
  // The user's rank on the board; 0 without a score there.
  int RankOf(uint64_t board, uint64_t user) const;
  // The ranks a download covers, in order: Global ranks start..end (counted from 1);
  // GlobalAroundUser start..end relative to the user's rank (none without a score); Friends
  // the user alone, since the local service knows no other player (start and end ignored).
  std::vector<int> Ranks(uint64_t board, OnlineLeaderboardRequest request, int start, int end, uint64_t user) const;

  // Stores the user's score (KeepBest keeps a better stored one, ForceUpdate replaces it);
  // whether the stored score changed. The board must be kept, the details at most
  // kOnlineMaxLeaderboardDetails.
  bool Upload(uint64_t board, uint64_t user, OnlineLeaderboardUpload method, int32_t score, const int32_t* details,
              int detailCount);

  std::string Format() const;
  // Replaces the boards with the text's; false for a damaged text, with `error` saying where
  // and why ("line 3: unknown board ...") and the boards left as they were.
  bool Parse(const std::string& text, std::string* error);

private:
  // Numbers the uploads afresh from 1 in their order (equal numbers stay equal), which keeps
  // every board's ranks.
  void RenumberUploads();

  std::array<std::vector<LocalLeaderboardEntry>, kLeaderboardNames.size()> m_boards;
  uint64_t m_nextUpload = 1;
};

} // namespace XK
