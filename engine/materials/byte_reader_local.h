#pragma once
// Text fields over the engine's little-endian byte reader, for the material file readers.

#include <string>

#include "engine/physics/byte_reader.h"

namespace XK {

// `size` bytes as text; empty, with the reader failed, when fewer are left.
inline std::string xk_ByteReader_Text(ByteReader& in, size_t size) {
  std::string text(size, '\0');
  if (!in.Take(text.data(), size)) return {};
  return text;
}

// A fixed-size zero-padded field, up to its first zero.
inline std::string xk_ByteReader_Field(ByteReader& in, size_t size) {
  std::string text = xk_ByteReader_Text(in, size);
  return text.substr(0, text.find('\0'));
}

} // namespace XK
