// The bone palette of a skinned draw: two registers a bone from c74, so 30 bones fill c74 to c133.
#include <vector>

#include "engine/render/draw_layer.h"
#include "engine/render/state_cache.h"
#include "engine/render/tests/render_tests_fixture.h"

namespace XK::Test {
namespace {

using BonePalette = RenderTest;

TEST_F(BonePalette, ThirtyBonesFillC74ToC133) {
  ASSERT_EQ(Start(), 0);
  RenderLockScope lock;
  std::vector<float> palette(30 * 8, 0.5f);
  DrawObject object;
  object.bonePalette = palette.data();
  object.boneCount = 30;
  xkMesh mesh{};
  const size_t mark = CallMark();
  xk_DrawMeshDepthTest(object, nullptr, &mesh);
  EXPECT_EQ(CountSince(mark, "SetVertexConstants 74 60"), 1) << "registers 74 + 60 - 1 = 133 are the last";
  EXPECT_EQ(CountSince(mark, "SetVertexConstants 134"), 0);
}

} // namespace
} // namespace XK::Test
