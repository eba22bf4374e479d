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
// Where a root record's collision chunk lies, to be read again once the record has joined the
// caller's lump (at is null when the record has none).
struct CollisionChunk {
  const uint8_t* at = nullptr;
  const uint8_t* end = nullptr;
  int format = -1;
};

// Reads collision geometry through the dynamics layer's reader into the lump. ERR_UNSUPPORTED
// without one.
int ReadCollision(MemReader* cursor, int format, Lump* lump);
// The same for the stand-in root of a record: the chunk is read to check it and step over it, then
// the geometry is dropped and only its place kept, because geometry keeps pointers to the lumps it
// was read for and the stand-in is about to go.
int ReadRootCollision(MemReader* cursor, int format, Lump* standIn, CollisionChunk* chunk);
// Moves what was read onto the stand-in root (object, type, children) over to `into`, then reads
// the root's collision chunk again for `into`, whose subtree the geometry now points into.
int JoinStandIn(Lump* into, Lump* standIn, const CollisionChunk& chunk);

} // namespace XK
