// The glow tint and tap quads, and the marker meshes.
#include <gtest/gtest.h>

#include "engine/foundation/random/random.h"
#include "engine/images/image.h"
#include "engine/render/debug_prims.h"
#include "engine/render/debug_texture.h"
#include "engine/render/glow_setup.h"
#include "engine/scene/light.h"

namespace XK::Test {
namespace {

TEST(GlowSetup, TintAndTaps) {
  xk_Glow_SetParams(0xFF808080, 0.5f, 1.0f, 1.0f);
  // Each channel is scaled by the second argument and the alpha byte is cleared: 0x80 is 128,
  // times 0.5 is 64, or 0x40.
  EXPECT_EQ(xk_Glow_Params().tint, 0x00404040u);
  GlowTapVertex quad[4];
  xk_Glow_ComputeTapQuad(quad, 1024, 512, true);
  // Half a texel of the 512-high target, the base that the taps are offset from. The first tap is
  // therefore at v = -3.5 / 512, just outside the texture, and the last at 4.5 / 512.
  const float dv = 0.5f / 512;
  EXPECT_FLOAT_EQ(quad[2].uv[0][1], dv - 4.0f / 512) << "first pair 4 taps before the base";
  EXPECT_FLOAT_EQ(quad[2].uv[7][1], dv + 4.0f / 512);
  EXPECT_FLOAT_EQ(quad[2].uv[0][0], 0.5f / 1024) << "a vertical quad keeps u";
  xk_Glow_SetParams(0xFFFFFFFF, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(xk_Glow_Params().tint, 0x00FFFFFFu);
  EXPECT_EQ(xk_DynamicGamma_Step(0.75f), 0.75f);
}

// Both shapes repeat their first rim position to close. Four segments give a centre plus 5 rim
// vertices and 4 x 3 indices; sixteen ring segments give 2 x 17 vertices and 16 x 6 indices.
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
  // The lookup still works after the release and answers with an empty mesh.
  EXPECT_TRUE(xk_DebugPrims_Mesh(4).vertices.empty());
}

// Packs a pixel stored as blue, green, red, alpha bytes into 0xAARRGGBB. Rows are stepped by
// pitch, which may exceed the width in bytes, and four bytes are read, so the image must have
// 32-bit pixels.
uint32_t PixelAt(const ::xkImage* image, int x, int y) {
  const uint8_t* p = image->pixels + size_t(y) * size_t(image->pitch) + size_t(x) * image->bytesPerPixel;
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

TEST(DebugTexture, GradientRowsAndRefusals) {
  // The first element is the number of keys, the rest their colours. Over 64 rows four keys stand
  // 16 rows apart, at 0, 16, 32 and 48, so row 40 is midway between 0xC0 and 0x00, which is 0x60.
  static constexpr int32_t kGradient[5] = {4, int32_t(0xFF000000), int32_t(0xFFC0C0C0), int32_t(0xFFC0C0C0),
                                           int32_t(0xFF000000)};
  ::xkImage* image = xk_Image_Create(XK_IMAGE_CREATE_CPU, "Gradient", 4, 64, XK_IMAGE_8888);
  ASSERT_TRUE(image);
  ASSERT_EQ(xk_DebugTexture_Fill(image, kGradient), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0xFF000000u) << "the first row is the first key";
  EXPECT_EQ(PixelAt(image, 3, 16), 0xFFC0C0C0u) << "a quarter of the way down: the second key";
  EXPECT_EQ(PixelAt(image, 1, 40), 0xFF606060u) << "halfway between the third and the last key";
  EXPECT_EQ(PixelAt(image, 2, 40), PixelAt(image, 1, 40));

  // White differs from the black already in the first row, so a refused fill that still wrote
  // there would show.
  static constexpr int32_t kWhite[2] = {1, int32_t(0xFFFFFFFF)};
  // Each case puts the image into a state that the fill must refuse with the given code, then
  // undoes it so the pixel check and the next case start from a usable image.
  struct Case {
    const char* name;
    void (*spoil)(::xkImage*);
    void (*mend)(::xkImage*);
    int code;
  };
  const Case cases[] = {
      {"compressed", [](::xkImage* i) { i->textureFlags |= XK_IMAGE_TEX_COMPRESSED; },
       [](::xkImage* i) { i->textureFlags &= uint8_t(~XK_IMAGE_TEX_COMPRESSED); }, 69},
      {"cube", [](::xkImage* i) { i->kind = XK_IMAGE_KIND_CUBE; }, [](::xkImage* i) { i->kind = XK_IMAGE_KIND_2D; }, 30},
      {"locked", [](::xkImage* i) { xk_Image_Lock(i, -1); }, [](::xkImage* i) { xk_Image_Unlock(i, -1); }, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.spoil(image);
    EXPECT_EQ(xk_DebugTexture_Fill(image, kWhite), c.code);
    c.mend(image);
    EXPECT_EQ(PixelAt(image, 0, 0), 0xFF000000u) << "unchanged";
  }
  EXPECT_EQ(xk_DebugTexture_Fill(nullptr, kWhite), 24);

  // The frame-timing panel's image is cleared to 0 when there is one.
  EXPECT_EQ(xk_DebugTexture_FillGlobal(), 0);
  // The accessor returns a reference, so the test can lend its own image as the global one.
  xk_DebugTexture_GlobalImage() = image;
  EXPECT_EQ(xk_DebugTexture_FillGlobal(), 0);
  EXPECT_EQ(PixelAt(image, 0, 0), 0u);
  EXPECT_EQ(PixelAt(image, 3, 63), 0u);
  // Detach the image before releasing it, or the global pointer would be left pointing at a
  // released image.
  xk_DebugTexture_GlobalImage() = nullptr;
  xk_Image_Release(image);
}

// words[3] is the seed, and equal seeds must give equal keys. The starting value of 5 shows that
// the call also resets that field.
TEST(DebugPrims, FlareKeysFromTheSeedWord) {
  FlareRecord a{}, b{};
  a.words[3] = 0;
  a.value = 5.0f;
  b.words[3] = 1;
  xk_Light_RandomiseKeys(&a);
  xk_Light_RandomiseKeys(&b);
  EXPECT_EQ(a.value, 0.0f);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.keys[i].colour, b.keys[i].colour) << "seed 0 draws as seed 1";
    EXPECT_EQ(a.keys[i].marker, b.keys[i].marker);
    EXPECT_EQ(a.keys[i].size, b.keys[i].size);
    // The mask leaves out only bits 5 and 6 of each colour channel, the bits worth 32 and 64. A
    // channel of 0x60 passes, one of 0x80 would survive the mask and fail, and alpha must be 0xFF.
    EXPECT_EQ(a.keys[i].colour & 0xFF9F9F9Fu, 0xFF000000u) << "each channel 0, 32, 64 or 96";
    EXPECT_GE(a.keys[i].marker, 0);
    EXPECT_LE(a.keys[i].marker, 7);
    EXPECT_GE(a.keys[i].size, 0.5f);
    EXPECT_LE(a.keys[i].size, 2.0f);
  }
  b.words[3] = 7;
  xk_Light_RandomiseKeys(&b);
  bool differs = false;
  // One difference among the ten keys is enough, since two seeds may agree on single keys.
  for (int i = 0; i < 10; ++i) differs |= a.keys[i].colour != b.keys[i].colour || a.keys[i].size != b.keys[i].size;
  EXPECT_TRUE(differs);
  // Nothing in this test builds a marker mesh directly; randomising the keys does it, hence the
  // release below.
  EXPECT_FALSE(xk_DebugPrims_Mesh(3).vertices.empty()) << "the markers were made";
  xk_DebugPrims_Release();
}

} // namespace
} // namespace XK::Test
