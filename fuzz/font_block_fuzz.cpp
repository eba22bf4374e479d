// Font glyph blocks: any bytes through the glyph-table reader; an accepted table is laid out,
// turned into glyph quads and measured, then released.

#include "engine/render/text/font_block_entry.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XK::xk_Font_ExerciseBlock(data, size);
  return 0;
}
