#pragma once
// Drawing 8-bit strings (the engine's overlays and simple screens) with the one-letter codes
// @C(n), @F(n), @J(n) and @Y(n), tabs, line feeds, a drop shadow from the palette and optional
// word wrap. Fonts of kinds 0 and 1 draw by runs with the wrapping emitter, kind 2 by the block
// layout, kind 3 through the wide-text drawing. Flags are the layout flags (text_layout.h).
//
// Thread: the one that builds the frame's 2D draw list.

#include <cstdint>

#include "engine/render/text/font.h"

namespace XK {

// Room for runs of one kinds-0/1 draw; further runs merge into the last.
inline constexpr int kString8MaxRuns = 32;

// Null text returns y; null font means the default font; a kind above 3 returns y. Kinds 0 and 1
// return the y below the text (truncated); kinds 2 and 3 return 0.
int xk_Font_DrawString(const char* text, Font* font, uint32_t flags, float x, float y, float maxWidth);
int xk_Font_DrawStringAt(float maxWidth, float x, float y, Font* font, const char* text, uint32_t flags);
// The kinds-0/1 draw (one pass); returns the y below the text.
float xk_Font_DrawString8(Font* font, const char* text, uint32_t flags, float x, float y, float maxWidth);
// The kind-2 block draw.
void xk_Font_EmitRun8(Font* font, const char* text, uint32_t flags, float x, float y, float maxWidth);
// The width of the string as one line, divided by the 2D x scale.
float xk_Font_MeasureString(const char* text, const Font* font, uint32_t flags);
// The advance of a character; negative advances of the indexed kinds count 0.
float xk_Font_CharAdvance8(uint32_t code, const Font* font, uint32_t flags);
// Whether the word at text fits: true for room 0 or a text starting below '!'; else the word's
// advances added to width must not pass room.
bool xk_Font_WordFits8(const char* text, const Font* font, uint32_t flags, float room, float width);
// The wrap step at the character `text` points to (a space) with a max width (0: no wrapping):
// when the word after it fits in the room the max width leaves after the character's advance,
// the pen x and the line's running width grow by that advance and the answer is false;
// otherwise the pen goes back to lineStartX one line step (line gap and line height, at the
// font's and the 2D y scale) down, the running width starts again at 0 and the answer is true.
bool xk_Text_WrapStep(const Font* font, const char* text, uint32_t flags, float* penX, float* penY, float lineStartX,
                      float maxWidth, float* lineWidth);

}  // namespace XK
