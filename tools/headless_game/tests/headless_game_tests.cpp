// Whole hot-seat games of scripted seats on the default and the features map.

#include <gtest/gtest.h>

#include <string>

#include "game/rules/in_game_player.h"
#include "tools/headless_game/headless_game.h"

namespace {

CHeadlessOptions Options(int map, int type, uint32_t seed, int setup = 0) {
  CHeadlessOptions options;
  options.dataRoot = XK_TEST_DATA_ROOT;
  options.mapIndex = map;
  options.gameType = type;
  options.seed = seed;
  options.setupType = setup;
  options.players = 3;
  return options;
}

}  // namespace

TEST(HeadlessGame, HotSeatGamesEndWithAWinnerOnEveryMapAndType) {
  std::set<int> visited;
  bool commandRoomByObjectives = false;
  for (int map : {1, 2}) {
    for (int type : {GAMETYPE_WORLD_CONQUEST, GAMETYPE_COMMAND_ROOM, GAMETYPE_CLASSIC}) {
      for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "map " << map << " type " << type << " seed " << seed);
        CHeadlessGame game;
        std::string error;
        ASSERT_TRUE(game.Setup(Options(map, type, seed, seed == 3 ? 1 : 0), &error)) << error;
        ASSERT_TRUE(game.Play()) << game.DescribeResult();
        ASSERT_NE(game.GetGame().GetWinner(), nullptr);
        EXPECT_EQ(game.GetGame().GetGameState(), GAMESTATE_ENDED);
        visited.insert(game.GetVisitedStates().begin(), game.GetVisitedStates().end());
        if (type == GAMETYPE_COMMAND_ROOM && game.GetGame().GetEndType() == EXIT_REASON_OBJECTIVES_WON) commandRoomByObjectives = true;
        if (type != GAMETYPE_COMMAND_ROOM) {
          EXPECT_EQ(game.GetGame().GetEndType(), EXIT_REASON_LAST_PLAYER);
        }
      }
    }
  }
  EXPECT_TRUE(commandRoomByObjectives);
  for (int state : {TURNSTATE_PICK_TERRITORIES, TURNSTATE_POPULATE_TERRITORIES, TURNSTATE_PLACE_CAPITAL, TURNSTATE_START_TURN,
                    TURNSTATE_TRADE, TURNSTATE_TRADE_CLASSIC, TURNSTATE_REINFORCE, TURNSTATE_ATTACK,
                    TURNSTATE_ATTACK_SELECT_ATTACKERS, TURNSTATE_ATTACK_WAITING_FOR_DEFENDER, TURNSTATE_MOVE_AFTER_ATTACK,
                    TURNSTATE_MOVE, TURNSTATE_CHOOSE_REWARD, TURNSTATE_FINISHING_TURN})
    EXPECT_TRUE(visited.count(state)) << GetTurnStateName(state);
}

TEST(HeadlessGame, SameSeedSameLogAndReplayGivesTheSameBoard) {
  for (int type : {GAMETYPE_WORLD_CONQUEST, GAMETYPE_CLASSIC}) {
    SCOPED_TRACE(type);
    // The engine's random state is shared: each game is played through before the next starts.
    CHeadlessGame first;
    ASSERT_TRUE(first.Setup(Options(1, type, 11), nullptr));
    ASSERT_TRUE(first.Play());
    CHeadlessGame second;
    ASSERT_TRUE(second.Setup(Options(1, type, 11), nullptr));
    ASSERT_TRUE(second.Play());
    ASSERT_EQ(first.GetLog().size(), second.GetLog().size());
    for (size_t i = 0; i < first.GetLog().size(); ++i) ASSERT_EQ(first.GetLog()[i].Format(), second.GetLog()[i].Format()) << i;

    // The log as text, read back and played without the seats.
    std::vector<CLoggedDecision> parsed;
    for (const CLoggedDecision& logged : first.GetLog()) {
      CLoggedDecision back;
      ASSERT_TRUE(CLoggedDecision::Parse(logged.Format(), back));
      parsed.push_back(back);
    }
    CHeadlessGame replay;
    ASSERT_TRUE(replay.Setup(Options(1, type, 11), nullptr));
    EXPECT_TRUE(replay.Replay(parsed));
    EXPECT_EQ(replay.DescribeBoard(), first.DescribeBoard());
    EXPECT_EQ(replay.GetGame().GetWinner()->GetIndex(), first.GetGame().GetWinner()->GetIndex());
  }
}

TEST(HeadlessGame, RefusesABadSetupWithAReason) {
  CHeadlessGame game;
  std::string error;
  CHeadlessOptions options = Options(2, GAMETYPE_WORLD_CONQUEST, 1);
  options.players = 6;  // the features map takes at most 4
  EXPECT_FALSE(game.Setup(options, &error));
  EXPECT_FALSE(error.empty());
  CHeadlessGame missing;
  options = Options(1, GAMETYPE_WORLD_CONQUEST, 1);
  options.dataRoot = "no/such/folder";
  EXPECT_FALSE(missing.Setup(options, &error));
  CLoggedDecision logged;
  EXPECT_FALSE(CLoggedDecision::Parse("1 x 3", logged));
}
