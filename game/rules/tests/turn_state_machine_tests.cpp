// The turn-state machine: one step of a player's turn from each state, the hand-over delays of
// computer and human players, and nothing changing once the game has ended.

#include <gtest/gtest.h>

#include <functional>

#include "game/rules/tests/test_game.h"

namespace {

using TestBoard::Country;

// Six countries in a row; the first three hold crypts.
TestGame::CFixture MakeRow(int gameType = GAMETYPE_WORLD_CONQUEST, IGameApplication* application = nullptr)
{
  const std::vector<EMapFeature> crypt = {EMapFeature::Crypt};
  return TestGame::CFixture(2,
                            {{Country{{{0, 1}}, crypt}, Country{{{0, 0}, {0, 2}}, crypt}, Country{{{0, 1}, {0, 3}}, crypt},
                              Country{{{0, 2}, {0, 4}}}, Country{{{0, 3}, {0, 5}}}, Country{{{0, 4}}}}},
                            gameType, nullptr, application);
}

// Player 0 (whose turn it is) owns the first four countries, player 1 the last two, so the
// freeze test passes: three crypts, and as many countries outside player 0's hands as players
// in the game. Every player has set up: the first turn of play begins for player 0.
void StartPlaying(TestGame::CFixture& f)
{
  for (int c = 0; c < 6; ++c) f.Own({0, c}, c < 4 ? 0 : 1, 3);
  for (int p = 0; p < 2; ++p) {
    f.Player(p).SetPopulated(true);
    f.Player(p).SetCapitalPlaced(true);
  }
  f.Game().BeginSetup(false);
  EXPECT_EQ(f.Game().GetGameState(), GAMESTATE_PLAYING);
  EXPECT_EQ(f.Game().GetCurrentPlayer(), &f.Player(0));
}

struct Step {
  const char* name;
  int from;
  std::function<void(TestGame::CFixture&)> arrange;
  int to;
};

} // namespace

TEST(TurnStateMachine, OneStepFromEachState)
{
  const auto none = [](TestGame::CFixture&) {};
  const auto reward = [](int n) { return [n](TestGame::CFixture& f) { f.Player(0).GrantReward(n); }; };
  // Player 0 takes a fifth country: one country outside its hands is too few to freeze.
  const auto ownsFive = [](TestGame::CFixture& f) {
    f.Own({0, 4}, 0, 3);
    f.Player(0).TakeTurnSnapshot(f.Board());
  };
  const auto conquered = [](TestGame::CFixture& f) {
    f.Player(0).TakeTurnSnapshot(f.Board());
    f.Own({0, 4}, 0, 3);
  };
  const auto zoomBackTo = [](int state) { return [state](TestGame::CFixture& f) { f.Player(0).SetStateAfterZoom(state); }; };
  const auto localHuman = [](TestGame::CFixture& f) { f.Player(0).GetSessionPlayer()->type = PLAYERTYPE_LOCAL_HUMAN; };
  const Step steps[] = {
    {"reinforcing leads to the attack", TURNSTATE_REINFORCE, none, TURNSTATE_ATTACK},
    {"reward 1 gives a move before attacking", TURNSTATE_REINFORCE, reward(1), TURNSTATE_REWARD_STARTING_MOVE},
    {"the starting move leads to the attack", TURNSTATE_REWARD_STARTING_MOVE, reward(1), TURNSTATE_ATTACK},
    {"the attack leads to the move", TURNSTATE_ATTACK, none, TURNSTATE_MOVE},
    {"the move after a conquest leads to the move", TURNSTATE_MOVE_AFTER_ATTACK, none, TURNSTATE_MOVE},
    {"reward 2 gives a second move", TURNSTATE_MOVE, reward(2), TURNSTATE_REWARD_ADDITIONAL_MOVE},
    {"three crypts and enough countries outside: freeze", TURNSTATE_MOVE, none, TURNSTATE_SELECT_FREEZE_TERRITORY},
    {"three crypts, too few countries outside: no freeze", TURNSTATE_MOVE, ownsFive, TURNSTATE_FINISHING_TURN},
    {"the second move passes the freeze test too", TURNSTATE_REWARD_ADDITIONAL_MOVE, none, TURNSTATE_SELECT_FREEZE_TERRITORY},
    {"the freeze is chosen", TURNSTATE_SELECT_FREEZE_TERRITORY, none, TURNSTATE_FREEZE_TERRITORY},
    {"a turn with a conquest earns the reward step", TURNSTATE_FREEZE_TERRITORY, conquered, TURNSTATE_CHOOSE_REWARD},
    {"reward 3 earns the reward step without a conquest", TURNSTATE_FREEZE_TERRITORY, reward(3), TURNSTATE_CHOOSE_REWARD},
    {"no conquest, no reward 3, no objective: straight to the hand-over", TURNSTATE_FREEZE_TERRITORY, none,
     TURNSTATE_FINISHING_TURN},
    {"the reward step finishes", TURNSTATE_CHOOSE_REWARD, none, TURNSTATE_CHOOSE_REWARD_FINISH},
    {"an airfield owed is placed after the reward", TURNSTATE_CHOOSE_REWARD_FINISH,
     [](TestGame::CFixture& f) { f.Player(0).SetAirfieldOwed(true); }, TURNSTATE_PLACE_AIRFIELD},
    {"without an airfield owed the turn is handed over", TURNSTATE_CHOOSE_REWARD_FINISH, none, TURNSTATE_FINISHING_TURN},
    {"the airfield placed, the turn is handed over", TURNSTATE_PLACE_AIRFIELD, none, TURNSTATE_FINISHING_TURN},
    {"the trade finishes", TURNSTATE_TRADE, none, TURNSTATE_TRADE_FINISH},
    {"outside Classic a finished trade leads to reinforcing", TURNSTATE_TRADE_FINISH, none, TURNSTATE_REINFORCE},
    {"the objective announcement returns where it was asked to", TURNSTATE_OBJECTIVE_EARNED_ANIM,
     [](TestGame::CFixture& f) { f.Player(0).SetReturnTurnState(TURNSTATE_ATTACK); }, TURNSTATE_ATTACK},
    {"the special zoom returns to the state it remembers", TURNSTATE_SPECIAL_ZOOM, zoomBackTo(TURNSTATE_MOVE), TURNSTATE_MOVE},
    {"a special zoom remembering nothing: another player attacks", TURNSTATE_SPECIAL_ZOOM, none, TURNSTATE_ATTACK},
    {"a special zoom remembering nothing: a local human starts again", TURNSTATE_SPECIAL_ZOOM, localHuman, TURNSTATE_NONE},
    {"the eruption leads to the mines", TURNSTATE_ERUPT_VOLCANO, none, TURNSTATE_SHOW_MINE},
    {"mines without dams or temples lead to the trade", TURNSTATE_SHOW_MINE, none, TURNSTATE_TRADE},
    {"the dam shown, the trade", TURNSTATE_SHOW_DAM, none, TURNSTATE_TRADE},
    {"the flood answered, the trade", TURNSTATE_FLOOD_CONTINENT, none, TURNSTATE_TRADE},
    {"the capture is chosen", TURNSTATE_SELECT_CAPTURE_TERRITORY, none, TURNSTATE_CAPTURE_TERRITORY},
    {"the capture made, the trade", TURNSTATE_CAPTURE_TERRITORY, none, TURNSTATE_TRADE},
    {"placing troops leads to reinforcing", TURNSTATE_POPULATE_TERRITORIES, none, TURNSTATE_REINFORCE},
    {"placing a capital ends by its decision", TURNSTATE_PLACE_CAPITAL, none, TURNSTATE_PLACE_CAPITAL},
    {"defending waits for the attacker", TURNSTATE_DEFEND, none, TURNSTATE_DEFEND},
    {"the dialog without zoom waits", TURNSTATE_NO_ZOOM_DIALOG, none, TURNSTATE_NO_ZOOM_DIALOG},
    {"a battle waits for the defender", TURNSTATE_ATTACK_WAITING_FOR_DEFENDER, none, TURNSTATE_ATTACK_WAITING_FOR_DEFENDER},
    {"the hand-over waits for its timer", TURNSTATE_FINISHING_TURN, none, TURNSTATE_FINISHING_TURN},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    TestGame::CFixture f = MakeRow();
    StartPlaying(f);
    f.Player(0).SetTurnState(step.from);
    step.arrange(f);
    f.Game().AdvanceTurnState(&f.Player(0));
    EXPECT_EQ(GetTurnStateName(f.Player(0).GetTurnState()), std::string(GetTurnStateName(step.to)));
    if (step.from == TURNSTATE_CHOOSE_REWARD_FINISH) {
      EXPECT_FALSE(f.Player(0).IsAirfieldOwed());
    }
  }
}

TEST(TurnStateMachine, AClassicTurnHandsOnFromTheTradeAndStartsTheFirstTurnOnce)
{
  TestGame::CFixture f = MakeRow(GAMETYPE_CLASSIC);
  StartPlaying(f);
  // Without a set and with fewer than five cards a Classic trade hands on to reinforcing.
  f.Player(0).SetTurnState(TURNSTATE_TRADE_FINISH);
  f.Game().AdvanceTurnState(&f.Player(0));
  EXPECT_EQ(f.Player(0).GetTurnState(), TURNSTATE_REINFORCE);

  // A new Classic game starts its first turn through START_FIRST_TURN once; the next turn of
  // the same player goes through START_TURN.
  TestGame::CFixture fresh(2, {{Country{{{0, 1}}}, Country{{{0, 0}}}}}, GAMETYPE_CLASSIC);
  fresh.Own({0, 0}, 0, 3);
  fresh.Own({0, 1}, 1, 3);
  for (int p = 0; p < 2; ++p) fresh.Player(p).SetPopulated(true);
  fresh.Game().StartGame(&fresh.Player(0), false, false);
  CInGamePlayer& first = *fresh.Game().GetCurrentPlayer();
  first.SetTurnState(TURNSTATE_NONE);
  fresh.Game().AdvanceTurnState(&first);
  EXPECT_EQ(first.GetTurnState(), TURNSTATE_START_TURN);  // StartGame's set-up used the first turn
}

TEST(TurnStateMachine, HandOverDelaysOfComputerAndHumanPlayers)
{
  struct Row {
    const char* name;
    int type;
    bool settingUp;
    float delay;
  };
  const Row rows[] = {
    {"a computer player in play", PLAYERTYPE_LOCAL_AI, false, 1.8f},
    {"a remote computer player in play", PLAYERTYPE_REMOTE_AI, false, 1.8f},
    {"a human in play hands over at once", PLAYERTYPE_LOCAL_HUMAN, false, 0.0f},
    {"a human during the set-up", PLAYERTYPE_REMOTE_HUMAN, true, 1.8f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestGame::CFixture f(2, {{Country{{{0, 1}}}, Country{{{0, 0}}}}});
    f.Session().setupType = 0;  // no extra first-round placing delay
    f.Own({0, 0}, 0, 3);
    f.Own({0, 1}, 1, 3);
    for (int p = 0; p < 2; ++p) {
      f.Player(p).SetPopulated(true);
      f.Player(p).SetCapitalPlaced(!row.settingUp);
    }
    f.Game().BeginSetup(false);
    ASSERT_EQ(f.Game().GetGameState(), row.settingUp ? GAMESTATE_SETTING_UP_BOARD : GAMESTATE_PLAYING);
    f.Player(0).GetSessionPlayer()->type = row.type;
    f.Player(0).SetTurnState(TURNSTATE_ATTACK);
    f.Game().AdvanceToNextPlayer();
    EXPECT_EQ(f.Player(0).GetTurnState(), TURNSTATE_FINISHING_TURN);
    EXPECT_FLOAT_EQ(f.Game().GetHandOverDelay(), row.delay);
    // The second call passes the turn on.
    f.Game().AdvanceToNextPlayer();
    EXPECT_EQ(f.Game().GetCurrentPlayer(), &f.Player(1));
  }
}

TEST(TurnStateMachine, NothingChangesOnceTheGameHasEnded)
{
  TestGame::CFixture f = MakeRow();
  StartPlaying(f);
  f.Game().EndGame(kExitLastPlayer);
  for (int state : {TURNSTATE_REINFORCE, TURNSTATE_MOVE, TURNSTATE_CHOOSE_REWARD_FINISH, TURNSTATE_PLACE_AIRFIELD}) {
    SCOPED_TRACE(GetTurnStateName(state));
    f.Player(0).SetTurnState(state);
    f.Game().AdvanceTurnState(&f.Player(0));
    EXPECT_EQ(f.Player(0).GetTurnState(), state);
    EXPECT_EQ(f.Game().GetCurrentPlayer(), &f.Player(0));
  }
}

// The end of a game that was played tells the application, for each local human and only for
// them, whether it won and how the game ended; a game that ends before play reports nobody.
TEST(TurnStateMachine, TheEndReportsEachLocalHumanAndWhetherItWon)
{
  struct Report {
    int player;
    bool winner;
    int endType;
    bool operator==(const Report&) const = default;
  };
  class CReportingApplication : public CLocalGameApplication {
  public:
    void RecordLocalPlayerEnd(const CInGamePlayer& player, bool winner, int endType) override
    {
      reports.push_back({player.GetIndex(), winner, endType});
    }
    std::vector<Report> reports;
  };
  for (const bool played : {true, false}) {
    SCOPED_TRACE(played ? "played" : "ended before play");
    CReportingApplication application;
    TestGame::CFixture f = MakeRow(GAMETYPE_COMMAND_ROOM, &application);
    f.Player(1).GetSessionPlayer()->type = PLAYERTYPE_LOCAL_HUMAN;
    if (played)
      StartPlaying(f);
    f.Game().SetWinner(&f.Player(0));
    f.Game().EndGame(kExitGameWon);
    const std::vector<Report> expected = played ? std::vector<Report>{{1, false, kExitGameWon}} : std::vector<Report>{};
    EXPECT_EQ(application.reports, expected);
  }
}

TEST(TurnStateMachine, ACountryFrozenByAPlayerOutOfTheGameThawsWhenItsTurnWouldHaveBegun)
{
  TestGame::CFixture f(3, {{Country{{{0, 1}}}, Country{{{0, 0}, {0, 2}}}, Country{{{0, 1}}}}});
  f.Own({0, 0}, 0, 5);
  f.Own({0, 1}, 2, 3);
  f.Own({0, 2}, 0, 5);
  for (int p = 0; p < 3; ++p) {
    f.Player(p).SetPopulated(true);
    f.Player(p).SetCapitalPlaced(true);
  }
  f.Game().BeginSetup(false);
  ASSERT_EQ(f.Game().GetCurrentPlayer(), &f.Player(0));
  // Player 1 froze player 2's country at the end of its last turn and has since been defeated:
  // it has no next turn, so the country thaws when the turn passes its seat.
  f.Board().FreezeCountry({0, 1}, 1);
  f.Game().PlayerDefeated(&f.Player(1));
  const CCountry& frozen = f.Board().GetCountryByRef({0, 1});
  ASSERT_TRUE(frozen.IsFrozen());
  f.Player(0).SetTurnState(TURNSTATE_ATTACK);
  f.Game().AdvanceToNextPlayer();
  f.Game().AdvanceToNextPlayer();
  EXPECT_EQ(f.Game().GetCurrentPlayer(), &f.Player(2));
  EXPECT_FALSE(frozen.IsFrozen());
  EXPECT_EQ(frozen.GetNumLinks(false), 2);
}

// The turn passes over a player out of the game, defeated or taken out as too slow, but not over
// one who left an online game: its seat, handed to the computer as a passive seat, keeps its
// turns although the player has its finishing place.
TEST(TurnStateMachine, TheTurnPassesOverPlayersOutOfTheGameButNotOverOneWhoLeft)
{
  struct Row {
    const char* name;
    std::function<void(TestGame::CFixture&, CInGamePlayer&)> takeOut;
    int next;
  };
  const Row rows[] = {
    {"defeated", [](TestGame::CFixture& f, CInGamePlayer& p) { f.Game().PlayerDefeated(&p); }, 2},
    {"too slow", [](TestGame::CFixture&, CInGamePlayer& p) { p.SetFinished(); }, 2},
    {"left, handed to the computer",
     [](TestGame::CFixture& f, CInGamePlayer& p) {
       f.Game().AssignFinishingPlace(&p);
       p.GetSessionPlayer()->type = PLAYERTYPE_LOCAL_AI;
       p.SetPassive(true);
     },
     1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestGame::CFixture f(3, {{Country{{{0, 1}}}, Country{{{0, 0}, {0, 2}}}, Country{{{0, 1}}}}});
    for (int p = 0; p < 3; ++p) {
      f.Own({0, p}, p, 3);
      f.Player(p).SetPopulated(true);
      f.Player(p).SetCapitalPlaced(true);
    }
    f.Game().BeginSetup(false);
    ASSERT_EQ(f.Game().GetCurrentPlayer(), &f.Player(0));
    row.takeOut(f, f.Player(1));
    f.Player(0).SetTurnState(TURNSTATE_ATTACK);
    f.Game().AdvanceToNextPlayer();
    f.Game().AdvanceToNextPlayer();
    EXPECT_EQ(f.Game().GetCurrentPlayer(), &f.Player(row.next));
  }
}
