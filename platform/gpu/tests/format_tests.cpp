/*
 * Checks the pixel-format helpers on plain memory, with no device. One test covers the size of a
 * level in bytes and rows, one converts single pixels to a format and back, and one compares
 * scaled copies with the box filter. The conversions work on views that join a format, a size, a
 * row pitch and a pointer to arrays on the stack.
 */
#include "platform/gpu/format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace XK {
namespace {

TEST(GpuFormat, LevelGeometry) {
  struct Case { GpuFormat format; uint32_t width, height, pitch, rows; };
  // Compressed formats count in 4 x 4 blocks, rounded up: 9 x 9 in DXT5 is 3 blocks of 16 bytes a
  // row, 48 bytes, in 3 rows.
  const Case cases[] = {
      {GpuFormat::A8R8G8B8, 5, 3, 20, 3},
      {GpuFormat::R5G6B5, 5, 3, 10, 3},
      {GpuFormat::DXT1, 2, 2, 8, 1},
      {GpuFormat::DXT5, 9, 9, 48, 3},
      {GpuFormat::A8, 7, 1, 7, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xk_Gpu_RowPitch(c.format, c.width), c.pitch);
    EXPECT_EQ(xk_Gpu_RowCount(c.format, c.height), c.rows);
  }
  // The longer side decides: 256 halves down to 1 in nine levels.
  EXPECT_EQ(xk_Gpu_FullLevelCount(256, 64), 9u);
  EXPECT_EQ(xk_Gpu_FullLevelCount(1, 1), 1u);
}

// Every convertible format keeps a colour it can hold exactly through a round trip.
TEST(GpuFormat, ConversionRoundTrips) {
  struct Case { GpuFormat format; uint32_t argb; uint32_t back; };
  // What a format lacks comes back as a fixed value: alpha as FF from X8R8G8B8, colour as black
  // from A8.
  const Case cases[] = {
      {GpuFormat::A8R8G8B8, 0x80FF4020, 0x80FF4020},
      {GpuFormat::X8R8G8B8, 0x80FF4020, 0xFFFF4020},
      {GpuFormat::R5G6B5, 0xFFFF0000, 0xFFFF0000},
      {GpuFormat::A1R5G5B5, 0x00FFFFFF, 0x00FFFFFF},
      {GpuFormat::A4R4G4B4, 0x8844CC00, 0x8844CC00},
      {GpuFormat::A8, 0x7F123456, 0x7F000000},
      {GpuFormat::L8, 0xFF404040, 0xFF404040},
      {GpuFormat::A8L8, 0x20909090, 0x20909090},
      {GpuFormat::A32B32G32R32F, 0x11223344, 0x11223344},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(uint32_t(c.format));
    // Sixteen bytes hold one pixel of the largest format here, four 32-bit floats.
    uint8_t middle[16] = {};
    uint32_t back = 0;
    const GpuPixels from{GpuFormat::A8R8G8B8, 1, 1, 4, const_cast<uint32_t*>(&c.argb)};
    const GpuPixels mid{c.format, 1, 1, 16, middle};
    const GpuPixels to{GpuFormat::A8R8G8B8, 1, 1, 4, &back};
    ASSERT_EQ(xk_Gpu_ConvertPixels(from, mid, false), kGpuOk);
    ASSERT_EQ(xk_Gpu_ConvertPixels(mid, to, false), kGpuOk);
    EXPECT_EQ(back, c.back) << std::hex << back;
  }
}

TEST(GpuFormat, ScaledCopiesAndBoxFilter) {
  // 4 x 2 to 2 x 1: the box average of each 2 x 2 block, point sampling takes the top-left pixel.
  const uint32_t source[8] = {0xFF000000, 0xFF000040, 0xFF0000FF, 0xFF0000FF, 0xFF000000, 0xFF000040, 0xFF000001, 0xFF000003};
  uint32_t box[2] = {}, point[2] = {}, mip[2] = {};
  const GpuPixels from{GpuFormat::A8R8G8B8, 4, 2, 16, const_cast<uint32_t*>(source)};
  ASSERT_EQ(xk_Gpu_ConvertPixels(from, {GpuFormat::A8R8G8B8, 2, 1, 8, box}, true), kGpuOk);
  ASSERT_EQ(xk_Gpu_ConvertPixels(from, {GpuFormat::A8R8G8B8, 2, 1, 8, point}, false), kGpuOk);
  ASSERT_EQ(xk_Gpu_BoxFilterLevel(from, {GpuFormat::A8R8G8B8, 2, 1, 8, mip}), kGpuOk);
  // (0 + 64 + 0 + 64) / 4 = 32, which is 0x20.
  EXPECT_EQ(box[0], 0xFF000020u);
  EXPECT_EQ(box[1], 0xFF000081u);  // (255 + 255 + 1 + 3) / 4 rounds up
  EXPECT_EQ(point[0], 0xFF000000u);
  EXPECT_EQ(point[1], 0xFF0000FFu);
  // The filtered copy and the level filter must agree when the size is halved.
  EXPECT_EQ(mip[0], box[0]);
  EXPECT_EQ(mip[1], box[1]);
  // Compressed data is copied as blocks only.
  uint8_t blocks[8] = {}, out[8] = {};
  EXPECT_EQ(xk_Gpu_ConvertPixels({GpuFormat::DXT1, 4, 4, 8, blocks}, {GpuFormat::A8R8G8B8, 1, 1, 4, out}, false),
            kGpuErrorUnsupported);
  // With equal format and size the one 8-byte block can be copied as it is.
  EXPECT_EQ(xk_Gpu_ConvertPixels({GpuFormat::DXT1, 4, 4, 8, blocks}, {GpuFormat::DXT1, 4, 4, 8, out}, false), kGpuOk);
}

}  // namespace
}  // namespace XK
