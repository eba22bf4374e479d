/*
 * Runs machines over a simulated link and checks how messages are bundled, flushed, delivered,
 * routed and acknowledged. Typically a test queues messages with SendTagged, flushes the sender so
 * that its bundles become datagrams, then updates the receivers, whose handler RecordMessage
 * copies what arrives into the machine's Recorder. The order matters, because an unflushed message
 * stays with its sender and a receiver sees nothing before its update. Fixtures derived from
 * NetSession change the number of machines and the link's settings, and the clock moves only when
 * a test moves it.
 */
#include "engine/net/provider.h"
#include "engine/net/tests/net_test_support.h"

#include <gtest/gtest.h>

using namespace XK;
using namespace XK::nettest;

namespace {

// Sends one message of cls to a destination and stamps its first payload byte.
void SendTagged(NetContext* ctx, uint16_t cls, uint8_t destination, NetMember* member, uint8_t tag,
                uint32_t priority = 0) {
  NetMessage m{};
  m.classWord = cls;
  m.destination = destination;
  m.member = member;
  if (priority) {
    m.options = NET_SEND_PRIORITY;
    m.priority = priority;
  }
  // On success m.message points at the space reserved for the message, and the tag is written
  // there afterwards, so it must be in place before the bundle is flushed. On failure ASSERT
  // returns early and the pointer is not used.
  ASSERT_EQ(xk_DD_SendMessage(ctx, &m), 0);
  m.message[3] = tag;
}

class NetSession : public ::testing::Test {
 protected:
  explicit NetSession(int machines = 3, NetSimSettings settings = {1, 0, 0, 0, 0, 0}) : net(machines, settings) {
    // Sized before any address is taken: each context's user pointer aims at an element, and a
    // later resize could move them.
    seen.resize(static_cast<size_t>(machines));
    for (size_t i = 0; i < seen.size(); ++i) {
      net[i]->user = &seen[i];
      cls = RegisterTestClass(net[i], 0, 8, RecordMessage);
    }
  }
  void UpdateAll() {
    for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(xk_DD_Update(net[i], nullptr), 0);
  }
  std::vector<uint8_t> Tags(size_t machine) {
    std::vector<uint8_t> tags;
    for (const Received& r : seen[machine].messages) tags.push_back(r.bytes[3]);
    return tags;
  }
  SimNet net;
  std::vector<Recorder> seen;
  uint16_t cls = 0;
};

TEST_F(NetSession, AllMembersAndMemberMessagesShareOneDatagram) {
  SendTagged(net[0], cls, NET_TO_ALL, nullptr, 1);
  SendTagged(net[0], cls, NET_TO_MEMBER, net.Member(0, 1), 2);
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  UpdateAll();
  EXPECT_EQ(net.link.DatagramsDelivered(net[1]), 1u);
  // Machine 1 gets its member message ahead of the one to all, though it was queued second; both
  // came in the single datagram.
  EXPECT_EQ(Tags(1), (std::vector<uint8_t>{2, 1}));
  EXPECT_EQ(net.link.DatagramsDelivered(net[2]), 1u);
  EXPECT_EQ(Tags(2), (std::vector<uint8_t>{1}));
  EXPECT_TRUE(seen[0].messages.empty());
  // The datagram numbers run per destination member.
  EXPECT_EQ(net.Member(0, 1)->datagramCounter, 1);
  EXPECT_EQ(xk_DD_GetOption(net[1], 17), 0);
}

TEST_F(NetSession, MemberSetReachesTheNamedMembersOnly) {
  NetMessage m{};
  m.classWord = cls;
  m.destination = NET_TO_MEMBER_SET;
  m.members[0] = net.Member(1, 2);
  m.memberCount = 1;
  ASSERT_EQ(xk_DD_SendMessage(net[1], &m), 0);
  m.message[3] = 9;
  ASSERT_EQ(xk_DD_Flush(net[1], NET_FLUSH_EVERYTHING), 0);
  UpdateAll();
  EXPECT_EQ(Tags(2), (std::vector<uint8_t>{9}));
  EXPECT_TRUE(seen[0].messages.empty());
}

TEST_F(NetSession, UrgentFlushSendsOnlyUrgentBundles) {
  SendTagged(net[0], cls, NET_TO_MEMBER, net.Member(0, 1), 1);
  SendTagged(net[0], cls, NET_TO_MEMBER, net.Member(0, 2), 2, 1);
  // Priority 1 makes only the bundle for machine 2 urgent; the one for machine 1 stays queued with
  // its message until the plain flush below.
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING | NET_FLUSH_URGENT_ONLY), 0);
  UpdateAll();
  EXPECT_TRUE(seen[1].messages.empty());
  EXPECT_EQ(Tags(2), (std::vector<uint8_t>{2}));
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  UpdateAll();
  EXPECT_EQ(Tags(1), (std::vector<uint8_t>{1}));
}

TEST_F(NetSession, LoopbackBundlesAreTakenNewestFirst) {
  SendTagged(net[0], cls, NET_TO_LOOPBACK, nullptr, 1);
  SendTagged(net[0], cls, NET_TO_LOOPBACK, nullptr, 2);
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  SendTagged(net[0], cls, NET_TO_LOOPBACK, nullptr, 3);
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  ASSERT_EQ(xk_DD_Update(net[0], nullptr), 0);
  // Tags 1 and 2 share the first bundle and 3 is alone in the second. The newer bundle is taken
  // first, but within a bundle the sending order holds, hence 3, 1, 2.
  EXPECT_EQ(Tags(0), (std::vector<uint8_t>{3, 1, 2}));
  EXPECT_EQ(seen[0].messages[0].member, xk_DD_LocalMember(net[0]));
  EXPECT_EQ(net[0]->loopbackQueue, nullptr);
}

TEST_F(NetSession, OutageSilencesBothWaysThenTrafficResumes) {
  NetContext* a = net[0];
  ASSERT_EQ(xk_DD_SetOption(a, 1, 15), 0);  // an outage of the default 1000 ms starts now
  SendTagged(a, cls, NET_TO_MEMBER, net.Member(0, 1), 1);
  ASSERT_EQ(xk_DD_Flush(a, NET_FLUSH_EVERYTHING), 0);
  SendTagged(net[1], cls, NET_TO_HOST, nullptr, 2);
  ASSERT_EQ(xk_DD_Flush(net[1], NET_FLUSH_EVERYTHING), 0);
  UpdateAll();
  EXPECT_TRUE(seen[0].messages.empty());
  EXPECT_TRUE(seen[1].messages.empty());
  net.clock.now += 1001;
  SendTagged(a, cls, NET_TO_MEMBER, net.Member(0, 1), 3);
  ASSERT_EQ(xk_DD_Flush(a, NET_FLUSH_EVERYTHING), 0);
  UpdateAll();
  // Message 1 was lost in the outage, not held back, so 3 alone arrives.
  EXPECT_EQ(Tags(1), (std::vector<uint8_t>{3}));
}

TEST_F(NetSession, OwnDatagramsAreDropped) {
  // A broadcast comes back to the sender on a real LAN; the link does not, so hand it one.
  NetPacket own{};
  NetBundle* b = NetTakeBundle(net[0]);
  b->address = NetAddress{NET_ADDRESS_BROADCAST, 0, {}};
  auto receiveOwn = [](NetContext* ctx, NetPacket* p) {
    // Static because p->data still points here after the lambda has returned.
    static uint8_t datagram[NET_DATAGRAM_HEADER] = {12, 0};
    p->data = datagram;
    p->size = sizeof datagram;
    p->source = ctx->transport.localAddress;
    return 0;
  };
  // Dropping the packet is not an error: the call returns 0 and shows the drop by null data.
  ASSERT_EQ(xk_Nal_ReceivePacket(net[0], &own, receiveOwn), 0);
  EXPECT_EQ(own.data, nullptr);
  NetReturnBundle(net[0], b);
}

class NetSessionOfOne : public NetSession {
 protected:
  NetSessionOfOne() : NetSession(1) {}
};

TEST_F(NetSessionOfOne, SessionOfOneSendsNothing) {
  SendTagged(net[0], cls, NET_TO_ALL, nullptr, 1);
  EXPECT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  EXPECT_EQ(net.link.DatagramsDelivered(net[0]), 0u);
  // With no other member to send to, the flush still succeeds and leaves the bundle for all
  // members free again.
  EXPECT_EQ(net[0]->allBundle->flags & NET_BUNDLE_IN_USE, 0);
}

class NetLossyLink : public NetSession {
 protected:
  NetLossyLink() : NetSession(2, NetSimSettings{42, 20, 10, 20, 5, 20}) {}
};

TEST_F(NetLossyLink, LossIsCountedAndEveryDeliveredMessageIsWhole) {
  constexpr int kRounds = 400;
  for (int i = 0; i < kRounds; ++i) {
    SendTagged(net[0], cls, NET_TO_MEMBER, net.Member(0, 1), static_cast<uint8_t>(i));
    ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
    net.clock.now += 10;
    UpdateAll();
  }
  net.clock.now += 1000;
  UpdateAll();
  size_t got = seen[1].messages.size();
  EXPECT_GT(got, kRounds / 2u);
  // The bounds are loose, 200 to 440 for 400 sent: losses lower the count, and the upper one
  // leaves room for messages that arrive twice.
  EXPECT_LT(got, static_cast<size_t>(kRounds * 11 / 10));
  for (const Received& r : seen[1].messages) EXPECT_EQ(r.length, 8u);
  EXPECT_GT(xk_DD_GetOption(net[1], 17), 0);  // gaps in the datagram numbers
  EXPECT_EQ(net[1]->counters.datagramsRejected, 0u);
}

}  // namespace

namespace {

TEST_F(NetSession, RoutedMessagesTravelThroughTheRoutingMember) {
  uint16_t routed = 0;
  for (size_t i = 0; i < 3; ++i) {
    routed = RegisterTestClass(net[i], NET_CLASS_ROUTED, 8, RecordMessage);
    xk_DD_SetRouting(net[i], 2);
    net.Member(i, 1)->routingGroup = 1;
    net.Member(i, 2)->routingGroup = 2;
    net[i]->routingTable[1] = 1;
  }
  net[0]->routingTable[2] = 1;  // machine 0 reaches group 2 only through machine 1
  net[1]->routingTable[2] = 2;
  NetMessage m{};
  m.classWord = routed;
  m.destination = NET_TO_MEMBER;
  m.member = net.Member(0, 2);
  ASSERT_EQ(xk_DD_SendMessage(net[0], &m), 0);
  EXPECT_EQ(NetRead16(m.message) & NET_WORD_MODE_MASK, 0x1000);
  for (int i = 3; i < 8; ++i) m.message[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  ASSERT_EQ(xk_DD_Update(net[1], nullptr), 0);
  EXPECT_TRUE(seen[1].messages.empty());  // relayed on, not delivered here
  // Machine 1 queues the relayed message during its update, so it needs a flush of its own before
  // machine 2 can see it.
  ASSERT_EQ(xk_DD_Flush(net[1], NET_FLUSH_EVERYTHING), 0);
  ASSERT_EQ(xk_DD_Update(net[2], nullptr), 0);
  ASSERT_EQ(seen[2].messages.size(), 1u);
  const Received& r = seen[2].messages[0];
  // The mode bits of the class word were 0x1000 when sent and are 0x7000 on arrival, while the
  // length and payload are unchanged.
  EXPECT_EQ(r.classWord & NET_WORD_MODE_MASK, 0x7000);
  EXPECT_EQ(r.length, 8u);
  EXPECT_EQ(r.member, net.Member(2, 0));  // the machine that first sent it
  for (int i = 3; i < 8; ++i) EXPECT_EQ(r.bytes[static_cast<size_t>(i)], i);
}

struct GuaranteeCalls {
  int acknowledged = 0, tested = 0;
};
GuaranteeCalls* gGuaranteeCalls = nullptr;

TEST_F(NetSession, LoopbackGuaranteedMessagesAreNeitherAcknowledgedNorTested) {
  GuaranteeCalls calls;
  gGuaranteeCalls = &calls;
  NetContext* a = net[0];
  a->guarantee.acknowledge = [](NetContext*, const NetReceivedMessage*, uint16_t) { ++gGuaranteeCalls->acknowledged; };
  a->guarantee.checkNumber = [](NetContext*, const NetReceivedMessage*, uint16_t, bool) {
    ++gGuaranteeCalls->tested;
    return NET_NUMBER_NEW;
  };
  // The same guaranteed message (number 5) once from the loopback queue and once from machine 1.
  std::vector<uint8_t> d(NET_DATAGRAM_HEADER, 0);
  // The class word is little-endian, cls in the low byte and 0x08 in the high one, and the number
  // 5 follows the eight message bytes as 5, 0. That is why ten bytes go in but the length is
  // reported as 8.
  const uint8_t message[] = {static_cast<uint8_t>(cls), 0x08, 8, 0, 0, 0, 0, 0, 5, 0};
  d.insert(d.end(), std::begin(message), std::end(message));
  NetPacket p{};
  p.data = d.data();
  p.size = static_cast<uint32_t>(d.size());
  p.source = a->loopbackAddress;
  EXPECT_TRUE(xk_DD_ReceiveDatagram(a, p));
  EXPECT_EQ(calls.acknowledged + calls.tested, 0);
  p.source = net.link.AddressOf(net[1]);
  p.member = net.Member(0, 1);
  EXPECT_TRUE(xk_DD_ReceiveDatagram(a, p));
  EXPECT_EQ(calls.acknowledged, 1);
  EXPECT_EQ(calls.tested, 1);
  EXPECT_EQ(seen[0].messages.size(), 2u);
  EXPECT_EQ(seen[0].messages[1].length, 8u);
  // The fixture's machines outlive this test body, so the hooks are removed before the pointer
  // they use is cleared.
  a->guarantee = NetGuaranteeHooks{};
  gGuaranteeCalls = nullptr;
}

}  // namespace
