/*
 * Inflates raw deflate data piece by piece, going forward only. The other readers all go through
 * xk_DataStream_Read, which limits a request to the bytes still expected and counts what came out.
 * A stream has to be initialised before use and ended afterwards, which frees the inflater's state
 * and the buffer of the last ReadRest.
 */
#include "engine/images/data_stream.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/core/fatal.h"
#include "engine/foundation/core/memory.h"

void xk_DataStream_Init(xkDataStream* stream, const uint8_t* bytes, uint32_t size, uint32_t expected) {
  std::memset(stream, 0, sizeof *stream);
  stream->z.zalloc = xk_Zlib_Alloc;
  stream->z.zfree = xk_Zlib_Free;
  // The input is not copied, so the caller's bytes must outlive the stream.
  stream->z.next_in = const_cast<uint8_t*>(bytes);
  stream->z.avail_in = size;
  stream->expected = expected;
  if (inflateInit2(&stream->z, -15) != Z_OK) XK_FATAL("DataStream", "Zip init fail");
}

uint32_t xk_DataStream_Read(xkDataStream* stream, void* out, uint32_t n) {
  // This clamp keeps `produced` from passing `expected`, so the unsigned subtraction in
  // xk_DataStream_Remaining cannot wrap.
  n = std::min(n, xk_DataStream_Remaining(stream));
  if (!n || stream->ended) return 0;
  stream->z.next_out = static_cast<uint8_t*>(out);
  stream->z.avail_out = n;
  while (stream->z.avail_out) {
    const int r = inflate(&stream->z, Z_NO_FLUSH);
    if (r == Z_STREAM_END) { stream->ended = true; break; }
    if (r != Z_OK) break;  // corrupt data or no input left: the read comes up short
  }
  const uint32_t got = n - stream->z.avail_out;
  stream->produced += got;
  return got;
}

uint32_t xk_DataStream_ReadU32(xkDataStream* stream) {
  uint8_t b[4] = {};
  if (xk_DataStream_Read(stream, b, 4) != 4) return 0;
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

const uint8_t* xk_DataStream_ReadRest(xkDataStream* stream, uint32_t* size) {
  *size = 0;
  const uint32_t want = xk_DataStream_Remaining(stream);
  // The pointer returned by an earlier call becomes invalid here.
  xk_Mem_FreeIfSet(stream->rest);
  // Asks for at least one byte, so an empty rest still gets a buffer and null stands for a failed
  // allocation.
  stream->rest = static_cast<uint8_t*>(xk_Mem_Alloc(want ? want : 1, 0));
  if (!stream->rest) return nullptr;
  *size = xk_DataStream_Read(stream, stream->rest, want);
  return stream->rest;
}

uint32_t xk_DataStream_Skip(xkDataStream* stream, uint32_t n) {
  // Skipped bytes still have to be inflated, so they go through a scratch buffer: 70000 takes
  // reads of 32768, 32768 and 4464.
  uint8_t scratch[32768];
  uint32_t passed = 0;
  while (passed < n) {
    const uint32_t piece = std::min<uint32_t>(n - passed, sizeof scratch);
    const uint32_t got = xk_DataStream_Read(stream, scratch, piece);
    passed += got;
    if (got < piece) break;
  }
  return passed;
}

uint32_t xk_DataStream_Remaining(const xkDataStream* stream) { return stream->expected - stream->produced; }

void xk_DataStream_End(xkDataStream* stream) {
  inflateEnd(&stream->z);
  xk_Mem_FreeIfSet(stream->rest);
  stream->rest = nullptr;
}
