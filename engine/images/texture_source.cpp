/*
 * Serves texture bytes from memory, an open file or an inflating stream through one interface.
 * Read and Skip check the request against Remaining first, so a short source refuses without
 * moving. ReadRest hands over what is left: the memory source points into its own block, while the
 * file source fills a buffer it frees itself.
 */
#include "engine/images/texture_source_local.h"

#include <cstdio>
#include <cstring>

#include "engine/foundation/core/memory.h"

namespace XK {

bool MemorySource::Read(void* out, size_t n) {
  if (n > Remaining()) return false;
  if (n) std::memcpy(out, m_cursor, n);
  m_cursor += n;
  return true;
}

bool MemorySource::Skip(size_t n) {
  if (n > Remaining()) return false;
  m_cursor += n;
  return true;
}

const uint8_t* MemorySource::ReadRest(size_t* size) {
  *size = Remaining();
  const uint8_t* rest = m_cursor;
  m_cursor = m_end;
  return rest;
}

FileSource::~FileSource() { xk_Mem_FreeIfSet(m_rest); }

size_t FileSource::Remaining() const {
  const long position = xk_ftell(m_file);
  // A failed position query or a position past the end counts as nothing left; the subtraction
  // could otherwise wrap to a huge size.
  return position < 0 || position > m_file->length ? 0 : size_t(m_file->length - position);
}

bool FileSource::Read(void* out, size_t n) {
  if (n > Remaining()) return false;
  return n == 0 || xk_File_Read(out, int(n), m_file) == int(n);
}

bool FileSource::Skip(size_t n) {
  if (n > Remaining()) return false;
  return xk_fseek(m_file, long(n), SEEK_CUR) == 0;
}

const uint8_t* FileSource::ReadRest(size_t* size) {
  *size = Remaining();
  xk_Mem_FreeIfSet(m_rest);
  // At least one byte is requested, so an empty rest is not mistaken for failure.
  m_rest = static_cast<uint8_t*>(xk_Mem_Alloc(*size ? *size : 1, 0));
  if (!m_rest || !Read(m_rest, *size)) {
    *size = 0;
    return nullptr;
  }
  return m_rest;
}

bool StreamSource::Read(void* out, size_t n) {
  if (n > Remaining()) return false;
  return xk_DataStream_Read(m_stream, out, uint32_t(n)) == n;
}

bool StreamSource::Skip(size_t n) {
  if (n > Remaining()) return false;
  return xk_DataStream_Skip(m_stream, uint32_t(n)) == n;
}

const uint8_t* StreamSource::ReadRest(size_t* size) {
  uint32_t got = 0;
  const uint8_t* rest = xk_DataStream_ReadRest(m_stream, &got);
  *size = got;
  return rest;
}

}  // namespace XK
