#pragma once
// Text layout: wide (16-bit) strings with markup broken into runs (one font, one colour set, one
// page of the font image) and lines (a row of runs with width and height), wrapping words
// against a width. The plain layout has one base font and the font and colour commands; the icon
// layout adds an icon font selected by braces. The layout flags are shared with the drawing.
//
// Threads: every layout runs under the text lock (recursive), which it takes itself; the
// drawing holds it across layout and emission. A layout record lives on its caller's stack.

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "engine/foundation/core/text.h"
#include "engine/render/text/font.h"

struct xkImage;

namespace XK {

enum TextFlags : uint32_t {
  XK_TEXT_LEFT = 0x1,
  XK_TEXT_RIGHT = 0x2,
  XK_TEXT_CENTRE = 0x4,
  XK_TEXT_TOP = 0x8,
  XK_TEXT_BOTTOM = 0x10,
  XK_TEXT_MIDDLE = 0x20,
  XK_TEXT_GLYPH_OFFSET = 0x40,
  XK_TEXT_HEIGHT1 = 0x80,
  XK_TEXT_HEIGHT2 = 0x100,
  XK_TEXT_HEIGHT3 = 0x200,
  XK_TEXT_DESCENT = 0x400,
  XK_TEXT_HALF_HEIGHT2 = 0x800,
  XK_TEXT_HALF_HEIGHT3 = 0x1000,
  XK_TEXT_HALF_HEIGHT1 = 0x2000,
  XK_TEXT_LINE_MIDDLE = 0x4000,
  XK_TEXT_SHADOW_PASS = 0x10000,
  XK_TEXT_FIXED_DIGITS = 0x20000,
  XK_TEXT_MONOSPACE = 0x40000,
  XK_TEXT_MEASURE_ONLY = 0x80000,
  XK_TEXT_FIT_WIDTH = 0x1000000,
  XK_TEXT_FIT_HEIGHT = 0x2000000,
  XK_TEXT_FIT_GROW = 0x4000000,
  XK_TEXT_NO_SNAP = 0x8000000,
};

inline constexpr int kTextMaxRuns = 256;
inline constexpr int kTextMaxLines = 64;
inline constexpr int kTextMaxIconCodes = 4;

enum : uint32_t { kRunRubyText = 0x1, kRunRubyBase = 0x2 };

struct TextRun {
  int32_t start, end;  // characters [start, end)
  Font* font;
  ColourSet colours;
  int32_t page;        // page of the font image
  int32_t vertexCount; // 6 per drawn glyph
  uint32_t flags;      // kRunRubyText, kRunRubyBase
  float rubyOffset;    // ruby text: its offset; other runs: the advance of the last glyph
  uint8_t inIconFont;
};

struct TextLine {
  int32_t firstRun;
  float width;   // sum of the advances (at the 2D x scale)
  float height;  // reference height for the line step
};

struct TextLayout {
  uint32_t openCodes[kTextMaxIconCodes];
  uint32_t closeCodes[kTextMaxIconCodes];
  Font* iconFonts[kTextMaxIconCodes];
  int32_t codeCount;
  uint8_t inIconFont;
  Font* baseFont;
  Font* currentFont;
  Font* savedFont;
  const char16_t* text;
  int32_t length;
  int32_t index;
  uint32_t flags;
  int32_t page;
  TextRun runs[kTextMaxRuns + 1];
  int32_t runCount, currentRun;
  TextLine lines[kTextMaxLines + 1];
  int32_t lineCount, currentLine;
  float maxWidth;
  ColourSet colours;
  int32_t vertexCount;
  float rubyPen;
  uint8_t eightBit;  // the 8-bit codes (@F(n), @C(n)) instead of the @( ) commands
};

// The text lock: recursive, process-wide.
std::recursive_mutex& xk_Text_Lock();

// Sets a record up for a layout of text with a base font (null: the default font).
void xk_Text_InitLayout(TextLayout* layout, const char16_t* text, int32_t length, Font* font, uint32_t flags,
                        float maxWidth);
// The plain layout of the record's text.
void xk_Text_LayoutLines(TextLayout* layout);
// The icon layout (the record carries the open and close codes and icon fonts).
void xk_Text_BeginLayout(TextLayout* layout);
// After a layout: the line after the last points one run past the current run; the run after
// the last starts at the larger of the text length and the last run's start.
void xk_Text_TerminateLayout(TextLayout* layout);

// Lines of the icon layout ('{' opens, '}' closes the icon font) and of the plain layout.
int32_t xk_Text_MeasureWidth(const xkText* text, Font* iconFont, Font* textFont, uint32_t flags, float maxWidth);
int32_t xk_Text_MeasureHeight(Font* font, const xkText* text, uint32_t flags, float maxWidth);
// The width of the text as one line, unscaled: advances of present characters and spaces,
// commands skipped, divided by the 2D x scale.
float xk_Text_MeasureWrapped(Font* font, const xkText* text);
// The advance of one character at the 2D x scale.
float xk_Text_CharAdvance(uint32_t code, const Font* font, uint32_t flags);
// The code drawn for a character: itself, a fallback, or 0 when neither is present.
uint32_t xk_Text_ResolveCode(uint32_t code, const Font* font);

}  // namespace XK
