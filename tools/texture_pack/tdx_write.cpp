/*
 * Turns pictures into the bytes of one texture file: a 16-byte header, an optional extra block,
 * then either a JPEG stream or an optional palette and the pixel levels of each face. WriteTdx
 * settles the format, level count, palette and flags first, because the header that carries them
 * is written before the data. Everything is appended to a single vector. For each face, WriteLevel
 * and Halve alternate down the mip chain. An empty result means the input was refused or a level
 * could not be converted.
 */
#include <algorithm>
#include <cstdio>
#include <map>

#include <jpeglib.h>

#include "engine/images/image_formats.h"
#include "engine/images/pixel_convert.h"
#include "engine/images/texture_file.h"
#include "tools/texture_pack/texture_write.h"

namespace XK::TexturePack {
namespace {

// The next level down: a 2 x 2 box (an odd edge repeats its last pixel).
Picture Halve(const Picture& p) {
  Picture q;
  // A side stops at 1 while the other keeps shrinking, so 8 x 2 goes to 4 x 1, 2 x 1 and 1 x 1.
  q.width = std::max(1u, p.width / 2);
  q.height = std::max(1u, p.height / 2);
  q.argb.resize(size_t(q.width) * q.height);
  for (uint32_t y = 0; y < q.height; ++y)
    for (uint32_t x = 0; x < q.width; ++x) {
      uint32_t sum[4] = {};
      for (uint32_t d = 0; d < 4; ++d) {
        // Bit 0 of d picks the column and d / 2 the row. When a side is already 1 the clamp makes
        // both samples read the same pixel instead of running past the edge.
        const uint32_t sx = std::min(2 * x + (d & 1), p.width - 1), sy = std::min(2 * y + d / 2, p.height - 1);
        const uint32_t c = p.argb[size_t(sy) * p.width + sx];
        for (int k = 0; k < 4; ++k) sum[k] += c >> (8 * k) & 255;
      }
      uint32_t c = 0;
      // Adding 2 rounds to nearest: 0, 0, 255 and 255 sum to 510 and give 128, where plain
      // division would give 127.
      for (int k = 0; k < 4; ++k) c |= ((sum[k] + 2) / 4) << (8 * k);
      q.argb[size_t(y) * q.width + x] = c;
    }
  return q;
}

// Palette of at most 256 colours (the first ones met); others map to the nearest entry.
std::vector<uint32_t> MakePalette(const Picture& p) {
  // Entries keep the order in which they are met, so the scan order decides which colours get a
  // place once there are more than 256.
  std::vector<uint32_t> palette;
  for (uint32_t c : p.argb) {
    if (palette.size() == 256) break;
    if (std::find(palette.begin(), palette.end(), c) == palette.end()) palette.push_back(c);
  }
  return palette;
}

uint8_t Nearest(const std::vector<uint32_t>& palette, uint32_t c) {
  // The distance is squared over all four channels, alpha included, and is at most 4 * 255 * 255 =
  // 260100, so it cannot overflow. The strict comparison below keeps the first entry on a tie.
  uint32_t best = 0, bestDistance = UINT32_MAX;
  for (uint32_t i = 0; i < palette.size(); ++i) {
    uint32_t d = 0;
    for (int k = 0; k < 32; k += 8) {
      const int x = int(c >> k & 255) - int(palette[i] >> k & 255);
      d += uint32_t(x * x);
    }
    if (d < bestDistance) bestDistance = d, best = i;
  }
  return uint8_t(best);
}

bool WriteLevel(const Picture& p, GpuFormat format, const std::vector<uint32_t>& palette, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  out.resize(start + xk_D3DFormat_LevelSize(format, p.width, p.height));
  // Taken after the resize, which may move the vector's storage.
  uint8_t* bits = out.data() + start;
  if (format == GpuFormat::P8) {
    for (size_t i = 0; i < p.argb.size(); ++i) bits[i] = Nearest(palette, p.argb[i]);
    return true;
  }
  return xk_Pixels_FromArgb(format, p.argb.data(), p.width, p.height, bits,
                            int32_t(xk_D3DFormat_LevelPitch(format, p.width)));
}

bool WriteJpeg(const Picture& p, bool grey, int quality, std::vector<uint8_t>& out) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  // With a null buffer and size 0, jpeg_mem_dest allocates and grows the memory itself. It stays
  // the caller's to free, and jpeg_destroy_compress does not release it.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = p.width;
  info.image_height = p.height;
  info.input_components = grey ? 1 : 4;
  // BGRX matches the byte order filled into the row below; the fourth byte is ignored, so alpha is
  // not stored.
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRX;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(size_t(p.width) * 4);
  while (info.next_scanline < info.image_height) {
    const uint32_t* src = &p.argb[size_t(info.next_scanline) * p.width];
    for (uint32_t x = 0; x < p.width; ++x) {
      if (grey) row[x] = uint8_t(src[x] >> 16);  // grey from the red channel
      else for (int k = 0; k < 4; ++k) row[4 * x + k] = uint8_t(src[x] >> (8 * k));
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // Copied only after jpeg_finish_compress, which flushes the stream and sets the final buffer and
  // size.
  out.insert(out.end(), buffer, buffer + size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return true;
}

}  // namespace

std::vector<uint8_t> WriteTdx(const std::vector<Picture>& faces, const TdxOptions& options) {
  if (faces.empty() || (faces.size() != 1 && faces.size() != 6)) return {};
  const Picture& first = faces[0];
  if (!first.width || !first.height || first.width > 16384 || first.height > 16384) return {};
  const bool cube = faces.size() == 6;
  // A JPEG is recorded as either grey (L8) or colour (X8R8G8B8), whatever other format was asked
  // for.
  const GpuFormat format = options.jpeg ? (options.format == GpuFormat::L8 ? GpuFormat::L8 : GpuFormat::X8R8G8B8)
                                        : options.format;
  // __lg is the whole part of the base-2 logarithm, so the longer side sets the count: 8 x 8 and 8
  // x 2 both give 3 + 1 = 4 levels, down to 1 x 1.
  const uint32_t levels = options.mips && !options.jpeg ? uint32_t(std::__lg(std::max(first.width, first.height))) + 1 : 1;
  uint8_t flagsA = options.flagsA, flagsB = options.flagsB;
  std::vector<uint32_t> palette;
  if (format == GpuFormat::P8 && !options.jpeg) {
    // One palette, taken from the first face at full size, serves every face and level. Colours
    // that Halve blends anew go to their nearest entry.
    palette = MakePalette(first);
    flagsA |= palette.size() <= 16 ? XK_TDX_A_PALETTE16 : XK_TDX_A_PALETTE256;
  }
  if (!options.extra.empty()) flagsB |= XK_TDX_B_EXTRA;
  if (options.jpeg) flagsB |= XK_TDX_B_JPEG;
  if (cube) flagsB |= XK_TDX_B_CUBE;
  if (!options.mips) flagsB |= XK_TDX_B_SINGLE_LEVEL;
  std::vector<uint8_t> out;
  Put16(out, XK_TEXTURE_VERSION);
  Put16(out, first.width);
  Put16(out, first.height);
  Put16(out, levels);
  out.push_back(flagsA);
  out.push_back(flagsB);
  Put16(out, 0);
  Put32(out, uint32_t(format));
  if (!options.extra.empty()) {
    Put32(out, uint32_t(options.extra.size()));
    out.insert(out.end(), options.extra.begin(), options.extra.end());
  }
  if (options.jpeg) {
    if (!WriteJpeg(first, format == GpuFormat::L8, options.quality, out)) return {};
    return out;
  }
  if (!palette.empty()) {
    const size_t entries = flagsA & XK_TDX_A_PALETTE16 ? 16 : 256;
    for (size_t i = 0; i < entries; ++i) {
      // The table has a fixed length, so a short palette is padded with opaque black: 5 colours
      // still write 16 entries, or 64 bytes.
      const uint32_t c = i < palette.size() ? palette[i] : 0xFF000000u;
      // Entries are stored as red, green, blue, alpha: 0xFF102030 becomes 10 20 30 FF.
      out.push_back(uint8_t(c >> 16));
      out.push_back(uint8_t(c >> 8));
      out.push_back(uint8_t(c));
      out.push_back(uint8_t(c >> 24));
    }
  }
  for (const Picture& face : faces) {
    Picture level = face;
    for (uint32_t k = 0; k < levels; ++k) {
      if (!WriteLevel(level, format, palette, out)) return {};
      if (k + 1 < levels) level = Halve(level);
    }
  }
  return out;
}

}  // namespace XK::TexturePack
