#include "engine/net/receive_ring.h"
#include "engine/net/tests/fake_socket.h"
#include "engine/net/tests/net_test_support.h"
#include "engine/net/transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace XK;
using namespace XK::nettest;

namespace {

// A datagram of the context's game with a recognisable body.
std::vector<uint8_t> GameDatagram(const NetContext* ctx, uint32_t size, uint8_t fill) {
  std::vector<uint8_t> d(size, fill);
  if (size >= 8) NetWrite32(d.data() + NET_OFFSET_GAME_ID, ctx->gameId.load());
  return d;
}

class NetRing : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = MakeContext(&clock, 3, &sockets);
    NetConnection c{};
    c.transport = NET_TRANSPORT_UDP;
    const uint8_t ip[4] = {10, 0, 0, 1};
    c.address = xk_Net_InetAddress(ip, 0);
    ASSERT_EQ(xk_Winsock_StartConnection(ctx.get(), &c), 0);
  }
  void TearDown() override { xk_Net_DestroyRing(&ctx->receiver.ring); }
  ManualClock clock;
  QueueSockets sockets;
  ContextPtr ctx;
};

TEST_F(NetRing, SizeAndGameFilters) {
  ASSERT_EQ(xk_Net_CreateRing(&ctx->receiver.ring), 0);
  sockets.queue.Push(GameDatagram(ctx.get(), 6400, 1));
  sockets.queue.Push(GameDatagram(ctx.get(), 6401, 2));
  std::vector<uint8_t> other = GameDatagram(ctx.get(), 100, 3);
  other[NET_OFFSET_GAME_ID] ^= 0x01;  // another game by one bit
  sockets.queue.Push(other);
  EXPECT_TRUE(xk_Net_ReceivePass(ctx.get()));
  EXPECT_FALSE(xk_Net_ReceivePass(ctx.get()));
  EXPECT_FALSE(xk_Net_ReceivePass(ctx.get()));
  NetPacket p{};
  xk_Net_TakeFromRing(&ctx->receiver.ring, &p);
  ASSERT_NE(p.data, nullptr);
  EXPECT_EQ(p.size, 6400u);
  EXPECT_EQ(p.data[6399], 1);
  EXPECT_EQ(p.receivedClock, 1000u);
  xk_Net_TakeFromRing(&ctx->receiver.ring, &p);
  EXPECT_EQ(p.data, nullptr);
}

TEST_F(NetRing, DirectReceiveAppliesTheSameFilters) {
  // Without the thread the main thread reads the socket itself.
  std::vector<uint8_t> other = GameDatagram(ctx.get(), 100, 3);
  other[NET_OFFSET_GAME_ID + 3] ^= 0x80;
  sockets.queue.Push(other);
  sockets.queue.Push(GameDatagram(ctx.get(), 6401, 2));
  sockets.queue.Push(GameDatagram(ctx.get(), 64, 4));
  NetPacket p{};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(xk_Net_ReceivePacket(ctx.get(), &p), 0);
    EXPECT_EQ(p.data, nullptr);
  }
  ASSERT_EQ(xk_Net_ReceivePacket(ctx.get(), &p), 0);
  ASSERT_NE(p.data, nullptr);
  EXPECT_EQ(p.size, 64u);
  EXPECT_EQ(p.receivedClock, 1000u);
}

TEST_F(NetRing, FullRingLeavesDatagramsInTheSocket) {
  NetReceiveRing& ring = ctx->receiver.ring;
  ASSERT_EQ(xk_Net_CreateRing(&ring), 0);
  uint8_t tag = 0;
  while (xk_Net_RingFree(&ring) > sizeof(NetPacket) + NET_MAX_DATAGRAM) {
    sockets.queue.Push(GameDatagram(ctx.get(), 5000, ++tag));
    ASSERT_TRUE(xk_Net_ReceivePass(ctx.get()));
  }
  sockets.queue.Push(GameDatagram(ctx.get(), 100, 99));
  EXPECT_FALSE(xk_Net_ReceivePass(ctx.get()));
  EXPECT_EQ(sockets.queue.Waiting(), 1u);
  // Reading makes room again; the datagram that no longer fits before the block's end goes to
  // its start, its record stays where it is.
  NetPacket p{};
  for (uint8_t expect = 1; expect <= 3; ++expect) {
    xk_Net_TakeFromRing(&ring, &p);
    ASSERT_NE(p.data, nullptr);
    EXPECT_EQ(p.data[100], expect);
  }
  sockets.queue.waiting.clear();
  sockets.queue.Push(GameDatagram(ctx.get(), 6000, 50));
  ASSERT_TRUE(xk_Net_ReceivePass(ctx.get()));
  for (uint8_t expect = 4; expect <= tag; ++expect) {
    xk_Net_TakeFromRing(&ring, &p);
    EXPECT_EQ(p.data[100], expect);
  }
  xk_Net_TakeFromRing(&ring, &p);
  ASSERT_NE(p.data, nullptr);
  EXPECT_EQ(p.data, ring.block);
  EXPECT_EQ(p.size, 6000u);
  EXPECT_EQ(p.data[5999], 50);
}

TEST_F(NetRing, RecordThatWouldStraddleTheEndStartsTheBlock) {
  NetReceiveRing& ring = ctx->receiver.ring;
  ASSERT_EQ(xk_Net_CreateRing(&ring), 0);
  const uint32_t record = sizeof(NetPacket);
  // Three entries end at 18064; a 6400-byte datagram then leaves fewer than a record's bytes.
  ASSERT_GT(record, (NET_RING_SIZE - 18064u - NET_MAX_DATAGRAM) / 2);
  ASSERT_LT(record, NET_RING_SIZE - 18064u - NET_MAX_DATAGRAM);
  const uint32_t entries[] = {6016, 6024, 6024};
  uint8_t tag = 0;
  for (uint32_t e : entries) {
    sockets.queue.Push(GameDatagram(ctx.get(), e - record, ++tag));
    ASSERT_TRUE(xk_Net_ReceivePass(ctx.get()));
  }
  sockets.queue.Push(GameDatagram(ctx.get(), NET_MAX_DATAGRAM, ++tag));
  ASSERT_TRUE(xk_Net_ReceivePass(ctx.get()));
  NetPacket p{};
  for (int i = 0; i < 3; ++i) xk_Net_TakeFromRing(&ring, &p);
  // A pass with nothing waiting gives its reservation back: no entry appears at the block's start.
  EXPECT_FALSE(xk_Net_ReceivePass(ctx.get()));
  EXPECT_FALSE(xk_Net_ReceivePass(ctx.get()));
  xk_Net_TakeFromRing(&ring, &p);
  EXPECT_EQ(p.data[0], 4);
  xk_Net_TakeFromRing(&ring, &p);
  EXPECT_EQ(p.data, nullptr);
  sockets.queue.Push(GameDatagram(ctx.get(), 100, ++tag));
  ASSERT_TRUE(xk_Net_ReceivePass(ctx.get()));
  xk_Net_TakeFromRing(&ring, &p);
  ASSERT_NE(p.data, nullptr);
  EXPECT_EQ(p.data, ring.block + record);
  EXPECT_EQ(p.data[99], 5);
}

TEST_F(NetRing, ThreadHandsOverEveryDatagramInOrder) {
  EXPECT_EQ(xk_Net_StopReceiveThread(ctx.get()), 0);  // none running: at once
  ASSERT_EQ(xk_Net_StartReceiveThread(ctx.get()), 0);
  constexpr uint32_t kCount = 1000;
  std::thread producer([&] {
    for (uint32_t i = 0; i < kCount; ++i) {
      std::vector<uint8_t> d = GameDatagram(ctx.get(), 12 + (i * 37) % 2000, static_cast<uint8_t>(i));
      NetWrite32(d.data(), i);
      sockets.queue.Push(std::move(d));
      while (sockets.queue.Waiting() > 64) std::this_thread::yield();
    }
  });
  uint32_t next = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (next < kCount && std::chrono::steady_clock::now() < deadline) {
    NetPacket p{};
    ASSERT_EQ(xk_Net_ReceivePacket(ctx.get(), &p), 0);
    if (!p.data) continue;
    ASSERT_EQ(NetRead32(p.data), next);
    ASSERT_EQ(p.size, 12 + (next * 37) % 2000);
    ASSERT_EQ(p.data[p.size - 1], static_cast<uint8_t>(next));
    ++next;
  }
  producer.join();
  EXPECT_EQ(next, kCount);
  EXPECT_EQ(xk_Net_StopReceiveThread(ctx.get()), 0);
  EXPECT_EQ(ctx->receiver.ring.block, nullptr);
}

}  // namespace
