// The local human's online turn clock: it acts for a player who lets the minute run out, and
// stands still while the game holds the player's attention (a message, a special zoom).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/players/local_human_player.h"
#include "game/players/player_factory.h"
#include "game/rules/game.h"
#include "game/rules/tests/test_board.h"
#include "game/rules/tests/test_game.h"

namespace {

class CMessageMenus : public IMenuService {
public:
  bool IsMessageShown() const override { return shown; }
  bool shown = false;
};

// A network game's host with a local human (seat 0) and a remote human, seat 0 to play.
class LocalHumanClock : public ::testing::Test {
protected:
  LocalHumanClock()
  {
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
      player->SetCapitalPlaced(true);
    }
    m_game->BeginSetup(false);
  }

  CLocalHumanPlayer& Human() { return static_cast<CLocalHumanPlayer&>(*m_game->GetPlayers()[0]); }
  // A minute and a millisecond of frames, a tenth of a second each.
  void LetTheMinuteRunOut()
  {
    for (int frame = 0; frame < 601; ++frame) {
      m_app.AdvanceClock(0.1f);
      Human().Update();
    }
    m_app.AdvanceClock(0.001f);
    Human().Update();
  }

  CGameSession m_session;
  CLocalGameApplication m_app;
  CMessageMenus m_menus;
  IGameSound m_sound;
  IBoardView m_view;
  TestGame::CNetworkStandIn m_network{true};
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

// While a message waits to be read, or a special zoom flies the camera, the minute does not run.
TEST_F(LocalHumanClock, TheClockStandsStillWhileTheGameHoldsThePlayer)
{
  struct Row {
    const char* name;
    bool message;
    int state;
  };
  for (const Row& row : {Row{"a message", true, TURNSTATE_ATTACK}, Row{"a special zoom", false, TURNSTATE_SPECIAL_ZOOM}}) {
    SCOPED_TRACE(row.name);
    m_menus.shown = row.message;
    Human().SetTurnState(row.state);
    Human().StampActionTime();
    LetTheMinuteRunOut();
    EXPECT_FALSE(Human().HasTimedOutThisTurn());
    EXPECT_EQ(Human().GetTurnTimeLeft(), CLocalHumanPlayer::kTurnLimitMs);
  }
}

} // namespace
