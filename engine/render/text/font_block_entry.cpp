// The font reader's fuzz entry.
#include "engine/render/text/font_block_entry.h"

#include <string>
#include <vector>

#include "engine/render/text/text_layout.h"

namespace XK {

int xk_Font_ExerciseBlock(const uint8_t* data, size_t size) {
  Font* font = nullptr;
  const int result = xk_Font_ReadGlyphBlock(data, size, 64, 64, -1, &font);
  // A refused block leaves no font behind, so there is nothing to release.
  if (result) return result;
  for (uint32_t code : {0u, 32u, 65u, 0xE9u, 0xFFFFu}) xk_Font_Glyph(font, code);
  xk_Font_ComputeMetrics(font);
  static const std::u16string text = u"Ab c\u00e9@(PUSH_COL[1,2,3])d\u00df\n\u2022 xyz@(POP_COL) w\u20ac";
  for (float maxWidth : {0.0f, 16.0f}) {
    TextLayout layout;
    xk_Text_InitLayout(&layout, text.data(), int32_t(text.size()), font, XK_TEXT_FIXED_DIGITS, maxWidth);
    xk_Text_LayoutLines(&layout);
    xk_Text_TerminateLayout(&layout);
    // The second pass reuses the same layout after it has been terminated, this time through the
    // 8-bit path. Both passes must finish before the font they read is released.
    layout.eightBit = 1;
    xk_Text_LayoutLines(&layout);
  }
  xk_Font_Release(font);
  return 0;
}

}  // namespace XK
