#include "engine/net/tests/guarantee_support.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace XK;
using namespace XK::nettest;

namespace {

// Machines on the simulated link with traffic recorders and a guaranteed class (ordered or not).
class GuaranteeNet {
 public:
  GuaranteeNet(int n, NetSimSettings settings, bool ordered) : net(n, settings) {
    traffic.resize(static_cast<size_t>(n));
    for (size_t i = 0; i < traffic.size(); ++i) {
      traffic[i].clock = &net.clock;
      net[i]->user = &traffic[i];
      cls = RegisterTrafficClass(net[i], ordered);
    }
  }
  // Each machine flushes and updates; a deaf one takes its datagrams off the link unread.
  void Step(uint32_t ms) {
    for (size_t i = 0; i < traffic.size(); ++i) {
      ASSERT_EQ(xk_DD_Flush(net[i], NET_FLUSH_EVERYTHING), 0);
      if (!deaf[i]) {
        ASSERT_EQ(xk_DD_Update(net[i], nullptr), 0);
        continue;
      }
      for (NetPacket p{}; net[i]->ops.receive(net[i], &p) == 0 && p.data;) {
      }
    }
    net.clock.now += ms;
  }
  SimNet net;
  std::vector<Traffic> traffic;
  std::vector<bool> deaf = std::vector<bool>(3, false);
  uint16_t cls = 0;
};

std::vector<uint32_t> Iota(uint32_t n) {
  std::vector<uint32_t> v(n);
  std::iota(v.begin(), v.end(), 0u);
  return v;
}

TEST(GuaranteedDelivery, TenThousandOrderedEachWayThroughTwentyPercentLoss) {
  constexpr uint32_t kMessages = 10000;
  // 25 ms each way: a round trip of 50 ms. Both receive sides drop a fifth of all datagrams.
  GuaranteeNet g(2, NetSimSettings{11, 0, 0, 0, 25, 0}, true);
  for (size_t i = 0; i < 2; ++i) ASSERT_EQ(xk_DD_SetOption(g.net[i], 20, 2), 0);
  // Machine 0 sends to all members (order channel 0), machine 1 to the host (channel 1).
  const uint8_t destinations[2] = {NET_TO_ALL, NET_TO_HOST};
  uint32_t queued[2] = {0, 0};
  const uint32_t start = g.net.clock.now;
  const uint32_t entry = xk_DD_GuaranteeEntrySize(8);
  auto done = [&] {
    return g.traffic[0].received.size() == kMessages && g.traffic[1].received.size() == kMessages &&
           xk_DD_CountQueuedEntries(g.net[0]) == 0 && xk_DD_CountQueuedEntries(g.net[1]) == 0;
  };
  while (!done() && g.net.clock.now - start <= 120000) {
    for (size_t i = 0; i < 2; ++i)
      // Only as much as the queue holds: a full queue gives its oldest entries up.
      while (queued[i] < kMessages && xk_DD_GuaranteeQueueFree(g.net[i]) >= entry)
        ASSERT_EQ(SendSequence(g.net[i], g.cls, destinations[i], nullptr, queued[i]++), 0);
    g.Step(5);
  }
  EXPECT_LE(g.net.clock.now - start, 120000u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g.traffic[i].received, Iota(kMessages));  // exactly once, in order
    std::vector<uint32_t> delivered = g.traffic[i].delivered;
    std::sort(delivered.begin(), delivered.end());
    EXPECT_EQ(delivered, Iota(kMessages));  // every delivered handler once
    EXPECT_TRUE(g.traffic[i].failed.empty());
    EXPECT_EQ(xk_DD_CountQueuedEntries(g.net[i]), 0u);
    // The loss really happened.
    EXPECT_LT(g.net[i]->counters.datagramsReceived, g.net.link.DatagramsDelivered(g.net[i]) * 85 / 100);
  }
}

TEST(GuaranteedDelivery, SilentPeerIsSentTwentyTwoTimesAndFailsAt26780) {
  GuaranteeNet g(2, NetSimSettings{1, 0, 0, 0, 0, 0}, false);
  g.deaf[1] = true;
  const uint32_t start = g.net.clock.now;
  ASSERT_EQ(SendSequence(g.net[0], g.cls, NET_TO_MEMBER, g.net.Member(0, 1), 7), 0);
  std::vector<uint32_t> sends;
  uint32_t seen = 0;
  while (g.traffic[0].failed.empty() && g.net.clock.now - start < 30000) {
    g.Step(1);
    uint32_t now = g.net.link.DatagramsDelivered(g.net[1]);
    if (now != seen) sends.push_back(g.net.clock.now - 1 - start);
    seen = now;
  }
  const std::vector<uint32_t> schedule = {0,    100,  220,  364,  536,  742,  989,   1285,  1640,  2066,  2577,
                                          3190, 3925, 4807, 5865, 7134, 8656, 10482, 12673, 15302, 18456, 22240};
  EXPECT_EQ(sends, schedule);
  ASSERT_EQ(g.traffic[0].failed, (std::vector<uint32_t>{7}));
  EXPECT_EQ(g.traffic[0].failedAt[0] - start, 26780u);
  EXPECT_TRUE(g.traffic[0].delivered.empty());
  EXPECT_EQ(xk_DD_CountQueuedEntries(g.net[0]), 0u);
}

TEST(GuaranteedDelivery, AllMembersEntryAcknowledgedByTwoIsResentOnlyToTheThird) {
  GuaranteeNet g(3, NetSimSettings{1, 0, 0, 0, 0, 0}, false);
  g.deaf[2] = true;
  ASSERT_EQ(SendSequence(g.net[0], g.cls, NET_TO_ALL, nullptr, 5), 0);
  g.Step(1);
  g.Step(1);  // machine 0 takes the acknowledgement of machine 1
  ASSERT_EQ(xk_DD_CountQueuedEntries(g.net[0]), 1u);
  EXPECT_EQ(g.traffic[1].received, (std::vector<uint32_t>{5}));
  uint32_t toOne = g.net.link.DatagramsDelivered(g.net[1]);
  uint32_t toTwo = g.net.link.DatagramsDelivered(g.net[2]);
  for (int i = 0; i < 100; ++i) g.Step(1);
  EXPECT_EQ(g.net.link.DatagramsDelivered(g.net[1]), toOne);
  EXPECT_EQ(g.net.link.DatagramsDelivered(g.net[2]), toTwo + 1);
  EXPECT_TRUE(g.traffic[0].delivered.empty());
  // The third hears again: the entry completes once, with its delivered handler.
  g.deaf[2] = false;
  for (int i = 0; i < 150; ++i) g.Step(1);
  EXPECT_EQ(g.traffic[2].received, (std::vector<uint32_t>{5}));
  EXPECT_EQ(g.traffic[0].delivered, (std::vector<uint32_t>{5}));
  EXPECT_EQ(xk_DD_CountQueuedEntries(g.net[0]), 0u);
}

TEST(GuaranteedDelivery, AtMostThirtyTwoUnacknowledgedPerMember) {
  GuaranteeNet g(3, NetSimSettings{1, 0, 0, 0, 0, 0}, false);
  g.deaf[1] = true;  // no acknowledgement comes back from 1
  for (uint32_t i = 0; i < 40; ++i) ASSERT_EQ(SendSequence(g.net[0], g.cls, NET_TO_MEMBER, g.net.Member(0, 1), i), 0);
  for (uint32_t i = 0; i < 3; ++i) ASSERT_EQ(SendSequence(g.net[0], g.cls, NET_TO_MEMBER, g.net.Member(0, 2), i), 0);
  g.Step(1);
  g.deaf[1] = false;
  g.Step(1);
  // The first flush sent 32 to machine 1 (dropped on arrival), and machine 2 was not held up.
  EXPECT_TRUE(g.traffic[1].received.empty());
  EXPECT_EQ(g.traffic[2].received, (std::vector<uint32_t>{0, 1, 2}));
  // The resends at 100 ms reach it; the 8 held back go once those are acknowledged.
  for (int i = 0; i < 100; ++i) g.Step(1);
  EXPECT_EQ(g.traffic[1].received, Iota(32));
  for (int i = 0; i < 10; ++i) g.Step(1);
  EXPECT_EQ(g.traffic[1].received, Iota(40));
}

TEST(GuaranteedDelivery, FullQueueGivesUpTheOldestAndKeepsTheNewest) {
  GuaranteeNet g(2, NetSimSettings{1, 0, 0, 0, 0, 0}, false);
  const uint32_t fits = NET_GUARANTEE_QUEUE_BYTES / xk_DD_GuaranteeEntrySize(8);
  for (uint32_t i = 0; i < fits + 3; ++i)
    ASSERT_EQ(SendSequence(g.net[0], g.cls, NET_TO_MEMBER, g.net.Member(0, 1), i), 0);
  EXPECT_EQ(g.traffic[0].failed, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(xk_DD_CountQueuedEntries(g.net[0]), fits);
  // The kept ones all arrive, oldest first.
  for (int i = 0; i < 400; ++i) g.Step(1);
  ASSERT_EQ(g.traffic[1].received.size(), fits);
  EXPECT_EQ(g.traffic[1].received.front(), 3u);
  EXPECT_EQ(g.traffic[1].received.back(), fits + 2);
}

TEST(GuaranteedDelivery, CompactionKeepsTheQueueOrder) {
  // Acknowledging entries out of order leaves gaps; a new entry that needs the room compacts.
  GuaranteeNet g(3, NetSimSettings{1, 0, 0, 0, 0, 0}, false);
  g.deaf[2] = true;
  const uint32_t fits = NET_GUARANTEE_QUEUE_BYTES / xk_DD_GuaranteeEntrySize(8);
  for (uint32_t i = 0; i < fits; ++i)
    ASSERT_EQ(SendSequence(g.net[0], g.cls, NET_TO_MEMBER, g.net.Member(0, 1 + i % 2), i), 0);
  // Enough steps for every window to open: machine 1 acknowledges its half.
  for (int i = 0; i < 300; ++i) g.Step(1);
  ASSERT_EQ(xk_DD_CountQueuedEntries(g.net[0]), fits / 2);
  for (uint32_t i = fits; i < fits + fits / 2; ++i)
    ASSERT_EQ(SendSequence(g.net[0], g.cls, NET_TO_MEMBER, g.net.Member(0, 1), i), 0);
  EXPECT_TRUE(g.traffic[0].failed.empty());
  EXPECT_EQ(xk_DD_CountQueuedEntries(g.net[0]), fits);
  g.deaf[2] = false;
  for (int i = 0; i < 3000; ++i) g.Step(1);
  std::vector<uint32_t> odd;
  for (uint32_t i = 1; i < fits; i += 2) odd.push_back(i);
  EXPECT_EQ(g.traffic[2].received, odd);
  EXPECT_EQ(g.traffic[1].received.size(), fits / 2 + fits / 2);
  EXPECT_EQ(xk_DD_CountQueuedEntries(g.net[0]), 0u);
}

// One ordered message misses its first send while hundreds behind it are acknowledged: the
// receiver holds them back, and the sender keeps no more in flight than the receiver holds, so
// the missing one is waited for, not skipped, and every message arrives once, in order.
TEST(GuaranteedDelivery, AGapInTheOrderIsWaitedForWhateverFollowsIt) {
  // Well past the receiver's hold limit, and all in the queue at once.
  constexpr uint32_t kMessages = NET_HOLD_LIMIT + 100;
  ASSERT_LT(kMessages * xk_DD_GuaranteeEntrySize(8), NET_GUARANTEE_QUEUE_BYTES);
  for (const uint8_t destination : {NET_TO_ALL, NET_TO_MEMBER}) {
    SCOPED_TRACE(destination == NET_TO_ALL ? "all members (channel 0)" : "one member (channel 1)");
    GuaranteeNet g(2, NetSimSettings{1, 0, 0, 0, 0, 0}, true);
    g.deaf[1] = true;
    ASSERT_EQ(SendSequence(g.net[0], g.cls, destination, g.net.Member(0, 1), 0), 0);
    g.Step(1);
    g.deaf[1] = false;
    for (uint32_t i = 1; i < kMessages; ++i) ASSERT_EQ(SendSequence(g.net[0], g.cls, destination, g.net.Member(0, 1), i), 0);
    for (int i = 0; i < 2000 && xk_DD_CountQueuedEntries(g.net[0]) != 0; ++i) g.Step(1);
    EXPECT_EQ(g.traffic[1].received, Iota(kMessages));
    EXPECT_EQ(xk_DD_CountQueuedEntries(g.net[0]), 0u);
  }
}

// A message sent when the sender's queue was empty may resynchronise the receiver, but a late
// copy of one, after its number had long been delivered and forgotten by the duplicate filter,
// neither comes again nor takes the receiver back.
TEST(GuaranteedDelivery, ALateResyncCopyIsNotDeliveredAgain) {
  GuaranteeNet g(2, NetSimSettings{1, 0, 0, 0, 0, 0}, true);
  ASSERT_EQ(SendSequence(g.net[0], g.cls, NET_TO_MEMBER, g.net.Member(0, 1), 0), 0);
  g.Step(1);
  g.deaf[0] = true;  // its acknowledgement is lost: it will be sent again
  g.Step(1);
  g.Step(1);
  g.deaf[0] = false;
  ASSERT_EQ(xk_DD_CountQueuedEntries(g.net[0]), 1u);
  // More than the filter remembers go by before the copy.
  for (uint32_t i = 1; i <= NET_ADDRESS_HISTORY + 8; ++i)
    ASSERT_EQ(SendSequence(g.net[0], g.cls, NET_TO_MEMBER, g.net.Member(0, 1), i), 0);
  for (int i = 0; i < 300 && xk_DD_CountQueuedEntries(g.net[0]) != 0; ++i) g.Step(1);
  ASSERT_EQ(xk_DD_CountQueuedEntries(g.net[0]), 0u);
  ASSERT_EQ(SendSequence(g.net[0], g.cls, NET_TO_MEMBER, g.net.Member(0, 1), NET_ADDRESS_HISTORY + 9), 0);
  g.Step(1);
  EXPECT_EQ(g.traffic[1].received, Iota(NET_ADDRESS_HISTORY + 10));
}

TEST(GuaranteedDelivery, OrderNumbersWrapFrom16383ToZero) {
  GuaranteeNet g(2, NetSimSettings{1, 0, 0, 0, 0, 0}, true);
  xk_DD_SetOrderStart(g.net.Member(0, 1), NET_ORDER_SEND_1, 16383);
  xk_DD_SetOrderStart(g.net.Member(1, 0), NET_ORDER_EXPECTED_1, 16383);
  for (uint32_t i = 0; i < 3; ++i) ASSERT_EQ(SendSequence(g.net[0], g.cls, NET_TO_MEMBER, g.net.Member(0, 1), i), 0);
  g.Step(1);
  EXPECT_EQ(g.traffic[1].received, Iota(3));
  EXPECT_EQ(g.net.Member(1, 0)->orderNumbers[NET_ORDER_EXPECTED_1], 2);
}

TEST(GuaranteedDelivery, GuaranteeTestRunsAHundredMessagesPerStart) {
  GuaranteeNet g(2, NetSimSettings{3, 0, 0, 0, 5, 0}, false);
  static std::vector<std::string>* lines;
  std::vector<std::string> out;
  lines = &out;
  for (size_t i = 0; i < 2; ++i) g.net[i]->debug.console = [](const char* text) { lines->push_back(text); };
  ASSERT_EQ(xk_DD_SetOption(g.net[1], 10, 2), 0);
  xk_DD_GuaranteeTest(g.net[0], 2);
  for (int i = 0; i < 5000 && g.net[0]->guaranteeTest.sent < 100; ++i) g.Step(5);
  for (int i = 0; i < 2000 && xk_DD_CountQueuedEntries(g.net[0]) > 0; ++i) g.Step(5);
  EXPECT_EQ(out.front(), "Starting Guarantee Test\n");
  EXPECT_EQ(g.net[0]->guaranteeTest.sent, 100u);
  EXPECT_EQ(g.net[1]->guaranteeTest.received, 100u);
  EXPECT_EQ(std::count(out.begin(), out.end(), "GT Done 99\n"), 1);
  EXPECT_EQ(std::count(out.begin(), out.end(), "GT Received 100 with 0 duplicates\n"), 1);
  // A second start raises the target by another hundred.
  xk_DD_GuaranteeTest(g.net[0], 3);
  for (int i = 0; i < 5000 && xk_DD_CountQueuedEntries(g.net[0]) + (200 - g.net[0]->guaranteeTest.sent) > 0; ++i)
    g.Step(5);
  EXPECT_EQ(g.net[1]->guaranteeTest.received, 200u);
  // And a third to the member's address, straight to the provider.
  xk_DD_GuaranteeTest(g.net[0], 1);
  for (int i = 0; i < 5000 && xk_DD_CountQueuedEntries(g.net[0]) + (300 - g.net[0]->guaranteeTest.sent) > 0; ++i)
    g.Step(5);
  EXPECT_EQ(g.net[1]->guaranteeTest.received, 300u);
  EXPECT_EQ(g.net[1]->guaranteeTest.duplicates, 0u);
  auto failedLine = [](const std::string& l) { return l.rfind("GT Failed", 0) == 0; };
  EXPECT_EQ(std::count_if(out.begin(), out.end(), failedLine), 0);
  for (size_t i = 0; i < 2; ++i) g.net[i]->debug.console = nullptr;
}

}  // namespace

