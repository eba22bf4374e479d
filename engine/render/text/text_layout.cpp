// The plain and icon layouts: runs, lines, word wrap and the markup commands.
#include "engine/render/text/text_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/render/text/markup.h"

namespace XK {
namespace {

// Cuts text into runs, each with one font, colour set and glyph page, and groups them into lines.
// Layouter::Step takes one character or command at a time and returns the next index; when a line
// grows too wide, BackTrack restores the state in this struct and returns an earlier index.
// xk_Text_InitLayout comes first, then the plain or the icon layout, then xk_Text_TerminateLayout
// if the lines are to be drawn. The font and colour stacks lie outside the layout, so a pass holds
// the text lock.
struct BreakPoint {
  bool valid;
  int32_t run, index, vertexCount;
  float width;
};

float IconLineHeight(const Font* f) { return f->scaleY * f->lineHeight; }

class Layouter {
 public:
  Layouter(TextLayout* layout, bool icon) : L(*layout), m_icon(icon) {}

  void Run() {
    Setup();
    int32_t i = 0;
    while (!m_stopped) {
      if (i >= L.length) {
        // A run's end is otherwise set when the next run starts. If a limit stops the layout,
        // SplitRun or NewLine has already set it.
        Current().end = L.length;
        break;
      }
      i = Step(i);
    }
    Finish();
  }

 private:
  TextRun& Current() { return L.runs[L.currentRun]; }
  TextLine& Line() { return L.lines[L.currentLine]; }
  Font* TextFont() const { return L.baseFont; }
  Font* IconFont() const { return L.codeCount ? L.iconFonts[0] : L.baseFont; }

  void SetFont(Font* font) {
    L.currentFont = font;
    L.colours = xk_Font_ColourSet(font);
  }

  void Setup() {
    L.runCount = L.lineCount = 0;
    L.vertexCount = 0;
    L.index = 0;
    L.inIconFont = 0;
    L.page = 0;
    SetFont(L.baseFont);
    // Pushes left open by an earlier text must not reach this one.
    xk_Text_FontStack().clear();
    xk_Text_ColourStack().clear();
    // The run has to exist before the line, which records it as its first.
    StartRun(0, true);
    StartLine();
  }

  // A run starting at `at`: from the layout's current font and colours, or from the run before.
  bool StartRun(int32_t at, bool fromLayout) {
    // At the limit the layout ends and the rest of the text is dropped.
    if (L.runCount >= kTextMaxRuns) {
      m_stopped = true;
      return false;
    }
    TextRun r{};
    if (L.runCount == 0 || fromLayout) {
      r.font = L.currentFont;
      r.colours = L.colours;
      r.page = L.page;
      r.inIconFont = L.inIconFont;
      // Ruby text goes on across a split or a line break; the ruby base mark stays with its own
      // run.
      if (L.runCount) r.flags = Current().flags & kRunRubyText;
    } else {
      const TextRun& p = Current();
      r.font = p.font;
      r.colours = p.colours;
      r.page = p.page;
      r.inIconFont = p.inIconFont;
      r.flags = p.flags & kRunRubyText;
    }
    r.start = r.end = at;
    L.currentRun = L.runCount++;
    L.runs[L.currentRun] = r;
    return true;
  }

  void StartLine() {
    // The plain height is the unscaled height2, raised later if markup selects a taller font. The
    // icon height is scaled and allows for both fonts from the start, whichever the line uses.
    const float height = m_icon ? std::max(IconLineHeight(TextFont()), IconLineHeight(IconFont())) : L.currentFont->height2;
    L.currentLine = L.lineCount++;
    L.lines[L.currentLine] = {L.currentRun, 0.0f, height};
    // A break on the previous line would take BackTrack back across the line start.
    m_break.valid = false;
  }

  // Ends the current run at `at` and starts a line with a new run there.
  bool NewLine(int32_t at) {
    Current().end = at;
    if (L.lineCount >= kTextMaxLines) {
      m_stopped = true;
      return false;
    }
    // The icon layout starts from the layout's state, which EnterIcon sets. The plain layout
    // copies the run before, because PUSH_COL changes the colours of the run only.
    if (!StartRun(at, m_icon)) return false;
    StartLine();
    return true;
  }

  // Ends the current run at `end` and starts the next at `start`.
  bool SplitRun(int32_t end, int32_t start, bool fromLayout) {
    Current().end = end;
    return StartRun(start, fromLayout);
  }

  void RaiseLineHeight() { Line().height = std::max(Line().height, L.currentFont->height2); }

  void RecordBreak(int32_t index, bool keepWidth) {
    // In a row of spaces the break moves on but the width stays that before the first one. With
    // characters 10 wide, "ab  cd" ends with the break at index 4 and a width of 20, so trailing
    // spaces do not disturb right or centred alignment.
    const float width = keepWidth && m_break.valid ? m_break.width : Line().width;
    m_break = {true, L.currentRun, index, Current().vertexCount, width};
  }

  int32_t Step(int32_t i) {
    const char16_t c = L.text[i];
    if (c == u'\n' || c == u'\r') return LineBreak(i);
    if (c == u'@') return L.eightBit ? Code8(i) : Markup(i);
    if (c == u' ') return Space(i);
    if (m_icon && c == u'{' && !L.inIconFont) return Brace(i, true);
    if (m_icon && c == u'}' && L.inIconFont) return Brace(i, false);
    return LayOut(i, c);
  }

  int32_t LineBreak(int32_t i) {
    const char16_t c = L.text[i];
    // In the plain layout "\r\n" or "\n\r" is one break, while "\n\n" is two. The idle value -2
    // cannot equal i - 1 at index 0, so text[-1] is never read.
    if (!m_icon && m_pairOpen == i - 1 && L.text[i - 1] != c) {
      m_pairOpen = -2;  // the second of a pair
      return i + 1;
    }
    m_pairOpen = i;
    NewLine(i);
    if (m_icon && i + 2 < L.length && (L.text[i + 1] == u'\n' || L.text[i + 1] == u'\r') && L.text[i + 2] == u'{') {
      EnterIcon(true);
    }
    return i + 1;
  }

  void EnterIcon(bool on) {
    L.inIconFont = on;
    SetFont(on ? IconFont() : TextFont());
    L.page = 0;
  }

  int32_t Brace(int32_t i, bool open) {
    EnterIcon(open);
    if (!SplitRun(i, i + 1, true)) return i + 1;
    // On lines after the first, Space drops a space at the start of a run without recording a
    // break, so the break behind it is recorded here.
    if (!open && i + 1 < L.length && L.text[i + 1] == u' ') RecordBreak(i + 2, false);
    return i + 1;
  }

  int32_t Space(int32_t i) {
    // On lines after the first, a space that opens a run is cut from it and adds no width, so
    // wrapped text does not start indented. The first line keeps its leading spaces.
    if (L.currentLine > 0 && Current().start == i) {
      Current().start = Current().end = i + 1;
      return i + 1;
    }
    const bool atEnd = i + 1 >= L.length;
    if (!(L.eightBit && atEnd)) {
      // In the icon font the break lies before the space, otherwise after it.
      const int32_t index = m_icon && L.inIconFont ? i : i + 1;
      RecordBreak(index, i > 0 && L.text[i - 1] == u' ');
    }
    return LayOut(i, u' ');
  }

  int32_t Markup(int32_t i) {
    char command[kMarkupMaxCommand + 1];
    int32_t end = i + 1;
    switch (xk_Text_ParseMarkupCommand(L.text, L.length, i, command, &end)) {
      case MarkupKind::Literal: return LayOut(i, u'@');
      case MarkupKind::Escape:
        if (SplitRun(i, i + 1, false) && !m_icon) RecordBreak(i + 1, false);
        return i + 1;
      case MarkupKind::Command: break;
    }
    // Splitting first confines the command to the text after it; the characters before keep their
    // font and colours.
    if (!SplitRun(i, end, false)) return end;
    Apply(command);
    // Since each command in the plain layout leaves a break behind it, BackTrack never returns to
    // before a command and no push or pop is applied twice.
    if (!m_icon) RecordBreak(end, false);
    return end;
  }

  void Apply(const char* command) {
    // Commands are found by search and tested in a fixed order, so one markup text can hold
    // several. The argument follows the 9 letters directly, and an unknown font pushes nothing.
    if (const char* p = std::strstr(command, "PUSH_FONT")) {
      if (Font* font = xk_Text_FindMarkupFont(p + 9)) {
        xk_Text_FontStack().push_back(L.currentFont);
        L.currentFont = font;
        L.colours = xk_Font_ColourSet(font);
        Current().font = font;
        RaiseLineHeight();
      }
    }
    if (std::strstr(command, "POP_FONT") && !xk_Text_FontStack().empty()) {
      SetFont(xk_Text_FontStack().back());
      xk_Text_FontStack().pop_back();
      Current().font = L.currentFont;
      RaiseLineHeight();
    }
    if (const char* p = std::strstr(command, "PUSH_COL")) {
      uint32_t colour;
      if (xk_Text_ParseColour(p + 8, &colour)) {
        // Saves the run's colours, not the layout's, so nested pushes unwind to what was really in
        // use.
        xk_Text_ColourStack().push_back(Current().colours);
        std::fill(std::begin(Current().colours.colours), std::end(Current().colours.colours), colour);
      }
    }
    if (std::strstr(command, "POP_COL") && !xk_Text_ColourStack().empty()) {
      Current().colours = xk_Text_ColourStack().back();
      xk_Text_ColourStack().pop_back();
    }
    if (std::strstr(command, "RUBY")) Ruby();
  }

  // The first RUBY makes the character before it the base and begins ruby text in the ruby font
  // (a font without one keeps its own); the second ends the text, which takes no width.
  void Ruby() {
    if (!m_inRuby) {
      const int32_t baseRun = L.currentRun - 1;
      TextRun& before = L.runs[baseRun];
      // The base needs its own run because xk_Text_EmitLine takes the run's start and rubyOffset
      // as the base's position and width. "abc" with 18 vertices becomes "ab" with 12 and "c" with
      // 6; the copy keeps rubyOffset, which holds the advance of the last character.
      if (before.end - before.start > 1 && L.runCount < kTextMaxRuns) {
        // Split the base character off into a run of its own, keeping the run after it.
        const TextRun after = Current();
        const int32_t split = before.end - 1;
        const bool drawn = L.text[split] != u' ';
        if (drawn) before.vertexCount -= 6;
        TextRun base = before;
        before.end = split;
        base.start = split;
        base.vertexCount = drawn ? 6 : 0;
        L.runs[baseRun + 1] = base;
        L.runs[baseRun + 2] = after;
        ++L.runCount;
        L.currentRun = baseRun + 2;
      }
      L.runs[L.currentRun - 1].flags |= kRunRubyBase;
      Current().flags |= kRunRubyText;
      m_inRuby = true;
      // The width is noted here and put back when the ruby text ends, so the base text goes on as
      // if the ruby were not there.
      L.rubyPen = Line().width;
      L.savedFont = L.currentFont;
      if (L.currentFont->rubyFont) L.currentFont = L.currentFont->rubyFont;
      Current().font = L.currentFont;
      return;
    }
    m_inRuby = false;
    L.currentFont = L.savedFont;
    Current().font = L.currentFont;
    Current().flags &= ~kRunRubyText;
    for (int32_t r = L.currentRun - 1; r >= 0 && (L.runs[r].flags & kRunRubyText); --r) L.runs[r].rubyOffset = 0.0f;
    TextRun& last = L.runs[L.currentRun - 1];
    // For ruby text in a single run this is the width that gets centred over the base: 30 units at
    // a rubyScaleX of 0.5 give 15.
    if (last.flags & kRunRubyText) last.rubyOffset = std::floor((Line().width - L.rubyPen) * L.currentFont->rubyScaleX);
    Line().width = L.rubyPen;
  }

  // The 8-bit codes: @F(n) and @C(n) start a run, other @x( codes are passed, '@' and a
  // character lays out that character.
  int32_t Code8(int32_t i) {
    if (i + 1 >= L.length) return LayOut(i, u'@');
    const char16_t letter = L.text[i + 1];
    // The '@' is dropped and the character after it laid out, so "@@" shows one '@'. An unclosed
    // parenthesis below is treated the same way.
    if (!(i + 2 < L.length && L.text[i + 2] == u'(') || letter == u'@') return LayOut(i + 1, letter);
    int32_t close = i + 3;
    while (close < L.length && L.text[close] != u')') ++close;
    if (close >= L.length) return LayOut(i + 1, letter);
    std::string argument;
    for (int32_t k = i + 3; k < close; ++k) argument += char(L.text[k] & 0xFF);
    // An argument without digits reads as 0, so "@F()" asks for slot 0.
    const long n = std::strtol(argument.c_str(), nullptr, 10);
    if (letter == u'F' || letter == u'C') {
      if (!SplitRun(i, close + 1, false)) return close + 1;
      if (letter == u'F') {
        if (Font* font = xk_Font_FromSlot(int32_t(n))) {
          L.currentFont = font;
          Current().font = font;
        }
      } else if (n < 0) {
        // A negative number returns to the font's own colours. An unknown palette entry or font
        // slot changes nothing.
        L.colours = xk_Font_ColourSet(L.currentFont);
        std::copy(std::begin(L.currentFont->colours), std::end(L.currentFont->colours), L.colours.colours);
        Current().colours = L.colours;
      } else if (const ColourSet* entry = xk_Font_PaletteEntry(int32_t(n))) {
        L.colours = *entry;
        Current().colours = *entry;
      }
    }
    return close + 1;
  }

  int32_t LayOut(int32_t i, char16_t c) {
    Font* font = L.currentFont;
    const uint32_t code = c == u' ' ? uint32_t(' ') : xk_Text_ResolveCode(c, font);
    // A character that resolves to no code takes no width and no vertices.
    if (!code) return i + 1;
    const float advance = xk_Text_CharAdvance(code, font, L.flags);
    if (code != ' ') {
      const FontGlyph* g = xk_Font_Glyph(font, code);
      const int32_t page = xk_Font_GlyphPage(*g);
      // A run is drawn with one page image, so a glyph from another page needs a new run. A run
      // that is still empty just changes its page.
      if (page != Current().page) {
        if (Current().start < i) {
          L.page = page;
          if (!SplitRun(i, i, m_icon)) return i + 1;
        }
        Current().page = page;
      }
      L.page = page;
    }
    Line().width += advance;
    // Overwritten by each character, so it ends as the advance of the run's last one, which Ruby
    // relies on for the base.
    Current().rubyOffset = advance;
    // The test advance < width lets the first character of a line stay even when it is wider than
    // maxWidth; otherwise a very narrow box would start new lines without moving on. Ruby text
    // never wraps, as its width is taken back later.
    const bool wraps = L.maxWidth != 0.0f && !(L.flags & XK_TEXT_FIT_WIDTH) && Line().width > L.maxWidth &&
                       advance < Line().width && !(Current().flags & kRunRubyText);
    if (wraps) {
      // A break at the line's own start would lead back to the same place forever. Then the word
      // is cut here: the character's advance leaves this line and opens the next.
      if (m_break.valid && m_break.index != L.runs[Line().firstRun].start) return BackTrack();
      Line().width -= advance;
      if (!NewLine(i)) return i + 1;
      Line().width = advance;
    }
    // Counted only after wrapping is settled, so the vertices belong to the run that finally holds
    // the character. Spaces draw nothing.
    if (code != ' ') Current().vertexCount += 6;
    return i + 1;
  }

  // Goes back to the break opportunity with the state of its run (font, page, icon font). The
  // end of the text ends the layout and a line feed there breaks the line itself, so neither
  // starts a line here; a brace there is taken first and the line starts after it.
  int32_t BackTrack() {
    const BreakPoint b = m_break;
    m_break.valid = false;
    // Runs begun after the break are discarded; their characters are laid out again from the
    // returned index.
    L.runCount = b.run + 1;
    L.currentRun = b.run;
    Current().vertexCount = b.vertexCount;
    L.page = Current().page;
    L.inIconFont = Current().inIconFont;
    if (m_icon) SetFont(Current().font);
    else L.currentFont = Current().font;
    // Removes the overflowing word and the spaces before it from the width used for alignment.
    Line().width = b.width;
    if (b.index >= L.length || L.text[b.index] == u'\n' || L.text[b.index] == u'\r') return b.index;
    const char16_t c = L.text[b.index];
    if (m_icon && ((c == u'{' && !L.inIconFont) || (c == u'}' && L.inIconFont))) {
      EnterIcon(c == u'{');
      if (NewLine(b.index)) Current().start = Current().end = b.index + 1;  // braces belong to no run
      return b.index + 1;
    }
    NewLine(b.index);
    return b.index;
  }

  void Finish() {
    if (m_icon) {
      Font* text = TextFont();
      Font* icon = IconFont();
      // The taller font stays current because the line step takes its lineGap from currentFont.
      SetFont(IconLineHeight(icon) > IconLineHeight(text) ? icon : text);
    }
    // Summed from the remaining runs, since going back may have discarded or shortened some.
    L.vertexCount = 0;
    for (int32_t r = 0; r < L.runCount; ++r) L.vertexCount += L.runs[r].vertexCount;
  }

  TextLayout& L;
  bool m_icon;
  bool m_stopped = false;
  bool m_inRuby = false;
  int32_t m_pairOpen = -2;
  BreakPoint m_break{};
};

}  // namespace

void xk_Text_InitLayout(TextLayout* layout, const char16_t* text, int32_t length, Font* font, uint32_t flags,
                        float maxWidth) {
  // The caller's text is referenced, not copied, and must outlive the layout. Fields such as the
  // icon font and its codes have to be set after this call.
  std::memset(static_cast<void*>(layout), 0, sizeof *layout);
  layout->text = text;
  layout->length = text ? length : 0;
  layout->baseFont = layout->currentFont = font ? font : xk_Font_GetDefault();
  layout->flags = flags;
  layout->maxWidth = maxWidth;
}

void xk_Text_LayoutLines(TextLayout* layout) {
  std::lock_guard lock(xk_Text_Lock());
  Layouter(layout, false).Run();
}

void xk_Text_BeginLayout(TextLayout* layout) {
  std::lock_guard lock(xk_Text_Lock());
  Layouter(layout, true).Run();
}

void xk_Text_TerminateLayout(TextLayout* layout) {
  const int32_t lastRun = layout->runCount - 1;
  // Gives the last line an end for xk_Text_EmitLine, which reads the firstRun of the line after
  // it. Both arrays need a free entry beyond their counts.
  layout->lines[layout->lineCount].firstRun = layout->currentRun + 1;
  layout->runs[layout->runCount] = {};
  layout->runs[layout->runCount].start = std::max(layout->length, lastRun >= 0 ? layout->runs[lastRun].start : 0);
}

// Returns the number of lines the icon layout makes at maxWidth, not a width. Empty text gives 1,
// because Setup opens a line before reading any character; a null argument gives 0.
int32_t xk_Text_MeasureWidth(const xkText* text, Font* iconFont, Font* textFont, uint32_t flags, float maxWidth) {
  if (!text || !iconFont || !textFont) return 0;
  std::lock_guard lock(xk_Text_Lock());
  TextLayout layout;
  xk_Text_InitLayout(&layout, text->data(), int32_t(text->size()), textFont, flags, maxWidth);
  layout.openCodes[0] = '{';
  layout.closeCodes[0] = '}';
  layout.iconFonts[0] = iconFont;
  layout.codeCount = 1;
  xk_Text_BeginLayout(&layout);
  return layout.lineCount;
}

// Returns the plain layout's line count, not a height. A null font falls back to the default in
// xk_Text_InitLayout, and no termination is needed as the lines are not drawn.
int32_t xk_Text_MeasureHeight(Font* font, const xkText* text, uint32_t flags, float maxWidth) {
  if (!text) return 0;
  std::lock_guard lock(xk_Text_Lock());
  TextLayout layout;
  xk_Text_InitLayout(&layout, text->data(), int32_t(text->size()), font, flags, maxWidth);
  xk_Text_LayoutLines(&layout);
  return layout.lineCount;
}

}  // namespace XK
