// Polylines in a frame on the headless OpenGL device (written as a PNG): a closed triangle in
// its points' colours and an open line with diamonds and arrows; and the batches, segments and
// markers of the polyline draw for its flags.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/foundation/system/render_lock.h"
#include "engine/materials/material.h"
#include "engine/materials/pass_program.h"
#include "engine/materials/shaders/material_programs.h"
#include "engine/materials/shaders/vertex_shader.h"
#include "engine/maths/matrix44.h"
#include "engine/render/display.h"
#include "engine/render/draw_layer.h"
#include "engine/render/render_device.h"
#include "engine/render/render_tasks.h"
#include "engine/render/scene_capture.h"
#include "engine/render/scene_view.h"
#include "engine/render/viewport.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/model/polyline_draw.h"
#include "engine/scene/polyline.h"
#include "engine/scene/world.h"

namespace XK::Test {
namespace {

constexpr int kPolylineSize = 128;

// Every node gets the same colour. With a null parent the lump stays loose and the caller deletes
// it; with a parent it joins that tree.
Lump* PolylineLump(Lump* parent, uint32_t flags, const std::vector<xkV3>& points, uint32_t colour) {
  PolyLine* line = xk_PolyLine_New();
  line->drawFlags = flags;
  line->markerSize = 0.4f;
  for (const xkV3& p : points) xk_PolyLine_AddNode(p, line, int32_t(colour));
  auto* lump = new Lump(XK_LUMP_TYPE_POLYLINE);
  Lump_SetObject(lump, line);
  line->Release();
  if (parent) Lump_AttachAsLastChild(lump, parent);
  return lump;
}

// Brings up the device, display, shaders and scene hooks afresh for each test, so no test sees
// render state left by another.
class GlPolylines : public ::testing::Test {
 protected:
  void SetUp() override {
    int result = 0;
    auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
    if (!system) GTEST_SKIP() << "no headless OpenGL device";
    xk_Render_SetSystem(std::move(system));
    xk_Render_InstallSceneServices(true);
    ASSERT_EQ(xk_Display_Initialise(0, kPolylineSize, kPolylineSize, kPolylineSize, kPolylineSize, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr), 0);
    xk_DepthSort_Init();
    xk_MaterialShaders_Install();
    xk_Models_InstallSceneHooks();
    xk_Polylines_InstallEngineHooks();
    xk_Material_CreateDefault();
    open_ = true;
  }
  void TearDown() override {
    // GoogleTest calls TearDown after a skipped SetUp too; open_ is then still false and there is
    // nothing to release.
    if (!open_) return;
    xk_Polyline_ReleaseMaterials();
    xk_Material_ReleaseDefault();
    xk_Material_SetShaderHooks({});
    xk_DepthSort_Shutdown();
    xk_Render_InstallSceneServices(false);
    xk_Display_Release();
    xk_Render_ReleaseSystem();
  }
  bool open_ = false;
};

TEST_F(GlPolylines, FlagsChooseBatchesSegmentsAndMarkers) {
  std::vector<xkV3> four{{0, 0, 10}, {1, 0, 10}, {1, 1, 10}, {0, 1, 10}};
  std::vector<xkV3> many(2001, xkV3{0, 0, 10});
  for (size_t i = 0; i < many.size(); ++i) many[i].x = float(i) * 0.001f;
  struct Case {
    const char* name;
    uint32_t flags;
    const std::vector<xkV3>* points;
    size_t count;
    PolylineDrawStats want;
  };
  // The wanted figures are line draws, segments, diamonds and arrows. Of 2001 open points, 2000
  // make a batch of 1999 segments, and the point left alone gives no draw. Closed, both batches
  // end with the first point: 2000 segments and 1 make 2001 in two draws. Four open points have
  // three segments, so node arrows come one a segment and diamonds one a point. End arrows alone
  // are 2; with node arrows the count is 3, not 5, and with diamonds no arrow is left.
  const Case cases[] = {
      {"closed triangle", XK_POLYLINE_CLOSED, &four, 3, {1, 3, 0, 0}},
      {"one point", XK_POLYLINE_CLOSED, &four, 1, {0, 0, 0, 0}},
      {"pairs", XK_POLYLINE_PAIRS, &four, 4, {1, 2, 0, 0}},
      {"2001 open: the last batch is one point", 0, &many, 2001, {1, 1999, 0, 0}},
      {"2001 closed: each batch gets the first point", XK_POLYLINE_CLOSED, &many, 2001, {2, 2001, 0, 0}},
      {"diamonds", XK_POLYLINE_DIAMONDS, &four, 4, {1, 3, 4, 0}},
      {"arrows", XK_POLYLINE_NODE_MARKERS, &four, 4, {1, 3, 0, 3}},
      {"end arrows only", XK_POLYLINE_END_MARKERS, &four, 4, {1, 3, 0, 2}},
      {"end and middle arrows", XK_POLYLINE_END_MARKERS | XK_POLYLINE_NODE_MARKERS, &four, 4, {1, 3, 0, 3}},
      {"end diamonds", XK_POLYLINE_END_MARKERS | XK_POLYLINE_DIAMONDS, &four, 4, {1, 3, 4, 0}},
  };
  Lump* camera = Lump_CreateCamera(nullptr, 45.0f);
  // A reference, not a copy, so the camera is deleted only after the last draw.
  const xkM44& viewProjection = xk_Camera_GetFrustum(static_cast<Camera*>(camera->object))->matrix;
  RenderLockScope lock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The iterator pair copies the first count points, so count must not exceed the vector's size.
    Lump* lump = PolylineLump(nullptr, c.flags, {c.points->begin(), c.points->begin() + long(c.count)}, 0xFFFFFFFF);
    const PolylineDrawStats got = xk_DrawPolylineLump(lump, viewProjection);
    EXPECT_EQ(got.lineDraws, c.want.lineDraws);
    EXPECT_EQ(got.segments, c.want.segments);
    EXPECT_EQ(got.diamonds, c.want.diamonds);
    EXPECT_EQ(got.arrows, c.want.arrows);
    delete lump;
  }
  delete camera;
}

// The vertex operations on their own: a list of one horizontal segment across the clip square
// lights the middle row; released vertices, or a draw with nothing acquired, draw nothing.
TEST_F(GlPolylines, AcquiredVerticesDrawOnceAndReleasedOnesNever) {
  RenderLockScope lock;
  IGpuDevice* device = xk_Render_Device();
  // With identity as the transform, positions pass as clip coordinates: x from -1 to 1 spans the
  // full width.
  xkM44 identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  // Returns the number of lit pixels in the two rows at the centre. Clearing first keeps one
  // call's line out of the next call's count.
  auto middleRow = [&](bool release, bool list) {
    device->Clear(kGpuClearTarget | kGpuClearDepth, 0xFF000000u, 1.0f, 0);
    xk_SetTransformConstantsWith(nullptr, identity);
    auto* v = static_cast<xkV3*>(xk_PolyLine_AcquireVertices(2, false));
    // An ASSERT cannot stand in a lambda that returns a value, so a null pointer is reported here
    // and the write below is skipped.
    EXPECT_NE(v, nullptr);
    // y is just off centre: 0 would fall on the edge between rows 63 and 64, while 0.004 lies
    // about a quarter of a pixel from it, inside one row.
    if (v) v[0] = {-1.0f, 0.004f, 0.5f}, v[1] = {1.0f, 0.004f, 0.5f};
    if (release) xk_PolyLine_ReleaseVertices();
    if (list) xk_PolyLine_DrawList(2);
    else xk_PolyLine_DrawStrip(2);
    xk_PolyLine_DrawStrip(2);  // nothing pending any more
    std::vector<uint8_t> argb;
    uint32_t w = 0, h = 0;
    EXPECT_EQ(device->ReadRenderTarget(&argb, &w, &h), kGpuOk);
    int lit = 0;
    for (uint32_t y = h / 2 - 1; y <= h / 2; ++y)
      for (uint32_t x = 0; x < w; ++x) lit += argb[(y * w + x) * 4 + 1] > 0x80;
    return lit;
  };
  EXPECT_GE(middleRow(false, true), kPolylineSize * 9 / 10) << "line list";
  EXPECT_GE(middleRow(false, false), kPolylineSize * 9 / 10) << "line strip";
  EXPECT_EQ(middleRow(true, true), 0) << "released";
}

TEST_F(GlPolylines, AFrameDrawsCapturedLinesAndTheirMarkers) {
  Lump* scene = new Lump(XK_LUMP_TYPE_NULL, "scene");
  PolylineLump(scene, XK_POLYLINE_CLOSED | XK_POLYLINE_VALUE_COLOURS, {{-3, -1, 10}, {-1, -1, 10}, {-2, 1, 10}},
               0xFFFF0000);
  // The line is a dark grey of 48 a channel, under the limits of 80 and 200 below, so a bright
  // pixel on it must come from a marker.
  PolylineLump(scene, XK_POLYLINE_DIAMONDS | XK_POLYLINE_NODE_MARKERS | XK_POLYLINE_VALUE_COLOURS,
               {{1, -1, 10}, {3, -1, 10}, {3, 1.5f, 10}}, 0xFF303030);
  Lump* camera = Lump_CreateCamera(nullptr, 45.0f);
  World* world = xk_World_Create("GlPolylines");
  Viewport* viewport = xk_Viewport_Create(camera, 0, scene, 0, 0, kPolylineSize, kPolylineSize, 0, true, world);
  viewport->flags = kViewportClearColour | kViewportClearDepth;
  viewport->clearColour = 0xFF000000;
  {
    RenderLockScope lock;
    xk_Render_BeginScene();
    xk_SetUtilityShaderConstants();
  }
  xk_Frame_RenderWorlds();
  std::vector<uint8_t> argb;
  uint32_t width = 0, height = 0;
  {
    RenderLockScope lock;
    xk_Render_EndScene();
    ASSERT_EQ(xk_Render_Device()->ReadRenderTarget(&argb, &width, &height), kGpuOk);
  }
  xk_Gpu_WritePng("gl_polylines.png", argb.data(), width, height);
  xkM44 vp;
  xk_Camera_GetViewProjectionMatrixForAspect(static_cast<Camera*>(camera->object), &vp, viewport->aspect);
  // The brightest pixel of each channel within two pixels of where a point lands.
  auto near = [&](xkV3 p, int shift) {
    xkV4 clip;
    xk_M44_TransformV4(&clip, {p.x, p.y, p.z, 1}, vp);
    // Pixel centres lie at halves, hence the 0.5 taken off: clip x 0 gives 0.5 * 128 - 0.5 = 63.5,
    // rounded to 64.
    const int cx = int(std::lround((clip.x / clip.w * 0.5f + 0.5f) * kPolylineSize - 0.5f));
    const int cy = int(std::lround((0.5f - clip.y / clip.w * 0.5f) * kPolylineSize - 0.5f));
    int best = 0;
    for (int y = cy - 2; y <= cy + 2; ++y)
      for (int x = cx - 2; x <= cx + 2; ++x)
        if (x >= 0 && y >= 0 && x < kPolylineSize && y < kPolylineSize) best = std::max(best, int(argb[(size_t(y) * kPolylineSize + size_t(x)) * 4 + size_t(shift)]));
    return best;
  };
  // Byte offsets within a pixel, which is read back in the order blue, green, red, alpha.
  constexpr int kRed = 2, kGreen = 1, kBlue = 0;
  EXPECT_GT(near({-2, -1, 10}, kRed), 200) << "the triangle's base";
  EXPECT_GT(near({-1.5f, 0, 10}, kRed), 200) << "a side";
  // This point is halfway between the last corner (-2, 1) and the first (-3, -1), on the side that
  // XK_POLYLINE_CLOSED adds.
  EXPECT_GT(near({-2.5f, 0, 10}, kRed), 200) << "the closing side";
  EXPECT_LT(near({-2, -1, 10}, kGreen), 40) << "in the points' colour";
  EXPECT_LT(near({-2, -0.2f, 10}, kRed), 40) << "nothing inside";
  // Yellow is high in green and low in blue, magenta the reverse, so these two channels tell the
  // markers apart.
  EXPECT_GT(near({2, -1, 10}, kGreen), 200) << "a yellow arrow halfway along the first segment";
  EXPECT_LT(near({2, -1, 10}, kBlue), 80);
  EXPECT_GT(near({1, -1, 10}, kBlue), 200) << "a magenta diamond at the first point";
  EXPECT_LT(near({1, -1, 10}, kGreen), 80);
  EXPECT_LT(near({1.5f, 0.8f, 10}, kRed), 40) << "away from the line";
  xk_Viewport_Destroy(viewport);
  delete camera;
  delete scene;
}

}  // namespace
}  // namespace XK::Test
