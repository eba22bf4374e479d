// A machine the session dropped learns it: on the simulated link machine 0 hosts, drops member 2
// (as it does a member silent too long), and member 2 goes on sending as if nothing happened.
#include "engine/net/session.h"
#include "engine/net/tests/net_test_support.h"

#include <gtest/gtest.h>

using namespace XK;
using namespace XK::nettest;

namespace {

class RemovedNotice : public ::testing::Test {
 protected:
  void SetUp() override {
    net = std::make_unique<SimNet>(3);
    // The host drops member 2 and tells member 1 so.
    ASSERT_EQ(xk_Nal_MemberLeft(M(0), net->Member(0, 2), true, true), 0);
    Pump(100);
    ASSERT_EQ(net->Member(1, 2), nullptr) << "member 1 was told member 2 left";
  }
  NetContext* M(int i) { return (*net)[static_cast<size_t>(i)]; }
  void Pump(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 10) {
      net->clock.now += 10;
      for (size_t i = 0; i < 3; ++i) {
        xk_DD_Flush(M(static_cast<int>(i)), NET_FLUSH_EVERYTHING);
        xk_DD_Update(M(static_cast<int>(i)), nullptr);
      }
    }
  }
  // A heartbeat request (any message will do) from machine `from` to machine `to`.
  void Send(int from, int to) {
    NetMessage m{};
    m.classWord = NAL_HEARTBEAT_REQUEST;
    m.destination = NET_TO_ADDRESS;
    m.address = net->link.AddressOf(M(to));
    ASSERT_EQ(xk_DD_SendMessage(M(from), &m), 0);
    xk_DD_Flush(M(from), NET_FLUSH_EVERYTHING);
  }
  uint32_t NoticesSentBy(int i) {
    NetMessageClass record{};
    record.id = M(i)->nal.removedClass;
    EXPECT_EQ(xk_DD_GetClassRecord(M(i), &record), 0);
    return record.messagesSent;
  }

  std::unique_ptr<SimNet> net;
};

// The dropped machine's datagrams are answered with the notice, which it takes from the host (a
// live member of its session): it knows it was dropped, and by whom. A member still in the
// session gets no notice.
TEST_F(RemovedNotice, TheDroppedMachineIsToldAndAMemberIsNot) {
  EXPECT_FALSE(xk_Nal_WasRemoved(M(2)));
  Send(1, 0);
  Pump(50);
  EXPECT_EQ(NoticesSentBy(0), 0u) << "member 1 is still a member";
  EXPECT_FALSE(xk_Nal_WasRemoved(M(1)));
  Send(2, 0);
  Pump(50);
  int by = -1;
  EXPECT_TRUE(xk_Nal_WasRemoved(M(2), &by));
  EXPECT_EQ(by, 0);
  // Member 1 no longer counts member 2 either: it tells it too.
  Send(2, 1);
  Pump(50);
  EXPECT_EQ(NoticesSentBy(1), 1u);
}

// At most one notice a second for one dropped member, however much it sends; the next second
// gets the next.
TEST_F(RemovedNotice, NoticesAreBoundedByRate) {
  for (int i = 0; i < 20; ++i) {
    Send(2, 0);
    Pump(20);
  }
  EXPECT_EQ(NoticesSentBy(0), 1u);
  Pump(NET_REMOVED_NOTICE_INTERVAL);
  Send(2, 0);
  Pump(20);
  EXPECT_EQ(NoticesSentBy(0), 2u);
}

// Two machines that dropped each other never answer each other's notices (nor act on them): the
// notice counts only from a live member, and a datagram that carries one is not answered.
TEST_F(RemovedNotice, MachinesThatDroppedEachOtherDoNotTradeNotices) {
  // Member 2 drops the host in turn.
  ASSERT_EQ(xk_Nal_MemberLeft(M(2), net->Member(2, 0), true, false), 0);
  Send(2, 0);
  Pump(3000);
  EXPECT_EQ(NoticesSentBy(0), 1u);
  EXPECT_EQ(NoticesSentBy(2), 0u) << "the host's notice is not answered";
  EXPECT_FALSE(xk_Nal_WasRemoved(M(2))) << "a notice from a machine it dropped itself counts for nothing";
}

}  // namespace
