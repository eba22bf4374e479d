/*
 * Checks how guaranteed messages are filtered, ordered and acknowledged on arrival, and how queued
 * entries end without a normal delivery. Arrive and Reply build datagrams byte by byte and pass
 * them through Deliver into machine 0, whose traffic handlers record what got through in
 * traffic[0]. Other tests call the duplicate filter and the counters directly. Nothing steps the
 * link here: time moves only where a test advances the clock, and queued messages go out only on
 * an explicit flush.
 */
#include "engine/net/tests/guarantee_support.h"

#include <gtest/gtest.h>

using namespace XK;
using namespace XK::nettest;

namespace {

// Machine 0 of two receives datagrams made by hand as if machine 1 had sent them.
class GuaranteeReceive : public ::testing::Test {
 protected:
  GuaranteeReceive() : net(3) {
    for (size_t i = 0; i < 3; ++i) {
      traffic[i].clock = &net.clock;
      net[i]->user = &traffic[i];
      // Every machine registers the two classes in the same order, so the ids kept from the last
      // one are used for machine 0 as well.
      ordered = RegisterTrafficClass(net[i], true);
      plain = RegisterTrafficClass(net[i], false);
    }
  }
  // One guaranteed message of cls (ordered when order >= 0) from machine `from`.
  bool Arrive(uint16_t cls, uint32_t sequence, uint16_t number, int order = -1, size_t from = 1) {
    std::vector<uint8_t> d(NET_DATAGRAM_HEADER + 8, 0);
    uint16_t word = static_cast<uint16_t>(cls | NET_WORD_GUARANTEE | (order >= 0 ? NET_WORD_ORDER : 0));
    NetWrite16(d.data() + 12, word);
    d[14] = 8;
    NetWrite32(d.data() + 16, sequence);
    d.resize(d.size() + 2);
    // The guarantee number sits right behind the 8-byte message, and the order word, if there is
    // one, behind that. Without an order the datagram ends at the number.
    NetWrite16(d.data() + 20, number);
    if (order >= 0) {
      d.resize(d.size() + 2);
      NetWrite16(d.data() + 22, static_cast<uint16_t>(order));
    }
    return Deliver(d, from);
  }
  bool Reply(uint16_t number, size_t from) {
    std::vector<uint8_t> d(NET_DATAGRAM_HEADER + 4, 0);
    d[12] = 8;  // "xkNmDdGuaranteereply"
    // The acknowledged number takes the place where Arrive puts the length. The class word has no
    // guarantee flag, so the reply carries no number of its own.
    NetWrite16(d.data() + 14, number);
    return Deliver(d, from);
  }
  // The result only tells that the datagram was accepted as such: it is true for duplicates and
  // refused messages too, so tests must look at traffic[0] to see what was delivered.
  bool Deliver(const std::vector<uint8_t>& d, size_t from) {
    NetPacket p{};
    p.data = d.data();
    p.size = static_cast<uint32_t>(d.size());
    p.member = net.Member(0, from);
    p.source = net.link.AddressOf(net[from]);
    return xk_DD_ReceiveDatagram(net[0], p);
  }
  SimNet net;
  Traffic traffic[3];
  uint16_t ordered = 0, plain = 0;
};

struct OrderCase {
  const char* name;
  uint16_t start;
  // 0x8000 selects channel 1, 0x4000 marks a resync, and the low 14 bits are the order number:
  // 0xBFFF is number 16383 on channel 1.
  std::vector<int> arrivals;  // order words
  // The whole list of delivered sequences after each arrival, not just what that arrival added.
  std::vector<std::vector<uint32_t>> deliveredAfter;
};

// In the case with held ones before a resync, 2 is held because 0 is expected; the resync to 4
// then releases 2 ahead of itself and gives up waiting for 0, 1 and 3.
const OrderCase kOrderCases[] = {
    {"3-1-2 is delivered 1, 2, 3 (3 when 2 arrives)", 1, {0x8003, 0x8001, 0x8002}, {{}, {1}, {1, 2, 3}}},
    {"a copy of a delivered number is dropped", 0, {0x8000, 0x8001, 0x8000}, {{0}, {0, 1}, {0, 1}}},
    {"a copy of a held number is kept once", 0, {0x8002, 0x8002, 0x8000, 0x8001}, {{}, {}, {0}, {0, 1, 2}}},
    {"resync moves the expected number ahead", 0, {0x8000 | 0x4005, 0x8006}, {{5}, {5, 6}}},
    {"resync after held ones delivers those first", 0, {0x8002, 0x8000 | 0x4004}, {{}, {2, 4}}},
    {"16383 is followed by 0", 16383, {0x8000, 0xBFFF, 0x8001}, {{}, {16383, 0}, {16383, 0, 1}}},
    {"channel 0 keeps its own count", 0, {0x0001, 0x8000, 0x0000}, {{}, {0}, {0, 0, 1}}},
};

TEST_F(GuaranteeReceive, OrderedArrivals) {
  // The number runs on through all cases, so even copies get a fresh one. The duplicate filter
  // lets them pass and the order logic alone decides.
  uint16_t number = 2000;
  for (const OrderCase& c : kOrderCases) {
    SCOPED_TRACE(c.name);
    NetMember* sender = net.Member(0, 1);
    // Held messages and expected numbers belong to the member and would leak into the next case.
    // Both channels are reset because the last case uses both.
    xk_DD_FreeHoldLists(net[0], sender);
    xk_DD_SetOrderStart(sender, NET_ORDER_EXPECTED_1, c.start);
    xk_DD_SetOrderStart(sender, NET_ORDER_CHANNEL_0, c.start);
    traffic[0].received.clear();
    for (size_t i = 0; i < c.arrivals.size(); ++i) {
      uint32_t sequence = static_cast<uint32_t>(c.arrivals[i] & NET_ORDER_MASK);
      ASSERT_TRUE(Arrive(ordered, sequence, number++, c.arrivals[i]));
      EXPECT_EQ(traffic[0].received, c.deliveredAfter[i]) << "after arrival " << i;
    }
  }
}

TEST_F(GuaranteeReceive, LateCopyBeyondTheDuplicateWindowIsNotDeliveredTwice) {
  // Uses numbers 1000 to 1069, so a history of 64 reaches back only to 1006.
  for (uint16_t i = 0; i < 70; ++i) ASSERT_TRUE(Arrive(ordered, i, static_cast<uint16_t>(1000 + i), 0x8000 | i));
  ASSERT_EQ(traffic[0].received.size(), 70u);
  // Number 1001 left the 64-number history long ago; the order number still knows it.
  ASSERT_TRUE(Arrive(ordered, 1, 1001, 0x8001));
  EXPECT_EQ(traffic[0].received.size(), 70u);
  // The old copy must be dropped rather than held, where it would wait for a turn that has already
  // passed.
  EXPECT_EQ(net.Member(0, 1)->holdLists[0], nullptr);
}

TEST_F(GuaranteeReceive, DuplicateHistoryHoldsTheLast64Numbers) {
  NetAddress a = net.link.AddressOf(net[1]);
  for (uint16_t n = 0; n < 65; ++n) EXPECT_FALSE(xk_DD_IsDuplicate(net[0], a, n, nullptr)) << n;
  EXPECT_FALSE(xk_DD_IsDuplicate(net[0], a, 0, nullptr));  // the 65th overwrote it
  EXPECT_TRUE(xk_DD_IsDuplicate(net[0], a, 64, nullptr));
  // The next expected number follows the one recorded last, the repeated 0, and not the highest
  // seen, 64.
  EXPECT_EQ(xk_DD_NextExpectedNumber(net[0], a), 1);
  // A relaxed class takes a repeat from an address silent for more than 2000 ms.
  net.clock.now += 2000;
  // Exactly 2000 ms of silence is not enough yet. The next step adds 2001, which is over the limit
  // even if this refused repeat counted as a sign of life.
  EXPECT_TRUE(xk_DD_IsDuplicate(net[0], a, 64, nullptr, true));
  net.clock.now += 2001;
  EXPECT_FALSE(xk_DD_IsDuplicate(net[0], a, 64, nullptr, true));
  xk_DD_ResetAddressHistory(net[0], a);
  EXPECT_FALSE(xk_DD_IsDuplicate(net[0], a, 64, nullptr));
  // The address was heard from just now and the clock has not moved, so its silence is 0; an
  // address without a record reports 100000 instead.
  EXPECT_EQ(xk_DD_AddressSilence(net[0], a), 0u);
  NetAddress unknown = a;
  unknown.bytes[7] = 99;
  EXPECT_EQ(xk_DD_AddressSilence(net[0], unknown), 100000u);
  EXPECT_EQ(xk_DD_NextExpectedNumber(net[0], unknown), 0);
}

TEST_F(GuaranteeReceive, AFullAddressTableGivesAStrangersEntryToTheNextSender) {
  const uint8_t ip[4] = {10, 9, 0, 0};
  auto addressOf = [&ip](int i) {
    uint8_t x[4] = {ip[0], ip[1], static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
    return xk_Net_InetAddress(x, 1000);
  };
  // Address 31 is tied to a member and, like address 0, recorded before the clock moves. Both are
  // equally old later, so only the tie to the member can save its entry.
  EXPECT_FALSE(xk_DD_IsDuplicate(net[0], addressOf(31), 1, net.Member(0, 1)));
  // Something is still being sent to the stranger that will be silent longest (0).
  EXPECT_FALSE(xk_DD_IsDuplicate(net[0], addressOf(0), 1, nullptr));
  NetMessage m{};
  m.classWord = plain;
  m.destination = NET_TO_ADDRESS;
  m.address = addressOf(0);
  ASSERT_EQ(xk_DD_SendMessage(net[0], &m), 0);
  const uint32_t queued = net[0]->queue.count;
  // Addresses 1 to 30 bring the table to 32 entries. The 10 ms steps leave address 0 the longest
  // silent of the strangers.
  for (int i = 1; i < 31; ++i) {
    net.clock.now += 10;
    EXPECT_FALSE(xk_DD_IsDuplicate(net[0], addressOf(i), 1, nullptr));
  }
  // A 33rd sender takes that stranger's entry at once, the member's never; what was being sent
  // to the stranger is given up (its resends would go to the new address).
  EXPECT_EQ(xk_DD_CheckNumber(net[0], addressOf(32), 1, nullptr), NET_NUMBER_NEW);
  EXPECT_EQ(net[0]->queue.count, queued - 1);
  EXPECT_EQ(xk_DD_AddressSilence(net[0], addressOf(0)), 100000u);
  EXPECT_EQ(xk_DD_CheckNumber(net[0], addressOf(31), 1, nullptr), NET_NUMBER_SEEN);

  // With every entry a member's, a new sender is refused: neither delivered nor acknowledged, so
  // it sends again.
  for (NetAddressRecord& rec : net[0]->addressTable) rec.member = net.Member(0, 1)->handle;
  EXPECT_EQ(xk_DD_CheckNumber(net[0], addressOf(40), 1, nullptr), NET_NUMBER_REFUSED);
  std::vector<uint8_t> d(NET_DATAGRAM_HEADER + 10, 0);
  NetWrite16(d.data() + 12, static_cast<uint16_t>(plain | NET_WORD_GUARANTEE));
  d[14] = 8;
  NetWrite16(d.data() + 20, 2);
  NetPacket p{};
  p.data = d.data();
  p.size = static_cast<uint32_t>(d.size());
  p.source = addressOf(41);
  // Class 8 is the reply that Reply builds by hand, so an unchanged count means that no
  // acknowledgement was made.
  const uint32_t repliesBefore = net[0]->classes[8].messagesSent;
  ASSERT_TRUE(xk_DD_ReceiveDatagram(net[0], p));
  EXPECT_TRUE(traffic[0].received.empty());
  EXPECT_EQ(net[0]->classes[8].messagesSent, repliesBefore) << "a refused message is not acknowledged";
}

TEST_F(GuaranteeReceive, AfterAPrejoinOnlyLaterNumbersAreAccepted) {
  NetAddress a = net.link.AddressOf(net[1]);
  EXPECT_FALSE(xk_DD_IsDuplicate(net[0], a, 990, nullptr));
  // From here on numbers below 1000 count as duplicates, whether seen before (990) or not (999).
  xk_DD_AcceptNumbersFrom(net[0], a, net.Member(0, 1), 1000);
  EXPECT_TRUE(xk_DD_IsDuplicate(net[0], a, 999, nullptr));
  EXPECT_TRUE(xk_DD_IsDuplicate(net[0], a, 990, nullptr));
  EXPECT_FALSE(xk_DD_IsDuplicate(net[0], a, 1000, nullptr));
  // The floor follows the sender all the way round the 16-bit counter.
  for (uint32_t n = 1000; n < 1000 + 3 * 65536; n += 97)
    ASSERT_FALSE(xk_DD_IsDuplicate(net[0], a, static_cast<uint16_t>(n + 1), nullptr)) << n;
  // Through the walk: refused, but acknowledged.
  xk_DD_AcceptNumbersFrom(net[0], a, net.Member(0, 1), 5000);
  ASSERT_TRUE(Arrive(plain, 1, 4999));
  EXPECT_TRUE(traffic[0].received.empty());
  // A bundle filled beyond its header holds the acknowledgement waiting to go out; without it the
  // sender would keep repeating a message that is never taken.
  EXPECT_TRUE(net.Member(0, 1)->bundle && net.Member(0, 1)->bundle->usedBytes > NET_DATAGRAM_HEADER);
  ASSERT_TRUE(Arrive(plain, 2, 5000));
  EXPECT_EQ(traffic[0].received, (std::vector<uint32_t>{2}));
}

TEST_F(GuaranteeReceive, CounterStartsAt666AndIsRaisedOnlyForward) {
  NetContext* c = net[0];
  EXPECT_EQ(xk_DD_GuaranteeCounter(c), 666);
  c->guaranteeCounter = 700;
  EXPECT_FALSE(xk_DD_RaiseGuaranteeCounter(c, 500));
  EXPECT_EQ(xk_DD_GuaranteeCounter(c), 700);
  EXPECT_TRUE(xk_DD_RaiseGuaranteeCounter(c, 800));
  EXPECT_EQ(xk_DD_GuaranteeCounter(c), 800);
  // A host follows a pre-joining machine only up to 7999 ahead.
  EXPECT_FALSE(xk_DD_RaiseGuaranteeCounter(c, 800 + 8000, 7999));
  EXPECT_TRUE(xk_DD_RaiseGuaranteeCounter(c, 800 + 7999, 7999));
  // Order starts keep 14 bits.
  xk_DD_SetOrderStart(net.Member(0, 1), NET_ORDER_CHANNEL_0, 0xC005);
  EXPECT_EQ(net.Member(0, 1)->orderNumbers[NET_ORDER_CHANNEL_0], 5);
}

TEST_F(GuaranteeReceive, RepliesCountOnlyFromTheAddressee) {
  ASSERT_EQ(SendSequence(net[0], plain, NET_TO_MEMBER, net.Member(0, 1), 3), 0);
  // The counter holds the number to be given out next, so the message just queued has the one
  // before it.
  uint16_t number = static_cast<uint16_t>(xk_DD_GuaranteeCounter(net[0]) - 1);
  ASSERT_TRUE(Reply(number, 1));  // not sent yet: nothing to acknowledge
  EXPECT_EQ(xk_DD_CountQueuedEntries(net[0]), 1u);
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  // Now that the entry has been sent, a reply can count, but machine 2 is not the addressee, and
  // the number after it belongs to no entry.
  ASSERT_TRUE(Reply(number, 2));
  EXPECT_EQ(xk_DD_CountQueuedEntries(net[0]), 1u);
  ASSERT_TRUE(Reply(static_cast<uint16_t>(number + 1), 1));
  EXPECT_EQ(xk_DD_CountQueuedEntries(net[0]), 1u);
  ASSERT_TRUE(Reply(number, 1));
  EXPECT_EQ(xk_DD_CountQueuedEntries(net[0]), 0u);
  EXPECT_EQ(traffic[0].delivered, (std::vector<uint32_t>{3}));
}

TEST_F(GuaranteeReceive, DepartingMembersEndTheirEntries) {
  ASSERT_EQ(SendSequence(net[0], plain, NET_TO_ALL, nullptr, 1), 0);
  ASSERT_EQ(SendSequence(net[0], plain, NET_TO_MEMBER, net.Member(0, 2), 2), 0);
  // The entry to all members still waits for machine 2, so nothing completes yet. When machine 2
  // leaves as well, both entries end as delivered, in queue order.
  ASSERT_EQ(xk_DD_DestroyMember(net[0], net.link.AddressOf(net[1]), false), 0);
  EXPECT_TRUE(traffic[0].delivered.empty());
  ASSERT_EQ(xk_DD_DestroyMember(net[0], net.link.AddressOf(net[2]), true), 0);
  EXPECT_EQ(traffic[0].delivered, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(xk_DD_CountQueuedEntries(net[0]), 0u);
  EXPECT_TRUE(traffic[0].failed.empty());
}

TEST_F(GuaranteeReceive, AMemberWhoseSendFailedLosesItsEntriesSilently) {
  ASSERT_EQ(SendSequence(net[0], plain, NET_TO_MEMBER, net.Member(0, 1), 1), 0);
  net.Member(0, 1)->flags |= NET_MEMBER_SEND_FAILED;
  // The flush is what removes the entries of a flagged member, and neither the delivered nor the
  // failed handler runs for them.
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  EXPECT_EQ(xk_DD_CountQueuedEntries(net[0]), 0u);
  EXPECT_TRUE(traffic[0].delivered.empty());
  EXPECT_TRUE(traffic[0].failed.empty());
}

TEST_F(GuaranteeReceive, DestinationsThatCannotBeQueued) {
  NetMessage m{};
  m.classWord = plain;
  m.destination = NET_TO_PLAYER;
  m.player = 3;
  EXPECT_EQ(xk_DD_SendMessage(net[0], &m), ERR_INVALID_HANDLE);
  m.destination = NET_TO_MEMBER;
  m.member = nullptr;
  EXPECT_EQ(xk_DD_SendMessage(net[0], &m), ERR_DD_MEMBER);
  EXPECT_EQ(xk_DD_CountQueuedEntries(net[0]), 0u);
  // An all-members message in a session of one has nobody to wait for.
  for (size_t i = 1; i < 3; ++i) ASSERT_EQ(xk_DD_DestroyMember(net[0], net.link.AddressOf(net[i]), true), 0);
  // The send itself succeeds, but with no other member left the entry is not kept in the queue.
  ASSERT_EQ(SendSequence(net[0], plain, NET_TO_ALL, nullptr, 1), 0);
  EXPECT_EQ(xk_DD_CountQueuedEntries(net[0]), 0u);
}

}  // namespace
