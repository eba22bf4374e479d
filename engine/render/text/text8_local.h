#pragma once
// Private to the 8-bit text files: the reading of the one-letter codes and the queueing of quads.

#include <cstdint>
#include <vector>

#include "engine/render/draw2d/draw_list.h"
#include "engine/render/text/font.h"

namespace XK {

// What starts at an '@' of an 8-bit string.
struct Code8 {
  enum Kind { Character, Code } kind;
  char letter;          // the code's letter
  uint32_t character;   // the character drawn (Character)
  const char* argument; // the code's argument (between the brackets)
  int32_t argumentLength;
  int32_t length;       // bytes the '@' and what follows take
};
// Reads at an '@': "@@" and '@' plus a character without '(' are that character; "@x(...)" a
// code; an '@' at the end or an unclosed "@x(" is the '@' itself as a character.
Code8 xk_Font_ReadCode8(const char* at);
// The number of a code's argument (decimal, leading sign allowed; 0 when none).
int32_t xk_Font_CodeNumber(const Code8& code);

// Queues quads as one text draw command with a page image and blend (nothing for no vertices).
void xk_Font_QueueVertices(const std::vector<DrawVertex>& vertices, xkImage* page, int32_t blendMode);
void xk_Font_QueueWrapped8(const std::vector<DrawVertex>& vertices, xkImage* page, int32_t blendMode);
void xk_Font_QueueString8(const std::vector<DrawVertex>& vertices, xkImage* page, int32_t blendMode);
// Appends the six vertices of a quad.
void xk_Font_AddQuad(std::vector<DrawVertex>* out, float x0, float y0, float x1, float y1, float u0, float v0,
                     float u1, float v1, const uint32_t colours[4]);

}  // namespace XK
