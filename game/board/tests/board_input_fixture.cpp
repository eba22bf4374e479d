/*
 * Stages a board over a small game for input tests. SetUp joins board, viewport, injected input
 * and clock under one scene root; Load must follow it, since it hangs the map on that root and
 * aims the camera. Tests then set a turn state, find a country's pixel and run frames.
 */
#include "game/board/tests/board_input_fixture.h"

#include "engine/render/viewport.h"
#include "game/rules/game_session.h"
#include "game/rules/turn_state.h"

namespace BoardTest {

// The parameter `view` hides the member of that name here. `humanSeat` is declared before `game`,
// so it already exists when its address is passed.
CBoardInputFixture::CBoardInputFixture(INetworkGame* network, IBoardView* view)
  : game{2,
         {{{{{0, 1}}}, {{{0, 0}, {1, 0}}}}, {{{{0, 1}, {1, 1}}}, {{{1, 0}, {1, 2}}}, {{{1, 1}}}}},
         GAMETYPE_WORLD_CONQUEST,
         network,
         nullptr,
         [](CSessionPlayer& seat) {
           if (seat.faction == 0)
             seat.type = PLAYERTYPE_LOCAL_HUMAN;
         },
         view,
         nullptr,
         &humanSeat}
{
}

void CBoardInputFixture::SetUp()
{
  CBoardFixture::SetUp();
  sceneRoot = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "scene");
  view.viewport->scene = sceneRoot;
  board.SetViewport(view.viewport);
  board.SetInput(&input);
  board.SetCameraClock(&clock);
  game.Game().SetCurrentPlayer(&Human());
}

void CBoardInputFixture::TearDown()
{
  // The board deletes its map and the dice root a battle hung in the scene.
  if (board.mapModel)
    XK::Lump_Unlink(board.mapModel);
  if (board.diceRoot)
    XK::Lump_Unlink(board.diceRoot);
  // The viewport outlives the scene root, so its pointer is cleared before the delete.
  view.viewport->scene = nullptr;
  delete sceneRoot;
  CBoardFixture::TearDown();
}

void CBoardInputFixture::Load(const std::string& boardFile)
{
  // A failed assertion leaves only this function: the calling test runs on without a map attached.
  ASSERT_EQ(board.LoadMap(&game.Game(), boardFile.c_str()), BOARD_LOAD_OK);
  XK::Lump_AttachToParent(board.mapModel, sceneRoot);
  board.boardReady = true;
  board.viewingPlayer = 0;
  LookDownAt(5.0f, 1.0f, 12.0f);
}

void CBoardInputFixture::LookDownAt(float x, float z, float height)
{
  // Right along +x, up along +z, looking down -y.
  XK::xkM34& m = view.lump->local;
  m.m[0][0] = 1, m.m[0][1] = 0, m.m[0][2] = 0;
  m.m[1][0] = 0, m.m[1][1] = 0, m.m[1][2] = 1;
  m.m[2][0] = 0, m.m[2][1] = -1, m.m[2][2] = 0;
  m.t = {x, height, z};
  // Local and world are both written, so the new pose holds without an update pass between.
  view.lump->world = m;
}

XK::xkV2 CBoardInputFixture::PixelOf(int continent, int country)
{
  XK::xkM44 worldToClip;
  // ASSERT_TRUE would not compile in a function that returns a value.
  EXPECT_TRUE(board.GetViewProjection(&worldToClip));
  XK::xkV2 pixel{};
  EXPECT_TRUE(board.ProjectToScreen(&pixel, board.GetCountryRecord(continent, country)->centre, worldToClip));
  return pixel;
}

void CBoardInputFixture::Frame()
{
  board.Update();
  board.UpdateHover();
}

void CBoardInputFixture::Play(int turnState)
{
  Human().SetTurnState(turnState);
}

} // namespace BoardTest
