#pragma once
// XK::SaveStream: the little-endian byte sink that lump objects write their scene-file record
// data into (LumpObject::Save) and that the scene writer builds whole files with.
//
// Fields are written one by one in little-endian order, never by copying a native struct.
// The stream owns its bytes; one thread uses a stream at a time.

#include "engine/maths/types.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace XK {

class SaveStream {
public:
  void WriteU8(uint8_t value) { bytes_.push_back(value); }
  void WriteU16(uint16_t value);
  void WriteU32(uint32_t value);
  void WriteI32(int32_t value) { WriteU32(static_cast<uint32_t>(value)); }
  void WriteF32(float value);
  void WriteV3(const xkV3& v);
  // Rows X, Y, Z, then the translation: 12 floats.
  void WriteM34(const xkM34& m);
  void WriteBytes(const void* data, size_t count);
  // count zero bytes.
  void WritePadding(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  // A u32 length, the bytes without terminator, then zero padding to a multiple of four.
  void WriteLengthText(std::string_view text);
  // text in a fixed field of `size` bytes, NUL-filled (text is cut to size - 1 bytes).
  void WriteFixedText(std::string_view text, size_t size);

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  size_t Size() const { return bytes_.size(); }
  // Overwrites four bytes already written (counts filled in afterwards).
  void PatchU32(size_t offset, uint32_t value);

private:
  std::vector<uint8_t> bytes_;
};

} // namespace XK
