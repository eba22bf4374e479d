#include "engine/net/voice/voice_ring.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(int first, int count) {
  std::vector<uint8_t> out(static_cast<size_t>(count));
  std::iota(out.begin(), out.end(), uint8_t(first));
  return out;
}

std::vector<uint8_t> Concat(const XK::VoiceRingBlock* blocks, int count) {
  std::vector<uint8_t> out;
  for (int i = 0; i < count; ++i) out.insert(out.end(), blocks[i].data, blocks[i].data + blocks[i].size);
  return out;
}

// Bytes that wrap round the end come out in order as two blocks; a full ring drops the excess
// and takes nothing more until it is read.
TEST(VoiceRing, WrapsAsTwoBlocksAndDropsWhatDoesNotFit) {
  XK::VoiceRing ring(10);
  XK::VoiceRingBlock blocks[2];
  EXPECT_EQ(ring.Read(blocks), 0);
  ASSERT_EQ(ring.Write(Bytes(0, 6).data(), 6), 6u);
  ASSERT_EQ(ring.Read(blocks), 1);
  EXPECT_EQ(Concat(blocks, 1), Bytes(0, 6));

  const std::vector<uint8_t> next = Bytes(10, 7);
  EXPECT_EQ(ring.Write(next.data(), 7), 7u) << "4 at the end, 3 at the beginning";
  ASSERT_EQ(ring.Read(blocks), 2);
  EXPECT_EQ(blocks[0].size, 4u);
  EXPECT_EQ(Concat(blocks, 2), next);

  EXPECT_EQ(ring.Write(Bytes(30, 12).data(), 12), 10u) << "only the capacity fits";
  EXPECT_EQ(ring.Write(Bytes(50, 1).data(), 1), 0u) << "full";
  EXPECT_EQ(ring.Used(), 10u);
  const int count = ring.Read(blocks);
  EXPECT_EQ(Concat(blocks, count), Bytes(30, 10));
  EXPECT_EQ(ring.Used(), 0u);
}

} // namespace
