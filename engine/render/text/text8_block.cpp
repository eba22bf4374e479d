// 8-bit text of kind-2 fonts: the block layout and the single-line run drawing.
#include <cmath>
#include <string>
#include <vector>

#include "engine/images/image.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/text/text8_draw.h"
#include "engine/render/text/text8_local.h"
#include "engine/render/text/text_layout.h"

namespace XK {
namespace {

// The vertical reference of the single-line run drawing (first matching flag).
float Reference8(const Font& f, const FontGlyph& g, float pageHeight, uint32_t flags) {
  const float y = g.yOffset;
  // The order of the tests matters when several flags are set: top and middle win over all the
  // others. Zero also results when no bit of the mask is set, which keeps such flags from falling
  // through to the last return.
  if (flags & (XK_TEXT_TOP | XK_TEXT_MIDDLE) || !(flags & 0x7FD0)) return 0.0f;
  if (flags & XK_TEXT_GLYPH_OFFSET) return y;
  if (flags & XK_TEXT_HALF_HEIGHT2) return y - f.height2 / 2.0f;
  if (flags & XK_TEXT_HEIGHT1) return y - f.height1;
  if (flags & XK_TEXT_HALF_HEIGHT1) return y - f.height1 / 2.0f;
  if (flags & XK_TEXT_LINE_MIDDLE) return f.lineHeight / 2.0f;
  if (flags & XK_TEXT_HEIGHT2) return y - f.height2;
  if (flags & XK_TEXT_HEIGHT3) return y - f.height3;
  if (flags & XK_TEXT_DESCENT) return y + f.descent;
  if (flags & XK_TEXT_HALF_HEIGHT3) return y - f.height3 / 2.0f;
  return (g.v1 - g.v0) * pageHeight;  // XK_TEXT_BOTTOM: the glyph's own height
}

}  // namespace

// Draws one run on one line from (x, y); returns the pen x after it.
float xk_Font_EmitString8(const TextRun& run, const char* text, uint32_t flags, float x, float y) {
  // All quads of the run are gathered first and queued as one batch under the run's page. The
  // caller must pass the returned pen x on to the next run of the line.
  const Font& font = *run.font;
  std::vector<DrawVertex> vertices;
  float px = x;
  for (int32_t i = run.start; i < run.end;) {
    uint32_t code = uint8_t(text[i]);
    if (code == ' ') {
      px += xk_Font_CharAdvance8(' ', &font, flags);
      ++i;
      continue;
    }
    if (code == '@') {
      const Code8 c = xk_Font_ReadCode8(text + i);
      i += c.length;
      // Codes are only stepped over, because the run already carries the font and colours to draw
      // with.
      if (c.kind == Code8::Code) continue;
      code = c.character;
    } else {
      ++i;
    }
    const FontGlyph* g = xk_Font_Glyph(&font, code);
    // Line breaks and codes without a glyph draw nothing and leave the pen where it is.
    if (!g || code == '\n' || code == '\r') continue;
    const xkImage* page = xk_Font_PageImage(&font, xk_Font_GlyphPage(*g));
    const float pw = page ? float(page->width) : 0.0f, ph = page ? float(page->height) : 0.0f;
    float xo = font.scaleX * g->xOffset;
    // Fixed-width cells replace the glyph's own offset with one that centres it: a widest digit of
    // 10 and an advance of 6 shift the digit by 2 at scale 1.
    if ((flags & XK_TEXT_FIXED_DIGITS) && code >= '0' && code <= '9') xo = font.scaleX * (font.widestDigit - g->advance) / 2.0f;
    else if (flags & XK_TEXT_MONOSPACE) xo = font.scaleX * (font.widestGlyph - g->advance) / 2.0f;
    const float x0 = px + xo - 0.5f, x1 = x0 + font.scaleX * (g->u1 - g->u0) * pw;
    const float y0 = y - 0.5f + font.scaleY * (font.baseline - Reference8(font, *g, ph, flags));
    const float y1 = y0 + font.scaleY * (g->v1 - g->v0) * ph;
    // The v coordinates count whole pages, so the page number is taken off to get a position
    // inside the page: 2.25 on page 2 becomes 0.25.
    const float base = float(xk_Font_GlyphPage(*g));
    xk_Font_AddQuad(&vertices, x0, y0, x1, y1, g->u0, g->v0 - base, g->u1, g->v1 - base, run.colours.colours);
    // Glyph advances are cut to whole pixels, so 7.6 moves the pen by 7, while a space in this
    // loop adds its full advance.
    px += std::trunc(xk_Font_CharAdvance8(code, &font, flags));
  }
  if (!(flags & XK_TEXT_MEASURE_ONLY)) xk_Font_QueueString8(vertices, xk_Font_PageImage(&font, run.page), font.blendMode);
  return px;
}

void xk_Font_EmitQuads(const TextLayout& layout, const char* text, uint32_t flags, float x, float y) {
  const float sx = xk_Draw2D_ScaleX(), sy = xk_Draw2D_ScaleY();
  const Font& f = *layout.currentFont;
  for (int32_t i = 0; i < layout.lineCount; ++i) {
    const TextLine& line = layout.lines[i];
    float px = sx * x;
    if (flags & XK_TEXT_RIGHT) px -= line.width;
    else if (flags & XK_TEXT_CENTRE) px -= std::trunc(line.width / 2.0f);
    // For the last line this reads the entry at lineCount, so the layout must hold one line entry
    // more than it counts.
    for (int32_t r = line.firstRun; r < layout.lines[i + 1].firstRun && r < layout.runCount; ++r) {
      const TextRun& run = layout.runs[r];
      // A run without vertices moves the pen by one space advance for each byte it spans.
      if (run.vertexCount > 0) px = xk_Font_EmitString8(run, text, flags, px, y);
      else px += std::trunc(xk_Font_CharAdvance8(' ', run.font, flags) * float(run.end - run.start));
    }
    y += std::trunc((1.4f * line.height + f.lineGap) * f.scaleY * sy);
  }
}

void xk_Font_EmitRun8(Font* font, const char* text, uint32_t flags, float x, float y, float maxWidth) {
  // The text must not be null. The layout works on a wide copy with one unit per byte, so the run
  // offsets it yields also index the original bytes, which the drawing reads.
  const std::string bytes(text);
  std::u16string wide(bytes.begin(), bytes.end());
  // The cast through uint8_t keeps bytes above 0x7F from being sign-extended where char is signed:
  // 0xE9 must become 0x00E9 and not 0xFFE9.
  for (size_t i = 0; i < bytes.size(); ++i) wide[i] = char16_t(uint8_t(bytes[i]));
  // The lock is held to the end of the function, over both the layout and the drawing from it.
  std::lock_guard lock(xk_Text_Lock());
  TextLayout layout;
  xk_Text_InitLayout(&layout, wide.data(), int32_t(wide.size()), font, flags, maxWidth);
  layout.eightBit = 1;
  xk_Text_LayoutLines(&layout);
  xk_Text_TerminateLayout(&layout);
  const Font& f = *layout.currentFont;
  const float sy = xk_Draw2D_ScaleY();
  float height = 0.0f;
  // Lines before the last count their full step and the last only its height. Two lines of height
  // 20 with a gap of 2.5 at scale 1 give trunc(30.5) + 20 = 50, so bottom alignment moves y up by
  // 50 and middle by 25.
  for (int32_t i = 0; i + 1 < layout.lineCount; ++i) height += std::trunc(sy * f.scaleY * (f.lineGap + 1.4f * layout.lines[i].height));
  // This relies on the layout holding at least one line.
  height += std::trunc(sy * f.scaleY * layout.lines[layout.lineCount - 1].height);
  if (flags & XK_TEXT_BOTTOM) y -= height;
  else if (flags & XK_TEXT_MIDDLE) y -= std::trunc(height / 2.0f);
  xk_Font_EmitQuads(layout, text, flags, x, y);
}

}  // namespace XK
