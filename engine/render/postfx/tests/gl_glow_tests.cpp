// The glow on the headless OpenGL device: a white, glowing square on a dark screen whose alpha
// (the glow mask) is 0 everywhere else. With the glow its surroundings brighten, far pixels and
// the back buffer's alpha stay as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/materials/shaders/vertex_shader.h"
#include "engine/render/draw2d/shapes.h"
#include "engine/render/draw2d/tests/gl_shot.h"
#include "engine/render/glow_setup.h"
#include "engine/render/postfx/glow_pass.h"

namespace XK::Test {
namespace {

constexpr int kLeft = 112, kTop = 48, kSide = 32;

class GlGlow : public GlShotTest {
 protected:
  Shot Frame(bool glow, const std::string& png) {
    RenderLockScope lock;
    xk_SetUtilityShaderConstants();
    xk_SetFullScreenViewport();
    xk_ClearTarget(true, true, 0x00181818, 0, 1.0f);
    xk_Draw2D_RectInt(kLeft, kTop, kSide, kSide, 0xFFFFFFFF, nullptr);
    xk_DrawList_Execute();
    if (glow) xk_Glow_Render();
    Shot shot;
    EXPECT_EQ(xk_Render_Device()->ReadRenderTarget(&shot.argb, &shot.width, &shot.height), kGpuOk);
    // The picture as it is shown: opaque, whatever the glow mask in its alpha.
    std::vector<uint8_t> shown = shot.argb;
    for (size_t i = 3; i < shown.size(); i += 4) shown[i] = 0xFF;
    xk_Gpu_WritePng(png, shown.data(), shot.width, shot.height);
    return shot;
  }
};

TEST_F(GlGlow, TheGlowBrightensAGlowingSquaresSurroundingsOnly) {
  xk_Glow_SetParams(0xFFFFFFFF, 1.0f, 1.0f, 1.0f);
  ASSERT_TRUE(xk_Glow_Quad(0));
  const Shot off = Frame(false, "glow_off.png");
  const Shot on = Frame(true, "glow_on.png");
  const int midY = kTop + kSide / 2, midX = kLeft + kSide / 2;
  // Just outside each edge of the square.
  const int near[4][2] = {{kLeft - 4, midY}, {kLeft + kSide + 3, midY}, {midX, kTop - 4}, {midX, kTop + kSide + 3}};
  for (const auto& p : near) {
    const uint32_t before = off.At(p[0], p[1]), after = on.At(p[0], p[1]);
    EXPECT_EQ(Red(before), 0x18) << p[0] << "," << p[1];
    EXPECT_GT(Red(after), Red(before) + 40) << p[0] << "," << p[1];
    EXPECT_EQ(after >> 24, 0u) << "the glow never writes alpha";
  }
  EXPECT_EQ(on.At(midX, midY), 0xFFFFFFFFu);
  // Far from the square nothing glows.
  EXPECT_EQ(on.At(10, 10), off.At(10, 10));
  EXPECT_EQ(on.At(kWidth - 10, kHeight - 10), off.At(kWidth - 10, kHeight - 10));
}

}  // namespace
}  // namespace XK::Test
