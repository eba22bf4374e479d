// The glow tint and tap quads, and the marker meshes.
#include <gtest/gtest.h>

#include "engine/render/debug_prims.h"
#include "engine/render/glow_setup.h"

namespace XK::Test {
namespace {

TEST(GlowSetup, TintAndTaps) {
  xk_Glow_SetParams(0xFF808080, 0.5f, 1.0f, 1.0f);
  EXPECT_EQ(xk_Glow_Params().tint, 0x00404040u);
  GlowTapVertex quad[4];
  xk_Glow_ComputeTapQuad(quad, 1024, 512, true);
  const float dv = 0.5f / 512;
  EXPECT_FLOAT_EQ(quad[2].uv[0][1], dv - 4.0f / 512) << "first pair 4 taps before the base";
  EXPECT_FLOAT_EQ(quad[2].uv[7][1], dv + 4.0f / 512);
  EXPECT_FLOAT_EQ(quad[2].uv[0][0], 0.5f / 1024) << "a vertical quad keeps u";
  xk_Glow_SetParams(0xFFFFFFFF, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(xk_Glow_Params().tint, 0x00FFFFFFu);
  EXPECT_EQ(xk_DynamicGamma_Step(0.75f), 0.75f);
}

TEST(DebugPrims, DiscAndRingLayouts) {
  xk_DebugPrims_BuildCircle(4, 4, 12.0f);
  const MarkerMesh& disc = xk_DebugPrims_Mesh(4);
  ASSERT_EQ(disc.vertices.size(), 6u);
  EXPECT_EQ(disc.indices.size(), 12u);
  EXPECT_NEAR(disc.vertices[1].x, 0.0f, 1e-4f);
  EXPECT_NEAR(disc.vertices[1].y, 12.0f, 1e-4f) << "the first rim vertex is straight up";
  EXPECT_NEAR(disc.vertices[5].y, 12.0f, 1e-4f) << "the last repeats it";
  EXPECT_EQ((std::vector<uint16_t>(disc.indices.begin(), disc.indices.begin() + 3)), (std::vector<uint16_t>{0, 2, 1}));
  xk_DebugPrims_BuildRing(0, 16, 16, 18);
  const MarkerMesh& ring = xk_DebugPrims_Mesh(0);
  EXPECT_EQ(ring.vertices.size(), 34u);
  EXPECT_EQ(ring.indices.size(), 96u);
  EXPECT_EQ(ring.vertices[1].v, 1.0f) << "inner vertices at v 1";
  xk_DebugPrims_Release();
  EXPECT_TRUE(xk_DebugPrims_Mesh(4).vertices.empty());
}

} // namespace
} // namespace XK::Test
