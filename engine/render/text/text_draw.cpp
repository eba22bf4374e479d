// Placing laid-out lines and the wide-text drawing entry points.
#include "engine/render/text/text_draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/foundation/core/error.h"
#include "engine/maths/scalar.h"
#include "engine/render/draw2d/draw_state.h"

namespace XK {
namespace {

// Lays text out, places its lines and hands the runs to the glyph queue. Most entry points funnel
// into xk_Text_DrawFormatted, which lays out, terminates the layout, applies a fit through the
// matrix and calls xk_Text_EmitLine; the icon-font variant builds its own layout, fits through the
// global 2D scale and joins at the same last step. The state below outlives a call: the pen at
// which the last drawn line ended, and whether later text may continue from it.
struct TextSystem {
  float endPen = 0.0f;
  bool absolute = false;
};
TextSystem g_text;

// Moves the origin along the matrix's own axes, so an offset in text space follows any rotation or
// scale already in m.
void MoveOrigin(float m[6], float dx, float dy) {
  m[4] += dx * m[0] + dy * m[2];
  m[5] += dx * m[1] + dy * m[3];
}

// The icon layout stores line heights already multiplied by the font's scaleY, the plain layout
// does not, hence two formulas. With sy 1, scaleY 2 and lineGap 3, a plain height of 10 and an
// icon height of 20 both give 34.
float LineStep(const TextLayout& layout, int32_t line, bool plain) {
  const Font& f = *layout.currentFont;
  const float sy = xk_Draw2D_ScaleY(), h = layout.lines[line].height;
  return plain ? std::trunc(sy * f.scaleY * (f.lineGap + 1.4f * h)) : std::trunc(sy * (f.scaleY * f.lineGap + 1.4f * h));
}

float HalfSpacing(const Font* font) { return xk_Draw2D_ScaleX() * font->scaleX * font->spacing / 2.0f; }

// Fade positions must ascend: a table given otherwise is sorted by position.
std::vector<float> SortedFade(const float* fade, int32_t fadeCount) {
  std::vector<std::pair<float, float>> pairs;
  for (int32_t i = 0; i < fadeCount; ++i) pairs.emplace_back(fade[2 * i], fade[2 * i + 1]);
  // The sort is stable so that two entries at one position keep their order, which is how a table
  // expresses a sudden step.
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<float> out;
  for (const auto& [position, factor] : pairs) {
    out.push_back(position);
    out.push_back(factor);
  }
  return out;
}

bool Usable(const Font* font) { return font && font->image; }

// The fit to the width: the factor when it applies, else 0.
float FitFactor(uint32_t flags, float maxWidth, float width) {
  if (!(flags & XK_TEXT_FIT_WIDTH) || width <= 0.0f) return 0.0f;
  // A width of 200 in a maximum of 100 gives 0.5. A width of 50 would give 2, which counts only
  // with XK_TEXT_FIT_GROW.
  const float f = maxWidth / width;
  return f < 1.0f || (flags & XK_TEXT_FIT_GROW) ? f : 0.0f;
}

}  // namespace

void xk_Text_SetAbsolutePositioning(bool on) { g_text.absolute = on; }
float xk_Text_StoredEndPen() { return g_text.endPen; }

void xk_Text_EmitLine(const float matrix[6], TextLayout* layout, int32_t line, const float* fade, int32_t fadeCount,
                      bool plain) {
  // The drawing functions here call this with the text lock already held, so the mutex has to be
  // recursive.
  std::lock_guard lock(xk_Text_Lock());
  const float sx = xk_Draw2D_ScaleX(), sy = xk_Draw2D_ScaleY();
  float m[6];
  std::copy(matrix, matrix + 6, m);
  // The stored pen already contains the 2D scale, so it is divided out: an end pen of 120 at scale
  // 2 moves the origin by 60. A zero scale skips the continuation.
  if (!g_text.absolute && m[4] == 0.0f && sx != 0.0f) m[4] += g_text.endPen / sx;
  const TextLayout& L = *layout;
  if (L.flags & (XK_TEXT_BOTTOM | XK_TEXT_MIDDLE)) {
    float total = 0.0f;
    // The step after the last line is left out, so a single line is not moved. All lines count
    // even when one is drawn, which keeps that line at its place in the block.
    for (int32_t i = 0; i + 1 < L.lineCount; ++i) total += LineStep(L, i, plain);
    MoveOrigin(m, 0.0f, (L.flags & XK_TEXT_BOTTOM) ? -total : -std::trunc(total / 2.0f));
  }
  float endPen = 0.0f;
  for (int32_t i = 0; i < L.lineCount; ++i) {
    const TextLine& ln = L.lines[i];
    if (line == -1 || line == i) {
      float p = 0.0f;
      if (L.flags & XK_TEXT_RIGHT) p = -sx * ln.width;
      else if (L.flags & XK_TEXT_CENTRE) p = -std::trunc(sx * ln.width / 2.0f);
      // For the last line this reads the entry past the end, which xk_Text_TerminateLayout writes;
      // it must have run before.
      const int32_t lastRun = L.lines[i + 1].firstRun;
      const Font* previous = nullptr;
      float rubyReturn = 0.0f, basePen = 0.0f, rubyEnd = -1e30f;
      bool inRuby = false;
      for (int32_t r = ln.firstRun; r < lastRun && r < L.runCount; ++r) {
        const TextRun& run = L.runs[r];
        if (run.font != previous) {
          // Each font pads its stretch by half its spacing on either side. Going from spacing 4 to
          // 6 at scale 1 moves the pen by -2 + 3 = 1, and the last font's half comes off after the
          // loop.
          if (previous) p -= HalfSpacing(previous);
          p += HalfSpacing(run.font);
          previous = run.font;
        }
        float vertical = 0.0f;
        if (run.flags & kRunRubyBase) basePen = p;
        const bool ruby = (run.flags & kRunRubyText) != 0;
        if (ruby && !inRuby) {
          inRuby = true;
          rubyReturn = p;
          const TextRun& base = L.runs[std::max(r - 1, 0)];
          // Centres the ruby text over its base: a base advance of 20 under ruby 30 wide starts it
          // 5 to the left. It never starts before the end of the previous ruby text on this line,
          // so neighbours do not overlap. The pen returns to rubyReturn afterwards, so ruby takes
          // no room in the line.
          p = std::max(basePen + (base.rubyOffset - run.rubyOffset) / 2.0f, rubyEnd);
        } else if (!ruby && inRuby) {
          inRuby = false;
          rubyEnd = p;
          p = rubyReturn;
        }
        if (ruby) vertical = -(L.baseFont->scaleY * L.baseFont->lineHeight * sy * L.baseFont->rubyRaise);
        float rm[6];
        std::copy(m, m + 6, rm);
        MoveOrigin(rm, p, vertical);
        if (run.vertexCount > 0) {
          p += xk_Text_QueueQuads(L, run, rm, fade, fadeCount);
        } else if (run.end > run.start) {
          // A run with characters but no vertices is advanced as that many spaces, fraction
          // dropped: two of 4.6 move the pen by 9.
          p += std::trunc(xk_Text_CharAdvance(' ', run.font, L.flags) * float(run.end - run.start));
        }
      }
      if (previous) p -= HalfSpacing(previous);
      endPen = p;
    }
    if (i + 1 < L.lineCount) MoveOrigin(m, 0.0f, LineStep(L, i, plain));
  }
  g_text.endPen = endPen;
}

int xk_Text_DrawFormatted(const float matrix[6], uint32_t flags, Font* font, const xkText* text, int32_t line,
                          float maxWidth, const float* fade, int32_t fadeCount) {
  if (!font) font = xk_Font_GetDefault();
  if (!Usable(font)) {
    xk_SetLastError(ERR_FONT_DATA);
    return 0;
  }
  if (!text) return 0;
  std::lock_guard lock(xk_Text_Lock());
  TextLayout layout;
  xk_Text_InitLayout(&layout, text->data(), int32_t(text->size()), font, flags, maxWidth);
  xk_Text_LayoutLines(&layout);
  xk_Text_TerminateLayout(&layout);
  float m[6];
  std::copy(matrix, matrix + 6, m);
  float widest = 0.0f;
  for (int32_t i = 0; i < layout.lineCount; ++i) widest = std::max(widest, layout.lines[i].width);
  // With XK_TEXT_FIT_WIDTH the layout does not wrap at maxWidth, so the widest line can exceed it
  // and decides the factor for all. Only the axes are scaled; m[4] and m[5] stay, so the text
  // keeps its origin.
  if (const float f = FitFactor(flags, maxWidth, widest)) {
    const float sx = xk_Draw2D_ScaleX(), sy = xk_Draw2D_ScaleY();
    const float vertical = (flags & XK_TEXT_FIT_HEIGHT) ? sy * f : sy;
    m[0] *= sx * f;
    m[1] *= sx * f;
    m[2] *= vertical;
    m[3] *= vertical;
  }
  const std::vector<float> sorted = SortedFade(fade, fade ? fadeCount : 0);
  xk_Text_EmitLine(m, &layout, line, sorted.empty() ? nullptr : sorted.data(), int32_t(sorted.size() / 2), true);
  return 0;
}

int xk_Text_DrawInBox(int32_t fadeCount, int32_t line, const float* fade, Font* font, const xkText* text,
                      uint32_t flags, const float matrix[6], float maxWidth) {
  return xk_Text_DrawFormatted(matrix, flags, font, text, line, maxWidth, fade, fadeCount);
}

int xk_Text_Draw(const xkText* text, const float matrix[6], Font* font, uint32_t flags, float maxWidth) {
  return xk_Text_DrawFormatted(matrix, flags, font, text, -1, maxWidth, nullptr, 0);
}

int xk_Text_DrawAt(int32_t line, const xkText* text, uint32_t flags, Font* font, float x, float y, float maxWidth) {
  const float a = xk_Draw2D_GetRotation();
  // At 90 degrees this is {0, 1, -1, 0, x, y}. An x of exactly 0 continues after the previous text
  // unless absolute positioning is on.
  const float m[6] = {xk_CosDeg(a), xk_SinDeg(a), -xk_SinDeg(a), xk_CosDeg(a), x, y};
  return xk_Text_DrawFormatted(m, flags, font, text, line, maxWidth, nullptr, 0);
}

int xk_Text_DrawWithIconFont(Font* iconFont, Font* textFont, uint32_t flags, const xkText* text,
                             const float matrix[6], int32_t line, float maxWidth) {
  std::lock_guard lock(xk_Text_Lock());
  if (!Usable(iconFont) || !Usable(textFont)) {
    xk_SetLastError(ERR_FONT_DATA);
    return 0;
  }
  if (!text) return 0;
  TextLayout layout;
  xk_Text_InitLayout(&layout, text->data(), int32_t(text->size()), textFont, flags, maxWidth);
  // These fields must be set after xk_Text_InitLayout, which zeroes the layout. With a codeCount
  // of 0 the layouter would use the text font for icons as well.
  layout.openCodes[0] = '{';
  layout.closeCodes[0] = '}';
  layout.iconFonts[0] = iconFont;
  layout.codeCount = 1;
  xk_Text_BeginLayout(&layout);
  xk_Text_TerminateLayout(&layout);
  const float sx = xk_Draw2D_ScaleX(), sy = xk_Draw2D_ScaleY();
  if (const float f = FitFactor(flags, maxWidth, layout.lines[0].width)) {
    // The fit goes through the global scale, which line placement and glyph sizes read while
    // emitting. It must be put back below, so no return may come in between.
    xk_Draw2D_SetScale(sx * f, (flags & XK_TEXT_FIT_HEIGHT) ? sy * f : sy);
  }
  xk_Text_EmitLine(matrix, &layout, line, nullptr, 0, false);
  xk_Draw2D_SetScale(sx, sy);
  return 0;
}

}  // namespace XK
