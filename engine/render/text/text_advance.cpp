// Character advances, presence and fallbacks, and the text lock.
#include <cmath>

#include "engine/render/draw2d/draw_state.h"
#include "engine/render/text/markup.h"
#include "engine/render/text/text_layout.h"

namespace XK {

// Supplies character advances, a substitute for characters a font lacks, the width of wide text,
// and one process-wide lock for text work. The advance already includes the font and 2D x scale,
// so measuring sums it and divides the 2D scale out at the end. The lock is recursive, so a thread
// that holds it can call another function that takes it.
std::recursive_mutex& xk_Text_Lock() {
  static std::recursive_mutex lock;
  return lock;
}

float xk_Text_CharAdvance(uint32_t code, const Font* font, uint32_t flags) {
  const float scale = font->scaleX * xk_Draw2D_ScaleX();
  // Fixed digits are tested before monospace, and both ignore the character's own advance.
  if ((flags & XK_TEXT_FIXED_DIGITS) && code >= '0' && code <= '9') return (font->spacing + font->widestDigit) * scale;
  if (flags & XK_TEXT_MONOSPACE) return (font->spacing + font->widestGlyph) * scale;
  if (font->kind == 3) {
    const FontGlyph* g = xk_Font_FindGlyph(font, code);
    return g ? (g->advance + font->spacing) * scale : 0.0f;
  }
  // These kinds index the glyph table by code. A code past its end still adds the spacing, unlike
  // a missing glyph of kind 3, which gives 0.
  const float advance = code < uint32_t(font->glyphCount) ? font->glyphs[code].advance : 0.0f;
  return (advance + font->spacing) * scale;
}

uint32_t xk_Text_ResolveCode(uint32_t code, const Font* font) {
  if (xk_Font_Glyph(font, code)) return code;
  // Candidates are tried in this order; 0 means the font has none of them.
  for (uint32_t fallback : {0x2022u, 0xA4u, uint32_t('M'), uint32_t('0'), uint32_t('m')}) {
    if (xk_Font_Glyph(font, fallback)) return fallback;
  }
  return 0;
}

float xk_Text_MeasureWrapped(Font* font, const xkText* text) {
  if (!text) return 0.0f;
  if (!font) font = xk_Font_GetDefault();
  std::lock_guard lock(xk_Text_Lock());
  const int32_t length = int32_t(text->size());
  float sum = 0.0f;
  for (int32_t i = 0; i < length; ++i) {
    const char16_t c = (*text)[size_t(i)];
    if (c == u'@') {
      char command[kMarkupMaxCommand + 1];
      int32_t end = i + 1;
      if (xk_Text_ParseMarkupCommand(text->data(), length, i, command, &end) == MarkupKind::Command) {
        // The loop adds one, so this continues exactly at the command's end. An '@' that starts no
        // command is measured as a character.
        i = end - 1;
        continue;
      }
    }
    if (c == u' ' || xk_Font_Glyph(font, c)) sum += xk_Text_CharAdvance(c, font, 0);
  }
  const float sx = xk_Draw2D_ScaleX();
  return sx != 0.0f ? sum / sx : sum;
}

}  // namespace XK
