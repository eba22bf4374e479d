// The font reader's fuzz entry.
#include "engine/render/text/font_block_entry.h"

#include <string>
#include <vector>

#include "engine/render/draw2d/draw_list.h"
#include "engine/render/text/text8_draw.h"
#include "engine/render/text/text_draw.h"
#include "engine/render/text/text_layout.h"

namespace XK {

int xk_Font_ExerciseBlock(const uint8_t* data, size_t size) {
  Font* font = nullptr;
  const int result = xk_Font_ReadGlyphBlock(data, size, 64, 64, -1, &font);
  if (result) return result;
  for (uint32_t code : {0u, 32u, 65u, 0xE9u, 0xFFFFu}) xk_Font_Glyph(font, code);
  xk_Font_ComputeMetrics(font);
  static const std::u16string text = u"Ab c\u00e9@(PUSH_COL[1,2,3])d\u00df\n\u2022 xyz@(POP_COL) w\u20ac";
  for (float maxWidth : {0.0f, 16.0f}) {
    TextLayout layout;
    xk_Text_InitLayout(&layout, text.data(), int32_t(text.size()), font, XK_TEXT_FIXED_DIGITS, maxWidth);
    xk_Text_LayoutLines(&layout);
    xk_Text_TerminateLayout(&layout);
    const float m[6] = {1, 0, 0, 1, 0, 0};
    for (int32_t r = 0; r < layout.runCount; ++r) {
      std::vector<DrawVertex> vertices(size_t(layout.runs[r].vertexCount));
      xk_Text_Layout(layout, layout.runs[r], m, nullptr, 0, vertices.data());
    }
  }
  if (font->kind < 3) {
    xk_Font_MeasureString("A@@b\tc@C(1)d", font, 0);
    xk_Font_DrawString8(font, "A b\tc@C(1)d\nxy", XK_TEXT_MEASURE_ONLY, 0, 0, 20);
  }
  xk_Font_Release(font);
  return 0;
}

}  // namespace XK
