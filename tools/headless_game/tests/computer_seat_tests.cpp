// Whole games with computer players: every game type on the default and the features map ends
// with a winner, the same seed gives the same decisions, and a computer player beats random
// scripted seats.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "game/rules/in_game_player.h"
#include "tools/headless_game/headless_game.h"

namespace {

CHeadlessOptions Options(int map, int type, uint32_t seed, const char* seats, int setup = 0) {
  CHeadlessOptions options;
  options.dataRoot = XK_TEST_DATA_ROOT;
  options.mapIndex = map;
  options.gameType = type;
  options.seed = seed;
  options.setupType = setup;
  options.players = 3;
  options.seats = seats;
  return options;
}

}  // namespace

TEST(ComputerSeats, GamesEndWithAWinnerOnEveryMapAndType) {
  for (int map : {1, 2}) {
    for (int type : {GAMETYPE_WORLD_CONQUEST, GAMETYPE_COMMAND_ROOM, GAMETYPE_CLASSIC}) {
      for (int setup : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "map " << map << " type " << type << " setup " << setup);
        CHeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Setup(Options(map, type, 5 + static_cast<uint32_t>(setup), "ccc", setup), &error)) << error;
        ASSERT_TRUE(game.Play()) << game.DescribeResult();
        EXPECT_NE(game.GetGame().GetWinner(), nullptr);
      }
    }
  }
}

TEST(ComputerSeats, SameSeedGivesTheSameDecisions) {
  std::vector<std::string> logs;
  for (int run = 0; run < 2; ++run) {
    CHeadlessGame game;
    std::string error;
    ASSERT_TRUE(game.Setup(Options(2, GAMETYPE_WORLD_CONQUEST, 11, "crc"), &error)) << error;
    ASSERT_TRUE(game.Play());
    std::string log;
    for (const CLoggedDecision& logged : game.GetLog()) log += logged.Format() + "\n";
    logs.push_back(log + game.DescribeBoard());
  }
  EXPECT_FALSE(logs[0].empty());
  EXPECT_EQ(logs[0], logs[1]);
}

// Against both kinds of random seat: the biased ones that attack from strong into weak
// countries and the uniform ones that choose among every legal action; the computer seat moves
// round the table. Over hundreds of seeds (ai_tune --measure) it wins about two games in three
// against biased seats and nearly every game against uniform ones; six seeds ask for a clear
// majority against the first and all but one game against the second.
TEST(ComputerSeats, AComputerPlayerBeatsTwoRandomSeats) {
  for (const auto& [opponents, least] : {std::pair{"rr", 4}, std::pair{"uu", 5}}) {
    int wins = 0;
    const int games = 6;
    for (uint32_t seed = 1; seed <= games; ++seed) {
      std::string seats = opponents;
      const int seat = static_cast<int>(seed % 3);
      seats.insert(static_cast<size_t>(seat), "c");
      SCOPED_TRACE(seats);
      CHeadlessGame game;
      std::string error;
      ASSERT_TRUE(game.Setup(Options(1, GAMETYPE_WORLD_CONQUEST, seed, seats.c_str()), &error)) << error;
      ASSERT_TRUE(game.Play());
      const CInGamePlayer* winner = game.GetGame().GetWinner();
      if (winner && winner->GetIndex() == seat) ++wins;
    }
    EXPECT_GE(wins, least) << opponents;
  }
}
