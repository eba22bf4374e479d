// A client's players wait for the factions the host assigns, paced by the application, and give
// up when the host never answers.

#include <gtest/gtest.h>

#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/tests/test_game.h"

#include <set>
#include <utility>
#include <vector>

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
  EXPECT_EQ(client.app.GetLeaveReason(), kExitMigrationEnded);
  EXPECT_GT(client.app.steps, 100);
  EXPECT_EQ(client.app.waited, 0.0f);

  // A leave reason already recorded ends the wait at once.
  ClientGame leaving(1.0f);
  leaving.app.SetExitReason(kExitQuit);
  CInGamePlayer other(&leaving.seat, &leaving.Make());
  EXPECT_EQ(leaving.app.steps, 0);
  EXPECT_EQ(leaving.app.GetLeaveReason(), kExitQuit);
}

namespace {

// A game on the services with one seat, of the player type `type`, playing the first faction.
struct OneSeatGame {
  OneSeatGame(const CGameServices& services, int type) : game(services, &session)
  {
    seat.type = type;
    seat.faction = 0;
    game.AddSessionPlayer(&seat, nullptr);
  }
  CInGamePlayer& Player() { return *game.GetPlayers().at(0); }

  CGameSession session;
  CSessionPlayer seat;
  CGameRevised game;
};

// The board view and the sound as a human's selection is cleared: the camera state it reports
// and what it was told.
class CClearingView : public IBoardView, public IGameSound {
public:
  int GetCameraState() const override { return cameraState; }
  void SetInteractive(bool on) override { interactive = on; }
  void HideArrows() override { ++arrowsHidden; }
  void FinishCameraAdjustment() override { ++adjustmentsFinished; }
  void PlayEffect(int effect) override { effects.push_back(effect); }

  int cameraState = 1;
  bool interactive = true;
  int arrowsHidden = 0;
  int adjustmentsFinished = 0;
  std::vector<int> effects;
};

} // namespace

// A local human's selection cleared while the camera is drawn in on it (state 2 or 3) zooms out
// with its sound and switches the board's selection input off; at rest (0 or 1) it is silent.
// Either way the arrows go and the camera adjustment completes.
TEST(InGamePlayer, ClearingTheSelectionZoomsOutAudiblyOnlyFromADrawnInView)
{
  for (const int cameraState : {0, 1, 2, 3}) {
    SCOPED_TRACE(cameraState);
    CClearingView view;
    view.cameraState = cameraState;
    CGameServices services;
    services.boardView = &view;
    services.sound = &view;
    OneSeatGame one(services, PLAYERTYPE_LOCAL_HUMAN);
    one.game.GetBoard().SetContinents(TestBoard::Continents({{{{{0, 1}}}, {{{0, 0}}}}}));
    one.game.GetBoard().GetCountryByRef({0, 0}).AddTroops(3, 0);
    CInGamePlayer& player = one.Player();
    ASSERT_TRUE(player.SelectOwnCountry(0, 0));

    player.ClearCountrySelection();
    const bool drawnIn = cameraState >= 2;
    EXPECT_EQ(view.effects, drawnIn ? std::vector<int>{5} : std::vector<int>{});
    EXPECT_EQ(view.interactive, !drawnIn);
    EXPECT_EQ(view.arrowsHidden, 1);
    EXPECT_EQ(view.adjustmentsFinished, 1);
    EXPECT_FALSE(player.HasSelectedCountry());
  }
}

namespace {

// The countries the board view shows highlighted.
class CHighlightView : public IBoardView {
public:
  void SetCountryHighlight(const CCountryRef& country, bool on) override
  {
    if (on)
      lit.insert({country.continent, country.country});
    else
      lit.erase({country.continent, country.country});
  }
  std::set<std::pair<int, int>> lit;
};

} // namespace

// A move's highlights stay lit for their spell while the player's turn runs, and go out with the
// turn however short it was: a computer's turn at the fast pace ends before its last move's
// spell does, and only the current player's frames switch highlights off.
TEST(InGamePlayer, QueuedHighlightsGoOutWhenTheTurnEnds)
{
  CHighlightView view;
  CGameServices services;
  services.boardView = &view;
  OneSeatGame one(services, PLAYERTYPE_LOCAL_AI);
  CInGamePlayer& player = one.Player();

  player.QueueCountryHighlight({0, 1});
  player.QueueLongCountryHighlight({2, 3});
  player.Update();
  EXPECT_EQ(view.lit, (std::set<std::pair<int, int>>{{0, 1}, {2, 3}})) << "still within their spell";
  player.EndTurn();
  EXPECT_TRUE(view.lit.empty());
}
