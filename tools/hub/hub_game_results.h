#pragma once
// One result per ranked game on the hub's boards (platform/online/ranked_result.h): every
// player's rating upload carries its game's result, and the hub holds each game to one.
//
// Rules:
// - Only a player of the game reports for it: a user who was a member of the game's lobby (the
//   hub notes each member as it joins or makes a lobby).
// - A player's rating moves once per game and board: a second report of the same player changes
//   nothing.
// - In a duel (one rated opponent) the first report decides: the other player's report is
//   stored as its rating before the game minus the first one's change, so the board stays
//   zero-sum even when the two machines lost each other and each believes it won.
// - With more players each report stands, but a second player claiming the win is refused.
// Bounded: the lobbies' players and the games' reports of the last kHubResultGames lobbies only.
//
// Threads: the daemon's thread only.

#include "platform/online/ranked_result.h"

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <utility>

namespace XK {

inline constexpr size_t kHubResultGames = 4096;

class HubGameResults {
public:
  // The user joined (or made) the lobby.
  void NoteMember(uint64_t lobby, uint64_t user);

  enum class Verdict { Store, Refuse, NotPlayer };
  // A report of `user` on `board`: the score to store in *score (the reported one, or the one
  // the game's first report implies) and whether to store it at all.
  Verdict Settle(uint64_t board, uint64_t user, const RankedResult& result, int32_t* score);

private:
  struct Report {
    uint64_t user = 0;
    int32_t change = 0;
    RankedOutcome outcome = RankedOutcome::Even;
  };
  struct Game {
    std::set<uint64_t> players;
    std::map<uint64_t, std::vector<Report>> reports;  // by board
  };
  Game& Of(uint64_t lobby);

  std::map<uint64_t, Game> m_games;  // by lobby id
  std::deque<uint64_t> m_order;      // lobby ids, oldest first
};

} // namespace XK
