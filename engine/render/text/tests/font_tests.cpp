// Font records and glyph tables: every version's reader, refusals of short and over-long
// tables, the search, slots, colours and the built-in font.
#include <gtest/gtest.h>

#include "engine/foundation/core/error.h"
#include "engine/render/text/font.h"
#include "engine/render/text/tests/glyph_block.h"

namespace XK::Test {
namespace {

// Builds glyph blocks word by word and compares the fonts read from them with known values, then
// checks slots, palette, colours and the built-in font. Blocks go through xk_Font_ReadGlyphBlock,
// which returns 0 with a font the test must release, or 262 with none. The metrics here serve the
// version 8 cases and stand in the order the reader expects.
const std::vector<float> kMetrics8 = {9, 12, 0, 2, 7, 11, 10, 3, 12};  // .., height1, baseline, height2, descent, height3

// Fixed blocks repeat one value in every word, so these cases check kind, count and line height
// but not the order of fields.
TEST(FontBlocks, EveryVersionReadsItsTable) {
  struct Case {
    const char* name;
    std::vector<uint8_t> block;
    uint32_t kind;
    int32_t count;
    // Version 7 has height2 6, height3 7 and descent 2, so 7 + 2 = 9; version 8 gives 12 + 3 = 15.
    // Versions 2 to 5 store the line height directly.
    float lineHeight;
  } cases[] = {
      {"v2", FixedBlock(2, 128, 6, 3, 4.0f), 0, 128, 4.0f},
      {"v3", FixedBlock(3, 128, 7, 3, 4.0f), 0, 128, 4.0f},
      {"v4", FixedBlock(4, 128, 7, 4, 4.0f), 0, 128, 4.0f},
      {"v5", FixedBlock(5, 256, 7, 4, 4.0f), 0, 256, 4.0f},
      {"v6", FixedBlock(6, 256, 7, 8, 4.0f), 2, 256, 8.0f},  // max(height2, height3) + descent
      {"v7", CountedBlock(7, {1, 2, 0, 0, 5, 6, 2, 7}, {{0, 1, 0, 1, 5, 0, 0, 65}}), 3, 1, 9.0f},
      {"v8", CountedBlock(8, kMetrics8, {{0, 1, 0, 1, 5, 0, 0, 65}}), 3, 1, 15.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Font* font = nullptr;
    // The 64 by 64 image size matters only to the legacy reader, which none of these versions
    // uses.
    ASSERT_EQ(xk_Font_ReadGlyphBlock(c.block.data(), c.block.size(), 64, 64, -1, &font), 0);
    EXPECT_EQ(font->kind, c.kind);
    EXPECT_EQ(font->glyphCount, c.count);
    EXPECT_EQ(font->loadedGlyphCount, c.count);
    EXPECT_FLOAT_EQ(font->lineHeight, c.lineHeight);
    xk_Font_Release(font);
  }
}

TEST(FontBlocks, VersionSixWithoutHeightsGetsLineHeight30) {
  // All metrics are 0, so the derived height is 0 and the fallback applies.
  const auto block = FixedBlock(6, 256, 7, 8, 0.0f);
  Font* font = nullptr;
  ASSERT_EQ(xk_Font_ReadGlyphBlock(block.data(), block.size(), 64, 64, -1, &font), 0);
  EXPECT_FLOAT_EQ(font->lineHeight, 30.0f);
  xk_Font_Release(font);
}

TEST(FontBlocks, VersionEightWithCodesOutOfOrderIsSearchable) {
  // The codes arrive as 223, 97, 233, 77 and must be sorted before a search can find them.
  const auto block = CountedBlock(8, kMetrics8,
                                  {{0, 0.1f, 0, 1, 7, 0, 9, 0xDF}, {0.1f, 0.2f, 0, 1, 5, 0, 9, 'a'},
                                   {0.2f, 0.3f, 0, 1, 6, 0, 9, 0xE9}, {0.3f, 0.4f, 0, 1, 8, 0, 9, 'M'}});
  Font* font = nullptr;
  ASSERT_EQ(xk_Font_ReadGlyphBlock(block.data(), block.size(), 64, 64, -1, &font), 0);
  for (uint32_t code : {uint32_t('a'), uint32_t('M'), 0xE9u, 0xDFu}) {
    const FontGlyph* g = xk_Font_FindGlyph(font, code);
    ASSERT_TRUE(g) << code;
    EXPECT_EQ(g->code, code);
  }
  // 'b' lies between two codes the font has, so the miss happens inside the range.
  EXPECT_EQ(xk_Font_FindGlyph(font, 'b'), nullptr);
  // Baseline is the sixth metric and height2 the seventh; reading them in version 7 order would
  // fail here.
  EXPECT_FLOAT_EQ(font->baseline, 11.0f);
  EXPECT_FLOAT_EQ(font->height2, 10.0f);
  // Clearing first proves that the 105 comes from the call with a null font.
  xk_ClearLastError();
  EXPECT_EQ(xk_Font_FindGlyph(nullptr, 'a'), nullptr);
  EXPECT_EQ(xk_LastError(), 105);
  xk_Font_Release(font);
}

TEST(FontBlocks, ShortTablesCountsPastTheBlockAndVersionNineAreRefused) {
  const std::vector<std::vector<uint8_t>> valid = {
      FixedBlock(0, 128, 3, 0, 0.0f), FixedBlock(2, 128, 6, 3, 1.0f), FixedBlock(5, 256, 7, 4, 1.0f),
      FixedBlock(6, 256, 7, 8, 1.0f), CountedBlock(7, {1, 2, 0, 0, 5, 6, 2, 7}, {{0, 1, 0, 1, 5, 0, 0, 65}}),
      CountedBlock(8, kMetrics8, {{0, 1, 0, 1, 5, 0, 0, 65}, {0, 1, 0, 1, 5, 0, 0, 66}})};
  for (const auto& block : valid) {
    // Every shorter size is tried, so a missing check on any word shows up.
    for (size_t size = 0; size < block.size(); ++size) {
      // A pointer that is not null shows that a refusal resets the output.
      Font* font = reinterpret_cast<Font*>(1);
      ASSERT_EQ(xk_Font_ReadGlyphBlock(block.data(), size, 64, 64, 7, &font), 262) << size;
      EXPECT_EQ(font, nullptr);
    }
  }
  EXPECT_EQ(xk_Font_FromSlot(7), nullptr) << "a refused table takes no slot";
  // The block holds two glyphs, so 3 is one too many, the second value is the largest positive
  // count and the last reads as -1.
  for (uint32_t count : {3u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    auto block = valid.back();
    std::memcpy(&block[16], &count, 4);
    Font* font = nullptr;
    EXPECT_EQ(xk_Font_ReadGlyphBlock(block.data(), block.size(), 64, 64, -1, &font), 262) << count;
  }
  auto nine = valid.back();
  // Byte 2 is the low byte of the version half, so this turns version 8 into 9.
  nine[2] = 9;
  Font* font = nullptr;
  EXPECT_EQ(xk_Font_ReadGlyphBlock(nine.data(), nine.size(), 64, 64, -1, &font), 262);
}

TEST(FontBlocks, LegacyRectanglesBecomeTextureCoordinates) {
  std::vector<uint8_t> block;
  PutWord(block, (1u << 16) | 15);
  for (int i = 0; i < 128; ++i) {
    PutWord(block, uint32_t(i % 32) * 8);
    PutWord(block, uint32_t(i / 32) * 15);
    // 'W' at 9 raises the widest glyph but not the widest digit; '1' at 6 leaves the digits at 8;
    // the -2 must become an advance of 0.
    PutWord(block, i == '1' ? 6 : i == 'W' ? 9 : i == 3 ? uint32_t(-2) : 8);
  }
  Font* font = nullptr;
  ASSERT_EQ(xk_Font_ReadGlyphBlock(block.data(), block.size(), 256, 64, -1, &font), 0);
  const FontGlyph& a = font->glyphs['A'];
  // 'A' is 65, so column 1 and row 2: x is 8, y is 30, and the lower edge is 30 + 15 = 45.
  EXPECT_FLOAT_EQ(a.u0, 8.0f / 256.0f);
  EXPECT_FLOAT_EQ(a.v1, 45.0f / 64.0f);
  EXPECT_FLOAT_EQ(font->glyphs[3].advance, 0.0f);
  EXPECT_FLOAT_EQ(font->widestGlyph, 9.0f);
  EXPECT_FLOAT_EQ(font->widestDigit, 8.0f);
  EXPECT_FLOAT_EQ(font->lineHeight, 15.0f);
  xk_Font_Release(font);
}

TEST(Fonts, SlotsPaletteAndColours) {
  xk_Font_InitialiseSystem();
  Font* first = xk_Font_Create(4, 3);
  // The later font takes over the slot, so releasing the earlier one must leave the slot alone.
  Font* second = xk_Font_Create(4, 3);
  EXPECT_EQ(xk_Font_FromSlot(3), second);
  xk_Font_Release(first);
  EXPECT_EQ(xk_Font_FromSlot(3), second);
  xk_Font_Release(second);
  EXPECT_EQ(xk_Font_FromSlot(3), nullptr);

  EXPECT_EQ(xk_Font_PaletteEntry(1)->colours[0], 0xFFFF0000u);
  EXPECT_EQ(xk_Font_PaletteEntry(4)->colours[3], 0xC8000000u);
  EXPECT_EQ(xk_Font_PaletteEntry(20)->colours[0], 0u);
  EXPECT_EQ(xk_Font_PaletteEntry(31)->colours[0], 0xFF000000u);
  // 31 is the last entry, so 32 is one past the end.
  EXPECT_EQ(xk_Font_PaletteEntry(32), nullptr);

  Font* font = xk_Font_Create(0, -1);
  EXPECT_EQ(xk_Font_SetColourAlpha(0x123456, font, 0.5f), 0);
  // Half of 255 is 127.5, cut to 127, which is 0x7F.
  EXPECT_EQ(font->colours[2], 0x7F123456u);
  EXPECT_EQ(font->paletteIndex, -1);
  EXPECT_EQ(xk_Font_SetColour(nullptr, 0), 105);
  xk_Font_Release(font);
}

TEST(Fonts, BuiltInFontIsEightByFifteen) {
  Font* font = xk_Font_GetDefault();
  EXPECT_EQ(font->kind, 1u);
  EXPECT_EQ(font->glyphCount, 128);
  EXPECT_FLOAT_EQ(font->lineHeight, 15.0f);
  EXPECT_FLOAT_EQ(font->glyphs['H'].advance, 8.0f);
  EXPECT_EQ(font->shadowX, 2);
  EXPECT_EQ(font->shadowPaletteIndex, 31);
  // A null font gives 8, not the built-in font's 15.
  EXPECT_FLOAT_EQ(xk_Font_GetLineHeight(nullptr), 8.0f);
  // The built-in font is one shared object, so this test does not release it.
  EXPECT_EQ(xk_Font_GetDefault(), font);
}

}  // namespace
}  // namespace XK::Test
