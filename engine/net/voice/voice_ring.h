#pragma once
// The byte ring of one voice channel: decoded PCM waits here until the channel's sound voice
// has room for it. A full ring drops what does not fit.

#include <cstdint>
#include <vector>

namespace XK {

struct VoiceRingBlock {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
};

class VoiceRing {
 public:
  static constexpr uint32_t kDefaultBytes = 67584;

  explicit VoiceRing(uint32_t capacity = kDefaultBytes);

  // Copies as many of `count` bytes as fit; the number copied.
  uint32_t Write(const uint8_t* bytes, uint32_t count);
  // Takes everything buffered: one block, or two when it wraps round the end of the ring
  // (oldest first). The blocks stay valid until the next Write. The number of blocks.
  int Read(VoiceRingBlock blocks[2]);
  void Clear();
  uint32_t Used() const { return m_used; }
  uint32_t Capacity() const { return uint32_t(m_block.size()); }

 private:
  std::vector<uint8_t> m_block;
  uint32_t m_write = 0;
  uint32_t m_read = 0;
  uint32_t m_used = 0;
};

} // namespace XK
