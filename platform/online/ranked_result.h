#pragma once
// The result of a ranked network game as it travels with each player's new rating to a shared
// leaderboard: the upload's details. A board's keeper (the hub) holds a game to one result with
// it: each player's rating moves once per game, and in a duel the second report takes the
// opposite of the first one's change, whatever its machine saw (two machines that lost each
// other may each believe it won).
//
// Details: [kRankedResultTag, game id low 32 bits, game id high 32 bits, rating before the game,
// outcome, rated opponents]. The game id is the online lobby the game was played in.

#include <cstdint>
#include <vector>

namespace XK {

inline constexpr int32_t kRankedResultTag = 0x4B4E4152;  // "RANK" in little-endian bytes
inline constexpr size_t kRankedResultDetails = 6;

enum class RankedOutcome : int32_t { Lost = 0, Won = 1, Even = 2 };

struct RankedResult {
  uint64_t game = 0;
  int32_t before = 0;
  RankedOutcome outcome = RankedOutcome::Even;
  int32_t opponents = 0;
};

inline std::vector<int32_t> RankedResultDetails(const RankedResult& r)
{
  return {kRankedResultTag, static_cast<int32_t>(r.game & 0xFFFFFFFFu), static_cast<int32_t>(r.game >> 32), r.before,
          static_cast<int32_t>(r.outcome), r.opponents};
}

// False for details that are no ranked result (another board's, too short, an unknown outcome,
// no game id or no opponent).
inline bool ReadRankedResult(const std::vector<int32_t>& d, RankedResult* out)
{
  if (d.size() < kRankedResultDetails || d[0] != kRankedResultTag || d[4] < 0 || d[4] > 2 || d[5] < 1)
    return false;
  out->game = static_cast<uint64_t>(static_cast<uint32_t>(d[1])) | static_cast<uint64_t>(static_cast<uint32_t>(d[2])) << 32;
  out->before = d[3];
  out->outcome = static_cast<RankedOutcome>(d[4]);
  out->opponents = d[5];
  return out->game != 0;
}

} // namespace XK
