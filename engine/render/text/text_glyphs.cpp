// Glyph quads of a run and their queueing as text draw commands.
#include <algorithm>
#include <cmath>

#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/text/text_draw.h"

namespace XK {
namespace {

// The vertical reference of a glyph by the layout flags (first matching row).
float Reference(const Font& f, const FontGlyph& g, uint32_t flags) {
  const float y = g.yOffset;
  // The result is subtracted from the baseline, so a smaller one puts the glyph lower. With
  // baseline 20, yOffset 15 and a largest height of 18, this row gives -3 and a top edge at 23,
  // against 5 for the plain yOffset.
  if (flags & XK_TEXT_TOP) return y - std::max(f.height2, f.height3);
  if (flags & XK_TEXT_MIDDLE) return y + f.descent / 2.0f - f.lineHeight / 2.0f;
  if ((flags & XK_TEXT_GLYPH_OFFSET) || !(flags & 0x7FF8)) return y;
  if (flags & XK_TEXT_HALF_HEIGHT2) return y - f.height2 / 2.0f;
  if (flags & XK_TEXT_HEIGHT1) return y - f.height1;
  if (flags & XK_TEXT_HALF_HEIGHT1) return y - f.height1 / 2.0f;
  if (flags & XK_TEXT_LINE_MIDDLE) return y + f.descent - f.lineHeight / 2.0f;
  if (flags & XK_TEXT_HEIGHT2) return y - f.height2;
  if (flags & XK_TEXT_HEIGHT3) return y - f.height3;
  if (flags & XK_TEXT_DESCENT) return y + f.descent;
  if (flags & XK_TEXT_HALF_HEIGHT3) return y - f.height3 / 2.0f;
  return y + f.descent;  // XK_TEXT_BOTTOM
}

// Finds the first entry at or after t and interpolates from the one before it. With (0, 1) and (1,
// 0), t = 0.25 turns alpha 200 into 150. Before the first entry its factor holds; past the last
// one alpha is returned unchanged, whatever the last factor was.
uint32_t FadedAlpha(uint32_t alpha, float t, const float* fade, int32_t fadeCount) {
  for (int32_t i = 0; i < fadeCount; ++i) {
    const float position = fade[2 * i], factor = fade[2 * i + 1];
    if (position < t) continue;
    if (i == 0) return uint32_t(std::clamp(factor * float(alpha), 0.0f, 255.0f));
    const float p0 = fade[2 * i - 2], f0 = fade[2 * i - 1];
    const float span = position - p0;
    const float f = span > 0.0f ? f0 + (factor - f0) * (t - p0) / span : factor;
    return uint32_t(std::clamp(float(alpha) * f, 0.0f, 255.0f));
  }
  return alpha;
}

}  // namespace

float xk_Text_Layout(const TextLayout& layout, const TextRun& run, const float m[6], const float* fade,
                     int32_t fadeCount, DrawVertex* vertices) {
  const Font& font = *run.font;
  const float sX = font.scaleX * xk_Draw2D_ScaleX(), sY = font.scaleY * xk_Draw2D_ScaleY();
  const xkImage* page = xk_Font_PageImage(&font, run.page);
  const float W = page ? float(page->width) : 0.0f, H = page ? float(page->height) : 0.0f;
  const uint32_t flags = layout.flags;
  float pen = 0.0f;
  int32_t n = 0;
  for (int32_t i = run.start; i < run.end && i < layout.length; ++i) {
    const char16_t c = layout.text[i];
    // These characters neither draw nor move the pen. A line's first run may begin with the line
    // feed that opened it.
    if (c == u'\n' || c == u'\r' || (font.kind < 3 && c > 255)) continue;
    if (c == u' ') {
      pen += xk_Text_CharAdvance(' ', &font, flags);
      continue;
    }
    const uint32_t code = xk_Text_ResolveCode(c, &font);
    const FontGlyph* g = code ? xk_Font_Glyph(&font, code) : nullptr;
    if (!g) continue;
    const bool digit = code >= '0' && code <= '9';
    // Centres the glyph in the widest cell instead of using its own xOffset: a digit of advance 8
    // in a cell of 12 shifts by 2. For digits, XK_TEXT_FIXED_DIGITS goes before XK_TEXT_MONOSPACE.
    const float o = (flags & XK_TEXT_FIXED_DIGITS) && digit ? (font.widestDigit - g->advance) / 2.0f
                    : (flags & XK_TEXT_MONOSPACE)           ? (font.widestGlyph - g->advance) / 2.0f
                                                            : g->xOffset;
    // Stored v coordinates count on from page to page; taking the page number off brings them into
    // the single image, so 2.25 on page 2 becomes 0.25.
    const float pageBase = float(xk_Font_GlyphPage(*g));
    float y0 = sY * (font.baseline - Reference(font, *g, flags));
    // Snapping happens before the matrix is applied, so it is to whole units of text space.
    if (!(flags & XK_TEXT_NO_SNAP)) y0 = std::floor(y0);
    // The quad's size comes from its texture cell: 0.125 of a page 256 wide is 32 units at scale
    // 1. Without a page image W and H are 0 and the quad has no proper extent.
    const float x0 = pen + sX * o - 0.5f, x1 = x0 + (g->u1 - g->u0) * W * sX;
    const float y1 = y0 + (g->v1 - g->v0) * H * sY - 0.5f;
    pen += xk_Text_CharAdvance(code, &font, flags);
    // The pen has already moved, so measuring and drawing return the same value. The second test
    // keeps the writes inside a buffer sized by the run's vertexCount.
    if (!vertices || n + 6 > run.vertexCount) continue;
    uint32_t colours[4];
    std::copy(std::begin(run.colours.colours), std::end(run.colours.colours), colours);
    if (fade && fadeCount > 0 && layout.maxWidth != 0.0f) {
      // The position is the glyph's left edge from the start of the run, as a fraction of
      // maxWidth. One alpha, derived from the first corner's, replaces that of all four corners,
      // while their colours stay.
      const uint32_t a = FadedAlpha(colours[0] >> 24, std::max(x0, 0.0f) / layout.maxWidth, fade, fadeCount);
      for (uint32_t& c4 : colours) c4 = (c4 & 0xFFFFFF) | a << 24;
    }
    // The cells of a legacy glyph table (the built-in font's among them) touch: a scaled quad's
    // filtered edge takes in half a texel beyond its cell, and showed a sliver of the
    // neighbour's edge ink (the '0' at the left of every '1'). Scaled, such glyphs are sampled
    // half a texel inside their cell; at scale 1 the texels fall on the pixels and stay exact.
    const bool inset = font.kind == 1 && (sX != 1.0f || sY != 1.0f);
    const float insetU = inset && W > 0.0f ? 0.5f / W : 0.0f, insetV = inset && H > 0.0f ? 0.5f / H : 0.0f;
    const float u0 = g->u0 + insetU, u1 = g->u1 - insetU;
    const float v0 = g->v0 - pageBase + insetV, v1 = g->v1 - pageBase - insetV;
    // Two triangles sharing a diagonal. The corner colours are 0 top left, 1 top right, 2 bottom
    // left and 3 bottom right.
    const DrawVertex quad[6] = {{x0, y0, 0, colours[0], u0, v0}, {x1, y0, 0, colours[1], u1, v0},
                                {x1, y1, 0, colours[3], u1, v1}, {x0, y0, 0, colours[0], u0, v0},
                                {x1, y1, 0, colours[3], u1, v1}, {x0, y1, 0, colours[2], u0, v1}};
    for (const DrawVertex& q : quad) {
      DrawVertex& out = vertices[n++];
      out = q;
      out.x = q.x * m[0] + q.y * m[2] + m[4];
      out.y = q.x * m[1] + q.y * m[3] + m[5];
    }
  }
  return pen;
}

float xk_Text_QueueQuads(const TextLayout& layout, const TextRun& run, const float matrix[6], const float* fade,
                         int32_t fadeCount) {
  RenderLockScope lock;
  int32_t first = 0;
  // With 2D drawing disabled no buffer is taken and the run is only measured, so later runs and
  // the stored end pen still come out right.
  xkDynamicVB* buffer = xk_Draw2D_IsEnabled() ? xk_DynamicVB_Acquire(kDrawVertexFormat, run.vertexCount, &first) : nullptr;
  auto* vertices = buffer ? static_cast<DrawVertex*>(buffer->data) : nullptr;
  // Layout may write fewer glyphs than were counted. The remaining vertices are then all alike and
  // form triangles without area instead of showing old buffer contents.
  if (vertices) std::fill(vertices, vertices + run.vertexCount, DrawVertex{});
  const float pen = xk_Text_Layout(layout, run, matrix, fade, fadeCount, vertices);
  if (!buffer) return pen;
  // Done before the command is requested, so the buffer is unlocked even when none is available
  // and the run goes undrawn.
  xk_DynamicVB_Unlock(buffer);
  DrawCommand* c = xk_DrawList_AllocCommand();
  if (!c) return pen;
  c->kind = XK_DRAW_TEXT_BUFFER;
  c->blendMode = run.colours.blendMode;
  // The count is in triangles: one glyph of 6 vertices gives 2.
  c->data.buffer = {first, run.vertexCount / 3, buffer};
  xk_DrawList_HoldImage(c, xk_Font_PageImage(run.font, run.page));
  return pen;
}

}  // namespace XK
