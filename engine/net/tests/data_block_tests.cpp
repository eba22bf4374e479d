/*
 * Sends data blocks between two simulated machines and checks what the receiver's callback is
 * handed. The fixture registers BlockDone on machine 1, which copies each result into the Arrived
 * record that gArrived points at. Tests either send a real block from machine 0 and let Run step
 * both machines, or use Inject to feed machine 1 single block messages that a well-behaved sender
 * would not produce. The position field drives the protocol: -1 announces a block, 0 and up
 * carries data for that offset, -2 ends it.
 */
#include "engine/foundation/core/hash.h"
#include "engine/net/tests/guarantee_support.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace XK;
using namespace XK::nettest;

namespace {

struct Arrived {
  uint16_t tag = 0;
  std::vector<uint8_t> bytes;
  uint32_t checked = 0;
  NetMember* from = nullptr;
  int count = 0;
};
// BlockDone takes no fixture argument, so it finds the current test's record here. The fixture
// sets it before registering the callback and clears it on destruction.
Arrived* gArrived = nullptr;

// The callback owns the buffer it is given, so the bytes are copied out before xk_DD_FreeDataBlock
// releases it. The count adds up over a test, so a second, unwanted callback shows.
void BlockDone(NetContext* ctx, uint16_t tag, uint8_t* buffer, uint32_t length, NetMember* from, uint32_t checked) {
  gArrived->tag = tag;
  gArrived->bytes.assign(buffer, buffer + length);
  gArrived->checked = checked;
  gArrived->from = from;
  ++gArrived->count;
  xk_DD_FreeDataBlock(ctx, buffer);
}

class DataBlocks : public ::testing::Test {
 protected:
  DataBlocks() : net(2, NetSimSettings{5, 10, 0, 20, 3, 2}) {
    gArrived = &arrived;
    xk_DD_SetDataBlockCallback(net[1], BlockDone);
  }
  ~DataBlocks() override { gArrived = nullptr; }
  // Runs both machines until the block arrived (bounded).
  void Run() {
    // Stepping stops at the first callback, so a test that runs twice must reset arrived first.
    // The bound is 20000 rounds of 5 ms, 100 simulated seconds. A failed ASSERT only leaves Run,
    // which is why callers check arrived.count afterwards.
    for (int i = 0; i < 20000 && arrived.count == 0; ++i) {
      for (size_t m = 0; m < 2; ++m) {
        ASSERT_EQ(xk_DD_Flush(net[m], NET_FLUSH_EVERYTHING), 0);
        ASSERT_EQ(xk_DD_Update(net[m], nullptr), 0);
      }
      net.clock.now += 5;
    }
  }
  // Delivers one block message made by hand to machine 1 as if machine 0 sent it.
  void Inject(int32_t position, const std::vector<uint8_t>& fields, uint8_t compressed = 0) {
    // The message starts at byte 12 and its length of 124 counts from there: 4 bytes of class
    // word, length and compressed flag, 4 of position, then 116 for the fields. The guarantee
    // number follows directly behind it.
    std::vector<uint8_t> d(NET_DATAGRAM_HEADER + 124 + 2, 0);
    d[12] = 18;
    d[13] = NET_WORD_GUARANTEE >> 8;
    d[14] = 124;
    d[15] = compressed;
    NetWrite32(d.data() + 16, static_cast<uint32_t>(position));
    std::copy(fields.begin(), fields.end(), d.begin() + 20);
    // Each injected message takes a fresh number, otherwise the duplicate filter would drop it
    // before the block code saw it.
    NetWrite16(d.data() + 12 + 124, injected++);
    NetPacket p{};
    p.data = d.data();
    p.size = static_cast<uint32_t>(d.size());
    p.member = net.Member(1, 0);
    p.source = net.link.AddressOf(net[0]);
    ASSERT_TRUE(xk_DD_ReceiveDatagram(net[1], p));
  }
  std::vector<uint8_t> Announcement(uint16_t tag, uint32_t length, uint32_t checksum, uint32_t inflated) {
    std::vector<uint8_t> f(14, 0);
    NetWrite16(f.data(), tag);
    NetWrite32(f.data() + 2, length);
    NetWrite32(f.data() + 6, checksum);
    NetWrite32(f.data() + 10, inflated);
    return f;
  }
  SimNet net;
  Arrived arrived;
  uint16_t injected = 100;
};

// Consecutive 112-byte pieces start 16 apart (112 * 7 = 784, which is 16 modulo 256), so swapped
// neighbours would show in a comparison.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

TEST_F(DataBlocks, BlocksArriveWholeThroughALossyLink) {
  // 0 needs no data message, 113 leaves a single byte for a second one, and 5000 takes 45 data
  // messages, 47 with announcement and end.
  for (size_t size : {size_t{0}, size_t{113}, size_t{5000}}) {
    SCOPED_TRACE(size);
    arrived = Arrived{};
    std::vector<uint8_t> data = Pattern(size);
    uint32_t sentBefore = net[0]->classes[18].messagesSent;
    ASSERT_EQ(xk_DD_SendDataBlock(net[0], net.Member(0, 1), 42, data.data(), static_cast<uint32_t>(size)), 0);
    EXPECT_EQ(xk_DD_SendDataBlock(net[0], nullptr, 43, data.data(), 1), ERR_NAL_STATE);  // one at a time
    Run();
    ASSERT_EQ(arrived.count, 1);
    EXPECT_EQ(arrived.tag, 42);
    EXPECT_EQ(arrived.bytes, data);
    EXPECT_EQ(arrived.checked, size);
    EXPECT_EQ(arrived.from, net.Member(1, 0));
    // Announcement, ceil(size / 112) data messages, end.
    EXPECT_EQ(net[0]->classes[18].messagesSent - sentBefore, 2 + (size + 111) / 112);
    // The sender can still be busy when the block arrives. These 2000 ms let lost messages and
    // acknowledgements be repeated, so that the next size is not turned away like the second send
    // above.
    for (int i = 0; i < 400; ++i) {
      ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
      ASSERT_EQ(xk_DD_Update(net[0], nullptr), 0);
      ASSERT_EQ(xk_DD_Update(net[1], nullptr), 0);
      ASSERT_EQ(xk_DD_Flush(net[1], NET_FLUSH_EVERYTHING), 0);
      net.clock.now += 5;
    }
    EXPECT_EQ(net[0]->dataBlock.sending, 0);
  }
}

TEST_F(DataBlocks, CompressedBlockIsInflated) {
  std::vector<uint8_t> raw(3000, 'x');
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  ASSERT_EQ(compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
  // compressBound gives the worst case; compress has put the real length into packedSize, and only
  // that much may be sent.
  packed.resize(packedSize);
  ASSERT_EQ(xk_DD_SendDataBlock(net[0], nullptr, 7, packed.data(), static_cast<uint32_t>(packed.size()), true,
                                static_cast<uint32_t>(raw.size())),
            0);
  Run();
  ASSERT_EQ(arrived.count, 1);
  EXPECT_EQ(arrived.bytes, raw);
  // The checked length counts the bytes that travelled, not the inflated ones.
  EXPECT_EQ(arrived.checked, packed.size());
}

TEST_F(DataBlocks, ReceiverRefusesWhatItCannotHold) {
  std::vector<uint8_t> data = Pattern(200);
  uint32_t sum = xk_Hash_Buffer(data.size(), data.data());
  // Too long: no buffer, and nothing that follows is written anywhere.
  Inject(-1, Announcement(1, NET_DATA_BLOCK_MAX + 1, sum, 0));
  EXPECT_EQ(net[1]->dataBlock.buffer, nullptr);
  Inject(0, {1, 0, 9, 9});
  Inject(-2, {0xFE, 0xFF});
  EXPECT_EQ(arrived.count, 0);

  // Positions past the end are ignored; the last message copies only what is left.
  Inject(-1, Announcement(2, 200, sum, 0));
  std::vector<uint8_t> chunk(114, 0);
  chunk[0] = 2;
  std::copy(data.begin(), data.begin() + 112, chunk.begin() + 2);
  Inject(0, chunk);
  // 0xEE would show up in the final comparison if position 200 or -5 were written into the block.
  std::fill(chunk.begin() + 2, chunk.end(), 0xEE);
  Inject(200, chunk);
  Inject(-5, chunk);
  // Only 88 bytes are left, so the last 24 of the chunk keep 0xEE; copying all 112 would spill
  // them behind byte 199.
  std::copy(data.begin() + 112, data.end(), chunk.begin() + 2);
  Inject(112, chunk);
  EXPECT_EQ(net[1]->dataBlock.buffer[200], 0);  // the bytes behind the block stay clear
  // The end is recognised by position -2: its first two bytes are not the announced tag 2, yet the
  // block completes.
  Inject(-2, {0xFE, 0xFF});
  ASSERT_EQ(arrived.count, 1);
  EXPECT_EQ(arrived.bytes, data);
  EXPECT_EQ(arrived.checked, 200u);

  // A wrong checksum reports a checked length of 0.
  Inject(-1, Announcement(3, 10, sum, 0));
  Inject(-2, {0xFE, 0xFF});
  ASSERT_EQ(arrived.count, 2);
  EXPECT_EQ(arrived.checked, 0u);

  // Compressed data that does not inflate to the announced size is refused.
  std::vector<uint8_t> raw(100, 'y');
  uLongf packedSize = compressBound(100);
  std::vector<uint8_t> packed(packedSize);
  ASSERT_EQ(compress(packed.data(), &packedSize, raw.data(), 100), Z_OK);
  // The checksum is right and only the inflated size is wrong, 99 for 100 bytes, so the refusal
  // must come from inflating.
  std::vector<uint8_t> announce = Announcement(4, static_cast<uint32_t>(packedSize),
                                               xk_Hash_Buffer(packedSize, packed.data()), 99);
  Inject(-1, announce, 1);
  std::fill(chunk.begin(), chunk.end(), 0);
  chunk[0] = 4;
  std::copy(packed.begin(), packed.begin() + static_cast<long>(packedSize), chunk.begin() + 2);
  Inject(0, chunk);
  Inject(-2, {0xFE, 0xFF});
  ASSERT_EQ(arrived.count, 3);
  EXPECT_EQ(arrived.checked, 0u);
  EXPECT_TRUE(arrived.bytes.empty());
}

}  // namespace
