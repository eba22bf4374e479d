/*
 * Writes, recognises and checks the byte layout of voice packets, handling multi-byte values one
 * byte at a time so that host byte order does not matter.
 */
#include "engine/net/voice/voice_packet.h"

#include <cstring>

namespace XK {

void xk_Voice_WritePacketHeader(uint8_t* out, uint32_t gameId) {
  std::memset(out, 0, kVoicePacketHeaderBytes);
  for (int i = 0; i < 4; ++i) {
    out[kVoicePacketOffsetGameId + i] = uint8_t(gameId >> (8 * i));
  }
  out[kVoicePacketOffsetKind] = kVoicePacketKindVoice;
}

bool xk_Voice_IsVoicePacket(const uint8_t* data, uint32_t size) {
  return data && size >= kVoicePacketHeaderBytes && data[0] == 0 && data[1] == 0 &&
         data[kVoicePacketOffsetKind] == kVoicePacketKindVoice;
}

int xk_Voice_CountFrames(const uint8_t* frames, uint32_t size) {
  int count = 0;
  uint32_t at = 0;
  while (at < size) {
    if (size - at < kVoiceFrameHeaderBytes) {
      return -1;
    }
    const uint32_t length = uint32_t(frames[at]) | uint32_t(frames[at + 1]) << 8;
    at += kVoiceFrameHeaderBytes;
    // Comparing with size - at, rather than adding length to at, cannot overflow. For size 5, the
    // bytes 3, 0 and three more give 1; size 0 gives 0.
    if (length == 0 || length > kVoiceFrameMaxBytes || length > size - at) {
      return -1;
    }
    at += length;
    ++count;
  }
  return count;
}

} // namespace XK
