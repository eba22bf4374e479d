/*
 * Checks the voice packet's byte layout with hand-written arrays: the frame list behind the
 * header, then the header itself.
 */
#include "engine/net/voice/voice_packet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(VoicePacket, FrameListsAreCheckedWhole) {
  // Each frame is a low-byte-first 16-bit length and that many bytes: {2, 0, AA, BB} is one frame.
  // One bad frame makes the whole list -1, even after good ones.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int frames;
  } cases[] = {
    {"empty", {}, 0},
    {"two frames", {2, 0, 0xAA, 0xBB, 1, 0, 0xCC}, 2},
    {"length past the end", {3, 0, 0xAA, 0xBB}, -1},
    {"half a length", {1, 0, 0xAA, 4}, -1},
    {"zero length", {0, 0, 1, 0, 0xAA}, -1},
    {"over the frame limit", {0x91, 0x01}, -1},  // 401
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(XK::xk_Voice_CountFrames(c.bytes.data(), uint32_t(c.bytes.size())), c.frames);
  }
}

TEST(VoicePacket, HeaderMarksVoiceForTheProvider) {
  uint8_t packet[XK::kVoicePacketHeaderBytes + 1] = {};
  XK::xk_Voice_WritePacketHeader(packet, 0x11223344u);
  EXPECT_EQ(packet[4], 0x44);
  EXPECT_EQ(packet[7], 0x11);
  EXPECT_TRUE(XK::xk_Voice_IsVoicePacket(packet, sizeof packet));
  EXPECT_FALSE(XK::xk_Voice_IsVoicePacket(packet, XK::kVoicePacketHeaderBytes - 1)) << "short";
  packet[8] = 1;
  EXPECT_FALSE(XK::xk_Voice_IsVoicePacket(packet, sizeof packet)) << "not voice";
  // Restores the byte so that the next check can fail on byte 0 alone.
  packet[8] = 0;
  packet[0] = 12;
  EXPECT_FALSE(XK::xk_Voice_IsVoicePacket(packet, sizeof packet)) << "a datagram's length";
}

} // namespace
