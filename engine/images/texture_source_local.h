#pragma once
// The three sources a texture file is read from: a block in memory, an open file, and an
// inflating stream. Every read is bounded by what the source still holds.

#include <cstddef>
#include <cstdint>

#include "engine/foundation/files/file_io.h"
#include "engine/images/data_stream.h"

namespace XK {

class TextureSource {
 public:
  virtual ~TextureSource() = default;
  // False (and nothing read) when fewer than n bytes remain.
  virtual bool Read(void* out, size_t n) = 0;
  virtual bool Skip(size_t n) = 0;
  virtual size_t Remaining() const = 0;
  // The rest of the source as one buffer that the source owns; null when it cannot be had.
  virtual const uint8_t* ReadRest(size_t* size) = 0;
};

class MemorySource final : public TextureSource {
 public:
  MemorySource(const uint8_t* bytes, size_t size) : m_cursor(bytes), m_end(bytes + size) {}
  bool Read(void* out, size_t n) override;
  bool Skip(size_t n) override;
  size_t Remaining() const override { return size_t(m_end - m_cursor); }
  const uint8_t* ReadRest(size_t* size) override;
  const uint8_t* Cursor() const { return m_cursor; }

 private:
  const uint8_t* m_cursor;
  const uint8_t* m_end;
};

class FileSource final : public TextureSource {
 public:
  explicit FileSource(FileHandle* file) : m_file(file) {}
  ~FileSource() override;
  bool Read(void* out, size_t n) override;
  bool Skip(size_t n) override;
  size_t Remaining() const override;
  const uint8_t* ReadRest(size_t* size) override;

 private:
  FileHandle* m_file;
  uint8_t* m_rest = nullptr;
};

class StreamSource final : public TextureSource {
 public:
  explicit StreamSource(xkDataStream* stream) : m_stream(stream) {}
  bool Read(void* out, size_t n) override;
  bool Skip(size_t n) override;
  size_t Remaining() const override { return xk_DataStream_Remaining(m_stream); }
  const uint8_t* ReadRest(size_t* size) override;

 private:
  xkDataStream* m_stream;
};

}  // namespace XK
