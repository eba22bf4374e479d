/*
 * Buffers bytes in a fixed block that Write fills in up to two copies and Read hands out whole,
 * without copying. Equal m_read and m_write mean either empty or full, and m_used tells which.
 */
#include "engine/net/voice/voice_ring.h"

#include <algorithm>
#include <cstring>

namespace XK {

VoiceRing::VoiceRing(uint32_t capacity) : m_block(capacity) {}

uint32_t VoiceRing::Write(const uint8_t* bytes, uint32_t count) {
  const uint32_t end = Capacity();
  if (m_used == end || count == 0) {
    return 0;
  }
  uint32_t copied = 0;
  if (m_read > m_write) {
    copied = std::min(count, m_read - m_write);
    std::memcpy(&m_block[m_write], bytes, copied);
    m_write += copied;
  } else {
    copied = std::min(count, end - m_write);
    std::memcpy(&m_block[m_write], bytes, copied);
    m_write += copied;
    if (m_write == end) {
      m_write = 0;
    }
    // With capacity 10 and both positions at 8, writing 6 bytes puts 2 at the end and 4 at the
    // front, leaving m_write at 4. Stopping at m_read keeps unread bytes.
    const uint32_t second = std::min(count - copied, m_read);
    if (second > 0) {
      std::memcpy(&m_block[0], bytes + copied, second);
      m_write = second;
      copied += second;
    }
  }
  m_used += copied;
  return copied;
}

int VoiceRing::Read(VoiceRingBlock blocks[2]) {
  if (m_used == 0) {
    return 0;
  }
  int count = 0;
  if (m_read < m_write) {
    blocks[count++] = {&m_block[m_read], m_write - m_read};
  } else {
    blocks[count++] = {&m_block[m_read], Capacity() - m_read};
    if (m_write != 0) {
      blocks[count++] = {&m_block[0], m_write};
    }
  }
  m_read = m_write;
  m_used = 0;
  return count;
}

void VoiceRing::Clear() {
  m_read = m_write = m_used = 0;
}

} // namespace XK
