/*
 * Turns scene values into bytes appended to one growing vector. Numbers are split by shifting,
 * lowest byte first, so the result does not depend on the machine's byte order, and vectors and
 * matrices are written float by float.
 */
#include "engine/scene/save_stream.h"

#include <algorithm>
#include <cstring>

namespace XK {

void SaveStream::WriteU16(uint16_t value) {
  WriteU8(uint8_t(value));
  WriteU8(uint8_t(value >> 8));
}

void SaveStream::WriteU32(uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    WriteU8(uint8_t(value >> shift));
  }
}

void SaveStream::WriteF32(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  WriteU32(bits);
}

void SaveStream::WriteV3(const xkV3& v) {
  WriteF32(v.x);
  WriteF32(v.y);
  WriteF32(v.z);
}

void SaveStream::WriteM34(const xkM34& m) {
  for (const auto& row : m.m) {
    for (float value : row) {
      WriteF32(value);
    }
  }
  WriteV3(m.t);
}

void SaveStream::WriteBytes(const void* data, size_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + count);
}

void SaveStream::WriteLengthText(std::string_view text) {
  WriteU32(uint32_t(text.size()));
  WriteBytes(text.data(), text.size());
  // Five bytes of text get three zeros, eight get none.
  WritePadding((0 - text.size()) & 3);
}

void SaveStream::WriteFixedText(std::string_view text, size_t size) {
  // The size must be at least 1, or size - 1 wraps. "emitter" in a field of 4 becomes "emi" and a
  // zero.
  const size_t used = std::min(text.size(), size - 1);
  WriteBytes(text.data(), used);
  WritePadding(size - used);
}

void SaveStream::PatchU32(size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    // All four bytes must already exist, as nothing here grows the vector.
    bytes_[offset + i] = uint8_t(value >> (8 * i));
  }
}

} // namespace XK
