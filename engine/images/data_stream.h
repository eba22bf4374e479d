#pragma once
// The inflating data stream: reads raw deflate data (no zlib header) as a byte stream, for
// texture files whose decoding was deferred while still compressed. One owner thread.

#include <cstddef>
#include <cstdint>

#include <zlib.h>

struct xkDataStream {
  z_stream z;
  uint32_t expected;   // uncompressed size the owner expects
  uint32_t produced;
  uint8_t* rest;       // buffer of xk_DataStream_ReadRest, owned
  bool ended;          // the deflate data is complete
};

// Starts inflating `size` compressed bytes expected to give `expected` bytes. A failure of the
// inflater's set-up is a fatal report.
void xk_DataStream_Init(xkDataStream* stream, const uint8_t* bytes, uint32_t size, uint32_t expected);
// Reads up to n bytes; returns the bytes produced.
uint32_t xk_DataStream_Read(xkDataStream* stream, void* out, uint32_t n);
// Reads a little-endian 32-bit value (0 when the stream ends first).
uint32_t xk_DataStream_ReadU32(xkDataStream* stream);
// Inflates everything left into a buffer the stream owns; its size in *size.
const uint8_t* xk_DataStream_ReadRest(xkDataStream* stream, uint32_t* size);
// Passes over n bytes; returns the bytes passed.
uint32_t xk_DataStream_Skip(xkDataStream* stream, uint32_t n);
// Bytes still expected.
uint32_t xk_DataStream_Remaining(const xkDataStream* stream);
void xk_DataStream_End(xkDataStream* stream);
