/*
 * Converts between pixel formats by way of A8R8G8B8 words, so no pair of formats needs a path of
 * its own. Block formats are coded here in both directions and palettes are expanded here; the
 * remaining formats go to the GPU layer's converter. A block is handled as a colour part, common
 * to all DXT formats, plus an alpha part for all but DXT1. The surface load locks both surfaces,
 * copies rows directly when the formats match, and otherwise reads into a temporary buffer and
 * writes from it.
 */
#include "engine/images/pixel_convert.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gpu/format.h"
#include "platform/gpu/gpu.h"

using XK::GpuFormat;

namespace {

// Drops alpha and cuts the low bits: 0xFFFF8040 gives 0xF800 | 0x0400 | 0x0008 = 0xFC08.
uint16_t To565(uint32_t argb) {
  return uint16_t((argb >> 8 & 0xF800) | (argb >> 5 & 0x07E0) | (argb >> 3 & 0x001F));
}

// The top bits are repeated in the low ones so that the range ends stay exact: 31 becomes 248 | 7
// = 255, and 16 becomes 128 | 4 = 132. The result is opaque.
uint32_t From565(uint16_t c) {
  const uint32_t r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
  return 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// The weights must add up to d, or a channel could pass 255 and spill into the next one. 255 and 0
// with weights 2, 1 and d = 3 give 170. Alpha comes out as 255 whatever the inputs hold.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t d) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) out |= ((((a >> shift) & 255) * wa + ((b >> shift) & 255) * wb) / d) << shift;
  return out;
}

// Squared difference over the three colour channels; alpha is ignored. The largest sum, 3 x 255 x
// 255 = 195075, fits easily.
uint32_t Distance(uint32_t a, uint32_t b) {
  uint32_t d = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int x = int((a >> shift) & 255) - int((b >> shift) & 255);
    d += uint32_t(x * x);
  }
  return d;
}

// Colour part: two 565 end points and 2-bit indices. With `punchThrough` (DXT1 with transparent
// pixels) the three-colour mode is used and index 3 is transparent black.
void EncodeColour(const uint32_t* px, uint8_t* out, bool dxt1) {
  uint32_t lo = 0xFFFFFFFF, hi = 0;
  bool transparent = false;
  for (int i = 0; i < 16; ++i) {
    // Pixels with alpha below 128 will take index 3, so their colour must not pull the end points.
    if (dxt1 && (px[i] >> 24) < 128) { transparent = true; continue; }
    // Weighted brightness picks the darkest and brightest pixels as end points. Pure green scores
    // 1530, red 765 and blue 255.
    const uint32_t l = (px[i] >> 16 & 255) * 3 + (px[i] >> 8 & 255) * 6 + (px[i] & 255);
    if (lo == 0xFFFFFFFF || l < ((lo >> 16 & 255) * 3 + (lo >> 8 & 255) * 6 + (lo & 255))) lo = px[i];
    if (l >= ((hi >> 16 & 255) * 3 + (hi >> 8 & 255) * 6 + (hi & 255))) hi = px[i];
  }
  if (lo == 0xFFFFFFFF) lo = hi = 0;
  uint16_t c0 = To565(hi), c1 = To565(lo);
  // The order of the end points is what tells a DXT1 decoder the mode: c0 > c1 means four colours,
  // anything else three colours plus transparent black.
  if (transparent ? c0 > c1 : c0 < c1) std::swap(c0, c1);
  if (!transparent && c0 == c1) {
    // Four-colour mode needs c0 > c1; a flat block uses index 0 only.
    if (c1 > 0) --c1; else ++c0;
  }
  // Built from the 565 values, not the source pixels, so the distances below are measured against
  // the colours the decoder will produce.
  uint32_t palette[4] = {From565(c0), From565(c1), 0, 0};
  if (c0 > c1) {
    palette[2] = Mix(palette[0], palette[1], 2, 1, 3);
    palette[3] = Mix(palette[0], palette[1], 1, 2, 3);
  } else {
    palette[2] = Mix(palette[0], palette[1], 1, 1, 2);
  }
  uint32_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    uint32_t best = 0;
    if (transparent && (px[i] >> 24) < 128) {
      best = 3;
    } else {
      // In three-colour mode index 3 decodes as transparent black, so opaque pixels may not choose
      // it.
      const uint32_t choices = c0 > c1 ? 4 : 3;
      uint32_t bestDistance = 0xFFFFFFFF;
      for (uint32_t k = 0; k < choices; ++k) {
        const uint32_t d = Distance(px[i], palette[k]);
        if (d < bestDistance) { bestDistance = d; best = k; }
      }
    }
    indices |= best << (2 * i);
  }
  out[0] = uint8_t(c0); out[1] = uint8_t(c0 >> 8); out[2] = uint8_t(c1); out[3] = uint8_t(c1 >> 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(indices >> (8 * i));
}

// Overwrites whole words, alpha included, so a separate alpha part has to be applied afterwards.
// Without dxt1 the four-colour palette is used whatever the order of the end points, because the
// other DXT formats have no three-colour mode.
void DecodeColour(const uint8_t* in, uint32_t* px, bool dxt1) {
  const uint16_t c0 = uint16_t(in[0] | in[1] << 8), c1 = uint16_t(in[2] | in[3] << 8);
  uint32_t palette[4] = {From565(c0), From565(c1), 0, 0};
  if (c0 > c1 || !dxt1) {
    palette[2] = Mix(palette[0], palette[1], 2, 1, 3);
    palette[3] = Mix(palette[0], palette[1], 1, 2, 3);
  } else {
    palette[2] = Mix(palette[0], palette[1], 1, 1, 2);
  }
  const uint32_t indices = uint32_t(in[4]) | uint32_t(in[5]) << 8 | uint32_t(in[6]) << 16 | uint32_t(in[7]) << 24;
  for (int i = 0; i < 16; ++i) px[i] = palette[indices >> (2 * i) & 3];
}

void EncodeAlpha5(const uint32_t* px, uint8_t* out) {
  uint8_t lo = 255, hi = 0;
  for (int i = 0; i < 16; ++i) {
    lo = std::min(lo, uint8_t(px[i] >> 24));
    hi = std::max(hi, uint8_t(px[i] >> 24));
  }
  // Eight-value mode (a0 > a1); a flat block keeps a0 == a1 and index 0.
  out[0] = hi;
  out[1] = lo;
  uint8_t values[8] = {hi, lo};
  // Six steps between the end points: 255 and 0 give 218 for index 2. In a flat block all eight
  // values are equal and the first wins; the decoder then takes its other branch, where index 0
  // still means a0.
  for (int k = 1; k < 7; ++k) values[k + 1] = uint8_t(((7 - k) * hi + k * lo) / 7);
  uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    const int a = int(px[i] >> 24);
    int best = 0, bestDistance = 256;
    for (int k = 0; k < 8; ++k) {
      const int d = std::abs(a - int(values[k]));
      if (d < bestDistance) { bestDistance = d; best = k; }
    }
    // Sixteen 3-bit indices make 48 bits, exactly the six bytes written below.
    bits |= uint64_t(best) << (3 * i);
  }
  for (int i = 0; i < 6; ++i) out[2 + i] = uint8_t(bits >> (8 * i));
}

void DecodeAlpha5(const uint8_t* in, uint32_t* px) {
  const int a0 = in[0], a1 = in[1];
  int values[8] = {a0, a1};
  // The other order gives four steps plus exact 0 and 255. With a0 = 0 and a1 = 255, index 2 is (4
  // x 0 + 255) / 5 = 51.
  if (a0 > a1) {
    for (int k = 1; k < 7; ++k) values[k + 1] = ((7 - k) * a0 + k * a1) / 7;
  } else {
    for (int k = 1; k < 5; ++k) values[k + 1] = ((5 - k) * a0 + k * a1) / 5;
    values[6] = 0;
    values[7] = 255;
  }
  uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= uint64_t(in[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) px[i] = (px[i] & 0x00FFFFFF) | uint32_t(values[bits >> (3 * i) & 7]) << 24;
}

}  // namespace

void xk_Dxt_DecodeBlock(GpuFormat format, const uint8_t* block, uint32_t* argb) {
  if (format == GpuFormat::DXT1) {
    DecodeColour(block, argb, true);
    const uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
    const uint32_t indices = uint32_t(block[4]) | uint32_t(block[5]) << 8 | uint32_t(block[6]) << 16 | uint32_t(block[7]) << 24;
    if (c0 <= c1)
      for (int i = 0; i < 16; ++i)
        if ((indices >> (2 * i) & 3) == 3) argb[i] = 0;
    return;
  }
  // The 16-byte formats hold alpha in the first half and colour in the second. Colour goes first,
  // since it sets whole words and the alpha step replaces only the top byte.
  DecodeColour(block + 8, argb, false);
  if (format == GpuFormat::DXT2 || format == GpuFormat::DXT3) {
    for (int i = 0; i < 16; ++i) {
      // Even pixels use the low four bits of a byte, odd ones the high four. Multiplying by 17
      // spreads 0 to 15 over 0 to 255.
      const uint32_t a = block[i / 2] >> (4 * (i & 1)) & 15;
      argb[i] = (argb[i] & 0x00FFFFFF) | (a * 17) << 24;
    }
  } else {
    DecodeAlpha5(block, argb);
  }
}

void xk_Dxt_EncodeBlock(GpuFormat format, const uint32_t* argb, uint8_t* block) {
  if (format == GpuFormat::DXT1) {
    EncodeColour(argb, block, true);
    return;
  }
  EncodeColour(argb, block + 8, false);
  if (format == GpuFormat::DXT2 || format == GpuFormat::DXT3) {
    for (int i = 0; i < 8; ++i) {
      // Adding 8 rounds to the nearest step of 17: 128 gives 136 / 17 = 8, read back as 136. 255
      // gives 15, so the result fits four bits.
      const uint32_t a = ((argb[2 * i] >> 24) + 8) / 17, b = ((argb[2 * i + 1] >> 24) + 8) / 17;
      block[i] = uint8_t(a | b << 4);
    }
  } else {
    EncodeAlpha5(argb, block);
  }
}

bool xk_Pixels_ToArgb(GpuFormat format, const uint8_t* bits, int32_t pitch, uint32_t width, uint32_t height,
                      const uint8_t* palette, uint32_t* argb) {
  if (format == GpuFormat::P8) {
    if (!palette) return false;
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        // The pitch steps in bytes and may exceed the width, while argb is packed at width words
        // per row.
        const uint8_t* e = palette + 4 * bits[size_t(y) * pitch + x];
        argb[size_t(y) * width + x] = uint32_t(e[3]) << 24 | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
      }
    return true;
  }
  if (XK::xk_Gpu_FormatInfo(format).compressed) {
    // For block formats this field is used as the bytes per block.
    const uint32_t blockBytes = XK::xk_Gpu_FormatInfo(format).bytesPerPixel;
    uint32_t block[16];
    for (uint32_t by = 0; by < (height + 3) / 4; ++by)
      for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
        xk_Dxt_DecodeBlock(format, bits + size_t(by) * pitch + bx * blockBytes, block);
        for (uint32_t i = 0; i < 16; ++i) {
          const uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
          // Block counts are rounded up, so a width of 5 reads two blocks and columns 5 to 7 of
          // the second are dropped here.
          if (x < width && y < height) argb[size_t(y) * width + x] = block[i];
        }
      }
    return true;
  }
  const XK::GpuPixels from{format, width, height, pitch, const_cast<uint8_t*>(bits)};
  const XK::GpuPixels to{GpuFormat::A8R8G8B8, width, height, int32_t(width * 4), argb};
  return XK::xk_Gpu_ConvertPixels(from, to, false) == XK::kGpuOk;
}

bool xk_Pixels_FromArgb(GpuFormat format, const uint32_t* argb, uint32_t width, uint32_t height, uint8_t* bits,
                        int32_t pitch) {
  if (XK::xk_Gpu_FormatInfo(format).compressed) {
    const uint32_t blockBytes = XK::xk_Gpu_FormatInfo(format).bytesPerPixel;
    uint32_t block[16];
    for (uint32_t by = 0; by < (height + 3) / 4; ++by)
      for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
        // Edge blocks repeat the last row and column.
        for (uint32_t i = 0; i < 16; ++i) {
          // With a width of 5, columns 4 to 7 of the second block all read column 4, so padding
          // adds no foreign colour to the end points.
          const uint32_t x = std::min(bx * 4 + i % 4, width - 1), y = std::min(by * 4 + i / 4, height - 1);
          block[i] = argb[size_t(y) * width + x];
        }
        xk_Dxt_EncodeBlock(format, block, bits + size_t(by) * pitch + bx * blockBytes);
      }
    return true;
  }
  const XK::GpuPixels from{GpuFormat::A8R8G8B8, width, height, int32_t(width * 4), const_cast<uint32_t*>(argb)};
  const XK::GpuPixels to{format, width, height, pitch, bits};
  return XK::xk_Gpu_ConvertPixels(from, to, false) == XK::kGpuOk;
}

int xk_Surface_Load(XK::IGpuDevice* device, XK::GpuSurface destination, XK::GpuSurface source, uint32_t width,
                    uint32_t height, const uint8_t* palette) {
  uint32_t sw = 0, sh = 0, dw = 0, dh = 0;
  GpuFormat sf{}, df{};
  if (int r = device->GetSurfaceDesc(source, &sw, &sh, &sf)) return r;
  if (int r = device->GetSurfaceDesc(destination, &dw, &dh, &df)) return r;
  // Clamped to both surfaces, so neither the read nor the write leaves its surface.
  width = std::min({width, sw, dw});
  height = std::min({height, sh, dh});
  if (!width || !height) return XK::kGpuErrorInvalidCall;
  XK::GpuLockedRect from{}, to{};
  if (int r = device->LockRect(source, nullptr, XK::kGpuLockReadOnly, &from)) return r;
  if (int r = device->LockRect(destination, nullptr, 0, &to)) {
    // The source is already locked here and must not stay so when the load gives up.
    device->UnlockRect(source);
    return r;
  }
  bool ok = true;
  if (sf == df) {
    // Same format: rows (of blocks) as they are.
    const size_t row = XK::xk_Gpu_RowPitch(sf, width);
    // Each side steps by its own pitch, as the two surfaces may pad their rows differently. Block
    // formats are copied without decoding, so they lose nothing.
    for (uint32_t y = 0; y < XK::xk_Gpu_RowCount(sf, height); ++y)
      std::memcpy(static_cast<uint8_t*>(to.bits) + size_t(y) * to.pitch,
                  static_cast<const uint8_t*>(from.bits) + size_t(y) * from.pitch, row);
  } else {
    std::vector<uint32_t> argb(size_t(width) * height);
    // If the source cannot be read, the write is skipped and the destination gets no pixels from
    // the empty buffer.
    ok = xk_Pixels_ToArgb(sf, static_cast<const uint8_t*>(from.bits), from.pitch, width, height, palette, argb.data()) &&
         xk_Pixels_FromArgb(df, argb.data(), width, height, static_cast<uint8_t*>(to.bits), to.pitch);
  }
  device->UnlockRect(source);
  const int unlocked = device->UnlockRect(destination);
  // A failed conversion is reported only after both unlocks, and takes precedence over the
  // destination's unlock result.
  return ok ? unlocked : XK::kGpuErrorUnsupported;
}
