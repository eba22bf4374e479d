/*
 * Supplies playing instances with sample data, through a reader that copies from a cached WAV
 * block or decodes Ogg into a ring of aligned buffers. The factory picks the reader by source
 * kind, and the refill then calls Read on one buffer after another. A short read is padded with
 * zeros and sets reachedEnd, on which the refill either ends the sound or rewinds. Rewind leaves
 * reachedEnd alone, so its callers have to clear it.
 */
#include "engine/sound/sound_stream.h"

#include "engine/sound/sound_types.h"

#include <algorithm>
#include <cstring>

namespace XK {

SoundStreamInstance::SoundStreamInstance(SoundInstance* owner, uint32_t bytesPerHalfSecond)
  : instance(owner), m_bufferBytes(bytesPerHalfSecond) {
  // Rounds up to the alignment and adds one more unit as a gap: 88200 bytes take 45 units of 2048,
  // or 92160.
  const size_t stride = (size_t(bytesPerHalfSecond) + 2 * kStreamBufferAlign - 1) / kStreamBufferAlign *
                        kStreamBufferAlign;
  m_storage.resize(stride * kStreamBufferCount + kStreamBufferAlign);
  const uintptr_t base = reinterpret_cast<uintptr_t>(m_storage.data());
  // Distance from the start of the storage to its first aligned address: a base 16 bytes past a
  // boundary gives 2032. The extra unit in the resize pays for it. The storage must not be resized
  // later, as that could move the base.
  const size_t first = size_t((kStreamBufferAlign - base % kStreamBufferAlign) % kStreamBufferAlign);
  for (int i = 0; i < kStreamBufferCount; ++i) {
    m_offsets[size_t(i)] = first + size_t(i) * stride;
  }
}

WAVSoundStreamInstance::WAVSoundStreamInstance(SoundInstance* owner, uint32_t bytesPerHalfSecond,
                                               std::shared_ptr<const std::vector<uint8_t>> pcm)
  : SoundStreamInstance(owner, bytesPerHalfSecond), m_pcm(std::move(pcm)) {}

uint32_t WAVSoundStreamInstance::Read(uint8_t* buffer, uint32_t bytes) {
  // The position stays at or below the size, so this can't wrap.
  const size_t remaining = m_pcm->size() - m_position;
  if (remaining < bytes) {
    if (remaining > 0) {
      std::memcpy(buffer, m_pcm->data() + m_position, remaining);
    }
    std::memset(buffer + remaining, 0, bytes - remaining);
    m_position = m_pcm->size();
    reachedEnd = true;
    return uint32_t(remaining);
  }
  std::memcpy(buffer, m_pcm->data() + m_position, bytes);
  m_position += bytes;
  // Ending exactly on the buffer edge counts as the end too, so the refill can mark this full
  // buffer as the last one.
  reachedEnd = m_position == m_pcm->size();
  return bytes;
}

OGGSoundStreamInstance::OGGSoundStreamInstance(SoundInstance* owner, uint32_t bytesPerHalfSecond,
                                               OggSource* decoder)
  : SoundStreamInstance(owner, bytesPerHalfSecond), m_decoder(decoder) {}

OGGSoundStreamInstance::~OGGSoundStreamInstance() {
  // The reader owns the decoder it was given.
  xk_OggSource_Close(m_decoder);
}

uint32_t OGGSoundStreamInstance::Read(uint8_t* buffer, uint32_t bytes) {
  const uint32_t got = xk_OggSource_Read(buffer, bytes, m_decoder);
  // Unlike the WAV reader, a stream that ends exactly on a buffer edge is noticed by the following
  // read, which comes back short.
  if (got < bytes) {
    std::memset(buffer + got, 0, bytes - got);
    reachedEnd = true;
  }
  return got;
}

void OGGSoundStreamInstance::Rewind() {
  xk_OggSource_Rewind(m_decoder);
}

} // namespace XK

namespace XK {

std::unique_ptr<SoundStreamInstance> xk_Sound_CreateStreamReader(SoundInstance* instance,
                                                                 const SoundStreamSource& source,
                                                                 uint32_t bytesPerHalfSecond) {
  if (source.kind & kStreamSourceWav) {
    if (!source.memory) {
      return nullptr;
    }
    return std::make_unique<WAVSoundStreamInstance>(instance, bytesPerHalfSecond, source.memory);
  }
  OggSource* decoder = (source.kind & kStreamSourceMemory) ? xk_OggSource_OpenMemory(source.memory)
                                                           : xk_OggSource_OpenFile(source.file);
  if (!decoder) {
    return nullptr;
  }
  return std::make_unique<OGGSoundStreamInstance>(instance, bytesPerHalfSecond, decoder);
}

} // namespace XK
