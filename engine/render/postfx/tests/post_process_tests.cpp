// The post-processing manager on the null device: its targets and quad, and the chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"
#include "engine/materials/shaders/builtin_pixel_shaders.h"
#include "engine/materials/shaders/screen_shaders.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/postfx/tests/postfx_fixture.h"

namespace XK::Test {
namespace {

// Records what the manager asks of it.
class RecordingEffect final : public PostEffect {
 public:
  explicit RecordingEffect(uint32_t passes) : m_passes(passes) {}
  // Only some calls leave a record: GetPassCount, WantsSource and SetSource add nothing to the
  // list, so the expected sequences below hold just preparation, passes and the end.
  void Prepare() override { calls.push_back("Prepare"); }
  void GetPassCount(uint32_t* count) override { *count = m_passes; }
  // Selects shaders as well as recording, so the quad has a pixel shader and a screen shader
  // matching its vertex format while this pass is current.
  void BeginPass(uint32_t index) override {
    calls.push_back("BeginPass " + std::to_string(index));
    xk_SetBuiltInPixelShader(XK_PS_TEXTURE_COLOUR);
    xk_ScreenShaders_Select(false, XK_POSTFX_QUAD_FORMAT, -1);
  }
  void EndPass() override { calls.push_back("EndPass"); }
  void End() override { calls.push_back("End"); }
  bool WantsSource() override { return true; }
  void SetSource(::xkImage* image) override { source = image; }

  std::vector<std::string> calls;
  ::xkImage* source = nullptr;

 private:
  uint32_t m_passes;
};

TEST_F(PostFX, EnablingTwiceMakesTheTargetsAndQuadOnceAndReleasingFreesThem) {
  PostProcessManager& m = *manager_;
  EXPECT_EQ(DebugModes::Get(), &m);
  // Taken before enabling, so the later counts measure only the images that enabling makes.
  const int live = xk_Images_LiveCount();
  xk_PostFX_Enable(&m, true, false);
  ASSERT_TRUE(m.workTargets[0] && m.workTargets[1] && m.depthTarget && m.quad);
  EXPECT_STREQ(m.workTargets[1]->name, "PP RenderTarget2");
  EXPECT_EQ(m.depthTarget->parentImage, m.workTargets[1]);
  EXPECT_EQ(m.workTargets[0]->width, 320);
  xkVertexBuffer* quad = m.quad;
  ::xkImage* first = m.workTargets[0];
  xk_PostFX_Enable(&m, true, false);
  EXPECT_EQ(m.quad, quad);
  EXPECT_EQ(m.workTargets[0], first);
  // Three more images after two enables: two work targets and the depth target. A second creation
  // would have raised the count further.
  EXPECT_EQ(xk_Images_LiveCount(), live + 3);
  // Off without releasing keeps everything; off with releasing frees it.
  xk_PostFX_Enable(&m, false, false);
  EXPECT_EQ(m.quad, quad);
  xk_PostFX_Enable(&m, false, true);
  EXPECT_FALSE(m.workTargets[0] || m.workTargets[1] || m.depthTarget || m.quad);
  EXPECT_EQ(xk_Images_LiveCount(), live);
  // Destroying the manager must also clear the global debug-modes pointer. TearDown resets the
  // same pointer again, which does nothing once it is empty.
  manager_.reset();
  EXPECT_EQ(DebugModes::Get(), nullptr);
}

TEST_F(PostFX, TheQuadCoversTheBackBufferAsTwoTriangles) {
  xk_PostFX_Enable(manager_.get(), true, false);
  const auto* v = static_cast<const PostFXVertex*>(xk_VertexBuffer_Lock(manager_->quad));
  ASSERT_TRUE(v);
  // Rows are x, y, u, v. The back buffer is 320 by 240 and the quad is shifted by half a pixel, so
  // the far corner is 320 - 0.5 = 319.5 and 240 - 0.5 = 239.5. The top-right and bottom-left
  // corners occur in both triangles.
  const float expected[6][4] = {{-0.5f, -0.5f, 0, 0}, {319.5f, -0.5f, 1, 0}, {-0.5f, 239.5f, 0, 1},
                                {319.5f, -0.5f, 1, 0}, {319.5f, 239.5f, 1, 1}, {-0.5f, 239.5f, 0, 1}};
  for (int i = 0; i < 6; ++i) {
    // Exact comparison is sound because halves have an exact float form.
    EXPECT_EQ(v[i].x, expected[i][0]) << i;
    EXPECT_EQ(v[i].y, expected[i][1]) << i;
    EXPECT_EQ(v[i].u, expected[i][2]) << i;
    EXPECT_EQ(v[i].v, expected[i][3]) << i;
    EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
  }
  xk_VertexBuffer_Unlock(manager_->quad);
}

TEST_F(PostFX, AnEmptyChainLeavesTheFrameUntouched) {
  xk_PostFX_Enable(manager_.get(), true, false);
  RenderLockScope lock;
  const size_t mark = CallMark();
  xk_PostFX_Render(manager_.get());
  // The mark is the length of the call log, so an equal length means that not one device call was
  // made.
  EXPECT_EQ(Calls().size(), mark);
}

TEST_F(PostFX, AnEffectOfTwoPassesDrawsTheQuadTwiceAndItsTargetIsShown) {
  PostProcessManager& m = *manager_;
  xk_PostFX_Enable(&m, true, false);
  RecordingEffect effect(2);
  m.effects.push_back(&effect);
  RenderLockScope lock;
  const size_t mark = CallMark();
  xk_PostFX_Render(&m);
  // Prepare and End frame the whole effect once, while BeginPass and EndPass alternate for each
  // index from 0.
  EXPECT_EQ(effect.calls, (std::vector<std::string>{"Prepare", "BeginPass 0", "EndPass", "BeginPass 1", "EndPass", "End"}));
  // The effect read the copy of the back buffer and drew into the other target.
  EXPECT_EQ(effect.source, m.workTargets[1]);
  EXPECT_EQ(CountSince(mark, "Draw 4 6"), 2);
  EXPECT_EQ(m.current, 1);
  // The last draw shows the target the effect drew into.
  const auto& calls = Calls();
  std::string lastTexture;
  for (size_t i = mark; i < calls.size(); ++i) {
    // Binds of texture 0 are skipped, since unbinding before a target change would otherwise hide
    // the last real texture.
    if (calls[i].rfind("SetTexture 0 ", 0) == 0 && calls[i] != "SetTexture 0 0") lastTexture = calls[i];
  }
  EXPECT_EQ(lastTexture, "SetTexture 0 " + std::to_string(m.workTargets[0]->texture.id));
  // The final showing is a different draw from the passes, so it is counted separately.
  EXPECT_EQ(CountSince(mark, "Draw 6 4"), 1);
}

}  // namespace
}  // namespace XK::Test
