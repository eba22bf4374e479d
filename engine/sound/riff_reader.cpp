/*
 * Walks nested RIFF chunks with a stack holding one current chunk per level. Each read seeks to
 * the reader's own position first and is cut off at a limit, normally the current chunk's end.
 * Callers alternate between finding a chunk and either reading it or pushing into it; there is no
 * way back up a level.
 */
#include "engine/sound/riff_reader.h"

#include "engine/foundation/files/file_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace XK {

namespace {

// The end of the chunk that encloses the current level (the file's end at level 0).
int64_t EnclosingEnd(const RiffReader* r) {
  return r->depth == 0 ? r->fileEnd : r->stack[r->depth - 1].end;
}

uint32_t ReadRaw(RiffReader* r, uint32_t bytes, void* dest, int64_t limit) {
  const int64_t available = std::max<int64_t>(0, limit - r->position);
  const uint32_t want = uint32_t(std::min<int64_t>(bytes, available));
  if (want == 0) {
    return 0;
  }
  if (xk_fseek(r->file, long(r->position), SEEK_SET) != 0) {
    return 0;
  }
  const size_t got = xk_FileIO_Functions().Fread(dest, 1, want, r->file);
  r->position += int64_t(got);
  return uint32_t(got);
}

} // namespace

RiffReader* xk_RiffReader_Create(FileHandle* file, bool closeOnFree) {
  if (!file) {
    return nullptr;
  }
  auto* r = new RiffReader();
  r->file = file;
  r->closeOnFree = closeOnFree;
  r->fileEnd = xk_File_HandleLength(file);
  // An empty chunk at 0 makes the first NextChunk read its header from the start of the file.
  r->stack[0] = {0, 0, 0};
  return r;
}

void xk_RiffReader_Free(RiffReader* reader) {
  if (!reader) {
    return;
  }
  if (reader->closeOnFree) {
    xk_fclose(reader->file);
  }
  delete reader;
}

uint32_t xk_RiffReader_NextChunk(RiffReader* r) {
  RiffChunk& current = r->stack[r->depth];
  // Skips whatever the caller left unread in the current chunk.
  if (r->position < current.end) {
    r->position = current.end;
  }
  const int64_t limit = EnclosingEnd(r);
  uint8_t header[8];
  // Fewer than 8 bytes left means the level is finished: the position moves to its end and the
  // current chunk becomes empty, so later reads give 0.
  if (ReadRaw(r, 8, header, limit) != 8) {
    r->position = limit;
    current = {0, limit, limit};
    return 0;
  }
  uint32_t id = 0;
  uint32_t size = 0;
  std::memcpy(&id, header, 4);
  size = uint32_t(header[4]) | uint32_t(header[5]) << 8 | uint32_t(header[6]) << 16 | uint32_t(header[7]) << 24;
  current.id = id;
  current.start = r->position;
  // The sum is 64-bit, so a huge size cannot wrap. A chunk starting at 20 with size 1000 inside a
  // parent ending at 100 ends at 100.
  current.end = std::min<int64_t>(current.start + int64_t(size), limit);
  return id;
}

bool xk_RiffReader_FindChunk(RiffReader* reader, uint32_t id) {
  for (;;) {
    const uint32_t found = xk_RiffReader_NextChunk(reader);
    if (found == 0) {
      return false;
    }
    if (found == id) {
      return true;
    }
  }
}

void xk_RiffReader_PushChunk(RiffReader* r) {
  // The deepest usable level is 11; a push beyond it is ignored and the reader stays where it is.
  if (r->depth + 1 >= kRiffMaxDepth) {
    return;
  }
  ++r->depth;
  // The new level starts at the current position, not at the chunk's start, so a form type must be
  // read before pushing.
  r->stack[r->depth] = {0, r->position, r->position};
}

uint32_t xk_RiffReader_Read(RiffReader* r, uint32_t bytes, void* dest) {
  return ReadRaw(r, bytes, dest, r->stack[r->depth].end);
}

// A short read gives 0, the same as a stored zero, and still consumes the bytes it got.
uint16_t xk_RiffReader_ReadU16(RiffReader* r) {
  uint8_t b[2] = {};
  if (xk_RiffReader_Read(r, 2, b) != 2) {
    return 0;
  }
  return uint16_t(b[0] | b[1] << 8);
}

uint32_t xk_RiffReader_ReadU32(RiffReader* r) {
  uint8_t b[4] = {};
  if (xk_RiffReader_Read(r, 4, b) != 4) {
    return 0;
  }
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint32_t xk_RiffReader_ChunkRemaining(const RiffReader* r) {
  return uint32_t(std::max<int64_t>(0, r->stack[r->depth].end - r->position));
}

} // namespace XK
