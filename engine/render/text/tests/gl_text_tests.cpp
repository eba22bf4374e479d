// The built-in font on the headless OpenGL device: "Hello" with its drop shadow two pixels right
// and down, and the colour codes of 8-bit text (the frames are written as PNG files).
#include <climits>

#include "engine/render/draw2d/tests/gl_shot.h"
#include "engine/render/text/text8_draw.h"
#include "engine/render/text/text_draw.h"
#include "engine/render/text/text_layout.h"

namespace XK::Test {
namespace {

struct Box {
  int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN, count = 0;
  void Add(int x, int y) {
    minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
    ++count;
  }
};

template <class Test>
Box Find(const Shot& shot, Test test) {
  Box box;
  for (int y = 0; y < int(shot.height); ++y)
    for (int x = 0; x < int(shot.width); ++x)
      if (test(shot.At(x, y))) box.Add(x, y);
  return box;
}

class GlText : public GlShotTest {
 protected:
  void SetUp() override {
    GlShotTest::SetUp();
    xk_Font_InitialiseSystem();
  }
};

TEST_F(GlText, DefaultFontDrawsHelloWithItsShadow) {
  int bottom = 0;
  const Shot shot = Draw(0xFF808080, [&] {
    bottom = xk_Font_DrawString("Hello", nullptr, XK_TEXT_SHADOW_PASS, 10, 10, 0);
  }, "gl_text_hello.png");
  EXPECT_EQ(bottom, 25);
  const Box white = Find(shot, [](uint32_t c) { return c == 0xFFFFFFFF; });
  const Box black = Find(shot, [](uint32_t c) { return c == 0xFF000000; });
  ASSERT_GT(white.count, 40);
  EXPECT_EQ(black.minX, white.minX + 2);
  EXPECT_EQ(black.minY, white.minY + 2);
  EXPECT_EQ(black.maxX, white.maxX + 2);
  EXPECT_EQ(black.maxY, white.maxY + 2);
  EXPECT_GE(white.minX, 10);
  EXPECT_LT(white.maxX, 10 + 5 * 8);
  EXPECT_GE(white.minY, 10);
  EXPECT_LT(white.maxY, 25);
  // Only the text, its shadow and the background.
  EXPECT_EQ(Find(shot, [](uint32_t c) { return c != 0xFFFFFFFF && c != 0xFF000000 && c != 0xFF808080; }).count, 0);
}

TEST_F(GlText, ColourCodesPaintWordsButNotTheShadow) {
  const Shot shot = Draw(0xFF808080, [] {
    xk_Font_DrawString("@C(1)red@C(0) white @C(2)cyan", nullptr, XK_TEXT_SHADOW_PASS, 10, 40, 0);
  }, "gl_text_codes.png");
  const Box red = Find(shot, [](uint32_t c) { return c == 0xFFFF0000; });
  const Box white = Find(shot, [](uint32_t c) { return c == 0xFFFFFFFF; });
  const Box cyan = Find(shot, [](uint32_t c) { return c == 0xFF00FFFF; });
  ASSERT_GT(red.count, 10);
  EXPECT_GE(red.minX, 10);
  EXPECT_LT(red.maxX, 10 + 3 * 8);
  EXPECT_GE(white.minX, 10 + 4 * 8);
  EXPECT_LT(white.maxX, 10 + 9 * 8);
  EXPECT_GE(cyan.minX, 10 + 10 * 8);
  const Box black = Find(shot, [](uint32_t c) { return c == 0xFF000000; });
  EXPECT_EQ(black.minX, red.minX + 2) << "the shadow is black under every colour";
}

TEST_F(GlText, FadesRunFromOpaqueToClearAndAcceptPositionsInAnyOrder) {
  xkText* text = xk_Text_NewFromAscii("MMMMMMMMMMMM");
  const float m[6] = {1, 0, 0, 1, 10, 60};
  const float ascending[4] = {0, 1, 1, 0}, descending[4] = {1, 0, 0, 1};
  xk_Text_SetAbsolutePositioning(true);
  const Shot first = Draw(0xFF000000, [&] { xk_Text_DrawFormatted(m, 0, nullptr, text, -1, 96, ascending, 2); },
                          "gl_text_fade.png");
  const Shot second = Draw(0xFF000000, [&] { xk_Text_DrawFormatted(m, 0, nullptr, text, -1, 96, descending, 2); },
                           "gl_text_fade_descending.png");
  EXPECT_EQ(first.argb, second.argb);
  const auto Brightest = [&](int x0) {
    int best = 0;
    for (int y = 60; y < 75; ++y)
      for (int x = x0; x < x0 + 8; ++x) best = std::max(best, Green(first.At(x, y)));
    return best;
  };
  EXPECT_EQ(Brightest(10), 255);
  EXPECT_GT(Brightest(10 + 5 * 8), 100);
  EXPECT_LT(Brightest(10 + 5 * 8), 160);
  EXPECT_LT(Brightest(10 + 11 * 8), 40);
  // A fit to the width of an empty text, and a fade without a width, draw without fault.
  Draw(0xFF000000, [&] {
    xkText* empty = xk_Text_NewFromAscii("");
    xk_Text_DrawFormatted(m, XK_TEXT_FIT_WIDTH, nullptr, empty, -1, 50, nullptr, 0);
    xk_Text_DrawFormatted(m, 0, nullptr, text, -1, 0, ascending, 2);
    xk_Text_Delete(empty);
  }, "gl_text_fade_zero.png");
  xk_Text_Delete(text);
}

// The built-in font scaled as the board's troop badges draw it: the cell left of '1' ('0')
// has ink in its last column, which the '1' quad's filtered edge took in as a grey sliver. The
// '1' cell's first two columns are empty, so the quad's first pixels stay dark.
TEST_F(GlText, AScaledBuiltInGlyphShowsNoInkOfTheCellBesideIt) {
  Font* font = xk_Font_GetDefault();
  xk_Font_SetUniformScale(font, 1.875f);
  xkText* one = xk_Text_NewFromAscii("1");
  const Shot shot = Draw(0xFF000000, [&] { xk_Text_DrawAt(-1, one, 0, font, 20.3f, 20.0f, 10000.0f); }, "gl_text_scaled_one.png");
  xk_Font_SetUniformScale(font, 1.0f);
  xk_Text_Delete(one);
  int brightest = 0, stroke = 0;
  for (int y = 14; y < 56; ++y) {
    for (int x = 19; x < 22; ++x) brightest = std::max(brightest, Green(shot.At(x, y)));
    for (int x = 22; x < 36; ++x) stroke = std::max(stroke, Green(shot.At(x, y)));
  }
  EXPECT_GT(stroke, 200) << "the '1' is drawn";
  EXPECT_LT(brightest, 16) << "ink of the '0' cell left of the '1'";
}

}  // namespace
}  // namespace XK::Test
