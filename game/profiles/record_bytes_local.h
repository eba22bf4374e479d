#pragma once
// Little-endian field writers and readers for the profile and saved-game records. Each
// record is a fixed size; its offsets are static_asserts beside its (de)serialiser, and the
// cursor's final position is asserted against the record size, so a field added in the
// wrong place fails at once instead of shifting the file.

#include <cstdint>
#include <cstring>

#include "engine/foundation/core/asserts.h"

namespace XK {

class RecordWriter {
public:
  RecordWriter(uint8_t* out, size_t size) : m_out(out), m_size(size) {}
  void U8(uint8_t v) { Put(&v, 1); }
  void U16(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Put(b, 2);
  }
  void U32(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Put(b, 4);
  }
  void S32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  void Bytes(const uint8_t* bytes, size_t count) { Put(bytes, count); }
  size_t Offset() const { return m_at; }

private:
  void Put(const uint8_t* bytes, size_t count) {
    XK_ASSERT(m_at + count <= m_size);
    std::memcpy(m_out + m_at, bytes, count);
    m_at += count;
  }
  uint8_t* m_out;
  size_t m_size;
  size_t m_at = 0;
};

class RecordReader {
public:
  RecordReader(const uint8_t* in, size_t size) : m_in(in), m_size(size) {}
  uint8_t U8() { return Take(1)[0]; }
  uint16_t U16() {
    const uint8_t* b = Take(2);
    return uint16_t(b[0] | b[1] << 8);
  }
  uint32_t U32() {
    const uint8_t* b = Take(4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }
  int32_t S32() { return static_cast<int32_t>(U32()); }
  float F32() {
    const uint32_t bits = U32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  void Bytes(uint8_t* out, size_t count) { std::memcpy(out, Take(count), count); }
  size_t Offset() const { return m_at; }

private:
  const uint8_t* Take(size_t count) {
    XK_ASSERT(m_at + count <= m_size);
    const uint8_t* at = m_in + m_at;
    m_at += count;
    return at;
  }
  const uint8_t* m_in;
  size_t m_size;
  size_t m_at = 0;
};

} // namespace XK
