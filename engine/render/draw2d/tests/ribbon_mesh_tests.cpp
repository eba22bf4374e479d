// Ribbons on the recording device: one strip per blade (the blade count read as the builder
// defines it and held to what the per-point storage fits), at most 512 points.
#include <gtest/gtest.h>

#include <vector>

#include "engine/maths/matrix.h"
#include "engine/render/draw2d/ribbon_mesh.h"
#include "engine/render/draw2d/tests/draw2d_fixture.h"

namespace XK::Test {
namespace {

class RibbonMesh : public Draw2DTest {
 protected:
  RibbonMesh() : Draw2DTest("RibbonImage", 8, 8) {}
};

TEST_F(RibbonMesh, EachBladeIsOneStripAndTheBladesFitTheirStorage) {
  std::vector<RibbonPoint> points(600);
  for (size_t i = 0; i < points.size(); ++i) points[i] = {float(i), 0, 0, ~0u, 0, 1};
  xkM44 identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
  struct Case {
    int32_t blades, strips;
  };
  const Case cases[] = {{-1, 8}, {0, 3}, {1, 1}, {9, 9}, {12, 9}, {-5, 1}};
  RenderLockScope lock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blades);
    const size_t mark = CallMark();
    EXPECT_EQ(xk_BuildRibbonMesh(identity, points.data(), 4, 0.5f, nullptr, 0, c.blades, 0, 0, 0), 0);
    EXPECT_EQ(CountSince(mark, "Draw 5 8 "), c.strips);
  }
  size_t mark = CallMark();
  EXPECT_EQ(xk_BuildRibbonMesh(identity, points.data(), 600, -1.0f, nullptr, 1, 1, 0, 0, 10), 0);
  EXPECT_EQ(CountSince(mark, "Draw 5 1024 "), 1) << "the first 512 points";
  mark = CallMark();
  EXPECT_EQ(xk_BuildRibbonMesh(identity, points.data(), 1, 0.5f, nullptr, 0, 3, 0, 0, 0), 0);
  EXPECT_EQ(CountSince(mark, "Draw"), 0);
}

}  // namespace
}  // namespace XK::Test
