#pragma once
// How voice packets leave this machine: the session provider's raw peer send. The provider
// fills a VoiceRawLink when it starts and the network game passes it to the voice chat
// (VoiceChatDesc). The other direction needs no link: the provider's receive hands each packet
// that xk_Voice_IsVoicePacket accepts (voice_packet.h) to xk_VoiceChat_ReceiveVoice, and never
// to the data-distribution layer.

#include <cstdint>

namespace XK {

struct NetAddress;

struct VoiceRawLink {
  // Sends `size` bytes (at most kVoicePacketMaxBytes) to the member at `to` as one unreliable
  // peer packet, exactly as they are: no length, datagram number, game id or time stamped.
  // 0 when handed to the network. Main thread.
  int (*sendRaw)(void* provider, const NetAddress& to, const uint8_t* data, uint32_t size) = nullptr;
  void* provider = nullptr;
};

} // namespace XK
