// The 8-bit codes, measuring, the fit test and the queueing of 8-bit text quads.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/foundation/system/render_lock.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/text/text8_draw.h"
#include "engine/render/text/text8_local.h"
#include "engine/render/text/text_layout.h"

namespace XK {

// Parses the '@' codes of 8-bit strings, measures text with them and turns finished quads into
// draw commands. Measuring and the fit test walk the bytes alike: the reader tells a code from a
// character and gives the length to step over, and the character advances are summed. The wrap
// step rests on the fit test to choose between advancing and starting a new line. Quads are
// collected in a vector by the caller and then copied into a shared vertex buffer under the render
// lock.
Code8 xk_Font_ReadCode8(const char* at) {
  const char next = at[1];
  // The terminator is checked before at[2] is read, so a trailing '@' never leads past the end of
  // the string.
  if (!next) return {Code8::Character, 0, uint32_t('@'), nullptr, 0, 1};
  if (next == '@' || at[2] != '(') return {Code8::Character, 0, uint32_t(uint8_t(next)), nullptr, 0, 2};
  const char* close = std::strchr(at + 3, ')');
  // Length 1 makes the caller go on with the next byte, so the rest of an unclosed code is read as
  // plain text.
  if (!close) return {Code8::Character, 0, uint32_t('@'), nullptr, 0, 1};
  // For "@C(12)" the bracket closes at offset 5, giving an argument length of 2 and a total length
  // of 6.
  return {Code8::Code, next, 0, at + 3, int32_t(close - (at + 3)), int32_t(close - at) + 1};
}

int32_t xk_Font_CodeNumber(const Code8& code) {
  // Parsing is confined to the bytes between the brackets and stops at the first non-digit, so
  // "12x" gives 12.
  const std::string argument(code.argument, size_t(code.argumentLength));
  return int32_t(std::strtol(argument.c_str(), nullptr, 10));
}

float xk_Font_CharAdvance8(uint32_t code, const Font* font, uint32_t flags) {
  const float advance = xk_Text_CharAdvance(code, font, flags);
  return font->kind < 3 && advance < 0.0f ? 0.0f : advance;
}

float xk_Font_MeasureString(const char* text, const Font* font, uint32_t flags) {
  if (!text) return 0.0f;
  if (!font) font = xk_Font_GetDefault();
  float sum = 0.0f;
  for (const char* p = text; *p;) {
    // Tabs and line feeds get no special treatment here and add whatever advance the font gives
    // them.
    if (*p != '@') {
      sum += xk_Font_CharAdvance8(uint8_t(*p++), font, flags);
      continue;
    }
    const Code8 code = xk_Font_ReadCode8(p);
    if (code.kind == Code8::Character) {
      sum += xk_Font_CharAdvance8(code.character, font, flags);
      p += code.length;
      continue;
    }
    if (code.letter == 'C' || code.letter == 'Y') {
      p += code.length;
      continue;
    }
    if (code.letter == 'J') {
      // A jump replaces the sum instead of adding to it, so "ab@J(100)c" measures 100 plus the
      // advance of 'c'.
      sum = float(xk_Font_CodeNumber(code));
      p += code.length;
      continue;
    }
    // Only a single digit is taken as a font switch. Other arguments fall through to the last
    // step, so "@F(12)" measures as the five characters after its '@'. An empty slot keeps the
    // current font.
    if (code.letter == 'F' && code.argumentLength == 1 && code.argument[0] >= '0' && code.argument[0] <= '9') {
      if (const Font* f = xk_Font_FromSlot(code.argument[0] - '0')) font = f;
      p += code.length;
      continue;
    }
    ++p;  // other codes count their characters after the '@'
  }
  const float sx = xk_Draw2D_ScaleX();
  // The advances already contain the 2D x scale; dividing takes it out again, except at scale 0.
  return sx != 0.0f ? sum / sx : sum;
}

bool xk_Font_WordFits8(const char* text, const Font* font, uint32_t flags, float room, float width) {
  if (room == 0.0f || uint8_t(*text) < '!') return true;
  // The unsigned comparison ends the word at a space, a control byte or the terminator, while
  // bytes above 0x7F still belong to it.
  for (const char* p = text; uint8_t(*p) >= '!';) {
    if (*p == '@') {
      const Code8 code = xk_Font_ReadCode8(p);
      // Any code but a font switch ends the word, so of "ab@C(1)cd" only "ab" is measured.
      if (code.kind == Code8::Code && code.letter != 'F') break;
      if (code.kind == Code8::Code) {
        if (const Font* f = xk_Font_FromSlot(xk_Font_CodeNumber(code))) font = f;
        ++p;  // its letter and (n) count as characters
        continue;
      }
      width += xk_Font_CharAdvance8(code.character, font, flags);
      p += code.length;
      continue;
    }
    width += xk_Font_CharAdvance8(uint8_t(*p++), font, flags);
  }
  return width <= room;
}

bool xk_Text_WrapStep(const Font* font, const char* text, uint32_t flags, float* penX, float* penY, float lineStartX,
                      float maxWidth, float* lineWidth) {
  const float advance = xk_Font_CharAdvance8(uint8_t(*text), font, flags);
  // Room 0 means no limit to the fit test. It arises from max width 0, but also when the max width
  // equals the advance, and then no break follows.
  const float room = maxWidth == 0.0f ? 0.0f : maxWidth - advance;
  if (xk_Font_WordFits8(text + 1, font, flags, room, *lineWidth)) {
    *penX += advance;
    *lineWidth += advance;
    return false;
  }
  *penX = lineStartX;
  *penY += (font->lineGap + font->lineHeight) * font->scaleY * xk_Draw2D_ScaleY();
  *lineWidth = 0.0f;
  // After a break the character's own advance is not added, so the new line starts without the
  // space.
  return true;
}

void xk_Font_AddQuad(std::vector<DrawVertex>* out, float x0, float y0, float x1, float y1, float u0, float v0,
                     float u1, float v1, const uint32_t colours[4]) {
  // Two triangles share the diagonal from top left to bottom right. The colours are ordered top
  // left, top right, bottom left, bottom right, which is why index 3 comes before 2.
  out->insert(out->end(), {{x0, y0, 0, colours[0], u0, v0},
                           {x1, y0, 0, colours[1], u1, v0},
                           {x1, y1, 0, colours[3], u1, v1},
                           {x0, y0, 0, colours[0], u0, v0},
                           {x1, y1, 0, colours[3], u1, v1},
                           {x0, y1, 0, colours[2], u0, v1}});
}

void xk_Font_QueueVertices(const std::vector<DrawVertex>& vertices, xkImage* page, int32_t blendMode) {
  if (vertices.empty() || !xk_Draw2D_IsEnabled()) return;
  RenderLockScope lock;
  int32_t first = 0;
  xkDynamicVB* buffer = xk_DynamicVB_Acquire(kDrawVertexFormat, int32_t(vertices.size()), &first);
  if (!buffer) return;
  if (buffer->data) std::copy(vertices.begin(), vertices.end(), static_cast<DrawVertex*>(buffer->data));
  // Unlocking comes before the command is allocated, so a failed allocation leaves no locked
  // buffer behind.
  xk_DynamicVB_Unlock(buffer);
  DrawCommand* c = xk_DrawList_AllocCommand();
  if (!c) return;
  c->kind = XK_DRAW_TEXT_BUFFER;
  c->blendMode = blendMode;
  // The count is in triangles: one quad of six vertices gives 2.
  c->data.buffer = {first, int32_t(vertices.size() / 3), buffer};
  xk_DrawList_HoldImage(c, page);
}

void xk_Font_QueueWrapped8(const std::vector<DrawVertex>& v, xkImage* page, int32_t blend) { xk_Font_QueueVertices(v, page, blend); }
void xk_Font_QueueString8(const std::vector<DrawVertex>& v, xkImage* page, int32_t blend) { xk_Font_QueueVertices(v, page, blend); }

}  // namespace XK
