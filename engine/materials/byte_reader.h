#pragma once
// A little-endian cursor over a file image that never reads past its end: a read beyond it
// gives zeroes and leaves the reader failed.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace XK {

class ByteReader {
public:
  explicit ByteReader(const std::vector<uint8_t>& bytes, size_t at = 0) : m_bytes(bytes), m_at(at) {}

  bool Ok() const { return m_ok; }
  size_t Offset() const { return m_at; }
  bool Has(size_t count) const { return m_ok && count <= m_bytes.size() - std::min(m_at, m_bytes.size()); }
  void Skip(size_t count) {
    if (!Has(count)) m_ok = false;
    else m_at += count;
  }
  uint8_t U8() { return Read<uint8_t>(); }
  uint16_t U16() { return Read<uint16_t>(); }
  uint32_t U32() { return Read<uint32_t>(); }
  float F32() { return Read<float>(); }
  // A fixed-size zero-padded field, up to its first zero.
  std::string Field(size_t size) {
    std::string text = Text(size);
    return text.substr(0, text.find('\0'));
  }
  std::string Text(size_t size) {
    if (!Has(size)) {
      m_ok = false;
      return {};
    }
    std::string text(reinterpret_cast<const char*>(m_bytes.data() + m_at), size);
    m_at += size;
    return text;
  }

private:
  template <class T>
  T Read() {
    T value{};
    if (!Has(sizeof(T))) {
      m_ok = false;
      return value;
    }
    std::memcpy(&value, m_bytes.data() + m_at, sizeof(T));
    m_at += sizeof(T);
    return value;
  }

  const std::vector<uint8_t>& m_bytes;
  size_t m_at;
  bool m_ok = true;
};

} // namespace XK
