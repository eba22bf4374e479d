#pragma once
// Per-instance stream readers: each playing instance reads its sound through its own reader
// into five rotating buffers of half a second each.

#include "engine/sound/ogg_source.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace XK {

struct SoundInstance;
struct SoundStreamSource;

constexpr int kStreamBufferCount = 5;
constexpr uint32_t kStreamBufferAlign = 2048;

class SoundStreamInstance {
 public:
  SoundStreamInstance(SoundInstance* instance, uint32_t bytesPerHalfSecond);
  virtual ~SoundStreamInstance() = default;
  SoundStreamInstance(const SoundStreamInstance&) = delete;
  SoundStreamInstance& operator=(const SoundStreamInstance&) = delete;

  // Reads up to `bytes` into `buffer` and answers the bytes read; when the data runs out the
  // rest of the request is zero-filled and reachedEnd is set.
  virtual uint32_t Read(uint8_t* buffer, uint32_t bytes) = 0;
  virtual void Rewind() = 0;

  uint8_t* Buffer(int index) { return m_storage.data() + m_offsets[size_t(index)]; }
  uint32_t BufferBytes() const { return m_bufferBytes; }

  SoundInstance* instance;
  std::mutex lock;
  std::atomic<bool> ended{false};  // the end was reported to the voice; read without the lock
  bool reachedEnd = false;  // the last Read ran out of data
  int nextBuffer = 0;

 private:
  uint32_t m_bufferBytes;
  std::vector<uint8_t> m_storage;
  size_t m_offsets[kStreamBufferCount];
};

// Reads the PCM block the WAV source cached at load.
class WAVSoundStreamInstance final : public SoundStreamInstance {
 public:
  WAVSoundStreamInstance(SoundInstance* instance, uint32_t bytesPerHalfSecond,
                         std::shared_ptr<const std::vector<uint8_t>> pcm);
  uint32_t Read(uint8_t* buffer, uint32_t bytes) override;
  void Rewind() override { m_position = 0; }

 private:
  std::shared_ptr<const std::vector<uint8_t>> m_pcm;
  size_t m_position = 0;
};

// Decodes with its own vorbisfile decoder.
class OGGSoundStreamInstance final : public SoundStreamInstance {
 public:
  OGGSoundStreamInstance(SoundInstance* instance, uint32_t bytesPerHalfSecond, OggSource* decoder);
  ~OGGSoundStreamInstance() override;
  uint32_t Read(uint8_t* buffer, uint32_t bytes) override;
  void Rewind() override;

 private:
  OggSource* m_decoder;
};

// The reader of an instance for its data's source; null when the source cannot be read.
std::unique_ptr<SoundStreamInstance> xk_Sound_CreateStreamReader(SoundInstance* instance,
                                                                 const SoundStreamSource& source,
                                                                 uint32_t bytesPerHalfSecond);

} // namespace XK
