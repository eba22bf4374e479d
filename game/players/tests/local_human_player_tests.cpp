// The local human's online turn clock: it acts for a player who lets the minute run out, stands
// still while the game holds the player (a special zoom) and, for a bounded time, while a
// message waits to be read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/players/local_human_player.h"
#include "game/players/player_factory.h"
#include "game/rules/game.h"
#include "game/rules/tests/test_board.h"
#include "game/rules/tests/test_game.h"

namespace {

// A message box that stays open until the clock closes it; the menu functions called.
class CMessageMenus : public IMenuService {
public:
  bool IsMessageShown() const override { return shown; }
  void CloseMessages() override
  {
    shown = false;
    ++closed;
  }
  void CallLua(const char* function, bool hasArgument, int argument) override
  {
    called.push_back(std::string(function) + (hasArgument ? " " + std::to_string(argument) : ""));
  }
  bool shown = false;
  int closed = 0;
  std::vector<std::string> called;
};

// A host whose game goes on without its players, or ends with them.
class CPlayingOnNetwork : public TestGame::CNetworkStandIn {
public:
  CPlayingOnNetwork() : CNetworkStandIn(true) {}
  bool PlaysOnWithoutThisMachine() const override { return playsOn; }
  void SendTooSlow(int player) override { tooSlow.push_back(player); }
  bool playsOn = true;
  std::vector<int> tooSlow;
};

// A network game's host with a local human (seat 0) and a remote human, seat 0 to play.
class LocalHumanClock : public ::testing::Test {
protected:
  LocalHumanClock() { NewGame(); }

  // A new game, seat 0 to play; without `capitals` no seat has placed its capital yet.
  void NewGame(bool capitals = true)
  {
    m_game.reset();
    m_seats.clear();
    m_session.gameType = GAMETYPE_WORLD_CONQUEST;
    CGameServices services;
    services.application = &m_app;
    services.menus = &m_menus;
    services.sound = &m_sound;
    services.boardView = &m_view;
    services.network = &m_network;
    m_game = std::make_unique<CGameRevised>(services, &m_session);
    for (int i = 0; i < 2; ++i) {
      auto seat = std::make_unique<CSessionPlayer>();
      seat->type = i == 0 ? PLAYERTYPE_LOCAL_HUMAN : PLAYERTYPE_REMOTE_HUMAN;
      seat->faction = i;
      seat->netPlayerIndex = i;
      seat->member = i;
      m_game->AddSessionPlayer(seat.get(), &m_factory);
      m_seats.push_back(std::move(seat));
    }
    m_game->GetBoard().SetContinents(TestBoard::Continents({{{{{0, 1}}}, {{{0, 0}, {0, 2}}}, {{{0, 1}, {0, 3}}}, {{{0, 2}}}}}));
    for (int k = 0; k < 4; ++k) m_game->GetBoard().GetCountryByRef({0, k}).AddTroops(3, k % 2);
    // Every player has set up: the game is in play, seat 0's turn.
    for (CInGamePlayer* player : m_game->GetPlayers()) {
      player->SetPopulated(true);
      player->SetCapitalPlaced(capitals);
    }
    m_game->BeginSetup(false);
  }

  CLocalHumanPlayer& Human() { return static_cast<CLocalHumanPlayer&>(*m_game->GetPlayers()[0]); }
  // `ms` milliseconds of frames, a tenth of a second each, then one of a millisecond.
  void Play(int ms)
  {
    for (int frame = 0; frame < ms / 100; ++frame) {
      m_app.AdvanceClock(0.1f);
      Human().Update();
    }
    m_app.AdvanceClock(0.001f);
    Human().Update();
  }
  void LetTheMinuteRunOut() { Play(CLocalHumanPlayer::kTurnLimitMs); }

  CGameSession m_session;
  CLocalGameApplication m_app;
  CMessageMenus m_menus;
  IGameSound m_sound;
  IBoardView m_view;
  CPlayingOnNetwork m_network;
  CPlayerFactory m_factory;
  std::vector<std::unique_ptr<CSessionPlayer>> m_seats;
  std::unique_ptr<CGameRevised> m_game;
};

// A player who never pressed Continue at the turn's start is moved on by the clock: the turn
// goes on past its start, and the time-out is counted once.
TEST_F(LocalHumanClock, AMinuteAtTheTurnsStartMovesTheTurnOn)
{
  Human().SetTurnState(TURNSTATE_START_TURN);
  Human().StampActionTime();
  LetTheMinuteRunOut();
  EXPECT_TRUE(Human().HasTimedOutThisTurn());
  EXPECT_EQ(Human().GetTimeOuts(), 1);
  ASSERT_EQ(m_game->GetGameState(), GAMESTATE_PLAYING);
  EXPECT_NE(Human().GetTurnState(), TURNSTATE_START_TURN);
}

// A set-up turn that opens with an objective's announcement and runs out there still places
// the seat's capital (the clock places it where the game would for the player): the game never
// goes on waiting for a capital no one will place.
TEST_F(LocalHumanClock, ASetUpTurnThatRunsOutBeforeItsCapitalStillPlacesIt)
{
  NewGame(false);
  ASSERT_EQ(m_game->GetGameState(), GAMESTATE_SETTING_UP_BOARD);
  Human().SetReturnTurnState(TURNSTATE_START_TURN);
  Human().SetTurnState(TURNSTATE_OBJECTIVE_EARNED_ANIM);
  Human().StampActionTime();
  LetTheMinuteRunOut();
  Play(1000);
  EXPECT_TRUE(Human().HasTimedOutThisTurn());
  EXPECT_TRUE(Human().HasPlacedCapital()) << "turn state " << Human().GetTurnState();
}

// A special zoom flies the camera through the player's turn: the minute does not run, however
// long it takes.
TEST_F(LocalHumanClock, ASpecialZoomHoldsTheClock)
{
  Human().SetTurnState(TURNSTATE_SPECIAL_ZOOM);
  Human().StampActionTime();
  Play(3 * CLocalHumanPlayer::kTurnLimitMs);
  EXPECT_FALSE(Human().HasTimedOutThisTurn());
  EXPECT_EQ(Human().GetTurnTimeLeft(), CLocalHumanPlayer::kTurnLimitMs);
}

// A message left open at the player's turn holds the clock for the hold's limit only: the turn
// then times out a minute later as any other, the time-out closes the message, and the clock
// acts for the player. The next turn's message holds the clock again.
TEST_F(LocalHumanClock, AMessageLeftOpenHoldsTheClockForABoundedTime)
{
  for (int turn = 1; turn <= 2; ++turn) {
    SCOPED_TRACE(turn);
    // A step in which the clock only counts the time-out: the turn stays the player's.
    Human().StartTurn(0, false);
    Human().SetTurnState(TURNSTATE_CHOOSE_REWARD_FINISH);
    m_menus.shown = true;
    Play(CLocalHumanPlayer::kMessageHoldMs);
    EXPECT_FALSE(Human().HasTimedOutThisTurn()) << "the message's hold was cut short";
    Play(CLocalHumanPlayer::kTurnLimitMs - 200);
    EXPECT_FALSE(Human().HasTimedOutThisTurn());
    Play(300);
    EXPECT_TRUE(Human().HasTimedOutThisTurn()) << "the message held the turn for ever";
    EXPECT_FALSE(m_menus.shown) << "the time-out left the message open";
    EXPECT_EQ(m_menus.closed, turn);
    EXPECT_EQ(Human().GetTimeOuts(), turn);
    Human().EndTurn();
  }
}

// A message stops the clock but does not wind it back: one read and closed leaves the time that
// was left, and one opened with a second left runs the turn out a second after its hold, so a
// turn lasts the minute and the hold at most.
TEST_F(LocalHumanClock, AMessageStopsTheClockWithoutWindingItBack)
{
  Human().StartTurn(0, false);
  Human().SetTurnState(TURNSTATE_CHOOSE_REWARD_FINISH);
  Play(CLocalHumanPlayer::kTurnLimitMs - 30000);
  m_menus.shown = true;
  Play(10000);
  m_menus.shown = false;
  Play(0);
  EXPECT_NEAR(Human().GetTurnTimeLeft(), 30000, 200);
  Human().EndTurn();

  Human().StartTurn(0, false);
  Human().SetTurnState(TURNSTATE_CHOOSE_REWARD_FINISH);
  Play(CLocalHumanPlayer::kTurnLimitMs - 1000);
  m_menus.shown = true;
  Play(CLocalHumanPlayer::kMessageHoldMs);
  EXPECT_FALSE(Human().HasTimedOutThisTurn()) << "the message's hold was cut short";
  Play(1200);
  EXPECT_TRUE(Human().HasTimedOutThisTurn()) << "the hold gave the turn more than its second back";
}

// The second time-out in a row removes the player, once: the others are told and the player
// learns whether the game goes on without it (1) or ends with it (0).
TEST_F(LocalHumanClock, TheSecondTimeOutRemovesThePlayerAndSaysWhatFollows)
{
  for (const bool playsOn : {true, false}) {
    SCOPED_TRACE(playsOn);
    m_network.playsOn = playsOn;
    m_network.tooSlow.clear();
    m_menus.called.clear();
    for (int turn = 0; turn < 2; ++turn) {
      Human().StartTurn(0, false);
      Human().SetTurnState(TURNSTATE_CHOOSE_REWARD_FINISH);
      LetTheMinuteRunOut();
      Human().EndTurn();
    }
    LetTheMinuteRunOut();
    EXPECT_TRUE(Human().IsTooSlow());
    EXPECT_EQ(m_network.tooSlow, std::vector<int>{Human().GetNetworkId()});
    EXPECT_EQ(m_menus.called, std::vector<std::string>{playsOn ? "player_too_slow_kick 1" : "player_too_slow_kick 0"});
    NewGame();
  }
}

} // namespace
