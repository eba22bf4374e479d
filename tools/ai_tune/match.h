#pragma once
// Matches for the weights tuner: seeded headless games played in forked worker processes, so a
// match uses every core while each game keeps the single-game process the runner expects. Only
// the main thread of a process that has not yet played a game may call PlayMatch: the workers
// are forked from it.

#include <cstdint>
#include <string>
#include <vector>

struct CMatchGame {
  uint32_t seed = 1;
  int gameType = 0;   // a GAMETYPE_ value
  int setupType = 0;  // 0 automatic distribution, 1 the players place
  std::string seats;                      // one letter a seat, as headless_game's --seats
  std::vector<std::string> weightsFiles;  // by seat; empty for the default file
};

struct CMatchSetup {
  std::string dataRoot;
  int mapIndex = 1;
  int jobs = 1;      // worker processes
};

// Plays every game and returns, in the order given, the winning seat of each (-1 when a game
// reached the frame limit without a winner). False with the reason in `error` when a game could
// not be set up or a worker failed.
bool PlayMatch(const CMatchSetup& setup, const std::vector<CMatchGame>& games, std::vector<int>* winners, std::string* error);
