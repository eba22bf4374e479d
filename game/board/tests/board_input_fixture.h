#pragma once
// The board input tests' stage: the standard fixture map loaded for a small game whose first
// seat is the local human at play, seen from straight above through a 1280 x 720 viewport, with
// the devices and the clocks injected so that pointer moves, keys, sticks and time are exact.

#include <map>
#include <memory>

#include "engine/scene/lump.h"
#include "game/board/board_input.h"
#include "game/board/tests/board_fixture.h"
#include "game/board/tests/camera_test_host.h"
#include "game/players/local_human_player.h"
#include "game/rules/tests/test_game.h"

namespace BoardTest {

class CInjectedInput final : public CBoardInput {
public:
  void ReadPointer(int* x, int* y, int* wheelOut) override
  {
    *x = int(pointer.x);
    *y = int(pointer.y);
    *wheelOut = wheel;
    wheel = 0;
  }
  bool IsKeyDown(int key) override { return keys[key]; }
  bool ReadButtonPoint(int button, int* x, int* y) override
  {
    const auto found = buttonPoints.find(button);
    if (found == buttonPoints.end())
      return false;
    *x = int(found->second.x);
    *y = int(found->second.y);
    return true;
  }
  float GetStick(int control, int) override { return sticks[control]; }
  bool IsTriggered(int control, int) override { return triggered[control]; }
  bool IsPressed(int control, int) override { return pressed[control]; }
  float PreviousGameSeconds() override { return gameSeconds; }

  XK::xkV2 pointer{0.0f, 0.0f};
  int wheel = 0;
  std::map<int, bool> keys;
  // Where each mouse button last changed, when the window told it (none: unknown).
  std::map<int, XK::xkV2> buttonPoints;
  std::map<int, float> sticks;
  std::map<int, bool> triggered;
  std::map<int, bool> pressed;
  float gameSeconds = 0.0f;
};

class CBoardInputFixture : public CBoardFixture {
protected:
  CBoardInputFixture() : CBoardInputFixture(nullptr, nullptr) {}
  // The game on that network game, its board-view service `view` (none: the game's do-nothing
  // one); both outlive the fixture's game.
  CBoardInputFixture(INetworkGame* network, IBoardView* view);

  void SetUp() override;
  void TearDown() override;

  // Loads the board file for the game and hangs its map under the viewport's scene.
  void Load(const std::string& boardFile);
  // Looks straight down at (x, z) from the height.
  void LookDownAt(float x, float z, float height);
  // The pixel of a country's centre (under the fixture's link tile and, once selected, its
  // continent's border: both are passed through by picks).
  XK::xkV2 PixelOf(int continent, int country);
  // One input frame at the pointer position.
  void Frame();
  void Own(int continent, int country, int player, int troops) { game.Own({continent, country}, player, troops); }
  CInGamePlayer& Human() { return game.Player(0); }
  // The human at play in that turn state.
  void Play(int turnState);

  // Seat 0 plays at this machine, as the local human player the board hands its clicks to.
  class CHumanSeat final : public IPlayerFactory {
  public:
    CInGamePlayer* CreateLocalHuman(CSessionPlayer* session, CGame* game) override { return new CLocalHumanPlayer(session, game); }
    CInGamePlayer* CreateLocalAI(CSessionPlayer* session, CGame* game) override { return new CInGamePlayer(session, game); }
  } humanSeat;
  TestGame::CFixture game;
  CCameraViewport view;
  CManualClock clock;
  CInjectedInput input;
  XK::Lump* sceneRoot = nullptr;
};

} // namespace BoardTest
