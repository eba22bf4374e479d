/*
 * Lays integers, strings and raw bytes out as a datagram's fields and reads them back. Each writer
 * method ends in one bounds-checked copy, and each reader method goes through Take, so size tests
 * and cursor moves sit in one place per direction. A failure stays set in the object, so callers
 * can chain fields without testing each one.
 */
#include "platform/online/hub/hub_codec.h"

#include <cstring>

namespace XK {

void HubWriter::Bytes(const void* data, size_t size) {
  if (m_overflow) return;
  // Subtracting from the room left cannot wrap, since m_size never passes the buffer's size;
  // adding a huge size to m_size could.
  if (size > m_buffer.size() - m_size) {
    m_overflow = true;
    return;
  }
  if (size) std::memcpy(m_buffer.data() + m_size, data, size);
  m_size += size;
}

void HubWriter::U8(uint8_t v) { Bytes(&v, 1); }

void HubWriter::U16(uint16_t v) {
  const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  Bytes(b, 2);
}

void HubWriter::U32(uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  Bytes(b, 4);
}

void HubWriter::U64(uint64_t v) {
  U32(uint32_t(v));
  U32(uint32_t(v >> 32));
}

void HubWriter::Str(std::string_view s) {
  // Checked before the narrowing below, which would turn a length of 256 into 0.
  if (s.size() > 255) {
    m_overflow = true;
    return;
  }
  U8(uint8_t(s.size()));
  Bytes(s.data(), s.size());
}

void HubWriter::Truncate(size_t size) {
  if (size < m_size) m_size = size;
  // Clearing the flag lets writing go on after a record that did not fit, once cut back to the
  // Size() noted before it.
  m_overflow = false;
}

const uint8_t* HubReader::Take(size_t size) {
  if (m_failed || size > m_size - m_offset) {
    m_failed = true;
    return nullptr;
  }
  const uint8_t* p = m_data + m_offset;
  m_offset += size;
  return p;
}

bool HubReader::U8(uint8_t* v) {
  const uint8_t* p = Take(1);
  if (!p) return false;
  *v = p[0];
  return true;
}

bool HubReader::U16(uint16_t* v) {
  const uint8_t* p = Take(2);
  if (!p) return false;
  *v = uint16_t(p[0] | p[1] << 8);
  return true;
}

bool HubReader::U32(uint32_t* v) {
  const uint8_t* p = Take(4);
  if (!p) return false;
  *v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return true;
}

bool HubReader::U64(uint64_t* v) {
  uint32_t lo = 0, hi = 0;
  if (!U32(&lo) || !U32(&hi)) return false;
  *v = uint64_t(hi) << 32 | lo;
  return true;
}

bool HubReader::I32(int32_t* v) {
  uint32_t u = 0;
  if (!U32(&u)) return false;
  *v = static_cast<int32_t>(u);
  return true;
}

bool HubReader::Str(std::string* s, size_t limit) {
  uint8_t length = 0;
  if (!U8(&length)) return false;
  // The reader fails here before the text is consumed, and the caller's string stays unchanged.
  if (length > limit) {
    m_failed = true;
    return false;
  }
  const uint8_t* p = Take(length);
  if (!p) return false;
  if (std::memchr(p, 0, length)) {
    m_failed = true;
    return false;
  }
  s->assign(reinterpret_cast<const char*>(p), length);
  return true;
}

bool HubReader::Bytes(void* out, size_t size) {
  const uint8_t* p = Take(size);
  if (!p) return false;
  if (size) std::memcpy(out, p, size);
  return true;
}

std::string_view HubReader::Rest() {
  const size_t left = Left();
  // After a failure this yields an empty view; otherwise the view points into the caller's buffer
  // and lives no longer than it.
  const uint8_t* p = Take(left);
  return p ? std::string_view(reinterpret_cast<const char*>(p), left) : std::string_view();
}

} // namespace XK
