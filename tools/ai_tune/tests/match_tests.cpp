// Matches played in worker processes: results come back in the order of the games, whatever
// worker played them, and a game that cannot be set up fails the match.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/rules/game_session.h"
#include "tools/ai_tune/match.h"

namespace {

std::vector<CMatchGame> Games() {
  std::vector<CMatchGame> games;
  for (uint32_t seed : {3u, 4u, 5u, 6u, 7u}) {
    CMatchGame game;
    game.seed = seed;
    game.gameType = seed % 2 ? GAMETYPE_WORLD_CONQUEST : GAMETYPE_CLASSIC;
    game.seats = seed % 3 ? "cr" : "rc";
    game.weightsFiles = {"", ""};
    games.push_back(game);
  }
  return games;
}

CMatchSetup MatchSetup(int jobs) {
  CMatchSetup setup;
  setup.dataRoot = XK_TEST_DATA_ROOT;
  setup.jobs = jobs;
  return setup;
}

}  // namespace

TEST(Match, ResultsKeepTheOrderOfTheGamesWhateverTheWorkers) {
  std::vector<int> alone, shared;
  std::string error;
  ASSERT_TRUE(PlayMatch(MatchSetup(1), Games(), &alone, &error)) << error;
  ASSERT_TRUE(PlayMatch(MatchSetup(3), Games(), &shared, &error)) << error;
  ASSERT_EQ(alone.size(), 5u);
  EXPECT_EQ(alone, shared);
  for (int winner : alone) EXPECT_TRUE(winner == 0 || winner == 1) << winner;
}

TEST(Match, AGameThatCannotBeSetUpFailsTheMatch) {
  CMatchSetup setup = MatchSetup(2);
  setup.dataRoot += "/missing";
  std::vector<int> winners;
  std::string error;
  EXPECT_FALSE(PlayMatch(setup, Games(), &winners, &error));
  EXPECT_FALSE(error.empty());
}
