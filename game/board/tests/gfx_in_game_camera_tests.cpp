// The board's in-game camera: start-up, eased transitions on a stepped clock, the sideways
// clamp, zoom steps, box framing, arrow views, orbit and the numeric guards.
#include "game/board/gfx_in_game_camera.h"
#include "game/board/tests/camera_test_host.h"

#include "engine/maths/types.h"
#include "engine/scene/lump.h"

#include <gtest/gtest.h>

#include <cmath>

using XK::xkBox;
using XK::xkV3;

namespace {

constexpr float kCameraTestPi = 3.14159265358979f;

class InGameCamera : public ::testing::Test {
protected:
  void Start(const char* cameraSection = nullptr)
  {
    CameraScript file = MakeCameraScript(cameraSection ? cameraSection : "[MAP_FILE]\nscene\n");
    camera.Init(view.viewport, file.get(), &host, &clock);
  }
  // Steps the running transition until it ends; the seconds it took.
  float RunToEnd(float speed = 1.0f)
  {
    float seconds = 0.0f;
    for (int frame = 0; frame < 100000; ++frame) {
      seconds += clock.seconds;
      if (camera.UpdateTransition(speed, false))
        return seconds;
    }
    ADD_FAILURE() << "the transition never ended";
    return seconds;
  }
  // A country lump standing at (x, 0, z).
  XK::Lump* Country(float x, float z)
  {
    country.world.t = {x, 0.0f, z};
    return &country;
  }

  CFakeCameraBoard host;
  CManualClock clock;
  CCameraViewport view;
  CGFX_InGameCamera camera;
  XK::Lump country;
};

void ExpectCameraV3(const xkV3& got, float x, float y, float z, float tolerance = 1e-5f)
{
  EXPECT_NEAR(got.x, x, tolerance);
  EXPECT_NEAR(got.y, y, tolerance);
  EXPECT_NEAR(got.z, z, tolerance);
}

TEST_F(InGameCamera, StartsAtTheOverviewHeadingForTheZoomedOutView)
{
  Start();
  EXPECT_FLOAT_EQ(camera.GetZoomedOutHeight(), 9.0f);
  EXPECT_FLOAT_EQ(camera.GetZoomedInHeight(), 4.5f);
  ExpectCameraV3(camera.GetPosition(), -1.25f, 8.4f, -4.2f);
  ExpectCameraV3(camera.GetTargetPosition(), 0.0f, 9.0f, -4.2f);
  ExpectCameraV3(camera.GetHomePosition(), -1.0f, 9.0f, -4.5f);
  ExpectCameraV3(camera.GetHomeLookAt(), -1.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(view.lump->local.t.y, 8.4f);

  Start("[CAMERA]\n0.5\n2\n-2\n1\n0.25\n");
  EXPECT_FLOAT_EQ(camera.GetZoomedOutHeight(), 12.0f);
  EXPECT_FLOAT_EQ(camera.GetZoomedInHeight(), 3.0f);
  ExpectCameraV3(camera.GetPosition(), -1.25f, 8.4f, -5.2f);
  ExpectCameraV3(camera.GetHomePosition(), -2.0f, 12.0f, -5.0f);
  ExpectCameraV3(camera.GetCentreOffset(), -2.0f, 0.0f, 1.0f);
}

// Full rate to t = 0.5, then the rate follows sin(180·t) down to its floor of 0.01 per second:
// 0.5 + ln(cot(asin(0.01) / 2)) / pi + asin(0.01) / (0.01 pi) ≈ 2.505 s at speed 1; a speed s
// multiplies the rate by 1/s (1.363 s at 0.5, 4.568 s at 2).
TEST_F(InGameCamera, EasedTransitionsReachTheirTargetsAtTheirTimes)
{
  struct Case {
    float speed, halfway, total;
  } const cases[] = {{1.0f, 0.5f, 2.505f}, {0.5f, 0.25f, 1.363f}, {2.0f, 1.0f, 4.568f}};
  clock.seconds = 1.0f / 600.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    Start();
    const int halfFrames = int(std::lround(c.halfway / clock.seconds));
    for (int i = 0; i < halfFrames; ++i)
      ASSERT_FALSE(camera.UpdateTransition(c.speed, false));
    EXPECT_NEAR(camera.GetProgress(), 0.5f, 0.002f);
    // Half way in t is half way in space.
    EXPECT_NEAR(camera.GetPosition().x, -0.625f, 0.01f);
    const float total = c.halfway + RunToEnd(c.speed);
    EXPECT_NEAR(total, c.total, 0.02f);
    ExpectCameraV3(camera.GetPosition(), 0.0f, 9.0f, -4.2f, 0.0f);
    EXPECT_FALSE(camera.IsMoving());
    EXPECT_EQ(camera.arrivedByte, 1);
    EXPECT_EQ(camera.secondStateByte, 0);
  }
  EXPECT_EQ(host.boardReady, 1);
}

TEST_F(InGameCamera, ZoomFlagsEndWithTheTransitionUnlessKept)
{
  Start();
  RunToEnd();
  bool zoomState = false;
  camera.StepIn(&zoomState, 1, Country(2.0f, 1.0f), 0.0f, false);
  EXPECT_TRUE(camera.IsZoomingIn());
  camera.keepZoom = 1;
  RunToEnd();
  EXPECT_TRUE(camera.IsZoomingIn());
  EXPECT_EQ(camera.keepZoom, 0);
  camera.StepOut(&zoomState, 1, nullptr, 0.0f, false);
  RunToEnd();
  EXPECT_FALSE(camera.IsZoomingIn());
  EXPECT_FALSE(camera.IsZoomingOut());
}

TEST_F(InGameCamera, AHeldOverviewOrSpecialZoomKeepsTheTransitionOpen)
{
  Start();
  clock.seconds = 1.0f;
  for (int held = 0; held < 2; ++held) {
    host.overviewHeld = held == 0;
    camera.specialZoom = held == 1;
    for (int i = 0; i < 10; ++i)
      EXPECT_FALSE(camera.UpdateTransition(1.0f, false));
    EXPECT_EQ(camera.arrivedByte, 0);
    ExpectCameraV3(camera.GetPosition(), 0.0f, 9.0f, -4.2f);
  }
  host.overviewHeld = false;
  camera.specialZoom = 0;
  EXPECT_TRUE(camera.UpdateTransition(1.0f, false));
  EXPECT_EQ(camera.arrivedByte, 1);
}

TEST_F(InGameCamera, EveryTargetLooksAtTheBoard)
{
  Start();
  const xkBox raised = {{0.0f, 3.0f, 0.0f}, {2.0f, 5.0f, 1.0f}};
  camera.StartTransition({0.0f, 5.0f, -2.0f}, {1.0f, 4.0f, 2.0f});
  EXPECT_EQ(camera.GetTargetLookAt().y, 0.0f);
  camera.FrameBox(raised, 1.0f, true);
  EXPECT_EQ(camera.GetTargetLookAt().y, 0.0f);
  camera.ViewAlong({1.0f, 2.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, false, false);
  EXPECT_EQ(camera.GetTargetLookAt().y, 0.0f);
  camera.ZoomOut(0.0f, false);
  EXPECT_EQ(camera.GetTargetLookAt().y, 0.0f);
}

TEST_F(InGameCamera, SidewaysTravelFollowsTheFreedom)
{
  struct Case {
    const char* section;
    float askedX, expectX;
  } const cases[] = {
      {"[CAMERA]\n0.75\n1.5\n0\n0\n0\n", 5.0f, 0.0f},
      {"[CAMERA]\n0.75\n1.5\n0\n0\n0\n", -30.0f, 0.0f},
      {"[CAMERA]\n0.75\n1.5\n0\n0\n1\n", 5.0f, 5.0f},
      {"[CAMERA]\n0.75\n1.5\n0\n0\n1\n", -30.0f, -20.0f},
      {"[CAMERA]\n0.75\n1.5\n0\n0\n0.5\n", 30.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    Start(c.section);
    camera.ZoomOut(c.askedX, false);
    RunToEnd();
    EXPECT_FLOAT_EQ(camera.GetPosition().x, c.expectX);
  }
  // The zoom-in fraction widens the travel: at f = 1 a whole map width either side.
  Start();
  for (float f : {0.0f, 0.5f, 1.0f}) {
    xkV3 p = {100.0f, 0.0f, 0.0f};
    camera.ClampX(&p, f);
    EXPECT_FLOAT_EQ(p.x, 20.0f * f);
  }
}

TEST_F(InGameCamera, AboveTheOverviewHeightTheCameraKeepsToTheCentre)
{
  // Zoomed out at 6 while the first flight starts at 8.4: the fraction there is below 0 and
  // would flip the clamp into letting the camera drift sideways.
  Start("[CAMERA]\n0.5\n1\n0\n0\n0\n");
  host.pointerMode = false;
  for (int i = 0; i < 120; ++i)
    camera.FollowLump(Country(6.0f, 0.0f), false);
  EXPECT_FLOAT_EQ(camera.GetPosition().x, 0.0f);
}

TEST_F(InGameCamera, ZoomStepsGoToTheCountryAndBack)
{
  Start();
  RunToEnd();
  host.effects.clear();
  bool zoomState = false;
  camera.StepIn(&zoomState, 1, Country(2.0f, 1.0f), 0.0f, false);
  EXPECT_TRUE(zoomState);
  EXPECT_TRUE(camera.IsMovingFlagSet());
  ExpectCameraV3(camera.GetTargetPosition(), 2.0f, 4.5f, 1.0f - 2.25f);
  ExpectCameraV3(camera.GetTargetLookAt(), 2.0f, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(camera.GetZoomFraction(), 0.0f);
  RunToEnd();
  camera.StepOut(&zoomState, 1, Country(2.0f, 1.0f), 0.0f, false);
  EXPECT_FALSE(zoomState);
  EXPECT_TRUE(camera.IsZoomingOut());
  // Out to the overview height, pulled to x = 0 by the clamp (freedom 0).
  ExpectCameraV3(camera.GetTargetPosition(), 0.0f, 9.0f, -4.5f);
  EXPECT_FLOAT_EQ(camera.GetZoomFraction(), 1.0f);
  EXPECT_EQ(host.effects, (std::vector<int>{CGFX_InGameCamera::kEffectZoomIn, CGFX_InGameCamera::kEffectZoomOut}));

  // While framing (a count of 2 or more) a step only cancels the zooms.
  camera.StepIn(&zoomState, 2, Country(2.0f, 1.0f), 0.0f, false);
  EXPECT_FALSE(camera.IsZoomingIn());
  EXPECT_FALSE(camera.IsZoomingOut());
}

TEST_F(InGameCamera, SteppingOutAboveTheOverviewOnlyClearsTheFlag)
{
  Start("[CAMERA]\n0.5\n1\n-1\n0\n0\n");  // zoomed out at 6, the camera at 8.4
  const xkV3 target = camera.GetTargetPosition();
  bool zoomState = true;
  camera.StepOut(&zoomState, 1, nullptr, 0.0f, false);
  EXPECT_FALSE(camera.IsZoomingOut());
  EXPECT_FALSE(zoomState);
  EXPECT_FALSE(camera.IsMovingFlagSet());
  ExpectCameraV3(camera.GetTargetPosition(), target.x, target.y, target.z, 0.0f);
}

TEST_F(InGameCamera, FramesABoxByItsWiderSide)
{
  Start();
  float viewHeight = 0.0f, viewWidth = 0.0f;
  XK::xk_Viewport_GetViewSize(view.viewport, &viewHeight, &viewWidth, 1.0f);
  ASSERT_GT(viewWidth, 0.0f);
  struct Case {
    const char* name;
    float width, depth, height;
  } const cases[] = {
      {"wide", 10.0f, 1.0f, 10.5f / viewWidth},
      {"deep", 1.0f, 10.0f, 10.7f / viewHeight},
      {"tiny", 0.1f, 0.1f, 2.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const xkBox box = {{3.0f, 0.0f, 1.0f}, {3.0f + c.width, 1.0f, 1.0f + c.depth}};
    const float cx = 3.0f + c.width / 2, cz = 1.0f + c.depth / 2;
    camera.FrameBoxDirect(box, false);
    EXPECT_NEAR(camera.GetFitHeight(), c.height, 1e-4f);
    ExpectCameraV3(camera.GetTargetPosition(), cx, c.height, cz, 1e-4f);
    ExpectCameraV3(camera.GetTargetLookAt(), cx, 0.0f, cz, 1e-4f);
    camera.FrameBox(box, 2.0f, true);
    // Tilted back by K, then pulled back 2 along the view line.
    const float h = c.height, along = std::sqrt(h * h + h * h * 0.25f);
    const float scale = (along + 2.0f) / along;
    ExpectCameraV3(camera.GetTargetPosition(), cx, h * scale, cz - h * 0.5f * scale, 1e-4f);
    EXPECT_TRUE(camera.IsMovingFlagSet());
  }
  // A camera without a viewport (no field of view) frames from the lowest height, not from
  // infinitely high.
  CGFX_InGameCamera blind;
  blind.Init(nullptr, nullptr, &host, &clock);
  blind.FrameBoxDirect({{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 1.0f}}, true);
  EXPECT_FLOAT_EQ(blind.GetFitHeight(), 2.5f);
  EXPECT_TRUE(std::isfinite(blind.GetTargetPosition().z));
}

TEST_F(InGameCamera, ArrowViewsUseTheirPitchAndDistance)
{
  Start();
  const float q = CGFX_InGameCamera::kArrowPitch * kCameraTestPi / 180.0f;
  const float r = CGFX_InGameCamera::kArrowDistance;
  struct Case {
    const char* name;
    int gameType;
    bool close;
    float height, back;
  } const cases[] = {
      {"far", 0, false, r * std::cos(q), r * std::sin(q)},
      {"game type 2", 2, false, r * std::cos(0.85f * q), r * std::sin(0.85f * q)},
      {"close", 0, true, 1.3f * r * std::cos(0.85f * q), 1.3f * r * std::sin(0.85f * q)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.gameType = c.gameType;
    // An arrow along +X is seen from the -Z side.
    camera.ViewAlong({1.0f, 0.0f, 2.0f}, {3.0f, 0.0f, 0.0f}, false, c.close);
    ExpectCameraV3(camera.GetTargetPosition(), 1.0f, c.height, 2.0f - c.back, 1e-4f);
    EXPECT_EQ(camera.GetOrbitMode(), 0.0f);
  }
  // Reversed, the view comes from the other side.
  host.gameType = 0;
  camera.ViewAlong({1.0f, 0.0f, 2.0f}, {3.0f, 0.0f, 0.0f}, true, false);
  ExpectCameraV3(camera.GetTargetPosition(), 1.0f, r * std::cos(q), 2.0f + r * std::sin(q), 1e-4f);
  EXPECT_EQ(camera.GetOrbitMode(), 1.0f);
  // An arrow without a bearing still gives a finite view.
  for (const xkV3& dir : {xkV3{0.0f, 0.0f, 0.0f}, xkV3{0.0f, 2.0f, 0.0f}}) {
    camera.ViewAlong({1.0f, 0.0f, 2.0f}, dir, false, false);
    const xkV3 p = camera.GetTargetPosition();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  }
}

TEST_F(InGameCamera, OrbitSwingsOntoTheTargetFromEitherSide)
{
  Start();
  for (float startZ : {-4.0f, 4.0f}) {
    SCOPED_TRACE(startZ);
    camera.StartTransition({0.0f, 5.0f, startZ}, {0.0f, 0.0f, 0.0f});
    camera.Interpolate(1.0f);
    camera.StartTransition({3.0f, 6.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    camera.Orbit(0.5f, false);
    // Half way round, at the mean radius.
    EXPECT_NEAR(std::hypot(camera.GetPosition().x, camera.GetPosition().z), 3.5f, 1e-4f);
    EXPECT_NEAR(camera.GetPosition().y, 5.5f, 1e-5f);
    camera.Orbit(1.0f, false);
    ExpectCameraV3(camera.GetPosition(), 3.0f, 6.0f, 0.0f, 1e-4f);
  }
  // A start straight above the look-at point has no bearing: the plain interpolation stands.
  camera.StartTransition({0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  camera.Interpolate(1.0f);
  camera.StartTransition({3.0f, 6.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
  camera.Orbit(0.5f, false);
  ExpectCameraV3(camera.GetPosition(), 1.5f, 5.5f, 0.0f);
}

TEST_F(InGameCamera, HomeIsKeptPerPlayerAndNotDuringASpecialZoom)
{
  Start();
  RunToEnd();
  bool zoomState = false;
  camera.StepIn(&zoomState, 1, Country(2.0f, 1.0f), 0.0f, false);
  RunToEnd();
  host.turnState = TURNSTATE_SPECIAL_ZOOM;
  const xkV3 before = camera.GetHomePosition();
  camera.StoreHome();
  ExpectCameraV3(camera.GetHomePosition(), before.x, before.y, before.z, 0.0f);
  host.turnState = TURNSTATE_ATTACK;
  camera.StoreHome();
  ExpectCameraV3(camera.GetHomePosition(), 2.0f, 4.5f, -1.25f);
  camera.ReturnHome(false);
  ExpectCameraV3(camera.GetTargetPosition(), 2.0f, 9.0f, -4.5f);
  ExpectCameraV3(camera.GetTargetLookAt(), 2.0f, 0.0f, 0.0f);
  host.localHuman = false;
  camera.StoreHome();
  ExpectCameraV3(camera.GetHomePosition(), -1.0f, 9.0f, -4.5f);
}

// A home stored while the camera still flies (back home from one special zoom as the next one
// frames its feature) is where the flight goes: the second zoom returns to the first one's home,
// not to the point the camera had reached on its way.
TEST_F(InGameCamera, AHomeStoredInFlightIsWhereTheFlightGoes)
{
  Start();
  RunToEnd();
  camera.StoreHome();
  const float homeX = camera.GetHomePosition().x;
  camera.FrameBoxDirect({{2.0f, 0.0f, 1.0f}, {3.0f, 0.0f, 2.0f}}, true);
  RunToEnd();
  camera.ReturnHome(false);
  const xkV3 goal = camera.GetTargetPosition(), goalLook = camera.GetTargetLookAt();
  EXPECT_NEAR(goal.x, homeX, 1e-5f);
  camera.UpdateTransition(1.0f, false);
  ASSERT_LT(camera.GetProgress(), 1.0f);
  ASSERT_GT(std::fabs(camera.GetPosition().x - homeX), 0.1f) << "no point on the way";
  camera.StoreHome();
  ExpectCameraV3(camera.GetHomePosition(), goal.x, goal.y, goal.z);
  ExpectCameraV3(camera.GetHomeLookAt(), goalLook.x, goalLook.y, goalLook.z);
}

// A zoom about a ground point keeps the point on its pixel: the eye moves along the line to the
// point and the view keeps its direction. The look-at point stays over the map (bounds -4..4 in
// x, -3..3 in z), and a zoom reaching the overview's height flies to the overview itself.
TEST_F(InGameCamera, AZoomAboutAGroundPointKeepsItWhereItIsDrawn)
{
  Start();
  RunToEnd();
  const auto direction = [](const xkV3& from, const xkV3& to) {
    xkV3 d = {to.x - from.x, to.y - from.y, to.z - from.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return xkV3{d.x / length, d.y / length, d.z / length};
  };
  const xkV3 point = {1.0f, 0.0f, 0.5f};
  const xkV3 eye = camera.GetPosition(), look = camera.GetLookAt();
  const float height = 0.5f * (camera.GetZoomedOutHeight() + camera.GetZoomedInHeight());
  camera.ZoomAbout(point, height);
  EXPECT_FLOAT_EQ(camera.GetGoalHeight(), height);
  RunToEnd();
  ExpectCameraV3(direction(camera.GetPosition(), point), direction(eye, point).x, direction(eye, point).y, direction(eye, point).z);
  ExpectCameraV3(direction(camera.GetPosition(), camera.GetLookAt()), direction(eye, look).x, direction(eye, look).y, direction(eye, look).z);

  // Far off the map's edge the look-at point is held at the bounds.
  camera.ZoomAbout({40.0f, 0.0f, -30.0f}, camera.GetZoomedInHeight());
  EXPECT_NEAR(camera.GetTargetLookAt().x, 4.0f, 1e-5f);
  EXPECT_NEAR(camera.GetTargetLookAt().z, -3.0f, 1e-5f);
  // Out to the overview, whatever the point.
  camera.ZoomAbout(point, 100.0f);
  RunToEnd();
  ExpectCameraV3(camera.GetPosition(), camera.GetHomePosition().x, camera.GetZoomedOutHeight(), camera.GetHomePosition().z);
}

// The home kept at a height the wheel left between the zoomed-in height and the overview: back
// home zoomed in, the camera takes that view again, eye and look-at point (put down to the
// zoomed-in height over the same point it looked slantwise at the old look-at point); zoomed
// out, the overview over the home's x looks down as the overview does.
TEST_F(InGameCamera, AViewLeftBetweenTheZoomsIsTheHomeItReturnsTo)
{
  Start();
  RunToEnd();
  camera.ZoomAbout({1.0f, 0.0f, 0.5f}, 0.5f * (camera.GetZoomedOutHeight() + camera.GetZoomedInHeight()));
  RunToEnd();
  camera.StoreHome();
  const xkV3 eye = camera.GetPosition(), look = camera.GetLookAt();
  camera.FrameBoxDirect({{2.0f, 0.0f, 1.0f}, {3.0f, 0.0f, 2.0f}}, true);
  RunToEnd();
  camera.ReturnHome(true);
  RunToEnd();
  ExpectCameraV3(camera.GetPosition(), eye.x, eye.y, eye.z);
  ExpectCameraV3(camera.GetLookAt(), look.x, look.y, look.z);

  camera.ReturnHome(false);
  RunToEnd();
  const xkV3 out = camera.GetPosition(), outLook = camera.GetLookAt();
  EXPECT_NEAR(out.y, camera.GetZoomedOutHeight(), 1e-5f);
  EXPECT_NEAR(out.x, eye.x, 1e-5f);
  ExpectCameraV3(outLook, out.x, 0.0f, out.z + out.y * CGFX_InGameCamera::kTilt);
}

} // namespace
