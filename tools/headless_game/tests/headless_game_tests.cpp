// Whole hot-seat games of scripted seats on the default and the features map.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "game/rules/in_game_player.h"
#include "testsupport/temp_dir.h"
#include "tools/headless_game/headless_game.h"

namespace {

// Three players with the default seats; tests that need other seats set them afterwards.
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
  // Gathered over all 18 games (2 maps, 3 types, 3 seeds), since no single game has to pass
  // through every state checked at the end.
  std::set<int> visited;
  bool commandRoomByObjectives = false;
  for (int map : {1, 2}) {
    for (int type : {GAMETYPE_WORLD_CONQUEST, GAMETYPE_COMMAND_ROOM, GAMETYPE_CLASSIC}) {
      for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "map " << map << " type " << type << " seed " << seed);
        CHeadlessGame game;
        std::string error;
        // Seeds 1 and 2 use setup 0 and seed 3 uses setup 1, so both setups are played on each map
        // and type.
        ASSERT_TRUE(game.Setup(Options(map, type, seed, seed == 3 ? 1 : 0), &error)) << error;
        ASSERT_TRUE(game.Play()) << game.DescribeResult();
        ASSERT_NE(game.GetGame().GetWinner(), nullptr);
        EXPECT_EQ(game.GetGame().GetGameState(), GAMESTATE_ENDED);
        visited.insert(game.GetVisitedStates().begin(), game.GetVisitedStates().end());
        // A command room game may also end in another way, so one win of this kind among its six
        // games is enough.
        if (type == GAMETYPE_COMMAND_ROOM && game.GetGame().GetEndType() == kExitGameWon) commandRoomByObjectives = true;
        if (type != GAMETYPE_COMMAND_ROOM) {
          EXPECT_EQ(game.GetGame().GetEndType(), kExitLastPlayer);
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
    // The assertion stops at the first difference, and the index it prints is where the two runs
    // part.
    for (size_t i = 0; i < first.GetLog().size(); ++i) ASSERT_EQ(first.GetLog()[i].Format(), second.GetLog()[i].Format()) << i;

    // The log as text, read back and played without the seats.
    std::vector<CLoggedDecision> parsed;
    for (const CLoggedDecision& logged : first.GetLog()) {
      CLoggedDecision back;
      // Parsing the formatted text shows that Format loses nothing a replay needs.
      ASSERT_TRUE(CLoggedDecision::Parse(logged.Format(), back));
      parsed.push_back(back);
    }
    CHeadlessGame replay;
    // The mode is set before Setup, as in the runner itself. The seed must match as well, because
    // the log holds the decisions while the game makes its own random draws.
    replay.SetReplaying();
    ASSERT_TRUE(replay.Setup(Options(1, type, 11), nullptr));
    std::string error;
    EXPECT_TRUE(replay.Replay(parsed, &error)) << error;
    EXPECT_EQ(replay.DescribeBoard(), first.DescribeBoard());
    // The winner is compared as well, since the board text alone need not show who won.
    EXPECT_EQ(replay.GetGame().GetWinner()->GetIndex(), first.GetGame().GetWinner()->GetIndex());
  }
}

// Computer seats play differently from scripted ones in the rules (their battle steps, the
// placement sound's draw from the game's random state): a replay seats them as computer players.
TEST(HeadlessGame, PlayThenReplayReproducesGamesWithComputerSeats) {
  for (int type : {GAMETYPE_WORLD_CONQUEST, GAMETYPE_COMMAND_ROOM, GAMETYPE_CLASSIC}) {
    // One table of computer players only, and one that mixes a biased, a computer and a uniform
    // seat.
    for (const char* seats : {"ccc", "rcu"}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " seats " << seats);
      CHeadlessOptions options = Options(1, type, 5);
      options.seats = seats;
      CHeadlessGame played;
      ASSERT_TRUE(played.Setup(options, nullptr));
      ASSERT_TRUE(played.Play()) << played.DescribeResult();
      // Builds the same kind of text the runner prints, with header, decisions and board line, so
      // the way through a saved log is covered without a file.
      std::ostringstream text;
      text << FormatLogHeader(options) << "\n";
      for (const CLoggedDecision& logged : played.GetLog()) text << logged.Format() << "\n";
      text << "# board " << played.DescribeBoard() << "\n";

      std::istringstream in(text.str());
      CHeadlessOptions read;
      // The log header does not carry the data root, so it has to be set here; the reader fills in
      // the map, type, seats and seed.
      read.dataRoot = XK_TEST_DATA_ROOT;
      CDecisionLog log;
      std::string error;
      ASSERT_TRUE(ReadDecisionLog(in, &read, &log, &error)) << error;
      CHeadlessGame replay;
      replay.SetReplaying();
      ASSERT_TRUE(replay.Setup(read, &error)) << error;
      EXPECT_TRUE(replay.Replay(log.decisions, &error)) << error;
      EXPECT_EQ(replay.DescribeBoard(), log.board);
      ASSERT_NE(replay.GetGame().GetWinner(), nullptr);
      EXPECT_EQ(replay.GetGame().GetWinner()->GetIndex(), played.GetGame().GetWinner()->GetIndex());
      // Catches a replay that reaches the same end in a different number of rounds.
      EXPECT_EQ(replay.GetGame().GetRoundNumber(), played.GetGame().GetRoundNumber());
    }
  }
}

TEST(HeadlessGame, ReplayRefusesADecisionThatDoesNotFitNamingItsLine) {
  CHeadlessGame played;
  ASSERT_TRUE(played.Setup(Options(1, GAMETYPE_WORLD_CONQUEST, 4), nullptr));
  ASSERT_TRUE(played.Play());
  const std::vector<CLoggedDecision>& good = played.GetLog();
  // Keeps the fixed positions used below, index 3 and the first 10 decisions, inside the log.
  ASSERT_GT(good.size(), 10u);
  // The last number in a decision is its line in the log, picked freely here so that the message
  // can be checked for it. Issuer 7 counts from 0, so the message says player 8. The last case
  // adds a copy of the final decision after the game is over.
  const struct {
    const char* name;
    size_t at;
    CLoggedDecision bad;
    const char* named;
  } cases[] = {
      {"player out of range", 3, {7, good[3].kind, good[3].payload, 40}, "line 40: player 8"},
      {"unknown kind", 3, {good[3].issuer, 9999, good[3].payload, 41}, "line 41: there is no decision"},
      {"payload too long", 3, {good[3].issuer, good[3].kind, std::vector<int32_t>(200, 1), 42}, "line 42: the payload"},
      {"left after the end", good.size(), good.back(), "ended before"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CLoggedDecision> log(good.begin(), good.end());
    // The bad decision is put in, not swapped for a good one: at index 3 the first three good ones
    // still come before it, and the replay has to stop at the fourth.
    log.insert(log.begin() + static_cast<std::ptrdiff_t>(c.at), c.bad);
    CHeadlessGame replay;
    replay.SetReplaying();
    ASSERT_TRUE(replay.Setup(Options(1, GAMETYPE_WORLD_CONQUEST, 4), nullptr));
    std::string error;
    EXPECT_FALSE(replay.Replay(log, &error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
  // The opposite case: ten good decisions and then nothing, with the game not yet over.
  CHeadlessGame cut;
  cut.SetReplaying();
  ASSERT_TRUE(cut.Setup(Options(1, GAMETYPE_WORLD_CONQUEST, 4), nullptr));
  std::string error;
  EXPECT_FALSE(cut.Replay(std::vector<CLoggedDecision>(good.begin(), good.begin() + 10), &error));
  EXPECT_NE(error.find("ran out"), std::string::npos) << error;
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
  // The x is not a number, so the line must be refused.
  EXPECT_FALSE(CLoggedDecision::Parse("1 x 3", logged));
  // A weights file that is missing or holds another count of weights.
  const struct {
    // The first file does not exist; the second exists but is not a weights file.
    const char* file;
    const char* named;
  } weights[] = {{"no/such/weights.txt", "no/such/weights.txt"}, {XK_TEST_DATA_ROOT "/Board/maps.txt", "maps.txt"}};
  for (const auto& w : weights) {
    CHeadlessGame game;
    options = Options(1, GAMETYPE_WORLD_CONQUEST, 1);
    options.seats = "rc";
    // The file is the second entry and so belongs to the second seat, the computer player; the
    // message counts from 1 and says player 2.
    options.weightsFiles = {"", w.file};
    EXPECT_FALSE(game.Setup(options, &error));
    EXPECT_NE(error.find("player 2"), std::string::npos) << error;
    EXPECT_NE(error.find(w.named), std::string::npos) << error;
  }
  CHeadlessGame seats;
  options = Options(1, GAMETYPE_WORLD_CONQUEST, 1);
  options.seats = "rx";
  EXPECT_FALSE(seats.Setup(options, &error));
  // A broken map file: the reason names the file, not only an error code.
  XK::Test::TempDir data;
  // Works on a copy, so the shared test data stays whole while one map file is replaced.
  std::filesystem::copy(XK_TEST_DATA_ROOT, data.Path(), std::filesystem::copy_options::recursive);
  data.Write("Board/World.txt", "[COUNTRY]\n<NAME>\n");
  CHeadlessGame broken;
  // The options still hold the bad seats from above; left in place, they would give Setup another
  // reason to fail than the map file.
  options.seats.clear();
  options.dataRoot = data.Path().string();
  EXPECT_FALSE(broken.Setup(options, &error));
  EXPECT_NE(error.find("World.txt"), std::string::npos) << error;
}
