// The board's own camera: built from the map's "CAMERA" section at the load, driven through the
// board's zoom requests.
#include <gtest/gtest.h>

#include "game/board/board_camera_driver.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/board/tests/board_fixture.h"
#include "game/board/tests/camera_test_host.h"

namespace BoardTest {
namespace {

using BoardCameraTest = CBoardFixture;

// Steps the running transition to its end; false when it never ends.
bool FlyToEnd(CGFX_InGameCamera* camera)
{
  for (int frame = 0; frame < 1000; ++frame) {
    if (camera->UpdateTransition(1.0f, false))
      return true;
  }
  return false;
}

TEST_F(BoardCameraTest, LoadMapBuildsTheCameraFromTheMapAndAZoomStepMovesIt)
{
  WriteStandardMap("maps/camera_map");
  const std::string file =
      WriteBoardFile("\\maps\\camera_map", {{"west", {"west_a", "west_b"}}, {"east", {"east_a", "east_b", "east_c"}}},
                     "[CAMERA]\n0.5\n2\n3\n0.5\n1\n", "camera_board.txt");
  CManualClock clock;
  board.SetCameraClock(&clock);
  ASSERT_EQ(board.LoadMap(nullptr, file.c_str()), BOARD_LOAD_OK);
  CGFX_InGameCamera* camera = board.GetCamera();
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(board.GetCameraDriver(), nullptr);

  // The section's centre x offset is the board's home x; the heights are 6 x the factors.
  EXPECT_FLOAT_EQ(board.homeTargetX, 3.0f);
  EXPECT_FLOAT_EQ(camera->GetZoomedOutHeight(), 12.0f);
  EXPECT_FLOAT_EQ(camera->GetZoomedInHeight(), 3.0f);
  EXPECT_FLOAT_EQ(camera->GetHomePosition().x, 3.0f);
  EXPECT_FLOAT_EQ(camera->GetHomePosition().y, 12.0f);
  EXPECT_EQ(board.GetCameraState(), 1);

  // The first flight ends at rest at the zoomed-out height, where the board sees it zoomed out.
  ASSERT_TRUE(FlyToEnd(camera));
  const XK::xkV3 rest = camera->GetPosition();
  EXPECT_FLOAT_EQ(rest.y, 12.0f);
  EXPECT_TRUE(board.IsZoomedOut());
  EXPECT_FALSE(board.zoomedIn);

  // A zoom step in towards the highlighted country comes down over it and keeps the zoom.
  const CGFX_CountryRecord* target = board.GetCountryRecord(1, 2);
  board.highlightedLump = target->lump;
  board.ZoomStep(true);
  EXPECT_TRUE(board.zoomedIn);
  EXPECT_EQ(camera->keepZoom, 1);
  ASSERT_TRUE(FlyToEnd(camera));
  EXPECT_LT(camera->GetPosition().y, rest.y);
  EXPECT_FALSE(board.IsZoomedOut());

  // And a step out climbs back to the overview.
  board.ZoomStep(false);
  EXPECT_FALSE(board.zoomedIn);
  ASSERT_TRUE(FlyToEnd(camera));
  EXPECT_FLOAT_EQ(camera->GetPosition().y, 12.0f);
}

TEST_F(BoardCameraTest, WithoutAMapTheCameraRequestsDoNothing)
{
  board.UpdateCamera();
  board.ZoomStep(true);
  board.ZoomByWheel(1.0f);
  board.ToggleZoom();
  board.ZoomOut();
  EXPECT_EQ(board.GetCamera(), nullptr);
  EXPECT_EQ(board.GetCameraState(), 1);
  EXPECT_FALSE(board.zoomedIn);

  // A refused map leaves no camera behind either.
  EXPECT_EQ(board.LoadMap(nullptr, "missing_board.txt"), BOARD_LOAD_NO_BOARD_FILE);
  EXPECT_EQ(board.GetCamera(), nullptr);
}

} // namespace
} // namespace BoardTest
