// The shape verbs: outlines filled anti-aliased by the even-odd rule, drawn over what a picture
// holds, and written below the output folder only.
#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/temp_dir.h"
#include "tools/texture_pack/texture_write.h"

namespace XK::TexturePack::Test {
namespace {

Picture BlankPicture(uint32_t width, uint32_t height, uint32_t argb) {
  Picture p;
  p.width = width;
  p.height = height;
  p.argb.assign(size_t(width) * height, argb);
  return p;
}

// The index is not checked, so x and y must lie inside the picture; the product is taken in
// size_t, as the pixel count is in BlankPicture.
uint32_t ShapePixel(const Picture& p, uint32_t x, uint32_t y) { return p.argb[size_t(y) * p.width + x]; }

TEST(Shapes, ASquareCoversItsMiddleWithSoftEdgesAndLeavesTheRestAlone) {
  Picture p = BlankPicture(32, 32, 0x00000000u);
  // A square of side 2 x 0.3 x 32 = 19.2 pixels about the middle: from 6.4 to 25.6.
  DrawOutline(RegularOutline(4, 45.0f), 0xFFFFFFFFu, 0.5f, 0.5f, 0.3f * 1.41421356f, 0.3f * 1.41421356f, &p);
  EXPECT_EQ(ShapePixel(p, 16, 16), 0xFFFFFFFFu);
  // Pixel 7 spans 7 to 8 and so lies wholly past the left side at 6.4: it must take the colour
  // whole.
  EXPECT_EQ(ShapePixel(p, 7, 16), 0xFFFFFFFFu);
  EXPECT_EQ(ShapePixel(p, 0, 0), 0x00000000u);
  // Row 5 ends at 6, short of the square's top at 6.4, so no blending may reach it.
  EXPECT_EQ(ShapePixel(p, 16, 5), 0x00000000u);
  // Pixel 6 is 60 % inside: a partial cover, not a hard step.
  const uint32_t edge = ShapePixel(p, 6, 16) >> 24;
  // The open range from 96 to 176 admits the exact share (60 % of 255 is 153) and a half cover of
  // about 128, but neither an untouched nor a full pixel.
  EXPECT_GT(edge, 0x60u);
  EXPECT_LT(edge, 0xB0u);
}

TEST(Shapes, AnInnerContourIsAHole) {
  Picture p = BlankPicture(40, 40, 0x00000000u);
  Outline ring;
  // Both contours run the same way round, so only the even-odd rule makes the inner one a hole; a
  // non-zero winding rule would fill it. At 0.4 of 40 pixels the unit is 16: the outer square
  // spans 4 to 36 and the hole 12 to 28, which puts pixel 20 in the hole and pixel 8 in the band.
  ring.contours = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}};
  DrawOutline(ring, 0xFF00FF00u, 0.5f, 0.5f, 0.4f, 0.4f, &p);
  EXPECT_EQ(ShapePixel(p, 20, 20), 0x00000000u);
  EXPECT_EQ(ShapePixel(p, 8, 20), 0xFF00FF00u);
}

TEST(Shapes, ATranslucentShapeBlendsWithWhatIsBelow) {
  Picture p = BlankPicture(8, 8, 0xFF0000FFu);
  Outline all;
  all.contours = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
  // A unit of 8 pixels about the middle spans -4 to 12, beyond the picture on all sides, so pixel
  // cover is full and only the colour's alpha counts.
  DrawOutline(all, 0x80FF0000u, 0.5f, 0.5f, 1.0f, 1.0f, &p);
  const uint32_t c = ShapePixel(p, 4, 4);
  EXPECT_EQ(c >> 24, 0xFFu);
  // Alpha 0x80 is 128/255, so red becomes 128 and the blue below keeps 127/255 of 255, which is
  // 127. The tolerance of 2 leaves room for rounding.
  EXPECT_NEAR(double(c >> 16 & 255), 128.0, 2.0);
  EXPECT_NEAR(double(c & 255), 127.0, 2.0);
}

TEST(Shapes, DescriptionsDrawNamedShapesIntoFolders) {
  XK::Test::TempDir dir;
  const std::string path = dir.Write("badge.txt",
                                     "size 16 16\nfill 00000000\nregular hex 6\n"
                                     "outline notch -1 -1 1 -1 0 1 / -0.2 -0.5 0.2 -0.5 0 0\n"
                                     "draw hex ff202020 0.5 0.5 0.45\ndraw notch ffffffff 0.5 0.5 0.3\n"
                                     "tdx HUD/badge.tdx A8R8G8B8\n")
                                   .string();
  const std::filesystem::path out = dir.Path() / "out";
  // Only the output folder itself is made here; its HUD subfolder has to come from the packing.
  std::filesystem::create_directories(out);
  std::string error;
  EXPECT_EQ(PackDescription(path, out.string(), &error), 0) << error;
  EXPECT_TRUE(std::filesystem::exists(out / "HUD" / "badge.tdx"));
}

}  // namespace
}  // namespace XK::TexturePack::Test
