// 8-bit text of fonts of kinds 0 and 1: runs, the wrapping emitter, shadows, and the dispatch
// by font kind.
#include "engine/render/text/text8_draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/images/image.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/text/text8_local.h"
#include "engine/render/text/text_draw.h"
#include "engine/render/text/text_layout.h"
#include "engine/render/viewport.h"

namespace XK {
namespace {

// Draws 8-bit strings, choosing the path by the font's kind. For kinds 0 and 1 the string is
// scaled, aligned and cut into runs that each have one starting font and one texture page. A
// single emitter then walks the runs in order, and all of them share one pen, so a run begins
// where the one before it ended. Each run queues its quads as one batch and leaves its final pen x
// in its font. After the last run these values and the returned y are made relative to the
// viewport.
struct StringRun8 {
  int32_t start, end;
  Font* font;
  int32_t page;
  // Counts six for each visible character; zero tells the splitter that the run's page is still
  // open.
  int32_t vertexCount;
  // Marks the run that adds the closing line height to the pen.
  bool last;
};

int32_t PageOf(const Font* font, uint32_t code) {
  const FontGlyph* g = xk_Font_Glyph(font, code);
  return g ? xk_Font_GlyphPage(*g) : -1;
}

// Splits the string into runs at every @F(n) and page change; beyond 32 runs the rest stays in
// the last run. Returns the run count.
int32_t xk_Font_BeginString8(const char* text, Font* font, uint32_t flags, StringRun8 runs[kString8MaxRuns]) {
  int32_t count = 1;
  runs[0] = {0, 0, font, 0, 0, false};
  const auto Split = [&](int32_t end, int32_t start, Font* f, int32_t page) {
    // At the limit nothing is split, so the last run simply goes on to the end of the string.
    if (count == kString8MaxRuns) return;
    runs[count - 1].end = end;
    runs[count++] = {start, start, f, page, 0, false};
  };
  int32_t i = 0;
  while (text[i]) {
    StringRun8& run = runs[count - 1];
    const char c = text[i];
    uint32_t drawn = uint8_t(c);
    int32_t length = 1;
    if (c == '@') {
      const Code8 code = xk_Font_ReadCode8(text + i);
      if (code.kind == Code8::Code) {
        if (code.letter == 'F') {
          Font* next = xk_Font_FromSlot(xk_Font_CodeNumber(code));
          // An empty slot keeps the current font, but the run is split all the same.
          font = next ? next : font;
          // The code's bytes belong to neither run: "ab@F(2)cd" gives the runs 0 to 2 and 7 to 9.
          Split(i, i + code.length, font, runs[count - 1].page);
        }
        i += code.length;
        continue;
      }
      drawn = code.character;
      length = code.length;
    }
    // This uses the same advance test as the emitter, so characters it will not draw neither count
    // nor choose a page.
    if (c != '\t' && c != '\n' && c != ' ' && xk_Font_CharAdvance8(drawn, font, flags) > 0.0f) {
      const int32_t page = PageOf(font, drawn);
      // A page change splits only a run that already has visible characters; otherwise the first
      // visible character sets the run's page.
      if (page >= 0 && page != run.page && run.vertexCount > 0) Split(i, i, font, page);
      else if (page >= 0 && run.vertexCount == 0) run.page = page;
      // The run is looked up again because the split above may have appended a new one.
      runs[count - 1].vertexCount += 6;
    }
    i += length;
  }
  runs[count - 1].end = i;
  runs[count - 1].last = true;
  return count;
}

struct Pen8 {
  float x, y;
  // left is the x every new line returns to; a maxWidth of 0 turns wrapping off.
  float left, maxWidth;
  // Kept apart from x because tabs and jumps move the pen without adding to the width that
  // wrapping compares.
  float lineWidth;
};

ColourSet PassColours(const Font* font, bool shadow) {
  const int32_t index = shadow ? font->shadowPaletteIndex : font->paletteIndex;
  // A palette entry takes precedence; without one the font's own colours and blend mode are used.
  if (const ColourSet* entry = xk_Font_PaletteEntry(index)) return *entry;
  ColourSet own{};
  std::copy(std::begin(font->colours), std::end(font->colours), own.colours);
  own.blendMode = font->blendMode;
  return own;
}

class WrappedEmitter {
 public:
  // The pen is held by reference, so it must outlive the emitter and carries the position from run
  // to run.
  WrappedEmitter(const char* text, uint32_t flags, Pen8* pen) : m_text(text), m_flags(flags), m_pen(*pen) {}

  // Emits one run; returns the pen x.
  float Emit(const StringRun8& run) {
    Font* font = run.font;
    const bool shadow = (m_flags & XK_TEXT_SHADOW_PASS) != 0;
    // Colours start afresh with each run, so a @C(n) lasts no longer than the run it stands in.
    ColourSet colours = PassColours(font, shadow);
    const float sy = xk_Draw2D_ScaleY();
    const float tab = 4.0f * xk_Font_CharAdvance8(' ', font, m_flags);
    std::vector<DrawVertex> vertices;
    for (int32_t i = run.start; i < run.end;) {
      const char c = m_text[i];
      // Recomputed for each character because a font switch inside the run can change it. It
      // leaves out the line gap, which only wrapped lines add.
      const float lineStep = font->scaleY * font->lineHeight * sy;
      if (c == '\t') {
        // Stops are multiples of the tab width from x 0, not from the line start. With a tab of
        // 32, x 10 goes to 32 and x 32 goes on to 64.
        if (tab > 0.0f) m_pen.x = (std::floor(m_pen.x / tab) + 1.0f) * tab;
        ++i;
      } else if (c == '\n') {
        NewLine(lineStep);
        ++i;
      } else if (c == ' ') {
        // The answer is not needed, since the step has already moved the pen or started the new
        // line through the pointers.
        xk_Text_WrapStep(font, m_text + i, m_flags, &m_pen.x, &m_pen.y, m_pen.left, m_pen.maxWidth, &m_pen.lineWidth);
        ++i;
      } else if (c == '@' && xk_Font_ReadCode8(m_text + i).kind == Code8::Code) {
        const Code8 code = xk_Font_ReadCode8(m_text + i);
        i += code.length;
        if (code.letter == 'C' && code.argumentLength == 1) {
          const char d = code.argument[0];
          // The shadow pass ignores colour codes and keeps its single set of colours.
          if (!shadow && d >= '0' && d <= '9') colours = *xk_Font_PaletteEntry(d - '0');
        } else if (code.letter == 'F') {
          // Font codes beyond the run limit arrive here; those that caused a split were left out
          // of both runs.
          if (Font* f = xk_Font_FromSlot(xk_Font_CodeNumber(code))) font = f;
        } else if (code.letter == 'J' || code.letter == 'Y') {
          // A jump is absolute from the line start, while @Y(n) adds to the current y. Both then
          // test whether the following word still fits.
          if (code.letter == 'J') m_pen.x = m_pen.left + float(xk_Font_CodeNumber(code));
          else m_pen.y += float(xk_Font_CodeNumber(code));
          if (!Fits(m_text + i, font)) NewLine(lineStep);
        } else {
          // Stepping back leaves i one byte past the '@': for "@x(y)" of length 5 it goes back 4,
          // and "x(y)" is drawn.
          i -= code.length - 1;  // the '@' is dropped and the rest drawn as text
        }
      } else {
        uint32_t drawn = uint8_t(c);
        int32_t length = 1;
        if (c == '@') {
          const Code8 code = xk_Font_ReadCode8(m_text + i);
          drawn = code.character;
          length = code.length;
        }
        i += length;
        const float advance = xk_Font_CharAdvance8(drawn, font, m_flags);
        // Characters without a positive advance are neither drawn nor tested for a wrap.
        if (advance <= 0.0f) continue;
        Quad(font, drawn, colours, &vertices);
        m_pen.x += advance;
        m_pen.lineWidth += advance;
        // The rest of the word is tested again after each character, so a line can also break
        // inside a word. At the end of a word the test passes at once.
        if (!Fits(m_text + i, font)) NewLine((font->lineGap + font->lineHeight) * font->scaleY * sy);
      }
    }
    if (!(m_flags & XK_TEXT_MEASURE_ONLY)) {
      // The batch has one blend mode, taken from the run's first font; colour codes change vertex
      // colours only.
      const ColourSet blend = PassColours(run.font, shadow);
      xk_Font_QueueWrapped8(vertices, xk_Font_PageImage(run.font, run.page), blend.blendMode);
    }
    // Only the last run adds its line height, which makes the final y the one below the text.
    if (run.last) m_pen.y += font->scaleY * font->lineHeight * sy;
    // Converting an out-of-range float to an integer is undefined, hence the clamp first. The
    // stored value is a pen position, not a distance.
    const int32_t width = int32_t(std::clamp(m_pen.x, -2e9f, 2e9f));
    run.font->lastLineWidth = width;
    run.font->maxLineWidth = std::max(run.font->maxLineWidth, width);
    return m_pen.x;
  }

 private:
  void NewLine(float step) {
    m_pen.x = m_pen.left;
    m_pen.y += step;
    m_pen.lineWidth = 0.0f;
  }

  bool Fits(const char* word, const Font* font) const {
    if (m_pen.maxWidth == 0.0f) return true;
    return xk_Font_WordFits8(word, font, m_flags, m_pen.maxWidth, m_pen.lineWidth);
  }

  void Quad(const Font* font, uint32_t code, const ColourSet& colours, std::vector<DrawVertex>* out) {
    const FontGlyph* g = xk_Font_Glyph(font, code);
    if (!g) return;
    const float sx = xk_Draw2D_ScaleX(), sy = xk_Draw2D_ScaleY(), sX = font->scaleX;
    float xo = sX * g->xOffset;
    // The glyph cell is centred in the widest digit or glyph, and this offset replaces the glyph's
    // own.
    if ((m_flags & XK_TEXT_FIXED_DIGITS) && code >= '0' && code <= '9') xo = sx * sX * (font->widestDigit - g->cellWidth) / 2.0f;
    else if (m_flags & XK_TEXT_MONOSPACE) xo = sx * sX * (font->widestGlyph - g->cellWidth) / 2.0f;
    xo -= 0.5f;
    const float x0 = m_pen.x + xo, x1 = x0 + sx * sX * g->cellWidth;
    const float y0 = m_pen.y - 0.5f, y1 = y0 + sy * font->scaleY * font->lineHeight;
    const xkImage* page = xk_Font_PageImage(font, xk_Font_GlyphPage(*g));
    const float half = page && page->height ? 1.0f / (2.0f * float(page->height)) : 0.0f;
    // The bottom edge is extended by half a texel. Its page is found from just above the edge, so
    // a glyph ending exactly at v 2.0 still belongs to page 1 and gets 1 + half, where flooring
    // 2.0 itself would give only half.
    const float top = g->v0 - std::floor(g->v0), bottom = g->v1 + half - std::floor(g->v1 - half);
    xk_Font_AddQuad(out, x0, y0, x1, y1, g->u0, top, g->u1, bottom, colours.colours);
  }

  const char* m_text;
  uint32_t m_flags;
  Pen8& m_pen;
};

// The vertical alignment of the block: by the run count (a string of several lines in one font
// counts one).
float xk_Font_AlignBlock8(Font* font, uint32_t flags, int32_t runCount, float y) {
  // A line height of 0 is taken as metrics not yet computed; they are needed for the block height
  // below.
  if (font->lineHeight == 0.0f) xk_Font_ComputeMetrics(font);
  const float sy = xk_Draw2D_ScaleY(), block = font->scaleY * font->lineHeight * float(runCount);
  if (flags & XK_TEXT_BOTTOM) return y - block * sy;
  // The half is floored: one run of height 15 moves up by 7 at 2D scale 1.
  if (flags & XK_TEXT_MIDDLE) return y - sy * std::floor(block / 2.0f);
  return y;
}

float xk_Font_EmitWrapped8(WrappedEmitter& emitter, const StringRun8& run) { return emitter.Emit(run); }

}  // namespace

float xk_Font_DrawString8(Font* font, const char* text, uint32_t flags, float x, float y, float maxWidth) {
  const float sx = xk_Draw2D_ScaleX(), sy = xk_Draw2D_ScaleY();
  // From here on positions are in scaled pixels, the unit of the character advances.
  x *= sx;
  maxWidth *= sx;
  y *= sy;
  // Cleared before drawing because the emitter keeps the larger of the old and new maximum.
  font->maxLineWidth = font->lastLineWidth = 0;
  // Horizontal alignment applies only without a max width; a wrapped string keeps x as its left
  // edge.
  if (maxWidth == 0.0f) {
    // The measured width has the 2D scale divided out, so it is multiplied back in.
    const float w = xk_Font_MeasureString(text, font, flags) * sx;
    if (flags & XK_TEXT_RIGHT) x -= w;
    else if (flags & XK_TEXT_CENTRE) x -= std::floor(w / 2.0f);
  }
  StringRun8 runs[kString8MaxRuns];
  const int32_t count = xk_Font_BeginString8(text, font, flags, runs);
  y = xk_Font_AlignBlock8(font, flags, count, y);
  Pen8 pen{x, y, x, maxWidth, 0.0f};
  WrappedEmitter emitter(text, flags, &pen);
  for (int32_t r = 0; r < count; ++r) {
    xk_Font_EmitWrapped8(emitter, runs[r]);
    // Lines up the bottoms of neighbouring runs: going from line height 15 to 20 at scale 1 raises
    // the pen by 5, so both end at the same y.
    if (r + 1 < count) pen.y -= runs[r + 1].font->lineHeight - runs[r].font->lineHeight;
  }
  if (const Viewport* v = xk_Draw2D_GetViewport()) {
    pen.y -= float(v->y);
    font->maxLineWidth -= v->x;
    font->lastLineWidth -= v->x;
  }
  return pen.y;
}

int xk_Font_DrawString(const char* text, Font* font, uint32_t flags, float x, float y, float maxWidth) {
  if (!text) return int(y);
  if (!font) font = xk_Font_GetDefault();
  switch (font->kind) {
    case 0:
    case 1: {
      // The shadow is drawn first so that the text lies over it. The second pass clears the flag,
      // and its y is the one returned.
      if (flags & XK_TEXT_SHADOW_PASS) {
        xk_Font_DrawString8(font, text, flags, x + float(font->shadowX), y + float(font->shadowY), maxWidth);
      }
      const float bottom = xk_Font_DrawString8(font, text, flags & ~XK_TEXT_SHADOW_PASS, x, y, maxWidth);
      return int(std::clamp(bottom, -2e9f, 2e9f));
    }
    case 2: xk_Font_EmitRun8(font, text, flags, x, y, maxWidth); return 0;
    case 3: {
      // The wide buffer is created once and reused by later calls, so two threads must not draw
      // kind-3 text through here at once.
      static xkText* wide = xk_Text_NewReserved(512);
      xk_Text_AssignAscii(wide, text);
      xk_Text_DrawAt(-1, wide, flags, font, x, y, maxWidth);
      return 0;
    }
    default: return int(y);
  }
}

int xk_Font_DrawStringAt(float maxWidth, float x, float y, Font* font, const char* text, uint32_t flags) {
  return xk_Font_DrawString(text, font, flags, x, y, maxWidth);
}

}  // namespace XK
