// Scene geometry drawn by the 2D area's renderers on the headless OpenGL device (the frame is
// written as a PNG): a quad block array's quads spread across the camera's view, and bladed
// ribbons through points, with and without a gradient texture.
#include <memory>

#include "engine/images/image.h"
#include "engine/render/debug_texture.h"
#include "engine/render/draw2d/quad_block_array.h"
#include "engine/render/draw2d/ribbon_mesh.h"
#include "engine/render/draw2d/tests/gl_shot.h"
#include "engine/render/scene_view.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"

namespace XK::Test {
namespace {

class GlSceneGeometry : public GlShotTest {
 protected:
  // The camera at the origin looking along +z for the shot's aspect.
  void SetUp() override {
    GlShotTest::SetUp();
    if (IsSkipped()) return;
    camera.reset(Lump_CreateCamera(nullptr, 45.0f));
    xk_Camera_SetAspectRatio(static_cast<Camera*>(camera->object), float(kWidth) / float(kHeight));
  }
  void TearDown() override {
    camera.reset();
    GlShotTest::TearDown();
  }
  const xkM44& ViewProjection() const { return xk_Camera_GetFrustum(static_cast<Camera*>(camera->object))->matrix; }
  // The pixel a world point lands on.
  xkV2 Pixel(const xkV3& p) const {
    const xkM44& m = ViewProjection();
    float c[4];
    for (int k = 0; k < 4; ++k) c[k] = p.x * m.m[0][k] + p.y * m.m[1][k] + p.z * m.m[2][k] + m.m[3][k];
    return {(c[0] / c[3] + 1.0f) * 0.5f * float(kWidth), (1.0f - c[1] / c[3]) * 0.5f * float(kHeight)};
  }
  uint32_t At(const Shot& shot, const xkV3& p) const {
    const xkV2 q = Pixel(p);
    return shot.At(int(q.x), int(q.y));
  }
  std::unique_ptr<Lump> camera;
};

TEST_F(GlSceneGeometry, QuadBlockQuadsFaceTheCameraWithTheirColoursAndAlpha) {
  QuadBlockQuad quads[3] = {
      {-2, 0, 0, 1, 1.5f, 1.5f, 0xFFFF0000, 0xFF, {}},
      {2, 0, 0, 1, 1.5f, 1.5f, 0xFF00FF00, 0x80, {}},  // half alpha over the grey
      {0, 0, 0, 0, 1.5f, 1.5f, 0xFF0000FF, 0xFF, {}},  // not visible
  };
  Lump lump(XK_LUMP_TYPE_QUADBLOCKARRAY);
  auto* array = xk_QuadBlockArray_CreateFrom({nullptr, 3, 1, 1, 0, quads});
  Lump_SetObject(&lump, array);
  array->Release();
  lump.world.t = {0, 0, 10};
  CaptureItem item{&lump, array, nullptr, array, XK_CLIP_INSIDE};
  int32_t draws = 0;
  const Shot shot = Draw(0xFF808080, [&] { draws = array->Draw(&item, camera.get()); }, "gl_quad_block_array.png");
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(At(shot, {-2, 0, 10}), 0xFFFF0000u);
  const uint32_t half = At(shot, {2, 0, 10});
  EXPECT_NEAR(Red(half), 64, 2);
  EXPECT_NEAR(Green(half), 191, 2);
  EXPECT_EQ(At(shot, {0, 0, 10}), 0xFF808080u) << "the invisible quad";
  EXPECT_EQ(At(shot, {-2, 0.6f, 10}), 0xFFFF0000u) << "inside the quad's half height";
  EXPECT_EQ(At(shot, {-2, 0.9f, 10}), 0xFF808080u) << "beyond it";
}

TEST_F(GlSceneGeometry, RibbonBladesRunAlongTheLine) {
  // Lines along x, seen from the side: of four blades, the two in the view plane show as a band
  // of the radius on each side of the line.
  const RibbonPoint line[3] = {{-3, -1, 10, 0xFF0000FF, 0, 1}, {0, -1, 10, 0xFF0000FF, 0, 1}, {3, -1, 10, 0xFF0000FF, 0, 1}};
  const RibbonPoint single[1] = {{5, 3, 10, 0xFFFFFFFF, 0, 1}};
  static constexpr int32_t kWhiteToRed[3] = {2, int32_t(0xFFFFFFFF), int32_t(0xFFFF0000)};
  xkImage* texture = xk_DebugTexture_Create(kWhiteToRed);
  ASSERT_TRUE(texture);
  const RibbonPoint textured[2] = {{-3, 1.5f, 10, 0xFFFFFFFF, 0, 1}, {3, 1.5f, 10, 0xFFFFFFFF, 0, 1}};
  int results[3] = {};
  const Shot shot = Draw(0xFF000000, [&] {
    results[0] = xk_BuildRibbonMesh(ViewProjection(), line, 3, 0.8f, nullptr, 0, 4, 0, 0, 0);
    results[1] = xk_BuildRibbonMesh(ViewProjection(), single, 1, 0.8f, nullptr, 0, 4, 0, 0, 0);
    results[2] = xk_BuildRibbonMesh(ViewProjection(), textured, 2, 0.8f, texture, 0, 4, 0, 0, 0);
  }, "gl_ribbons.png");
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
  EXPECT_EQ(results[2], 0);
  EXPECT_EQ(At(shot, {0, -1.4f, 10}), 0xFF0000FFu);
  EXPECT_EQ(At(shot, {-2, -0.6f, 10}), 0xFF0000FFu);
  EXPECT_EQ(At(shot, {0, -2.2f, 10}), 0xFF000000u);
  EXPECT_EQ(At(shot, {3.5f, -1, 10}), 0xFF000000u) << "nothing beyond the last point";
  EXPECT_EQ(At(shot, {5, 3.2f, 10}), 0xFF000000u) << "one point draws nothing";
  // The texture's v runs along the line: white at its start, red towards its end.
  const uint32_t start = At(shot, {-2.8f, 1.9f, 10}), end = At(shot, {2.8f, 1.9f, 10});
  EXPECT_GT(Green(start), 200);
  EXPECT_GT(Red(end), 200);
  EXPECT_LT(Green(end), 80);
  xk_Image_Release(texture);
}

}  // namespace
}  // namespace XK::Test
