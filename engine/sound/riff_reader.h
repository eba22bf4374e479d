#pragma once
// A reader of RIFF chunk structure over an engine file handle.
//
// Level 0 is the file itself (no end). xk_RiffReader_NextChunk reads the header of the next
// chunk at the current level; xk_RiffReader_PushChunk enters the current chunk. Reads stay
// inside the current chunk and give 0 (or fewer bytes) past its end. Chunk ends are clamped
// to the end of the enclosing chunk and of the file.

#include <cstdint>

namespace XK {

struct FileHandle;

constexpr int kRiffMaxDepth = 12;

constexpr uint32_t RiffId(const char (&id)[5]) {
  return uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 | uint32_t(uint8_t(id[2])) << 16 |
         uint32_t(uint8_t(id[3])) << 24;
}

struct RiffChunk {
  uint32_t id = 0;
  int64_t start = 0;
  int64_t end = 0;
};

struct RiffReader {
  FileHandle* file = nullptr;
  int64_t position = 0;
  int64_t fileEnd = 0;
  bool closeOnFree = false;
  RiffChunk stack[kRiffMaxDepth];
  int depth = 0;
};

RiffReader* xk_RiffReader_Create(FileHandle* file, bool closeOnFree);
void xk_RiffReader_Free(RiffReader* reader);
uint32_t xk_RiffReader_NextChunk(RiffReader* reader);
bool xk_RiffReader_FindChunk(RiffReader* reader, uint32_t id);
void xk_RiffReader_PushChunk(RiffReader* reader);
uint16_t xk_RiffReader_ReadU16(RiffReader* reader);
uint32_t xk_RiffReader_ReadU32(RiffReader* reader);
uint32_t xk_RiffReader_Read(RiffReader* reader, uint32_t bytes, void* dest);
// Bytes left in the current chunk.
uint32_t xk_RiffReader_ChunkRemaining(const RiffReader* reader);

} // namespace XK
