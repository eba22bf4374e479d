// The glow pass on the null device: what it does when the back buffer cannot be copied, and the
// device calls of a whole pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/system/render_lock.h"
#include "engine/render/glow_setup.h"
#include "engine/render/postfx/glow_pass.h"
#include "engine/render/render_targets.h"
#include "engine/render/state_cache.h"
#include "engine/render/tests/render_tests_fixture.h"

namespace XK::Test {
namespace {

using GlowPass = RenderTest;

TEST_F(GlowPass, AFailedCopyDrawsNothingAndReleasesTheKeptSurfaces) {
  // Without the screen helper targets there is no texture to copy the back buffer into.
  ASSERT_EQ(Start(XK_DISPLAY_NO_SCREEN_TARGETS), 0);
  RenderLockScope lock;
  ASSERT_FALSE(xk_ScreenTargets_Exist());
  xk_SetRenderTargets({}, {});
  const GpuSurface colour = xk_CurrentColourTarget(), depth = xk_CurrentDepthTarget();
  const size_t mark = CallMark();
  xk_Glow_Render();
  EXPECT_EQ(CountSince(mark, "Draw"), 0);
  EXPECT_EQ(CountSince(mark, "SetRenderTarget"), 0);
  EXPECT_EQ(xk_Glow_KeptTargets().colour.id, 0u);
  EXPECT_EQ(xk_Glow_KeptTargets().depth.id, 0u);
  EXPECT_EQ(xk_CurrentColourTarget(), colour);
  EXPECT_EQ(xk_CurrentDepthTarget(), depth);
  EXPECT_EQ(xk_RenderState_Get(GpuRenderState::ColorWriteEnable), 7u);
}

TEST_F(GlowPass, FourBlurPassesIntoTheHelperTexturesThenOneTripleAddWithoutTouchingAlpha) {
  ASSERT_EQ(Start(), 0);
  RenderLockScope lock;
  ASSERT_TRUE(xk_ScreenTargets_Exist());
  ASSERT_TRUE(xk_Glow_Quad(0) && xk_Glow_Quad(3));
  xk_SetRenderTargets({}, {});
  const GpuSurface colour = xk_CurrentColourTarget(), depth = xk_CurrentDepthTarget();
  const size_t mark = CallMark();
  xk_Glow_Render();
  // The passes draw strips straight into the quarter-size helper textures, each into the one it
  // did not read (B, A, B, A); the composite adds three times
  // the blur into the back buffer in one draw.
  const ScreenTargets& screen = xk_ScreenTargets();
  const auto& calls = Calls();
  std::vector<uint32_t> passTargets;
  int compositeDraws = 0;
  uint32_t target = 0;
  for (size_t i = mark; i < calls.size(); ++i) {
    if (calls[i].rfind("SetRenderTarget 0 ", 0) == 0) target = uint32_t(std::stoul(calls[i].substr(18)));
    if (calls[i].rfind("Draw ", 0) != 0) continue;
    if (target == colour.id) ++compositeDraws;
    else passTargets.push_back(target);
  }
  const uint32_t half = screen.halfLevel.id, a = screen.quarterLevel[0].id, b = screen.quarterLevel[1].id;
  ASSERT_NE(half, 0u);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(passTargets, (std::vector<uint32_t>{b, a, b, a}));
  EXPECT_EQ(compositeDraws, 1);
  EXPECT_EQ(xk_RenderState_Get(GpuRenderState::AlphaBlendEnable), 1u);
  EXPECT_EQ(xk_RenderState_Get(GpuRenderState::SrcBlend), uint32_t(GpuBlend::One));
  EXPECT_EQ(xk_RenderState_Get(GpuRenderState::DestBlend), uint32_t(GpuBlend::One));
  EXPECT_EQ(xk_RenderState_Get(GpuRenderState::BlendOp), uint32_t(GpuBlendOp::Add));
  EXPECT_EQ(xk_RenderState_Get(GpuRenderState::ColorWriteEnable), 7u);
  // The kept pair is bound again and forgotten.
  EXPECT_EQ(xk_CurrentColourTarget(), colour);
  EXPECT_EQ(xk_CurrentDepthTarget(), depth);
  EXPECT_EQ(xk_Glow_KeptTargets().colour.id, 0u);
}

}  // namespace
}  // namespace XK::Test
