// The preset camera and the map's camera settings: reading, refusing bad sections, the glide.
#include "game/board/camera_settings.h"
#include "game/board/gfx_camera.h"
#include "game/board/tests/camera_test_host.h"

#include "engine/scene/lump.h"

#include <gtest/gtest.h>

#include <cmath>

using XK::xkV3;

namespace {

// Lines of the section in order: the speed, the number of presets, then three lines for each
// preset, the last two being the eye and the look-at point. The [OTHER] section in front makes the
// reader find its section by name.
constexpr const char* kTwoCameraPresets = "[OTHER]\n7\n[CAMERA_SETUP]\n0.5\n2\n"
                                    "11\n0, 5, -5\n0, 0, 0\n"
                                    "12\n4, 5, -5\n4, 0, 0\n";

TEST(GFX_Camera, ReadsPresetsAndJumpsToTheFirst)
{
  CGFX_Camera camera;
  CameraScript file = MakeCameraScript(kTwoCameraPresets);
  camera.Init(nullptr, file.get());
  ASSERT_EQ(camera.GetPresetCount(), 2);
  EXPECT_FLOAT_EQ(camera.GetSpeed(), 0.5f);
  EXPECT_FLOAT_EQ(camera.GetPreset(1).position.x, 4.0f);
  EXPECT_EQ(camera.GetCurrentPreset(), 0);
  EXPECT_FLOAT_EQ(camera.GetPosition().z, -5.0f);
  // Indices outside the list change nothing.
  for (int bad : {-1, 2, 99}) {
    EXPECT_FALSE(camera.SetPreset(bad));
    EXPECT_FALSE(camera.MoveToPreset(bad));
  }
  EXPECT_EQ(camera.GetTargetPreset(), 0);
}

TEST(GFX_Camera, MissingOrBrokenSetupKeepsWhatWasThere)
{
  struct Case {
    const char* name;
    const char* text;
    bool result;
  } const cases[] = {
      {"no section", "[OTHER]\n1\n", true},
      {"count cut short", "[CAMERA_SETUP]\n0.5\n3\n1\n0,1,2\n0,0,0\n", false},
      {"negative count", "[CAMERA_SETUP]\n0.5\n-2\n", false},
      {"huge count", "[CAMERA_SETUP]\n0.5\n99999999\n", false},
      {"speed not a number", "[CAMERA_SETUP]\nfast\n1\n1\n0,1,2\n0,0,0\n", false},
      {"point of two numbers", "[CAMERA_SETUP]\n0.5\n1\n1\n0,1\n0,0,0\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGFX_Camera camera;
    CameraScript good = MakeCameraScript(kTwoCameraPresets);
    // Two presets are loaded first, so a section that fails part way would show: the last case
    // announces one preset, and the count must still be 2 afterwards.
    ASSERT_TRUE(camera.LoadSetup(good.get()));
    CameraScript file = MakeCameraScript(c.text);
    EXPECT_EQ(camera.LoadSetup(file.get()), c.result);
    EXPECT_EQ(camera.GetPresetCount(), 2);
    EXPECT_FLOAT_EQ(camera.GetSpeed(), 0.5f);
  }
  // Without any section there is no preset 0 to jump to: the camera stays where it is.
  CGFX_Camera empty;
  empty.Init(nullptr, nullptr);
  EXPECT_EQ(empty.GetPresetCount(), 0);
  // 0.1 is the speed a camera has when no setup was read.
  EXPECT_FLOAT_EQ(empty.GetSpeed(), 0.1f);
}

TEST(GFX_Camera, GlideStopsWithoutSnapping)
{
  CGFX_Camera camera;
  CameraScript file = MakeCameraScript(kTwoCameraPresets);
  camera.Init(nullptr, file.get());
  ASSERT_TRUE(camera.MoveToPreset(1));
  // Each step covers speed x seconds of what is left: half of it at 0.5 x 1 s.
  camera.Update(1.0f);
  // -1 means that the camera is between presets.
  EXPECT_EQ(camera.GetCurrentPreset(), -1);
  EXPECT_FLOAT_EQ(camera.GetPosition().x, 2.0f);
  EXPECT_FLOAT_EQ(camera.GetLookAt().x, 2.0f);
  int steps = 0;
  // The presets differ only in x, so x alone is the distance left: 2 after the first step, then 1,
  // 0.5, 0.25 and 0.125. 0.25 squared is 0.0625, still over 0.05; 0.125 squared is about 0.016, so
  // the glide can end there. The limit of 100 steps turns a glide that never arrives into a failed
  // assertion instead of a hang.
  while (camera.GetCurrentPreset() != 1 && steps < 100) {
    camera.Update(1.0f);
    ++steps;
  }
  ASSERT_EQ(camera.GetCurrentPreset(), 1);
  // Arrived within sqrt(0.05) of the preset, and left there rather than put on it.
  const float left = 4.0f - camera.GetPosition().x;
  EXPECT_GT(left, 0.0f);
  EXPECT_LT(left * left, 0.05f);
  const float at = camera.GetPosition().x;
  camera.Update(1.0f);
  // Compared exactly, as an arrived camera must not creep any further towards the preset.
  EXPECT_EQ(camera.GetPosition().x, at);
}

TEST(GFX_Camera, WritesTheLumpLookingAtThePoint)
{
  CCameraViewport view;
  CGFX_Camera camera;
  CameraScript file = MakeCameraScript(kTwoCameraPresets);
  camera.Init(view.viewport, file.get());
  ASSERT_EQ(camera.GetCameraLump(), view.lump);
  ASSERT_TRUE(camera.SetPreset(1));
  // Translation at the eye, local +Z along the view line (4,5,-5) -> (4,0,0), +Y towards up.
  const XK::xkM34& m = view.lump->local;
  EXPECT_FLOAT_EQ(m.t.x, 4.0f);
  EXPECT_FLOAT_EQ(m.t.y, 5.0f);
  // The view line is (0, -5, 5), of length 5 x sqrt(2), so its unit vector is (0, -s, s), which
  // row 2 of the matrix has to hold.
  const float s = 1.0f / std::sqrt(2.0f);
  EXPECT_NEAR(m.m[2][0], 0.0f, 1e-6f);
  EXPECT_NEAR(m.m[2][1], -s, 1e-6f);
  EXPECT_NEAR(m.m[2][2], s, 1e-6f);
  EXPECT_GT(m.m[1][1], 0.0f);
}

TEST(CameraSettings, ReadsFiveValuesOrKeepsTheDefaults)
{
  struct Case {
    const char* name;
    const char* text;
    bool result;
    // In file order: zoomIn, zoomOut, centreX, centreZ and freedom. The first row differs from the
    // defaults in every value, so a field left unread would show.
    float a, b, c, d, e;
  } const cases[] = {
      {"all five", "[CAMERA]\n0.5\n2\n-2\n1\n0.25\n", true, 0.5f, 2.0f, -2.0f, 1.0f, 0.25f},
      {"no section", "[MAP_FILE]\nscene\n", true, 0.75f, 1.5f, -1.0f, 0.0f, 0.0f},
      {"cut short", "[CAMERA]\n0.5\n2\n[CONTINENT]\n", false, 0.75f, 1.5f, -1.0f, 0.0f, 0.0f},
      {"not a number", "[CAMERA]\n0.5\nhigh\n-2\n1\n0\n", false, 0.75f, 1.5f, -1.0f, 0.0f, 0.0f},
      {"infinite", "[CAMERA]\n0.5\ninf\n-2\n1\n0\n", false, 0.75f, 1.5f, -1.0f, 0.0f, 0.0f},
      {"zero height", "[CAMERA]\n0\n1.5\n-1\n0\n0\n", false, 0.75f, 1.5f, -1.0f, 0.0f, 0.0f},
      {"equal heights", "[CAMERA]\n1\n1\n-1\n0\n0\n", false, 0.75f, 1.5f, -1.0f, 0.0f, 0.0f},
      {"freedom above 1", "[CAMERA]\n0.5\n2\n-1\n0\n1.5\n", false, 0.75f, 1.5f, -1.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCameraSettings settings;
    CameraScript file = MakeCameraScript(c.text);
    // A fresh object holds the defaults, so after a refusal the five checks also catch values
    // stored before the bad line, such as the 0.5 in the cut short case.
    EXPECT_EQ(settings.Read(file.get()), c.result);
    EXPECT_FLOAT_EQ(settings.zoomIn, c.a);
    EXPECT_FLOAT_EQ(settings.zoomOut, c.b);
    EXPECT_FLOAT_EQ(settings.centreX, c.c);
    EXPECT_FLOAT_EQ(settings.centreZ, c.d);
    EXPECT_FLOAT_EQ(settings.freedom, c.e);
  }
  CCameraSettings none;
  // No file counts as no section: having nothing to read is not an error.
  EXPECT_TRUE(none.Read(nullptr));
}

} // namespace
