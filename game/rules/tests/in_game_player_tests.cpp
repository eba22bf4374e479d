// A client's players wait for the factions the host assigns, paced by the application, and give
// up when the host never answers.

#include <gtest/gtest.h>

#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/tests/test_game.h"

namespace {

// Counts the waits and assigns the seat's faction at a given step (0: never).
class CWaitingApplication : public CLocalGameApplication {
public:
  void Wait(float seconds) override
  {
    waited += seconds;
    if (++steps == assignAtStep) seat->faction = 4;
  }

  CSessionPlayer* seat = nullptr;
  int assignAtStep = 0;
  int steps = 0;
  float waited = 0.0f;
};

struct ClientGame {
  explicit ClientGame(float pacing)
  {
    app.SetPacingScale(pacing);
    seat.faction = 99;
    app.seat = &seat;
  }
  CGameRevised& Make()
  {
    CGameServices services;
    services.application = &app;
    services.network = &network;
    game = std::make_unique<CGameRevised>(services, &session);
    return *game;
  }

  CWaitingApplication app;
  TestGame::CNetworkStandIn network{false};
  CGameSession session;
  CSessionPlayer seat;
  std::unique_ptr<CGameRevised> game;
};

} // namespace

TEST(InGamePlayer, AClientWaitsForItsFactionThroughThePacingScale)
{
  ClientGame client(0.5f);
  client.app.assignAtStep = 3;
  CInGamePlayer player(&client.seat, &client.Make());
  EXPECT_EQ(player.GetIndex(), 4);
  EXPECT_EQ(client.app.steps, 3);
  EXPECT_FLOAT_EQ(client.app.waited, 3 * 0.02f * 0.5f);
  EXPECT_EQ(client.app.GetLeaveReason(), 0);
}

TEST(InGamePlayer, AClientGivesUpOnAHostThatNeverAssignsItsFaction)
{
  ClientGame client(0.0f);  // no real time passes: the wait counts its steps
  CInGamePlayer player(&client.seat, &client.Make());
  EXPECT_EQ(client.app.GetLeaveReason(), EXIT_REASON_SESSION_LOST);
  EXPECT_GT(client.app.steps, 100);
  EXPECT_EQ(client.app.waited, 0.0f);

  // A leave reason already recorded ends the wait at once.
  ClientGame leaving(1.0f);
  leaving.app.SetExitReason(5);
  CInGamePlayer other(&leaving.seat, &leaving.Make());
  EXPECT_EQ(leaving.app.steps, 0);
  EXPECT_EQ(leaving.app.GetLeaveReason(), 5);
}
