// The glow pass on the null device: what it does when the back buffer cannot be copied, and the
// device calls of a whole pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

TEST_F(GlowPass, BlurPassesIntoTheHelperTexturesThenOneTripleAddWithoutTouchingAlpha) {
  ASSERT_EQ(Start(), 0);
  RenderLockScope lock;
  ASSERT_TRUE(xk_ScreenTargets_Exist());
  ASSERT_TRUE(xk_Glow_Quad(0) && xk_Glow_Quad(3));
  xk_SetRenderTargets({}, {});
  const GpuSurface colour = xk_CurrentColourTarget(), depth = xk_CurrentDepthTarget();
  const size_t mark = CallMark();
  xk_Glow_Render();
  // The passes draw strips straight into the quarter-size helper textures, each into the one it
  // did not read (B, then A); the composite adds three times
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
  // The three vertical passes are one where their merged taps hold the blur (the default scale).
  ASSERT_TRUE(xk_Glow_HasMergedVerticalPass());
  EXPECT_EQ(passTargets, (std::vector<uint32_t>{b, a}));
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

// An impulse blurred by the three vertical passes, sampled as the device samples (bilinear between
// texel centres), against the one merged pass: the same picture within a hundredth of the impulse.
TEST(GlowMergedPass, OnePassOfTheMergedTapsBlursAsTheThreePasses) {
  constexpr int kSize = 41, kMiddle = 20;
  const float weights[8] = {0.0625f, 0.0625f, 0.125f, 0.25f, 0.25f, 0.125f, 0.0625f, 0.0625f};
  const auto pass = [&](const std::vector<double>& in, const float offsets[8]) {
    std::vector<double> out(kSize, 0.0);
    for (int y = 0; y < kSize; ++y)
      for (int t = 0; t < 8; ++t) {
        const double at = y + double(offsets[t]), below = std::floor(at), f = at - below;
        const auto texel = [&](double i) { return in[size_t(std::clamp(int(i), 0, kSize - 1))]; };
        out[size_t(y)] += weights[t] * (texel(below) * (1.0 - f) + texel(below + 1.0) * f);
      }
    return out;
  };
  const auto spaced = [](float step, float offsets[8]) {
    const float taps[8] = {-4, -3, -2, -1, 1, 2, 3, 4};
    for (int t = 0; t < 8; ++t) offsets[t] = taps[t] * step;
  };
  std::vector<double> impulse(kSize, 0.0);
  impulse[kMiddle] = 1.0;
  float full[8], half[8], merged[8];
  spaced(0.25f, full);
  spaced(0.5f, half);
  ASSERT_TRUE(xk_Glow_MergedVerticalTaps(0.25, 0.5, merged));
  const std::vector<double> three = pass(pass(pass(impulse, full), half), full), one = pass(impulse, merged);
  for (int y = 0; y < kSize; ++y) EXPECT_NEAR(one[size_t(y)], three[size_t(y)], 0.006) << "texel " << y;
  // A blur four times as wide reaches past what four taps a side can carry: the passes stay.
  EXPECT_FALSE(xk_Glow_MergedVerticalTaps(1.0, 2.0, merged));
}

}  // namespace
}  // namespace XK::Test
