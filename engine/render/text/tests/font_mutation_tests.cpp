// Damaged glyph blocks through the fuzz entry: every truncation is refused, and a few thousand
// mutations are either refused with 262 or read, laid out and drawn without fault (the
// sanitizer build runs the same rows).
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "engine/render/draw2d/draw_state.h"
#include "engine/render/text/font.h"
#include "engine/render/text/font_block_entry.h"
#include "engine/render/text/tests/glyph_block.h"

namespace XK::Test {
namespace {

// Feeds whole, shortened and randomly edited glyph blocks to the font code. The seeds are one
// legacy, one fixed and two counted blocks, so all three table shapes are damaged. Each seed must
// be accepted whole before its truncations and mutations run, otherwise a refusal would prove
// nothing.
std::vector<std::vector<uint8_t>> Seeds() {
  std::vector<uint8_t> legacy;
  PutWord(legacy, 15);
  for (int i = 0; i < 128; ++i) {
    PutWord(legacy, uint32_t(i % 32) * 8);
    PutWord(legacy, uint32_t(i / 32) * 15);
    PutWord(legacy, 8);
  }
  std::vector<BlockGlyph> glyphs;
  for (uint32_t code : {65u, 32u, 0xE9u, 0xDFu, 0x2022u, 98u, 99u}) {
    const float u = float(code % 7) / 8.0f;
    glyphs.push_back({u, u + 0.1f, 0.0f, 0.5f, 7.0f, 1.0f, 9.0f, code});
  }
  return {legacy, FixedBlock(6, 256, 7, 8, 0.25f), CountedBlock(7, {1, 2, 0, 0, 5, 6, 2, 7}, glyphs),
          CountedBlock(8, {9, 12, 0, 2, 7, 11, 10, 3, 12}, glyphs)};
}

// Found by fuzzing: a glyph whose page number passes every int read as one.
TEST(FontBlockMutations, AGlyphOnAPageFarPastTheImageHasNoPage) {
  // The reader checks sizes, not values, so it accepts all three; the page lookup has to answer
  // -1.
  for (float v0 : {1.39e10f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
    const auto block = CountedBlock(8, {9, 12, 0, 2, 7, 11, 10, 3, 12}, {{0, 0.5f, v0, 0.5f, 8, 0, 0, 'A'}});
    Font* font = nullptr;
    ASSERT_EQ(xk_Font_ReadGlyphBlock(block.data(), block.size(), 64, 64, -1, &font), 0);
    EXPECT_EQ(xk_Font_GlyphPage(font->glyphs[0]), -1) << v0;
    EXPECT_EQ(xk_Font_ExerciseBlock(block.data(), block.size()), 0);
    xk_Font_Release(font);
  }
}

TEST(FontBlockMutations, TruncationsAreRefusedAndMutationsFailCleanly) {
  xk_Draw2D_ResetState();
  // A constant seed repeats the same edits on every run, so a failure can be reproduced.
  std::mt19937 random(26);
  int accepted = 0, refused = 0;
  for (const auto& seed : Seeds()) {
    ASSERT_EQ(xk_Font_ExerciseBlock(seed.data(), seed.size()), 0);
    // Steps by 1 below size 64 and by more later, for instance by 11 at size 640, which keeps long
    // seeds quick. The full size is never reached.
    for (size_t size = 0; size < seed.size(); size += 1 + size / 64) {
      EXPECT_EQ(xk_Font_ExerciseBlock(seed.data(), size), 262) << size;
    }
    for (int i = 0; i < 1000; ++i) {
      std::vector<uint8_t> block = seed;
      const int edits = 1 + int(random() % 8);
      for (int e = 0; e < edits; ++e) {
        const size_t at = random() % block.size();
        switch (random() % 4) {
          case 0: block[at] = uint8_t(random()); break;
          case 1: block[at] ^= uint8_t(1u << (random() % 8)); break;
          // Cutting at 0 empties the block, and the check below then leaves before the next modulo
          // by its size.
          case 2: block.resize(at); break;
          // Bytes 16 to 19 hold the glyph count of counted blocks, so this aims at the count
          // check. The index is held to the last byte for short blocks.
          default: block[std::min<size_t>(16 + random() % 4, block.size() - 1)] = uint8_t(random()); break;
        }
        if (block.empty()) break;
      }
      const int result = xk_Font_ExerciseBlock(block.data(), block.size());
      ASSERT_TRUE(result == 0 || result == 262) << result;
      (result ? refused : accepted)++;
    }
  }
  // Both outcomes must occur, or the loop would have tested one path only.
  EXPECT_GT(accepted, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace XK::Test
