/*
 * Describes GPU pixel formats and converts images between those it can unpack. Packed formats come
 * from a table of bit positions and float formats from a channel count; both pass through four
 * floats in Read and Write. The size functions treat compressed formats as rows of 4x4 blocks.
 * Full conversion can resize as it goes, while the box filter makes the next smaller mip level in
 * the same format.
 */
#include "platform/gpu/format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace XK {
namespace {

// A packed format: bit position and width of each channel; luminance formats put L in red.
struct Packed {
  GpuFormat format;
  uint32_t bytes;
  // Shifts count from the lowest bit of the pixel value. A width of 0 marks an absent channel,
  // whose shift is then ignored.
  uint8_t rShift, rBits, gShift, gBits, bShift, bBits, aShift, aBits;
  bool luminance;
};

// A row here also makes a format convertible and gives xk_Gpu_FormatInfo its size.
constexpr Packed kPacked[] = {
    {GpuFormat::A8R8G8B8, 4, 16, 8, 8, 8, 0, 8, 24, 8, false},
    {GpuFormat::X8R8G8B8, 4, 16, 8, 8, 8, 0, 8, 0, 0, false},
    {GpuFormat::R8G8B8, 3, 16, 8, 8, 8, 0, 8, 0, 0, false},
    {GpuFormat::R5G6B5, 2, 11, 5, 5, 6, 0, 5, 0, 0, false},
    {GpuFormat::X1R5G5B5, 2, 10, 5, 5, 5, 0, 5, 0, 0, false},
    {GpuFormat::A1R5G5B5, 2, 10, 5, 5, 5, 0, 5, 15, 1, false},
    {GpuFormat::A4R4G4B4, 2, 8, 4, 4, 4, 0, 4, 12, 4, false},
    {GpuFormat::X4R4G4B4, 2, 8, 4, 4, 4, 0, 4, 0, 0, false},
    {GpuFormat::R3G3B2, 1, 5, 3, 2, 3, 0, 2, 0, 0, false},
    {GpuFormat::A8R3G3B2, 2, 5, 3, 2, 3, 0, 2, 8, 8, false},
    {GpuFormat::A8, 1, 0, 0, 0, 0, 0, 0, 0, 8, false},
    {GpuFormat::L8, 1, 0, 8, 0, 0, 0, 0, 0, 0, true},
    {GpuFormat::A8L8, 2, 0, 8, 0, 0, 0, 0, 8, 8, true},
};

const Packed* FindPacked(GpuFormat f) {
  for (const Packed& p : kPacked)
    if (p.format == f) return &p;
  return nullptr;
}

// Zero doubles as the answer for "not a float format", which Convertible relies on.
uint32_t FloatChannels(GpuFormat f) {
  switch (f) {
    case GpuFormat::R32F: return 1;
    case GpuFormat::G32R32F: return 2;
    case GpuFormat::A32B32G32R32F: return 4;
    default: return 0;
  }
}

using Rgba = std::array<float, 4>;

// Scales so that the largest code gives exactly 1: for 5 bits, 31 becomes 1.0. The width must not
// be 0, or this divides zero by zero, so callers test it first.
float Channel(uint32_t v, uint8_t shift, uint8_t bits) {
  const uint32_t max = (1u << bits) - 1;
  return float((v >> shift) & max) / float(max);
}

// Rounds to the nearest code: 0.5 in 8 bits is 127.5 + 0.5, giving 128. Clamping keeps a channel
// from spilling into its neighbours, and an absent channel contributes no bits.
uint32_t Quantise(float c, uint8_t shift, uint8_t bits) {
  if (!bits) return 0;
  const uint32_t max = (1u << bits) - 1;
  return uint32_t(std::floor(std::clamp(c, 0.0f, 1.0f) * float(max) + 0.5f)) << shift;
}

Rgba Read(GpuFormat f, const uint8_t* p) {
  if (const Packed* k = FindPacked(f)) {
    uint32_t v = 0;
    // Assembles the value with the lowest byte first, whatever the byte order of the host.
    for (uint32_t i = 0; i < k->bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
    if (k->luminance) {
      const float l = Channel(v, k->rShift, k->rBits);
      // Absent alpha reads as opaque, here and below, whereas an absent colour channel reads as 0.
      return {l, l, l, k->aBits ? Channel(v, k->aShift, k->aBits) : 1.0f};
    }
    return {k->rBits ? Channel(v, k->rShift, k->rBits) : 0.0f, k->gBits ? Channel(v, k->gShift, k->gBits) : 0.0f,
            k->bBits ? Channel(v, k->bShift, k->bBits) : 0.0f, k->aBits ? Channel(v, k->aShift, k->aBits) : 1.0f};
  }
  // Float formats store R first; missing channels read as 1.
  float c[4] = {1, 1, 1, 1};
  std::memcpy(c, p, 4 * FloatChannels(f));
  return {c[0], c[1], c[2], c[3]};
}

// Luminance formats have no green or blue bits, so only red is kept as L; the three colours are
// not averaged.
void Write(GpuFormat f, const Rgba& c, uint8_t* p) {
  if (const Packed* k = FindPacked(f)) {
    const uint32_t v = Quantise(c[0], k->rShift, k->rBits) | Quantise(c[1], k->gShift, k->gBits) |
                       Quantise(c[2], k->bShift, k->bBits) | Quantise(c[3], k->aShift, k->aBits);
    for (uint32_t i = 0; i < k->bytes; ++i) p[i] = uint8_t(v >> (8 * i));
    return;
  }
  // Float formats are stored unclamped, so values outside 0 to 1 survive.
  std::memcpy(p, c.data(), 4 * FloatChannels(f));
}

bool Convertible(GpuFormat f) { return FindPacked(f) || FloatChannels(f); }

const uint8_t* Pixel(const GpuPixels& img, uint32_t x, uint32_t y, uint32_t bpp) {
  return static_cast<const uint8_t*>(img.bits) + int64_t(y) * img.pitch + x * bpp;
}

}  // namespace

// For compressed formats the size is that of a 4x4 block rather than a pixel. Formats not listed
// get size 0.
GpuFormatInfo xk_Gpu_FormatInfo(GpuFormat f) {
  if (const Packed* k = FindPacked(f)) return {k->bytes, false, false, false, true};
  if (const uint32_t n = FloatChannels(f)) return {4 * n, false, false, false, true};
  switch (f) {
    case GpuFormat::DXT1: return {8, true, false, false, false};
    case GpuFormat::DXT2: case GpuFormat::DXT3: case GpuFormat::DXT4: case GpuFormat::DXT5:
      return {16, true, false, false, false};
    case GpuFormat::G16R16: case GpuFormat::A2B10G10R10: case GpuFormat::G16R16F: case GpuFormat::V16U16:
    case GpuFormat::X8L8V8U8: case GpuFormat::Q8W8V8U8: case GpuFormat::A2W10V10U10:
      return {4, false, false, false, false};
    case GpuFormat::A16B16G16R16: case GpuFormat::A16B16G16R16F: return {8, false, false, false, false};
    case GpuFormat::R16F: case GpuFormat::V8U8: case GpuFormat::L6V5U5: case GpuFormat::A8P8:
      return {2, false, false, false, false};
    case GpuFormat::P8: case GpuFormat::A4L4: return {1, false, false, false, false};
    case GpuFormat::D16: case GpuFormat::D16Lockable: case GpuFormat::DF16: return {2, false, true, false, false};
    case GpuFormat::D15S1: return {2, false, true, true, false};
    case GpuFormat::D24S8: case GpuFormat::D24X4S4: return {4, false, true, true, false};
    case GpuFormat::D24X8: case GpuFormat::D32: case GpuFormat::D32FLockable: case GpuFormat::DF24:
      return {4, false, true, false, false};
    case GpuFormat::Null: return {0, false, false, false, false};
    default: return {0, false, false, false, false};
  }
}

// Gives the tightly packed size without alignment padding. A compressed row holds at least one
// block: DXT1 at width 10 needs 3 blocks of 8 bytes, so 24.
uint32_t xk_Gpu_RowPitch(GpuFormat format, uint32_t width) {
  const GpuFormatInfo info = xk_Gpu_FormatInfo(format);
  return info.compressed ? (std::max(width, 4u) + 3) / 4 * info.bytesPerPixel : width * info.bytesPerPixel;
}

// Counts rows of blocks for compressed formats, so a height of 10 gives 3.
uint32_t xk_Gpu_RowCount(GpuFormat format, uint32_t height) {
  return xk_Gpu_FormatInfo(format).compressed ? (std::max(height, 4u) + 3) / 4 : height;
}

// Counts halvings of the longer side down to 1, plus the top level: 256x64 gives 9.
uint32_t xk_Gpu_FullLevelCount(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  for (uint32_t size = std::max(width, height); size > 1; size /= 2) ++levels;
  return levels;
}

// With linear set, shrinking averages the source pixels covered by each destination pixel;
// otherwise one source pixel is taken. Neither mode blends neighbours when enlarging.
int xk_Gpu_ConvertPixels(const GpuPixels& src, const GpuPixels& dst, bool linear) {
  if (!src.width || !src.height || !dst.width || !dst.height) return kGpuErrorInvalidCall;
  const GpuFormatInfo si = xk_Gpu_FormatInfo(src.format), di = xk_Gpu_FormatInfo(dst.format);
  // Identical format and size is a plain copy, which also serves compressed and depth formats that
  // Read cannot unpack. It must therefore precede the Convertible check.
  if (src.format == dst.format && src.width == dst.width && src.height == dst.height && si.bytesPerPixel) {
    // Only the pixel bytes of each row are copied, so the two pitches may differ and padding is
    // left alone.
    const uint32_t rowBytes = xk_Gpu_RowPitch(src.format, src.width);
    for (uint32_t y = 0; y < xk_Gpu_RowCount(src.format, src.height); ++y)
      std::memcpy(static_cast<uint8_t*>(dst.bits) + int64_t(y) * dst.pitch,
                  static_cast<const uint8_t*>(src.bits) + int64_t(y) * src.pitch, rowBytes);
    return kGpuOk;
  }
  if (!Convertible(src.format) || !Convertible(dst.format)) return kGpuErrorUnsupported;
  for (uint32_t y = 0; y < dst.height; ++y) {
    uint8_t* out = static_cast<uint8_t*>(dst.bits) + int64_t(y) * dst.pitch;
    // The source rows and columns this destination pixel covers, at least one of each.
    const uint32_t y0 = uint32_t(uint64_t(y) * src.height / dst.height);
    // Shrinking 5 rows to 2 averages rows 0-1, then 2-4, so none is skipped. When enlarging, the
    // range can be empty and max restores one row; the 64-bit product avoids overflow.
    const uint32_t y1 = linear ? std::max(y0 + 1, uint32_t(uint64_t(y + 1) * src.height / dst.height)) : y0 + 1;
    for (uint32_t x = 0; x < dst.width; ++x) {
      const uint32_t x0 = uint32_t(uint64_t(x) * src.width / dst.width);
      const uint32_t x1 = linear ? std::max(x0 + 1, uint32_t(uint64_t(x + 1) * src.width / dst.width)) : x0 + 1;
      Rgba sum{0, 0, 0, 0};
      for (uint32_t sy = y0; sy < y1; ++sy)
        for (uint32_t sx = x0; sx < x1; ++sx) {
          const Rgba c = Read(src.format, Pixel(src, sx, sy, si.bytesPerPixel));
          for (int i = 0; i < 4; ++i) sum[i] += c[i];
        }
      const float n = float((y1 - y0) * (x1 - x0));
      for (float& c : sum) c /= n;
      Write(dst.format, sum, out + x * di.bytesPerPixel);
    }
  }
  return kGpuOk;
}

// Both images must share one convertible format, and dst must be exactly half of src, rounded down
// but at least 1 each way.
int xk_Gpu_BoxFilterLevel(const GpuPixels& src, const GpuPixels& dst) {
  if (!Convertible(src.format) || src.format != dst.format) return kGpuErrorUnsupported;
  if (dst.width != std::max(1u, src.width / 2) || dst.height != std::max(1u, src.height / 2)) return kGpuErrorInvalidCall;
  const uint32_t bpp = xk_Gpu_FormatInfo(src.format).bytesPerPixel;
  for (uint32_t y = 0; y < dst.height; ++y)
    for (uint32_t x = 0; x < dst.width; ++x) {
      Rgba sum{0, 0, 0, 0};
      for (uint32_t k = 0; k < 4; ++k) {
        // The two bits of k step through a 2x2 block. The clamp matters when a side is 1, where
        // the same row or column is read twice; with width 5 the last column is not sampled.
        const uint32_t sx = std::min(2 * x + (k & 1), src.width - 1), sy = std::min(2 * y + (k >> 1), src.height - 1);
        const Rgba c = Read(src.format, Pixel(src, sx, sy, bpp));
        for (int i = 0; i < 4; ++i) sum[i] += c[i] * 0.25f;
      }
      Write(dst.format, sum, static_cast<uint8_t*>(dst.bits) + int64_t(y) * dst.pitch + x * bpp);
    }
  return kGpuOk;
}

}  // namespace XK
