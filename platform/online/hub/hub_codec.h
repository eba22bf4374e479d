#pragma once
// Field-by-field little-endian writing and bounded reading of hub datagrams.
//
// HubWriter fills one datagram buffer of kHubMaxDatagram bytes; a write that does not fit sets
// the overflow flag and writes nothing more, so the caller checks Ok() once at the end.
// HubReader reads from a caller-owned buffer; a read past the end, a string longer than its limit
// or holding a NUL byte fails the reader for good, and every later read fails too. Parsers check
// Ok() and AtEnd() once, so a short or overlong datagram is refused whole.
//
// Threads: an object is used by one thread at a time.

#include "platform/online/hub/hub_protocol.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace XK {

class HubWriter {
public:
  void U8(uint8_t v);
  void U16(uint16_t v);
  void U32(uint32_t v);
  void U64(uint64_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  // A u8 length then the bytes; longer than 255 bytes overflows.
  void Str(std::string_view s);
  void Bytes(const void* data, size_t size);

  bool Ok() const { return !m_overflow; }
  size_t Size() const { return m_size; }
  // Room left for more bytes.
  size_t Left() const { return m_overflow ? 0 : m_buffer.size() - m_size; }
  const uint8_t* Data() const { return m_buffer.data(); }
  // Drops everything from `size` on (to undo a record that did not fit).
  void Truncate(size_t size);

private:
  std::array<uint8_t, kHubMaxDatagram> m_buffer{};
  size_t m_size = 0;
  bool m_overflow = false;
};

class HubReader {
public:
  HubReader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

  bool U8(uint8_t* v);
  bool U16(uint16_t* v);
  bool U32(uint32_t* v);
  bool U64(uint64_t* v);
  bool I32(int32_t* v);
  // A u8-length string of at most `limit` bytes and no NUL byte.
  bool Str(std::string* s, size_t limit);
  bool Bytes(void* out, size_t size);
  // The rest of the buffer, consumed.
  std::string_view Rest();

  bool Ok() const { return !m_failed; }
  bool AtEnd() const { return !m_failed && m_offset == m_size; }
  size_t Left() const { return m_failed ? 0 : m_size - m_offset; }

private:
  const uint8_t* Take(size_t size);

  const uint8_t* m_data;
  size_t m_size;
  size_t m_offset = 0;
  bool m_failed = false;
};

} // namespace XK
