// The fade and transform of light-cone mesh parts, seen from a camera at the origin looking
// down +Z.
#include <gtest/gtest.h>

#include "engine/maths/matrix.h"
#include "engine/render/draw_layer.h"
#include "engine/render/light_cone.h"

namespace XK {
namespace {

class ConeMaterial final : public RenderMaterial {
 public:
  explicit ConeMaterial(LightConeShape shape) : m_shape(shape) {}
  uint32_t Flags() const override { return kMaterialLightCone; }
  uint32_t Flags2() const override { return 0; }
  uint32_t PassCount() const override { return 1; }
  bool ApplyPass(uint32_t, xkVertexFormat, bool, const void*) override { return true; }
  LightConeShape LightCone() const override { return m_shape; }
  void SetLightConeAlpha(float alpha) override { this->alpha = alpha; }
  float alpha = -1.0f;

 private:
  LightConeShape m_shape;
};

// A lump at position p whose Z axis is z (X completes a right-handed frame with Y up).
xkM34 LumpAt(xkV3 p, xkV3 z) {
  xkM34 m;
  xk_M34_SetIdentity(&m);
  m.m[2][0] = z.x, m.m[2][1] = z.y, m.m[2][2] = z.z;
  m.m[0][0] = z.z, m.m[0][1] = 0, m.m[0][2] = -z.x;
  m.t = p;
  return m;
}

TEST(LightCone, FadeByViewingAngle) {
  struct Case {
    const char* name;
    LightConeShape shape;
    xkM34 lump;
    bool drawn;
    float fade;
  };
  const Case cases[] = {
      {"seen straight along its axis: full fade", {128, 0, false}, LumpAt({0, 0, 10}, {0, 0, -1}), true, 1.0f},
      {"seen from behind: not drawn", {128, 0, false}, LumpAt({0, 0, 10}, {0, 0, 1}), false, 0.0f},
      {"no cone: not drawn", {255, 0, false}, LumpAt({0, 0, 10}, {0, 0, -1}), false, 0.0f},
      // 90 degrees off the view axis with a 119.7 degree cone: (cos(90 / 0.665 degrees) + 1) / 2.
      {"off to the side: faint", {128, 0, false}, LumpAt({10, 0, 0}, {-1, 0, 0}), true, 0.1446f},
      {"off to the side: held at the minimum", {128, 127, false}, LumpAt({10, 0, 0}, {-1, 0, 0}), true, 1.0f},
  };
  xkM34 camera;
  xk_M34_SetIdentity(&camera);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConeMaterial material(c.shape);
    const MeshPart part{nullptr, &material, {}, false};
    xkM34 out;
    xk_M34_SetIdentity(&out);
    ASSERT_EQ(xk_LightCone_Transform(c.lump, part, camera, &out), c.drawn);
    if (!c.drawn) {
      EXPECT_EQ(material.alpha, -1.0f);
      continue;
    }
    EXPECT_NEAR(material.alpha, c.fade, 2e-3f);
    EXPECT_NEAR(out.m[0][0], c.fade, 2e-3f);
    EXPECT_NEAR(out.m[2][2], c.fade, 2e-3f);
    EXPECT_EQ(out.m[0][1], 0.0f);
    EXPECT_EQ(out.t.x, c.lump.t.x);
    EXPECT_EQ(out.t.z, c.lump.t.z);
  }
}

}  // namespace
}  // namespace XK
