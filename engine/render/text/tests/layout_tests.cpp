// Layouts with the built-in font (8 pixels a character): line breaks, the line limit, markup,
// word wrap, ruby without a ruby font and fallbacks.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/draw2d/draw_state.h"
#include "engine/render/text/font_local.h"
#include "engine/render/text/markup.h"
#include "engine/render/text/tests/glyph_block.h"
#include "engine/render/text/text_layout.h"

namespace XK::Test {
namespace {

// Lays out short strings and checks the lines, runs, widths and vertex counts that result. Lay
// fills a Laid by the plain or the icon path, then Drawn reads it back by line and RunAt by
// character. The string is kept beside its layout because runs hold offsets into it. Each test
// starts from reset draw and font state, and every call of Lay replaces the previous result.
struct Laid {
  std::u16string text;
  TextLayout layout;
};

// Lays out (plain, or icon with the built-in font as both fonts) and terminates.
void Lay(Laid* out, const std::u16string& text, float maxWidth = 0.0f, bool icon = false, Font* font = nullptr) {
  // The string is stored first because the layout is given the pointer and length of this copy,
  // not of the argument.
  out->text = text;
  xk_Text_InitLayout(&out->layout, out->text.data(), int32_t(out->text.size()), font, 0, maxWidth);
  if (icon) {
    // One pair of braces switches fonts. With the built-in font on both sides, the widths stay at
    // 8 pixels a character.
    out->layout.openCodes[0] = '{';
    out->layout.closeCodes[0] = '}';
    out->layout.iconFonts[0] = xk_Font_GetDefault();
    out->layout.codeCount = 1;
    xk_Text_BeginLayout(&out->layout);
  } else {
    xk_Text_LayoutLines(&out->layout);
  }
  xk_Text_TerminateLayout(&out->layout);
}

// The characters each line draws (line breaks left out), one string per line.
std::vector<std::u16string> Drawn(const Laid& l) {
  std::vector<std::u16string> lines;
  for (int32_t i = 0; i < l.layout.lineCount; ++i) {
    std::u16string line;
    // A line's runs end where the next line's begin, so even the last line reads an entry after
    // it; Lay terminates the layout before this. The runCount test bounds the walk as well.
    for (int32_t r = l.layout.lines[i].firstRun; r < l.layout.lines[i + 1].firstRun && r < l.layout.runCount; ++r) {
      for (int32_t c = l.layout.runs[r].start; c < l.layout.runs[r].end; ++c) {
        if (l.text[c] != u'\n' && l.text[c] != u'\r') line += l.text[c];
      }
    }
    lines.push_back(line);
  }
  return lines;
}

const TextRun* RunAt(const Laid& l, int32_t index) {
  for (int32_t r = 0; r < l.layout.runCount; ++r) {
    // Runs are half open: end belongs to the next run or to nothing.
    if (l.layout.runs[r].start <= index && index < l.layout.runs[r].end) return &l.layout.runs[r];
  }
  return nullptr;
}

class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    xk_Draw2D_ResetState();
    xk_Font_InitialiseSystem();
  }
  Laid l;
};

TEST_F(Layout, LineBreaksPlainAndIcon) {
  // The plain path takes "\r\n" or "\n\r" as one break, while the icon path counts each character.
  // So "a\r\n\r\nb" has 2 breaks and 3 lines in the first, 4 breaks and 5 lines in the second.
  struct Case {
    const char16_t* text;
    int32_t plain, icon;
  } cases[] = {{u"a\r\nb", 2, 3}, {u"a\n\nb", 3, 3}, {u"a\r\n\r\nb", 3, 5}, {u"a\n\rb", 2, 3}, {u"\nb", 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    Lay(&l, c.text);
    EXPECT_EQ(l.layout.lineCount, c.plain);
    Lay(&l, c.text, 0.0f, true);
    EXPECT_EQ(l.layout.lineCount, c.icon);
  }
}

TEST_F(Layout, TheSixtyFifthLineIsDropped) {
  std::u16string text;
  for (int i = 0; i < 70; ++i) text += u"x\n";
  Lay(&l, text);
  EXPECT_EQ(l.layout.lineCount, 64);
  // Each kept line draws one 'x' of six vertices; the line feeds add none.
  EXPECT_EQ(l.layout.vertexCount, 64 * 6);
}

TEST_F(Layout, TwoHundredAndFiftySixRunsAtMost) {
  std::u16string text;
  // Each command ends a run even with nothing to pop, so this asks for 300 runs of one character.
  for (int i = 0; i < 300; ++i) text += u"a@(POP_COL)";
  Lay(&l, text);
  EXPECT_EQ(l.layout.runCount, kTextMaxRuns);
  EXPECT_EQ(l.layout.vertexCount, kTextMaxRuns * 6);
}

TEST_F(Layout, CommandsEscapesAndLiterals) {
  // Covers the escape, a command never closed, text too short for a command, an unknown font, and
  // pops on empty stacks. The lower-case pop_font works because the parser folds case.
  struct Case {
    const char16_t* text;
    const char16_t* drawn;
  } cases[] = {{u"a@@(b", u"a@(b"}, {u"ab@(cd", u"ab@(cd"}, {u"@(x", u"@(x"}, {u"x@(RUBY)", u"x"},
               {u"a@(PUSH_FONT[NOSUCH])b", u"ab"}, {u"a@(pop_font)b@(POP_COL)c", u"abc"}};
  for (const Case& c : cases) {
    Lay(&l, c.text);
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    ASSERT_EQ(Drawn(l).size(), 1u);
    EXPECT_EQ(Drawn(l)[0], c.drawn);
  }
}

TEST_F(Layout, PushColourLastsUntilPop) {
  Lay(&l, u"ab @(push_col[300,-1,10])cd@(POP_COL)e");
  EXPECT_EQ(RunAt(l, 0)->colours.colours[0], 0xFFFFFFFFu);
  // Index 25 is the 'c' after the command. Both 300 and -1 read as 255 and 10 is 0x0A, hence
  // 0xFFFFFF0A.
  EXPECT_EQ(RunAt(l, 25)->colours.colours[0], 0xFFFFFF0Au);
  EXPECT_EQ(RunAt(l, 25)->colours.colours[3], 0xFFFFFF0Au);
  EXPECT_EQ(RunAt(l, 37)->colours.colours[0], 0xFFFFFFFFu);
  Lay(&l, u"ab@(PUSH_COL[1,2])c");
  // Index 18 is the 'c', which keeps the default white.
  EXPECT_EQ(RunAt(l, 18)->colours.colours[0], 0xFFFFFFFFu) << "two numbers: nothing";
}

TEST_F(Layout, WordWrap) {
  // Widths leave out the space at which a line breaks: "aaa bbb " draws 8 characters but measures
  // 7 * 8 = 56. A 40 pixel limit holds five characters.
  struct Case {
    const char* name;
    const char16_t* text;
    float maxWidth;
    std::vector<std::u16string> lines;
    std::vector<float> widths;
  } cases[] = {
      {"after the last space that fits", u"aaa bbb ccc", 72, {u"aaa bbb ", u"ccc"}, {56, 24}},
      {"a long word before the overflowing character", u"abcdefghij", 40, {u"abcde", u"fghij"}, {40, 40}},
      {"never back over a line feed", u"aa bb\ncccccccc", 40, {u"aa bb", u"ccccc", u"ccc"}, {40, 40, 24}},
      {"back to a break at the end of the text", u"aaaa ", 32, {u"aaaa "}, {32}},
      {"back to a break before a line feed", u"aa bb \ncc", 40, {u"aa bb ", u"cc"}, {40, 16}},
      {"no width: only line feeds", u"aaa bbb ccc", 0, {u"aaa bbb ccc"}, {88}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(&l, c.text, c.maxWidth);
    EXPECT_EQ(Drawn(l), c.lines);
    ASSERT_EQ(l.layout.lineCount, int32_t(c.widths.size()));
    for (size_t i = 0; i < c.widths.size(); ++i) EXPECT_FLOAT_EQ(l.layout.lines[i].width, c.widths[i]) << i;
  }
  l.layout.flags = XK_TEXT_FIT_WIDTH;
  // Laying out the same layout again must start its counts over, or the earlier line would be
  // counted too.
  xk_Text_LayoutLines(&l.layout);
  EXPECT_EQ(l.layout.lineCount, 1) << "fit to width never wraps";
}

// The built-in font serves as both fonts, so only the brace handling shows.
TEST_F(Layout, IconWordWrap) {
  // Only letters produce vertices, not spaces or braces. "aa {bbb}" needs 6 * 8 = 48 pixels
  // without its braces, more than 40, so it breaks at the space and draws 5 letters.
  struct Case {
    const char* name;
    const char16_t* text;
    std::vector<std::u16string> lines;
    int32_t vertexCount;
  } cases[] = {
      {"back over an opening brace", u"aa {bbb}", {u"aa ", u"bbb"}, 5 * 6},
      {"at a space inside the icon font", u"{aa bbb}", {u"aa", u"bbb"}, 5 * 6},
      {"at a space after a closing brace", u"{aa} bbb", {u"aa ", u"bbb"}, 5 * 6},
      {"back to a break at the end of the text", u"aaaaa ", {u"aaaaa "}, 5 * 6},
      {"back to a break before a line feed", u"aa bb \ncc", {u"aa bb ", u"cc"}, 6 * 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lay(&l, c.text, 40, true);
    EXPECT_EQ(Drawn(l), c.lines);
    EXPECT_EQ(l.layout.vertexCount, c.vertexCount);
  }
}

TEST_F(Layout, RubyWithoutARubyFontKeepsTheFont) {
  Lay(&l, u"ab@(RUBY)xy@(RUBY)c");
  Font* font = xk_Font_GetDefault();
  for (int32_t r = 0; r < l.layout.runCount; ++r) EXPECT_EQ(l.layout.runs[r].font, font);
  // Index 1 is the 'b' before the first RUBY, 9 the 'x' between the two, and 18 the 'c' after the
  // second: base, ruby text, then ordinary text.
  EXPECT_TRUE(RunAt(l, 1)->flags & kRunRubyBase);
  EXPECT_TRUE(RunAt(l, 9)->flags & kRunRubyText);
  EXPECT_FALSE(RunAt(l, 18)->flags & kRunRubyText);
  // Only a, b and c count, 3 * 8 = 24.
  EXPECT_FLOAT_EQ(l.layout.lines[0].width, 24.0f) << "ruby text takes no width";
}

TEST_F(Layout, MissingCharactersFallBack) {
  const auto block = CountedBlock(8, {9, 9, 0, 0, 7, 11, 10, 3, 12},
                                  {{0, 0.1f, 0, 1, 9, 0, 9, 'M'}, {0.1f, 0.2f, 0, 1, 5, 0, 9, 'a'}});
  Font* font = nullptr;
  ASSERT_EQ(xk_Font_ReadGlyphBlock(block.data(), block.size(), 64, 64, -1, &font), 0);
  // The font has only 'M' and 'a', so the accented letter resolves to 'M'.
  EXPECT_EQ(xk_Text_ResolveCode(0xE9, font), uint32_t('M'));
  Lay(&l, u"a\u00e9", 0, false, font);
  // The advance of 'a' is 5 and that of the substituted 'M' is 9, together 14.
  EXPECT_FLOAT_EQ(l.layout.lines[0].width, 14.0f);
  EXPECT_EQ(l.layout.vertexCount, 12);
  xk_Font_Release(font);
}

TEST_F(Layout, PushFontByShortNameAndPop) {
  Font* other = xk_Font_Create(128, -1);
  // Copied glyphs give both fonts the same measures, so the runs differ only in their font
  // pointer.
  std::copy(xk_Font_GetDefault()->glyphs, xk_Font_GetDefault()->glyphs + 128, other->glyphs);
  xk_Font_SetName("Fonts/Other", other);
  xk_Font_RegisterLoaded(other);
  // The argument reaches the search as "OTHER", upper case and without spaces, so the search must
  // ignore case and the folder in "Fonts/Other".
  Lay(&l, u"a@(PUSH_FONT[ other ])b@(POP_FONT)c");
  EXPECT_EQ(RunAt(l, 0)->font, xk_Font_GetDefault());
  // Index 22 is the 'b' after the push and 34 the 'c' after the pop.
  EXPECT_EQ(RunAt(l, 22)->font, other);
  EXPECT_EQ(RunAt(l, 34)->font, xk_Font_GetDefault());
  xk_Font_Release(other);
}

TEST_F(Layout, MeasuringCountsLinesAndWidths) {
  xkText* text = xk_Text_NewFromAscii("one two three four");
  // 64 pixels hold eight characters, so the lines are "one two ", "three " and "four".
  EXPECT_EQ(xk_Text_MeasureHeight(nullptr, text, 0, 64), 3);
  xk_Text_AssignAscii(text, "aaaa ");
  EXPECT_EQ(xk_Text_MeasureHeight(nullptr, text, 0, 32), 1) << "a trailing space that overflows";
  // The result is a number of lines, not pixels: the text has five characters of 8 pixels and
  // still gives 1.
  EXPECT_EQ(xk_Text_MeasureWidth(text, xk_Font_GetDefault(), xk_Font_GetDefault(), 0, 32), 1);
  xk_Text_AssignAscii(text, "one two three four");
  // A width of 0 turns wrapping off, so the whole text is one line.
  EXPECT_EQ(xk_Text_MeasureWidth(text, xk_Font_GetDefault(), xk_Font_GetDefault(), 0, 0), 1);
  xk_Text_AssignAscii(text, "ab @(PUSH_COL[1,2,3])c\nd");
  // The command counts nothing; the built-in font has a cell for the line feed, which counts.
  EXPECT_FLOAT_EQ(xk_Text_MeasureWrapped(nullptr, text), 6 * 8.0f);
  xk_Text_Delete(text);
}

}  // namespace
}  // namespace XK::Test
