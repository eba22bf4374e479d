// 8-bit text with the built-in font (measure-only draws): tabs, codes, the returned line, the
// run limit, measuring and the fit test.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/draw2d/draw_state.h"
#include "engine/render/text/text8_draw.h"
#include "engine/render/text/text_layout.h"

namespace XK::Test {
namespace {

// Pins the pixel results of 8-bit text drawing with measure-only draws, so no quads are queued and
// the numbers left behind can be compared. Each test takes the default font, whose characters
// advance 8 here, and reads either the returned y or the pen x that the draw stores in the font.
// Measuring, the word fit test and the wrap step are also called directly, since the emitter
// builds its line breaks from them.
class Text8 : public ::testing::Test {
 protected:
  void SetUp() override {
    xk_Draw2D_ResetState();
    xk_Font_InitialiseSystem();
    font = xk_Font_GetDefault();
  }
  // The pen x where a measure-only draw of text at x ends.
  int32_t EndPen(const char* text, float x, float maxWidth = 0.0f) {
    // lastLineWidth holds the truncated pen x and not a distance, so the start x is part of the
    // result.
    xk_Font_DrawString8(font, text, XK_TEXT_MEASURE_ONLY, x, 0, maxWidth);
    return font->lastLineWidth;
  }
  Font* font = nullptr;
};

TEST_F(Text8, PenAfterTabsCodesAndEscapes) {
  // Tab stops are four advances apart and count from x 0, so "\t" from 10 ends at 32. "@x(y)"
  // loses only its '@' and draws four characters, giving 32.
  struct Case {
    const char* text;
    float x;
    int32_t pen;
  } cases[] = {{"\t", 10, 32},      {"\tA", 10, 40},      {"a@@b", 0, 24},    {"@J(100)x", 0, 108},
               {"@C(1)ab@C(0)", 0, 16}, {"@x(y)", 0, 32}, {"a\nbc", 0, 16},   {"@", 0, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(EndPen(c.text, c.x), c.pen);
  }
}

TEST_F(Text8, ALineReturnsYPlusFifteen) {
  EXPECT_EQ(xk_Font_DrawString("Hello", nullptr, XK_TEXT_MEASURE_ONLY, 10, 20, 0), 35);
  // A line feed steps by the line height alone: 20 + 15 for the feed + 15 below the last line =
  // 50.
  EXPECT_EQ(xk_Font_DrawString("a\nb", nullptr, XK_TEXT_MEASURE_ONLY, 10, 20, 0), 50);
  EXPECT_EQ(xk_Font_DrawString(nullptr, nullptr, 0, 10, 20, 0), 20);
}

TEST_F(Text8, RunsBeyondThirtyTwoMergeIntoTheLast) {
  std::string text;
  // Every @F(n) starts a run, so 40 codes pass the limit and the later ones are handled inside the
  // last run.
  for (int i = 0; i < 40; ++i) text += "@F(5)x";
  EXPECT_EQ(EndPen(text.c_str(), 0), 40 * 8);
}

TEST_F(Text8, MeasuringAndCentring) {
  EXPECT_FLOAT_EQ(xk_Font_MeasureString("a@@b", font, 0), 24.0f);
  EXPECT_FLOAT_EQ(xk_Font_MeasureString("ab@J(100)c", font, 0), 108.0f);
  EXPECT_FLOAT_EQ(xk_Font_MeasureString("@C(3)@Y(9)ab", font, 0), 16.0f);
  EXPECT_FLOAT_EQ(xk_Font_MeasureString("@Q(1)", font, 0), 32.0f) << "other codes count after the '@'";
  // 13 characters, 104 pixels wide, centred on 200: starts 52 to the left.
  EXPECT_EQ(EndPen("abcdefghijklm", 200), 200 + 104);
  xk_Font_DrawString8(font, "abcdefghijklm", XK_TEXT_MEASURE_ONLY | XK_TEXT_CENTRE, 200, 0, 0);
  EXPECT_EQ(font->lastLineWidth, 200 - 52 + 104);
}

TEST_F(Text8, WrapsAtSpacesAndInsideLongWords) {
  const float y = xk_Font_DrawString8(font, "aaaa bbbb", XK_TEXT_MEASURE_ONLY, 0, 0, 48);
  // The space leaves room 48 - 8 = 40, but 32 + 32 = 64 is needed, so the second word wraps.
  EXPECT_FLOAT_EQ(y, 15.0f + 30.0f) << "a wrapped line steps by line height plus gap";
  EXPECT_TRUE(xk_Font_WordFits8("abc", font, 0, 0, 1000));
  EXPECT_TRUE(xk_Font_WordFits8(" abc", font, 0, 10, 0));
  EXPECT_TRUE(xk_Font_WordFits8("abc def", font, 0, 24, 0));
  EXPECT_FALSE(xk_Font_WordFits8("abcd", font, 0, 24, 0));
}

TEST_F(Text8, WrapStepAtASpace) {
  const float step = (font->lineGap + font->lineHeight) * font->scaleY;
  struct Case {
    const char* text;
    float maxWidth;
    bool breaks;
    // With 40 the room is 32 and 16 + 16 just fits; with 32 the room is 24 and the line breaks.
    float x, y, width;
  } cases[] = {{" bb", 40, false, 24, 0, 24}, {" bb", 32, true, 4, step, 0}, {" bbbbbbbbbb", 0, false, 24, 0, 24},
               {"  ", 8, false, 24, 0, 24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" in " << c.maxWidth);
    float x = 16, y = 0, width = 16;
    EXPECT_EQ(xk_Text_WrapStep(font, c.text, 0, &x, &y, 4, c.maxWidth, &width), c.breaks);
    EXPECT_FLOAT_EQ(x, c.x);
    EXPECT_FLOAT_EQ(y, c.y);
    EXPECT_FLOAT_EQ(width, c.width);
  }
}

}  // namespace
}  // namespace XK::Test
