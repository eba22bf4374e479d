// Baked fonts through the engine's loader: the Latin accents are searchable glyphs, fonts are
// shared by short name, and a glyph table of an unknown version leaves nothing loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/images/tests/image_fixture.h"
#include "engine/render/text/font.h"
#include "testsupport/temp_dir.h"
#include "tools/font_bake/font_bake.h"

namespace XK::Test {
namespace {

const std::string kSans = std::string(XK_DEJAVU_DIR) + "/DejaVuSans.ttf";

// A fatal assertion can only be used in a function returning void, and it leaves just this
// function. The calling test runs on and then fails at its own load.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

class BakedFonts : public ImageDeviceTest {
 protected:
  void SetUp() override {
    ImageDeviceTest::SetUp();
    xk_Font_InitialiseSystem();
  }
  // Bakes the Latin set at the given size. It returns a value, so it has to use EXPECT rather than
  // ASSERT; after a failed bake the test goes on with whatever was filled in.
  XK::FontBake::BakedFont Bake(int size) {
    XK::FontBake::BakeOptions options;
    options.fontPath = kSans;
    options.pixelSize = size;
    options.codes = XK::FontBake::LatinCodes();
    XK::FontBake::BakedFont font;
    std::string error;
    EXPECT_TRUE(XK::FontBake::Bake(options, &font, &error)) << error;
    return font;
  }
  TempDir dir;
};

TEST_F(BakedFonts, AccentsOfTheFourLanguagesAreBaked) {
  const XK::FontBake::BakedFont baked = Bake(18);
  // The same bake goes through both containers, which shows that each carries the page and the
  // glyph table intact. The base names differ, so the second load cannot be answered by the first
  // font's short name.
  for (bool tdx : {true, false}) {
    SCOPED_TRACE(tdx ? "tdx" : "img");
    const std::string base = dir.Path().string() + (tdx ? "/Sans18" : "/SansImg18");
    WriteFile(base + (tdx ? ".tdx" : ".img"), XK::FontBake::WriteFontFile(baked, tdx));
    Font* font = xk_Font_Load(base.c_str(), 2);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->kind, 3u);
    EXPECT_EQ(xk_Font_FromSlot(2), font);
    // These codes sample accented letters, the sharp s, the oe ligature, the euro and the inverted
    // question mark, with a plain A for comparison.
    for (uint32_t code : {0xE9u, 0xDFu, 0xE7u, 0xF1u, 0xFCu, 0xC0u, 0x153u, 0x20ACu, 0xBFu, uint32_t('A')}) {
      const FontGlyph* g = xk_Font_FindGlyph(font, code);
      ASSERT_TRUE(g) << code;
      // A rectangle with some width proves the glyph has a picture on the page and is not just a
      // table entry.
      EXPECT_LT(g->u0, g->u1);
      EXPECT_GT(g->advance, 0.0f);
    }
    EXPECT_GT(font->lineHeight, 18.0f);
    EXPECT_GT(font->baseline, 10.0f);
    xk_Font_Release(font);
  }
}

TEST_F(BakedFonts, FontsAreSharedByShortName) {
  WriteFile(dir.Path().string() + "/SHARED.tdx", XK::FontBake::WriteFontFile(Bake(12), true));
  Font* first = xk_Font_Load((dir.Path().string() + "/SHARED").c_str(), -1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->shortName, "SHARED");
  // The test writes no file under this path, so the load can succeed only by matching the short
  // name, with the folder dropped and case ignored.
  Font* second = xk_Font_Load("elsewhere\\shared", 5);
  EXPECT_EQ(second, first);
  // Two loads count as two references. The first release leaves one, so the font is still found by
  // name; the second removes it, and its image goes too.
  EXPECT_EQ(first->referenceCount, 2);
  EXPECT_EQ(xk_Font_FromSlot(5), nullptr) << "the slot of a second load is ignored";
  xk_Font_Release(second);
  EXPECT_EQ(xk_Font_FindByName("SHARED"), first);
  xk_Font_Release(first);
  EXPECT_EQ(xk_Font_FindByName("SHARED"), nullptr);
  EXPECT_EQ(xk_Images_LiveCount(), 0);
}

TEST_F(BakedFonts, UnknownVersionsAndMissingGlyphDataLeaveNothingLoaded) {
  XK::FontBake::BakedFont baked = Bake(12);
  // The block opens with the word 8 << 16, whose low byte comes first in the file, so byte 2 holds
  // the 8. Changing it to 9 alters only the version and leaves the rest of the table valid.
  baked.glyphBlock[2] = 9;
  WriteFile(dir.Path().string() + "/NINE.tdx", XK::FontBake::WriteFontFile(baked, true));
  EXPECT_EQ(xk_Font_Load((dir.Path().string() + "/NINE").c_str(), -1), nullptr);
  // An empty block still gives a readable image file, so this covers a picture that carries no
  // glyph table at all.
  baked.glyphBlock.clear();
  WriteFile(dir.Path().string() + "/BARE.tdx", XK::FontBake::WriteFontFile(baked, true));
  EXPECT_EQ(xk_Font_Load((dir.Path().string() + "/BARE").c_str(), -1), nullptr);
  EXPECT_EQ(xk_Font_Load((dir.Path().string() + "/MISSING").c_str(), -1), nullptr);
  // The refused files did contain images, so a count of 0 shows that they were released on the
  // failure path as well.
  EXPECT_EQ(xk_Images_LiveCount(), 0);
}

TEST_F(BakedFonts, DefaultBitmapHasEveryPrintableCharacter) {
  uint32_t bits[64][8];
  std::string error;
  ASSERT_TRUE(XK::FontBake::BakeDefaultBitmap(std::string(XK_DEJAVU_DIR) + "/DejaVuSansMono.ttf", bits, &error)) << error;
  for (int code = 33; code < 127; ++code) {
    // Repeats the layout of the bake: 'A' is code 65, so its cell is column 1 of row 2 and starts
    // at pixel (8, 30).
    const int cx = (code % 32) * 8, cy = (code / 32) * 15;
    int set = 0;
    for (int y = cy; y < cy + 15; ++y)
      for (int x = cx; x < cx + 8; ++x) set += (bits[y][x / 32] >> (x % 32)) & 1;
    // One lit pixel is enough. The test catches characters left blank or placed in the wrong cell,
    // not wrong shapes. The space is left out because its cell is rightly empty.
    EXPECT_GT(set, 0) << char(code);
  }
  EXPECT_NE(XK::FontBake::DefaultBitmapSource(bits).find("kDefaultFontBits[64][8]"), std::string::npos);
}

}  // namespace
}  // namespace XK::Test
