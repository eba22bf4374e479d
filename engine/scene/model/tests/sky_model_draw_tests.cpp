// The sky model draw: which mesh draws, where, and the one-time sky form of its material.
#include <gtest/gtest.h>

#include "engine/materials/material.h"
#include "engine/render/draw_layer.h"
#include "engine/render/render_tasks.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_build.h"
#include "engine/scene/model/sky_model_draw.h"
#include "engine/scene/model/tests/model_fixtures.h"

namespace XK::Test {
namespace {

// A cube whose first half of faces has no material and second half `material`.
Lump* SkyCube(Material* material) {
  Model* model = MakeCube(true);
  for (size_t f = 0; f < 12; ++f) model->editData->faces[f].material = f < 6 ? nullptr : material;
  xk_Model_BuildGeometry(model, nullptr, XK_BUILD_ALL);
  return ModelLump(model, {40, 0, 0});
}

TEST(SkyModelDraw, ConvertsALitMaterialOnceAndDrawsAboutTheEye) {
  struct Case {
    const char* name;
    uint32_t flags, flags2;
    uint32_t wantFlags, wantFlags2;
  };
  const Case cases[] = {
      {"lit", 0x20000 | 0x8, 0, 0x2100400 | 0x8, 0x40},
      {"lit both ways", 0x4000000 | 0x20000, 0x1, 0x2100400, 0x41},
      {"unlit: left alone", 0x8, 0, 0x8, 0},
      {"already sky form", 0x2100400 | 0x20000, 0x40, 0x2100400 | 0x20000, 0x40},
  };
  Lump camera(XK_LUMP_TYPE_CAMERA);
  camera.world.t = {5, 6, 7};
  RenderViewDesc desc{};
  for (int r = 0; r < 4; ++r) desc.projection.m[r][r] = 1.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* material = new Material("sky");
    material->flags = c.flags;
    material->flags2 = c.flags2;
    Lump* sky = SkyCube(material);
    xk_Model_DrawFirstMesh(sky, &camera, desc);
    EXPECT_EQ(material->flags, c.wantFlags);
    // The pass build may add derived bits of its own to the second word.
    EXPECT_EQ(material->flags2 & c.wantFlags2, c.wantFlags2);
    if (c.flags == c.wantFlags) {
      EXPECT_EQ(material->flags2, c.flags2) << "left alone: nothing rebuilt";
    }
    const xkM34& drawn = xk_CurrentWorldMatrix();
    EXPECT_FLOAT_EQ(drawn.t.x, 5.0f) << "at the eye, not at the lump";
    EXPECT_FLOAT_EQ(drawn.t.z, 7.0f);
    xk_Model_DrawFirstMesh(sky, &camera, desc);
    EXPECT_EQ(material->flags, c.wantFlags) << "a second draw changes nothing";
    delete sky;
    material->Release();
  }
}

} // namespace
} // namespace XK::Test
