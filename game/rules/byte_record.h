#pragma once
// Little-endian field-by-field writing and reading of the game's fixed binary records
// (decision payloads, the player block of saved games). Both sides are bounded by the
// buffer they were given: a writer never writes past its end and a reader that runs short
// reports it instead of reading past the end. The reader stands on the engine's memory cursor
// (XK::MemReader); the engine has no byte writer, so the writer is this area's own.
//
// Threads: a writer or reader belongs to the thread that made it.

#include "engine/foundation/bits/bit_pack.h"

#include <cstddef>
#include <cstdint>

class CByteWriter {
public:
  CByteWriter(uint8_t* buffer, size_t size) : mBuffer(buffer), mSize(size) {}

  void U8(uint32_t value) { Put(value, 1); }
  void U16(uint32_t value) { Put(value, 2); }
  void I32(int32_t value) { Put(static_cast<uint32_t>(value), 4); }
  void Flag(bool value) { Put(value ? 1u : 0u, 4); }
  void Skip(size_t bytes);

  size_t Written() const { return mPos; }
  // False once a field did not fit.
  bool Ok() const { return mOk; }

private:
  void Put(uint32_t value, size_t bytes);

  uint8_t* mBuffer;
  size_t mSize;
  size_t mPos = 0;
  bool mOk = true;
};

class CByteReader {
public:
  CByteReader(const uint8_t* buffer, size_t size) : mReader{buffer, buffer + size} {}

  uint32_t U8() { return Ok() ? static_cast<uint8_t>(xk_Mem_ReadByte(&mReader)) : 0; }
  uint32_t U16() { return Ok() ? xk_Mem_ReadU16(&mReader) : 0; }
  int32_t I32() { return Ok() ? xk_Mem_ReadInt(&mReader) : 0; }
  bool Flag() { return I32() != 0; }
  void Skip(size_t bytes);

  // False once a field ran past the end; that field and every later one read as 0.
  bool Ok() const { return !mReader.overrun; }

private:
  XK::MemReader mReader;
};
