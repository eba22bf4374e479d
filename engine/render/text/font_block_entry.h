#pragma once
// One input through the glyph-block reader and, when it is accepted, through the wide and the
// 8-bit layouts of the font it made: the entry of the font fuzz target and of the mutation test.

#include <cstddef>
#include <cstdint>

namespace XK {

// 0 when the block was accepted, else the reader's error; the font is released either way.
int xk_Font_ExerciseBlock(const uint8_t* data, size_t size);

}  // namespace XK
