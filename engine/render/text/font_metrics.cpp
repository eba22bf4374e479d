// Font metrics: the width scans, line heights and the glyph sort.
#include <algorithm>
#include <cmath>

#include "engine/images/image.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/text/font.h"

namespace XK {
namespace {

// Codes without a glyph are skipped; the result is 0 when none of the range exists.
float Widest(const Font* font, uint32_t first, uint32_t last) {
  float widest = 0.0f;
  for (uint32_t code = first; code <= last; ++code) {
    if (const FontGlyph* g = xk_Font_Glyph(font, code)) widest = std::max(widest, g->advance);
  }
  return widest;
}

}  // namespace

// A width of 0 means not yet known, so a value the table supplied is kept. The widest glyph is
// taken from the first 128 entries by position.
void xk_Font_ScanWidths(Font* font) {
  if (font->widestDigit == 0.0f) font->widestDigit = Widest(font, '0', '9');
  if (font->widestGlyph == 0.0f) {
    const int32_t n = std::min(font->glyphCount, 128);
    for (int32_t i = 0; i < n; ++i) font->widestGlyph = std::max(font->widestGlyph, font->glyphs[i].advance);
  }
}

// Position says nothing about the code in a searched table, so codes 32-127 are looked up one by
// one; the table must already be sorted.
void xk_Font_ScanWidthsByCode(Font* font) {
  if (font->widestDigit == 0.0f) font->widestDigit = Widest(font, '0', '9');
  if (font->widestGlyph == 0.0f) font->widestGlyph = Widest(font, 32, 127);
}

void xk_Font_SortGlyphs(Font* font) {
  // A stable sort keeps duplicate codes in table order, so xk_Font_FindGlyph returns the one that
  // came first.
  std::stable_sort(font->glyphs, font->glyphs + font->glyphCount,
                   [](const FontGlyph& a, const FontGlyph& b) { return a.code < b.code; });
}

void xk_Font_ComputeMetrics(Font* font) {
  if (!font) return;
  if (font->kind == 2) {
    font->lineHeight = std::max(font->height2, font->height3) + font->descent;
    return;
  }
  float tallest = 0.0f;
  for (int32_t i = 0; i < font->glyphCount; ++i) {
    const FontGlyph& g = font->glyphs[i];
    if (font->kind != 3 && g.u0 == g.u1) continue;
    const int32_t pageIndex = xk_Font_GlyphPage(g);
    const float page = float(pageIndex);
    const xkImage* image = xk_Font_PageImage(font, pageIndex);
    // A glyph whose page has no image can't be measured in pixels. If that holds for all of them,
    // the line height becomes 0.
    if (!image) continue;
    const float bottom = g.v1 - page;  // a v1 at the page's lower edge counts as 1
    // With v0 = 1.25, v1 = 1.5 and a page 256 high, this gives 0.25 * 256 + 0.5 = 64.5.
    tallest = std::max(tallest, (bottom - (g.v0 - page)) * float(image->height) + 0.5f);
  }
  font->lineHeight = tallest;
}

float xk_Font_GetScaledLineHeight(Font* font) {
  if (!font) font = xk_Font_GetDefault();
  // Zero stands for not yet measured, so the metrics are worked out on first use and again
  // whenever they came to 0.
  if (font->lineHeight == 0.0f) xk_Font_ComputeMetrics(font);
  return font->scaleY * font->lineHeight;
}

float xk_Font_GetLineHeight(const Font* font) {
  if (!font) font = xk_Font_GetDefault();
  const FontGlyph* g = xk_Font_Glyph(font, 'H');
  const float sx = xk_Draw2D_ScaleX();
  if (!g || sx == 0.0f) return 0.0f;
  // The measure is horizontal: an 'H' advance of 10 with spacing 1 and scaleX 2 gives 22. The
  // check above keeps a zero draw scale out of the division.
  const float advance = (g->advance + font->spacing) * font->scaleX * sx / sx;
  return advance > 0.0f ? advance : 0.0f;
}

}  // namespace XK
