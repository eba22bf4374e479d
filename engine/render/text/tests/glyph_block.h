// Glyph blocks built in code for the font tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace XK::Test {

struct BlockGlyph {
  float u0, u1, v0, v1, advance, xOffset, yOffset;
  uint32_t code;
};

inline void PutWord(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
inline void PutFloat(std::vector<uint8_t>& out, float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  PutWord(out, w);
}

// A version-7 or -8 block: metrics (8 or 9 floats) then the glyphs.
inline std::vector<uint8_t> CountedBlock(uint32_t version, const std::vector<float>& metrics,
                                         const std::vector<BlockGlyph>& glyphs) {
  std::vector<uint8_t> out;
  PutWord(out, version << 16);
  for (int i = 0; i < 3; ++i) PutWord(out, 0);
  PutWord(out, uint32_t(glyphs.size()));
  for (float m : metrics) PutFloat(out, m);
  for (const BlockGlyph& g : glyphs) {
    for (float f : {g.u0, g.u1, g.v0, g.v1, g.advance, g.xOffset, g.yOffset}) PutFloat(out, f);
    PutWord(out, g.code);
    PutWord(out, 0);
  }
  return out;
}

// A fixed-count block of versions 2 to 6: count records of `words` floats, then `trailer` floats.
inline std::vector<uint8_t> FixedBlock(uint32_t version, int count, int words, int trailer, float value) {
  std::vector<uint8_t> out;
  PutWord(out, version << 16);
  for (int i = 0; i < count * words + trailer; ++i) PutFloat(out, value);
  return out;
}

}  // namespace XK::Test
