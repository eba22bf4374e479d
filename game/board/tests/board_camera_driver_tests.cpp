// The board's camera driver: pan and glide, the map bounds, computer turns, the zoom requests.
#include "game/board/board_camera_driver.h"
#include "game/board/gfx_in_game_camera.h"
#include "game/board/tests/camera_test_host.h"

#include "engine/scene/lump.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class CameraDriver : public ::testing::Test {
protected:
  // The camera at rest at its zoomed-out view, arrived and settled.
  void SetUp() override { Start("[CAMERA]\n0.75\n1.5\n0\n0\n1\n"); }
  void Start(const char* section)
  {
    CameraScript file = MakeCameraScript(section);
    camera.Init(view.viewport, file.get(), &host, &clock);
    for (int i = 0; i < 1000 && !camera.UpdateTransition(1.0f, false); ++i) {
    }
    ASSERT_EQ(camera.arrivedByte, 1);
  }
  XK::xkV3 LookAt() const
  {
    const XK::xkV3& p = camera.GetPosition();
    return {p.x, 0.0f, p.z + p.y * CGFX_InGameCamera::kTilt};
  }

  CFakeCameraBoard host;
  CManualClock clock;
  CCameraViewport view;
  CGFX_InGameCamera camera;
  CBoardCameraDriver driver{&camera, &host, &clock};
  XK::Lump country;
};

TEST_F(CameraDriver, ADragEndsInAGlideOfAtMostOneSecond)
{
  const float startX = camera.GetPosition().x;
  driver.pointerDelta = {6.0f, 0.0f};
  host.dragJustEnded = true;
  driver.UpdateCamera();
  // Dragged right by 6 pixels: the map follows the pointer, the view moves left by 0.06.
  EXPECT_NEAR(camera.GetPosition().x, startX - 0.06f, 1e-5f);
  host.dragJustEnded = false;
  float lastX = camera.GetPosition().x;
  for (int frame = 1; frame <= 70; ++frame) {
    driver.UpdateCamera();
    const float x = camera.GetPosition().x;
    if (frame < 60) {
      EXPECT_LT(x, lastX) << frame;  // still gliding the same way
    } else if (frame > 61) {
      EXPECT_EQ(x, lastX) << frame;  // stopped within one second, never swung back
      EXPECT_EQ(driver.pointerDelta.x, 0.0f);
    }
    lastX = x;
  }
}

TEST_F(CameraDriver, PanningKeepsTheViewOverTheMap)
{
  struct Case {
    float dx, dy;
  } const drags[] = {{5000.0f, 0.0f}, {-5000.0f, 0.0f}, {0.0f, 5000.0f}, {0.0f, -5000.0f}, {3000.0f, -3000.0f}};
  for (const Case& drag : drags) {
    SCOPED_TRACE(drag.dx);
    SCOPED_TRACE(drag.dy);
    driver.pointerDelta = {drag.dx, drag.dy};
    host.dragJustEnded = true;
    driver.UpdateCamera();
    EXPECT_GE(camera.GetPosition().x, -4.0f);
    EXPECT_LE(camera.GetPosition().x, 4.0f);
    EXPECT_GE(LookAt().z, -3.0f - 1e-5f);
    EXPECT_LE(LookAt().z, 3.0f + 1e-5f);
  }
  // Nothing pans while the pointer is over the HUD or input is locked.
  const XK::xkV3 at = camera.GetPosition();
  host.overHud = true;
  driver.pointerDelta = {-200.0f, 0.0f};
  driver.UpdateCamera();
  EXPECT_EQ(camera.GetPosition().x, at.x);
  // A move whose source is chosen locks the board's input, but not the pan.
  host.overHud = false;
  host.moveState = host.moveHasSource = true;
  driver.pointerDelta = {-200.0f, 0.0f};
  driver.UpdateCamera();
  EXPECT_TRUE(host.inputLocked);
  EXPECT_GT(camera.GetPosition().x, at.x);
}

// Someone else's turn is watched from the overview: a drawn-in view goes back to it, and it does
// not drift after what they highlight (the countries away from it would leave the picture).
TEST_F(CameraDriver, AComputerTurnLocksInputAndWatchesFromTheOverview)
{
  camera.ZoomAbout({3.0f, 0.0f, 1.0f}, camera.GetZoomedInHeight());
  for (int i = 0; i < 1000 && !camera.UpdateTransition(1.0f, false); ++i) {
  }
  ASSERT_LT(camera.GetPosition().y, camera.GetZoomedOutHeight());
  host.human = false;
  host.localHuman = false;
  host.zoomedIn = true;
  country.world.t = {8.0f, 0.0f, 1.0f};
  host.highlighted = &country;
  driver.UpdateCamera();
  EXPECT_TRUE(host.inputLocked);
  EXPECT_TRUE(driver.DoesCameraFollowComputer());
  for (int frame = 0; frame < 600; ++frame)
    driver.UpdateCamera();
  const XK::xkV3& centre = camera.GetCentreOffset();
  EXPECT_FLOAT_EQ(camera.GetPosition().y, camera.GetZoomedOutHeight());
  EXPECT_NEAR(camera.GetPosition().x, centre.x, 1e-4f);
  EXPECT_NEAR(LookAt().z, centre.z, 1e-4f);

  // Back to a human: the lock and the follow end, and the zoom state is reset.
  host.human = host.localHuman = true;
  driver.UpdateCamera();
  EXPECT_FALSE(host.inputLocked);
  EXPECT_FALSE(host.zoomedIn);
  EXPECT_FALSE(driver.DoesCameraFollowComputer());
}

TEST_F(CameraDriver, ZoomRequestsHonourTheInputRule)
{
  country.world.t = {1.0f, 0.0f, 1.0f};
  host.highlighted = &country;
  host.inputAllowed = false;
  driver.ZoomByWheel(1.0f);
  driver.ToggleZoom();
  EXPECT_FALSE(camera.IsZoomingIn());
  EXPECT_FALSE(host.zoomedIn);
  // ZoomStep does not ask, and keeps the zoom afterwards.
  driver.pointerDelta = {5.0f, 5.0f};
  driver.ZoomStep(true);
  EXPECT_TRUE(camera.IsZoomingIn());
  EXPECT_TRUE(host.zoomedIn);
  EXPECT_EQ(camera.keepZoom, 1);
  EXPECT_EQ(driver.pointerDelta.x, 0.0f);

  host.inputAllowed = true;
  driver.ToggleZoom();  // zoomed in already: steps out
  EXPECT_TRUE(camera.IsZoomingOut());
  EXPECT_FALSE(host.zoomedIn);
  EXPECT_EQ(camera.keepZoom, 0);
  driver.ZoomByWheel(2.0f);
  EXPECT_TRUE(host.zoomedIn);
  driver.ZoomByWheel(-2.0f);
  EXPECT_FALSE(host.zoomedIn);
}

TEST_F(CameraDriver, ReturnsHomeOnceArrived)
{
  driver.SetCameraState(0);
  EXPECT_EQ(camera.arrivedByte, 1);
  driver.UpdateCamera();
  EXPECT_EQ(driver.GetCameraState(), 1);
  EXPECT_EQ(host.endFrames, 1);
  EXPECT_GT(camera.GetProgress(), 0.0f);
  EXPECT_EQ(camera.arrivedByte, 0);
  // The flight home then runs one step a frame until it arrives.
  for (int frame = 0; frame < 1000 && camera.arrivedByte == 0; ++frame)
    driver.UpdateCamera();
  EXPECT_EQ(camera.arrivedByte, 1);
  EXPECT_FLOAT_EQ(camera.GetPosition().y, camera.GetZoomedOutHeight());
  EXPECT_EQ(host.endFrames, 1);
}

// A human's highlighted country far to the side: under the mouse the board stays put (a second
// click lands where the first did); a keyboard or controller selection draws the view after it.
TEST_F(CameraDriver, OnlyAKeyboardSelectionDrawsTheRestingViewAfterIt)
{
  country.world.t = {3.5f, 0.0f, 0.0f};
  host.highlighted = &country;
  host.pointerMode = true;
  const XK::xkV3 at = camera.GetPosition();
  for (int frame = 0; frame < 300; ++frame)
    driver.UpdateCamera();
  EXPECT_EQ(camera.GetPosition().x, at.x);
  EXPECT_EQ(camera.GetPosition().z, at.z);
  host.pointerMode = false;
  for (int frame = 0; frame < 300; ++frame)
    driver.UpdateCamera();
  EXPECT_GT(camera.GetPosition().x, at.x + 0.5f);
}

// However the last turn left the camera (a computer's view, the last player's zoom), a local
// human's turn begins at the overview; its later frames leave the view to the player.
TEST_F(CameraDriver, ALocalHumansTurnBeginsAtTheOverview)
{
  const XK::xkV3 overview = camera.GetHomePosition();
  for (const int start : {TURNSTATE_START_FIRST_TURN, TURNSTATE_START_TURN}) {
    SCOPED_TRACE(start);
    host.turnState = TURNSTATE_ATTACK;
    camera.ZoomAbout({3.0f, 0.0f, 2.0f}, camera.GetZoomedInHeight());
    for (int frame = 0; frame < 1000 && camera.IsMovingFlagSet(); ++frame)
      driver.UpdateCamera();
    ASSERT_LT(camera.GetPosition().y, camera.GetZoomedOutHeight());
    host.zoomedIn = true;
    host.turnState = start;
    driver.UpdateCamera();
    EXPECT_FALSE(host.zoomedIn);
    for (int frame = 0; frame < 1000 && camera.IsMovingFlagSet(); ++frame)
      driver.UpdateCamera();
    EXPECT_NEAR(camera.GetPosition().x, overview.x, 1e-4f);
    EXPECT_NEAR(camera.GetPosition().y, overview.y, 1e-4f);
    EXPECT_NEAR(camera.GetPosition().z, overview.z, 1e-4f);
    // Later frames of the same step leave a zoom of the player's alone.
    camera.ZoomAbout({3.0f, 0.0f, 2.0f}, camera.GetZoomedInHeight());
    driver.UpdateCamera();
    EXPECT_FLOAT_EQ(camera.GetGoalHeight(), camera.GetZoomedInHeight());
  }
}

// A computer's map-feature zoom flies on while the player holds the overview button (the flight
// runs at the held pace) and arrives, so the zoom's timed steps and its turn go on.
TEST_F(CameraDriver, AComputersFeatureFlightArrivesWithTheOverviewHeld)
{
  host.human = host.localHuman = false;
  host.overviewHeld = true;
  host.turnState = TURNSTATE_SPECIAL_ZOOM;
  camera.StoreHome();
  camera.FrameBoxDirect({{2.0f, 0.0f, 1.0f}, {3.0f, 0.0f, 2.0f}}, true);
  camera.specialZoom = 1;
  driver.SetCameraState(kCameraStateFraming);
  int frames = 0;
  for (; frames < 1000 && camera.GetProgress() <= 0.95f; ++frames)
    driver.UpdateCamera();
  EXPECT_GT(camera.GetProgress(), 0.95f) << "the flight stood still with the overview held";
  EXPECT_LT(frames, 600) << "the flight took longer than ten seconds";
}

} // namespace
