// The glow on the headless OpenGL device: a white, glowing square on a dark screen whose alpha
// (the glow mask) is 0 everywhere else. With the glow its surroundings brighten, far pixels and
// the back buffer's alpha stay as they were. A glowing line one pixel thick glows on whichever
// row or column it lies, though the blur runs on a smaller copy of the screen.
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
  Shot Frame(bool glow, const std::string& png, int left = kLeft, int top = kTop, int width = kSide,
             int height = kSide) {
    RenderLockScope lock;
    xk_SetUtilityShaderConstants();
    xk_SetFullScreenViewport();
    xk_ClearTarget(true, true, 0x00181818, 0, 1.0f);
    xk_Draw2D_RectInt(left, top, width, height, 0xFFFFFFFF, nullptr);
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

TEST_F(GlGlow, AGlowingLineOnePixelThickGlowsOnEveryRowAndColumn) {
  xk_Glow_SetParams(0xFFFFFFFF, 1.0f, 1.0f, 1.0f);
  ASSERT_TRUE(xk_Glow_Quad(0));
  // Four neighbouring rows and columns: the screen is scaled down by two, then by two again.
  for (int offset = 0; offset < 4; ++offset) {
    const int row = kTop + offset, column = kLeft + offset, midX = kLeft + kSide / 2, midY = kTop + kSide / 2;
    const Shot across = Frame(true, "glow_row.png", kLeft, row, kSide, 1);
    const Shot down = Frame(true, "glow_column.png", column, kTop, 1, kSide);
    for (int side : {-3, 3}) {
      EXPECT_GT(Red(across.At(midX, row + side)), 0x18 + 8) << "row " << row << ", " << side;
      EXPECT_GT(Red(down.At(column + side, midY)), 0x18 + 8) << "column " << column << ", " << side;
    }
  }
}

}  // namespace
}  // namespace XK::Test
