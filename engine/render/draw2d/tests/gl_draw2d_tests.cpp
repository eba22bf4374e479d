// 2D drawing on the headless OpenGL device, checked by pixel probes (the frames are written as
// PNG files): the four menu blend presets over mid-grey, and a nine-patch's corner texels.
#include <cmath>

#include "engine/images/image.h"
#include "engine/render/draw2d/quad_batch.h"
#include "engine/render/draw2d/shapes.h"
#include "engine/render/draw2d/tests/gl_shot.h"

namespace XK::Test {
namespace {

// Draws 2D shapes on a real device and compares single pixels of the finished frame with computed
// colours. Each test passes Draw a callback that fills the frame's list; Draw clears, runs the
// callback, executes the list and reads the frame back before it returns. An image made by a test
// therefore has to live through Draw and is released after the probes. Edges and flat areas are
// compared exactly, while blended colours get a tolerance for rounding.
class GlDraw2D : public GlShotTest {};

TEST_F(GlDraw2D, BlendPresetsOverMidGreyMatchTheirBlends) {
  constexpr uint32_t kColour = 0x80C86432;  // alpha 128 over (200, 100, 50)
  const Shot shot = Draw(0xFF808080, [] {
    for (int mode = 0; mode < 4; ++mode) xk_Draw2D_RectInt(10 + 60 * mode, 10, 40, 40, kColour, nullptr);
    for (int mode = 0; mode < 4; ++mode) {
      const uint32_t colours[4] = {kColour, kColour, kColour, kColour};
      xk_Draw2D_Quad(float(10 + 60 * mode), 60.0f, 40.0f, 40.0f, mode, nullptr, colours, nullptr);
    }
  }, "gl_draw2d_blends.png");
  // Red, 200, shows the four results apart: about 164 for preset 0, 228 for 1, 100 for 2 and 28
  // for 3. Preset 2 leaves alpha out, and neither clamp is reached with these inputs.
  const double a = 128.0 / 255.0, src[3] = {200, 100, 50}, dst = 128;
  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode);
    // The middle of a 40-pixel quad whose corner is at (10 + 60 * mode, 60), well away from its
    // edges.
    const uint32_t c = shot.At(30 + 60 * mode, 80);
    const int got[3] = {Red(c), Green(c), Blue(c)};
    for (int k = 0; k < 3; ++k) {
      double want = 0;
      switch (mode) {
        case 0: want = src[k] * a + dst * (1 - a); break;
        case 1: want = std::min(255.0, src[k] * a + dst); break;
        case 2: want = src[k] * dst / 255.0; break;
        case 3: want = std::max(0.0, dst - src[k] * a); break;
      }
      EXPECT_NEAR(got[k], want, 2.0) << "channel " << k;
    }
  }
  // The integer rectangle draws with preset 0 and covers exactly its pixels.
  EXPECT_EQ(shot.At(10, 10), shot.At(30, 80));
  // The rectangle starts at 10 and is 40 wide, so 49 is its last pixel and 9 and 50 must still
  // show the clear colour.
  EXPECT_EQ(shot.At(9, 10), 0xFF808080u);
  EXPECT_EQ(shot.At(49, 49), shot.At(10, 10));
  EXPECT_EQ(shot.At(50, 49), 0xFF808080u);
}

TEST_F(GlDraw2D, NinePatchCornerTexelsLandOnTheirPixels) {
  // 8 x 8: each 2 x 2 corner its own colour, the rest grey.
  xkImage* image = xk_Image_Create(XK_IMAGE_CREATE_MANAGED | XK_IMAGE_CREATE_SINGLE_LEVEL | XK_IMAGE_CREATE_KEEP_UNCOMPRESSED | XK_IMAGE_CREATE_HIGH_COLOUR, "NinePatch", 8, 8, XK_IMAGE_8888);
  ASSERT_TRUE(image);
  {
    // This lock ends with the block, before Draw takes its own.
    RenderLockScope lock;
    ASSERT_EQ(xk_Image_Lock(image, -1), 0);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool left = x < 2, top = y < 2, right = x >= 6, bottom = y >= 6;
        uint8_t r = 90, g = 90, b = 90;
        if (left && top) r = 255, g = 0, b = 0;
        if (right && top) r = 0, g = 255, b = 0;
        if (left && bottom) r = 0, g = 0, b = 255;
        if (right && bottom) r = 255, g = 255, b = 0;
        xk_Image_SetPixel(image, x, y, r, g, b, 255);
      }
    }
    xk_Image_Unlock(image, -1);
  }
  const Shot shot = Draw(0xFF000000, [&] {
    // All margins are 2, the size of the coloured corners, so corner texels map one to one while
    // the 4 x 4 middle stretches to 36 x 26.
    xk_Draw2D_ImageRect(20, 20, 40, 30, image, 2, 2, 2, 2, 2, 2, 2, 2, 0xFFFFFFFF);
  }, "gl_draw2d_nine_patch.png");
  EXPECT_EQ(shot.At(20, 20), 0xFFFF0000u);
  // The red corner's innermost pixel: a half-texel slip under a smoothing filter would mix grey
  // into it.
  EXPECT_EQ(shot.At(21, 21), 0xFFFF0000u);
  EXPECT_EQ(shot.At(59, 20), 0xFF00FF00u);
  EXPECT_EQ(shot.At(58, 21), 0xFF00FF00u);
  EXPECT_EQ(shot.At(20, 49), 0xFF0000FFu);
  EXPECT_EQ(shot.At(59, 49), 0xFFFFFF00u);
  EXPECT_EQ(shot.At(40, 35), 0xFF5A5A5Au) << "the stretched middle";
  EXPECT_EQ(shot.At(19, 20), 0xFF000000u);
  EXPECT_EQ(shot.At(60, 49), 0xFF000000u);
  EXPECT_EQ(shot.At(59, 50), 0xFF000000u);
  xk_Image_Release(image);
}

TEST_F(GlDraw2D, SpriteAt100By50OfSize10CoversItsSquare) {
  xkImage* image = xk_Image_Create(XK_IMAGE_CREATE_MANAGED | XK_IMAGE_CREATE_SINGLE_LEVEL |
                                       XK_IMAGE_CREATE_KEEP_UNCOMPRESSED | XK_IMAGE_CREATE_HIGH_COLOUR,
                                   "Sprite", 4, 4, XK_IMAGE_8888);
  ASSERT_TRUE(image);
  {
    RenderLockScope lock;
    ASSERT_EQ(xk_Image_Lock(image, -1), 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) xk_Image_SetPixel(image, x, y, 255, 255, 255, 255);
    xk_Image_Unlock(image, -1);
  }
  const Shot shot = Draw(0xFF000000, [&] {
    const int16_t size[2] = {4, 4};
    // The position is the sprite's centre and 10 its full edge: 100 - 5 = 95 to 104 across, 45 to
    // 54 down. White texels and a white tint leave covered pixels plain white.
    xk_QuadBatch_Begin(nullptr, 1, image);
    xk_QuadBatch_AddSprite(size, {100, 50}, 0xFFFFFFFF, 10, 0, 0, 4);
    xk_QuadBatch_End();
  }, "gl_draw2d_sprite.png");
  EXPECT_EQ(shot.At(95, 45), 0xFFFFFFFFu);
  EXPECT_EQ(shot.At(104, 54), 0xFFFFFFFFu);
  EXPECT_EQ(shot.At(94, 50), 0xFF000000u);
  EXPECT_EQ(shot.At(105, 50), 0xFF000000u);
  EXPECT_EQ(shot.At(100, 44), 0xFF000000u);
  EXPECT_EQ(shot.At(100, 55), 0xFF000000u);
  xk_Image_Release(image);
}

}  // namespace
}  // namespace XK::Test
