// Small texture files and image maps in every format the readers take, made by the writers.
#pragma once

#include <string>
#include <vector>

#include "engine/images/image_map.h"
#include "engine/images/texture_file.h"
#include "tools/texture_pack/texture_write.h"

namespace XK::TexturePack::Test {

struct TdxCase {
  const char* name;
  GpuFormat format;
  uint8_t flagsA;
  bool jpeg;
  int tolerance;  // per channel
};

inline const std::vector<TdxCase>& TdxCases() {
  static const std::vector<TdxCase> cases = {
      {"A8R8G8B8", GpuFormat::A8R8G8B8, 0, false, 0},  {"X8R8G8B8", GpuFormat::X8R8G8B8, 0, false, 0},
      {"R5G6B5", GpuFormat::R5G6B5, 0, false, 8},      {"X1R5G5B5", GpuFormat::X1R5G5B5, 0, false, 8},
      {"A1R5G5B5", GpuFormat::A1R5G5B5, 0, false, 8},  {"A4R4G4B4", GpuFormat::A4R4G4B4, 0, false, 17},
      {"A8", GpuFormat::A8, 0, false, 0},              {"L8", GpuFormat::L8, 0, false, 0},
      {"A8L8", GpuFormat::A8L8, 0, false, 0},          {"P8", GpuFormat::P8, 0, false, 0},
      {"P8alpha", GpuFormat::P8, 0x10, false, 0},      {"DXT1", GpuFormat::DXT1, 0, false, 40},
      {"DXT3", GpuFormat::DXT3, 0, false, 40},         {"DXT5", GpuFormat::DXT5, 0, false, 40},
      {"JPEG", GpuFormat::X8R8G8B8, 0x40 | 0x80, true, 24},
      {"JPEGgrey", GpuFormat::L8, 0x40 | 0x80, true, 24},
  };
  return cases;
}

// A picture with smooth colours (so JPEG coding stays close) and alpha in steps of two pixels;
// `blocky` keeps one colour per 4 x 4 block, as block compression stores exactly enough.
inline Picture TestPicture(uint32_t width, uint32_t height, bool grey = false, bool blocky = false) {
  Picture p;
  p.width = width;
  p.height = height;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t cx = blocky ? x / 4 * 4 : x, cy = blocky ? y / 4 * 4 : y;
      const uint32_t r = cx * 255 / (width - 1), g = cy * 255 / (height - 1), b = grey ? r : 128;
      const uint32_t a = (x / 2 % 2) ? 255 : 0;
      p.argb.push_back(a << 24 | (grey ? r : r) << 16 | (grey ? r : g) << 8 | b);
    }
  return p;
}

// The picture as the format stores it: luminance and alpha formats keep what they can.
inline uint32_t Expected(GpuFormat format, uint32_t c) {
  const uint32_t a = c >> 24, r = c >> 16 & 255;
  switch (format) {
    case GpuFormat::X8R8G8B8:
    case GpuFormat::R5G6B5:
    case GpuFormat::X1R5G5B5: return c | 0xFF000000u;
    case GpuFormat::A8: return a ? a << 24 | 0x00FFFFFF : 0;  // expanded without an A8 texture
    case GpuFormat::L8: return 0xFF000000u | r * 0x010101u;
    case GpuFormat::A8L8: return a << 24 | r * 0x010101u;
    case GpuFormat::DXT1: return a < 128 ? 0 : c;
    default: return c;
  }
}

struct Fixture {
  std::string name;
  std::vector<uint8_t> bytes;
  bool tdx;
};

inline bool IsBlock(GpuFormat f) { return f == GpuFormat::DXT1 || f == GpuFormat::DXT3 || f == GpuFormat::DXT5; }

inline TdxOptions OptionsOf(const TdxCase& c) {
  TdxOptions options;
  options.format = c.format;
  options.flagsA = c.flagsA;
  options.jpeg = c.jpeg;
  return options;
}

struct ImgCase {
  uint8_t kind;
  uint8_t coding;  // 255: stored without coding
};

inline std::vector<ImgCase> ImgCases() {
  std::vector<ImgCase> cases;
  for (uint8_t kind : {0, 1, 2, 3, 4, 5, 6, 9})
    for (uint8_t coding : {255, 0, 1, 2}) {
      if (kind == 9 && (coding == 1 || coding == 2)) continue;  // refused by the reader
      if ((kind == 5 || kind == 6) && coding == 255) continue;  // plain kinds 5 and 6 equal 0 and 1
      cases.push_back({kind, coding});
    }
  return cases;
}

inline ImgRecord RecordOf(const ImgCase& c, uint32_t width, uint32_t height) {
  ImgRecord r;
  r.picture = TestPicture(width, height, false, true);
  if (c.kind == 3 || c.kind == 4)
    for (uint32_t& p : r.picture.argb) p = (p >> 16) & (c.kind == 3 ? 15 : 255);
  r.kind = c.kind;
  if (c.coding != 255) {
    r.flags = XK_IMG_COMPRESSED;
    r.coding = c.coding;
  }
  return r;
}

inline std::vector<Fixture> AllFixtures() {
  std::vector<Fixture> fixtures;
  for (const TdxCase& c : TdxCases())
    fixtures.push_back({std::string("tdx ") + c.name, WriteTdx({TestPicture(8, 8, c.format == GpuFormat::L8, IsBlock(c.format))}, OptionsOf(c)), true});
  for (const ImgCase& c : ImgCases()) {
    ImgRecord r = RecordOf(c, 8, 6);
    r.dataBlock = {1, 2, 3};
    fixtures.push_back({"img " + std::to_string(c.kind) + "/" + std::to_string(c.coding), WriteImg({r, RecordOf(c, 4, 4)}), false});
  }
  return fixtures;
}

}  // namespace XK::TexturePack::Test
