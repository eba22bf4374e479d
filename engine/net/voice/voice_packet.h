#pragma once
// Voice packets: one peer packet from one machine to another, sent raw (the provider stamps
// nothing into it) and never longer than the 1200 bytes a provider's receive buffer holds.
//
//   offset 0  u16  0: marks a packet that is not a datagram
//   offset 2  u16  0 (not read)
//   offset 4  u32  the network game id
//   offset 8  u8   0: voice
//   offset 9       the compressed voice: frames of u16 length (1 to kVoiceFrameMaxBytes) and
//                  that many bytes of one 20 ms codec frame, one after another
//
// Every multi-byte field is little-endian.

#include <cstdint>

namespace XK {

inline constexpr uint32_t kVoicePacketHeaderBytes = 9;
inline constexpr uint32_t kVoicePacketMaxBytes = 1200;
inline constexpr uint32_t kVoiceFrameMaxBytes = 400;
inline constexpr uint32_t kVoiceFrameHeaderBytes = 2;
inline constexpr uint32_t kVoicePacketOffsetGameId = 4;
inline constexpr uint32_t kVoicePacketOffsetKind = 8;
inline constexpr uint8_t kVoicePacketKindVoice = 0;

void xk_Voice_WritePacketHeader(uint8_t* out, uint32_t gameId);
// A packet the provider must hand to the voice chat rather than to the data-distribution layer:
// long enough for the header, its first word 0 and its kind byte 0.
bool xk_Voice_IsVoicePacket(const uint8_t* data, uint32_t size);
// Checks a frame list whole: every length in range and the frames filling `size` exactly.
// The number of frames, or -1 when the list is malformed.
int xk_Voice_CountFrames(const uint8_t* frames, uint32_t size);

} // namespace XK
