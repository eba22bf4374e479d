// A baked DejaVu font drawn on the headless OpenGL device: a colour command paints exactly its
// word, and the accented and sharp-s glyphs come from the bake (frames written as PNG files).
#include <climits>
#include <cstdio>

#include "engine/render/draw2d/tests/gl_shot.h"
#include "engine/render/text/text_draw.h"
#include "testsupport/temp_dir.h"
#include "tools/font_bake/font_bake.h"

namespace XK::Test {
namespace {

// With no matching pixel, minY stays at INT_MAX, so a check that something reaches high enough
// fails instead of passing on an empty scan.
struct Columns {
  int minY = INT_MAX, count = 0;
};

// Pixels passing a test within columns [x0, x1].
template <class Test>
Columns Scan(const Shot& shot, int x0, int x1, Test test) {
  Columns out;
  for (int y = 0; y < int(shot.height); ++y)
    for (int x = x0; x <= x1; ++x)
      if (test(shot.At(x, y))) out.minY = std::min(out.minY, y), ++out.count;
  return out;
}

// The limits leave room for softened glyph edges. The grey background of the colour test has 128
// in each channel, so it counts neither as bright nor as reddish.
bool Bright(uint32_t c) { return Red(c) > 200 && Green(c) > 200 && Blue(c) > 200; }
bool Reddish(uint32_t c) { return Red(c) > 160 && Green(c) < 90 && Blue(c) < 90; }

class GlBakedFont : public GlShotTest {
 protected:
  void SetUp() override {
    GlShotTest::SetUp();
    // A skip in the base class's SetUp returns only from that function, so this one has to stop by
    // itself before it uses the device.
    if (IsSkipped()) return;
    xk_Font_InitialiseSystem();
    XK::FontBake::BakeOptions options;
    options.fontPath = std::string(XK_DEJAVU_DIR) + "/DejaVuSans.ttf";
    options.pixelSize = 24;
    options.codes = XK::FontBake::LatinCodes();
    XK::FontBake::BakedFont baked;
    std::string error;
    ASSERT_TRUE(XK::FontBake::Bake(options, &baked, &error)) << error;
    const std::string base = dir.Path().string() + "/SANS24";
    const std::vector<uint8_t> bytes = XK::FontBake::WriteFontFile(baked, true);
    FILE* f = std::fopen((base + ".tdx").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    font = xk_Font_Load(base.c_str(), -1);
    ASSERT_TRUE(font);
    xk_Text_SetAbsolutePositioning(true);
  }
  // The font goes first, while what the base class set up is still there.
  void TearDown() override {
    xk_Font_Release(font);
    GlShotTest::TearDown();
  }
  // Adds up the advances the engine reports, so the tests find a word's columns from the font
  // itself and need no fixed positions for one font version.
  float Advance(const char16_t* text) const {
    float sum = 0;
    for (const char16_t* p = text; *p; ++p) sum += xk_Text_CharAdvance(*p, font, 0);
    return sum;
  }
  TempDir dir;
  Font* font = nullptr;
};

TEST_F(GlBakedFont, PushColourPaintsOnlyItsWord) {
  xkText* text = xk_Text_NewFromAscii("Hello @(PUSH_COL[255,0,0])red@(POP_COL) world");
  const Shot shot = Draw(0xFF808080, [&] { xk_Text_DrawAt(-1, text, 0, font, 10, 10, 0); }, "gl_baked_font_red.png");
  // Deleted only after Draw has returned, since the drawing lambda uses the text.
  xk_Text_Delete(text);
  // The text starts at x = 10, so the red word spans from the end of "Hello " to the end of "Hello
  // red". The command's own characters are not counted, as they should take no room.
  const int x0 = 10 + int(Advance(u"Hello ")), x1 = 10 + int(Advance(u"Hello red"));
  EXPECT_GT(Scan(shot, x0, x1, Reddish).count, 30);
  // The two columns left out beside the word allow for rounding to whole pixels and for edges that
  // spill a little over the advance.
  EXPECT_EQ(Scan(shot, 0, x0 - 2, Reddish).count, 0);
  EXPECT_EQ(Scan(shot, x1 + 2, int(shot.width) - 1, Reddish).count, 0);
  EXPECT_GT(Scan(shot, 10, x0 - 2, Bright).count, 30) << "Hello in the font's white";
  EXPECT_GT(Scan(shot, x1 + 2, int(shot.width) - 1, Bright).count, 30) << "world after the pop";
}

TEST_F(GlBakedFont, AccentedAndSharpSDrawFromTheBakedGlyphs) {
  xkText* text = xk_Text_NewFromWide(u"e \u00e9 \u00df");
  const Shot shot = Draw(0xFF000000, [&] { xk_Text_DrawAt(-1, text, 0, font, 10, 30, 0); }, "gl_baked_font_accents.png");
  xk_Text_Delete(text);
  // Scans just the columns of one glyph: they start after the text before it and end one short of
  // its advance, where the next character begins.
  const auto At = [&](const char16_t* before, const char16_t* glyph) {
    const int x = 10 + int(Advance(before));
    return Scan(shot, x, x + int(Advance(glyph)) - 1, Bright);
  };
  const Columns e = At(u"", u"e"), eAcute = At(u"e ", u"\u00e9"), sharp = At(u"e \u00e9 ", u"\u00df");
  ASSERT_GT(e.count, 10);
  EXPECT_GT(eAcute.count, e.count) << "the accent adds pixels";
  // Rows count downwards, so a smaller minY is higher: if the plain e starts at row 20, the
  // accented one must start at row 17 or above.
  EXPECT_LE(eAcute.minY, e.minY - 3) << "the accent stands above the x height";
  EXPECT_GT(sharp.count, 10);
  EXPECT_LE(sharp.minY, e.minY - 3) << "the sharp s is as tall as a capital";
}

}  // namespace
}  // namespace XK::Test
