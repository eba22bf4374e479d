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
  ASSERT_EQ(xk_DD_SendMessage(ctx, &m), 0);
  m.message[3] = tag;
}

class SessionTest : public ::testing::Test {
 protected:
  explicit SessionTest(int machines = 3, NetSimSettings settings = {1, 0, 0, 0, 0, 0}) : net(machines, settings) {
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

TEST_F(SessionTest, AllMembersAndMemberMessagesShareOneDatagram) {
  SendTagged(net[0], cls, NET_TO_ALL, nullptr, 1);
  SendTagged(net[0], cls, NET_TO_MEMBER, net.Member(0, 1), 2);
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  UpdateAll();
  EXPECT_EQ(net.link.DatagramsDelivered(net[1]), 1u);
  EXPECT_EQ(Tags(1), (std::vector<uint8_t>{2, 1}));
  EXPECT_EQ(net.link.DatagramsDelivered(net[2]), 1u);
  EXPECT_EQ(Tags(2), (std::vector<uint8_t>{1}));
  EXPECT_TRUE(seen[0].messages.empty());
  // The datagram numbers run per destination member.
  EXPECT_EQ(net.Member(0, 1)->datagramCounter, 1);
  EXPECT_EQ(xk_DD_GetOption(net[1], 17), 0);
}

TEST_F(SessionTest, MemberSetReachesTheNamedMembersOnly) {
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

TEST_F(SessionTest, UrgentFlushSendsOnlyUrgentBundles) {
  SendTagged(net[0], cls, NET_TO_MEMBER, net.Member(0, 1), 1);
  SendTagged(net[0], cls, NET_TO_MEMBER, net.Member(0, 2), 2, 1);
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING | NET_FLUSH_URGENT_ONLY), 0);
  UpdateAll();
  EXPECT_TRUE(seen[1].messages.empty());
  EXPECT_EQ(Tags(2), (std::vector<uint8_t>{2}));
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  UpdateAll();
  EXPECT_EQ(Tags(1), (std::vector<uint8_t>{1}));
}

TEST_F(SessionTest, LoopbackBundlesAreTakenNewestFirst) {
  SendTagged(net[0], cls, NET_TO_LOOPBACK, nullptr, 1);
  SendTagged(net[0], cls, NET_TO_LOOPBACK, nullptr, 2);
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  SendTagged(net[0], cls, NET_TO_LOOPBACK, nullptr, 3);
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  ASSERT_EQ(xk_DD_Update(net[0], nullptr), 0);
  EXPECT_EQ(Tags(0), (std::vector<uint8_t>{3, 1, 2}));
  EXPECT_EQ(seen[0].messages[0].member, xk_DD_LocalMember(net[0]));
  EXPECT_EQ(net[0]->loopbackQueue, nullptr);
}

TEST_F(SessionTest, OutageSilencesBothWaysThenTrafficResumes) {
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
  EXPECT_EQ(Tags(1), (std::vector<uint8_t>{3}));
}

TEST_F(SessionTest, OwnDatagramsAreDropped) {
  // A broadcast comes back to the sender on a real LAN; the link does not, so hand it one.
  NetPacket own{};
  NetBundle* b = NetTakeBundle(net[0]);
  b->address = NetAddress{NET_ADDRESS_BROADCAST, 0, {}};
  auto receiveOwn = [](NetContext* ctx, NetPacket* p) {
    static uint8_t datagram[NET_DATAGRAM_HEADER] = {12, 0};
    p->data = datagram;
    p->size = sizeof datagram;
    p->source = ctx->transport.localAddress;
    return 0;
  };
  ASSERT_EQ(xk_Nal_ReceivePacket(net[0], &own, receiveOwn), 0);
  EXPECT_EQ(own.data, nullptr);
  NetReturnBundle(net[0], b);
}

class AllMembersAloneTest : public SessionTest {
 protected:
  AllMembersAloneTest() : SessionTest(1) {}
};

TEST_F(AllMembersAloneTest, SessionOfOneSendsNothing) {
  SendTagged(net[0], cls, NET_TO_ALL, nullptr, 1);
  EXPECT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  EXPECT_EQ(net.link.DatagramsDelivered(net[0]), 0u);
  EXPECT_EQ(net[0]->allBundle->flags & NET_BUNDLE_IN_USE, 0);
}

class LossyLinkTest : public SessionTest {
 protected:
  LossyLinkTest() : SessionTest(2, NetSimSettings{42, 20, 10, 20, 5, 20}) {}
};

TEST_F(LossyLinkTest, LossIsCountedAndEveryDeliveredMessageIsWhole) {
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
  EXPECT_LT(got, static_cast<size_t>(kRounds * 11 / 10));
  for (const Received& r : seen[1].messages) EXPECT_EQ(r.length, 8u);
  EXPECT_GT(xk_DD_GetOption(net[1], 17), 0);  // gaps in the datagram numbers
  EXPECT_EQ(net[1]->counters.datagramsRejected, 0u);
}

}  // namespace
