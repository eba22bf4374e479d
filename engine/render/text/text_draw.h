#pragma once
// Drawing wide text: lay out (text_layout.h), place the lines (alignment, line step, continuation
// after the previous text), apply a 2 x 3 transform, an optional fit to the width and an optional
// alpha fade, and queue each run's glyph quads as one text draw command of the 2D draw list.
//
// The transform m maps (x, y) to (x m0 + y m2 + m4, x m1 + y m3 + m5). A fade table holds
// fadeCount pairs (position, factor), positions as fractions of the max width from a run's
// start. Every entry point takes the text lock; queueing a run also takes the render lock.
// Thread: the one that builds the frame's 2D draw list.

#include <cstdint>

#include "engine/foundation/core/text.h"
#include "engine/render/text/text_layout.h"

namespace XK {

struct DrawVertex;

// All return 0. A null font means the default font; line -1 draws every line. A font without an
// image sets the last error to 262 and draws nothing.
int xk_Text_DrawFormatted(const float matrix[6], uint32_t flags, Font* font, const xkText* text, int32_t line,
                          float maxWidth, const float* fade, int32_t fadeCount);
int xk_Text_DrawInBox(int32_t fadeCount, int32_t line, const float* fade, Font* font, const xkText* text,
                      uint32_t flags, const float matrix[6], float maxWidth);
int xk_Text_Draw(const xkText* text, const float matrix[6], Font* font, uint32_t flags, float maxWidth);
// At (x, y), turned by the 2D rotation.
int xk_Text_DrawAt(int32_t line, const xkText* text, uint32_t flags, Font* font, float x, float y, float maxWidth);
// The icon layout ('{' and '}' switch to the icon font and back).
int xk_Text_DrawWithIconFont(Font* iconFont, Font* textFont, uint32_t flags, const xkText* text,
                             const float matrix[6], int32_t line, float maxWidth);
// With absolute positioning off, text drawn at an origin x of exactly 0 continues where the last
// drawn line ended.
void xk_Text_SetAbsolutePositioning(bool on);
// The pen x at which the last drawn line ended.
float xk_Text_StoredEndPen();

// Places and emits the lines of a finished layout (text lock held by the caller or taken here).
void xk_Text_EmitLine(const float matrix[6], TextLayout* layout, int32_t line, const float* fade, int32_t fadeCount,
                      bool plain);
// Writes the glyph quads of one run (6 vertices a glyph) through the run's matrix; returns the
// pen after the run. vertices may be null to measure only.
float xk_Text_Layout(const TextLayout& layout, const TextRun& run, const float matrix[6], const float* fade,
                     int32_t fadeCount, DrawVertex* vertices);
// Queues one run as a text draw command (a dynamic buffer of its vertices, its page image and
// its blend); returns the pen after the run.
float xk_Text_QueueQuads(const TextLayout& layout, const TextRun& run, const float matrix[6], const float* fade,
                         int32_t fadeCount);

}  // namespace XK
