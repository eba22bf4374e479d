#pragma once
// Shared by the two scene-file loaders.

#include "engine/foundation/bits/bit_pack.h"
#include "engine/scene/lump_object.h"

#include <cstddef>
#include <cstdint>

namespace XK {

inline size_t BytesLeft(const MemReader* cursor) { return size_t(cursor->end - cursor->at); }

// Skips count bytes; false (with the overrun flag set) when fewer are left.
inline bool SkipBytes(MemReader* cursor, size_t count) {
  if (count > BytesLeft(cursor)) {
    cursor->overrun = true;
    return false;
  }
  cursor->at += count;
  return true;
}

// Reads an xkM34 (12 floats, rows X, Y, Z, then the translation).
void ReadMatrix(MemReader* cursor, xkM34* out);
// Reads collision geometry through the dynamics layer's reader. ERR_UNSUPPORTED without one.
int ReadCollision(MemReader* cursor, int format, Lump* lump);
// Moves what was read into `from` (object, type, collision, children) over to `into`.
void TakeOverContent(Lump* into, Lump* from);

} // namespace XK
