#include "engine/net/tests/net_test_support.h"

#include <gtest/gtest.h>

using namespace XK;
using namespace XK::nettest;

namespace {

// Datagrams built byte by byte, as a peer (or an attacker) would put them on the wire.
struct Datagram {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(NET_DATAGRAM_HEADER, 0);
  Datagram& Message(uint16_t word, uint32_t length, bool longLength = false) {
    size_t at = bytes.size();
    bytes.resize(at + length, 0xAB);
    if (longLength) word |= NET_WORD_LONG_LENGTH;
    NetWrite16(&bytes[at], word);
    if (longLength)
      NetWrite16(&bytes[at + 2], length);
    else if (length > 2)
      bytes[at + 2] = static_cast<uint8_t>(length);
    return *this;
  }
  Datagram& Raw(std::initializer_list<uint8_t> raw) {
    bytes.insert(bytes.end(), raw);
    return *this;
  }
  Datagram& Cut(size_t n) {
    bytes.resize(bytes.size() - n);
    return *this;
  }
};

class NetWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    for (size_t i = 0; i < 2; ++i) {
      net[i]->user = &seen;
      cls = RegisterTestClass(net[i], 0, 8, RecordMessage);
      fixed = RegisterTestClass(net[i], NET_CLASS_FIXED_LENGTH, 6, RecordMessage);
      NetMessageClass c{};
      c.length = 10;
      c.minimumLength = 10;
      c.receive = RecordMessage;
      xk_DD_RegisterMessageClass(net[i], &c);
      atLeastTen = c.id;
    }
    ASSERT_EQ(xk_DD_SetNotificationHandler(net[1], 0x8007, RecordMessage), 0);
  }
  // Hands the datagram to machine 1 as if machine 0 had sent it.
  bool Receive(const Datagram& d) {
    NetPacket p{};
    p.data = d.bytes.data();
    p.size = static_cast<uint32_t>(d.bytes.size());
    p.source = net.link.AddressOf(net[0]);
    p.member = net.Member(1, 0);
    return xk_DD_ReceiveDatagram(net[1], p);
  }
  SimNet net{2};
  Recorder seen;
  uint16_t cls = 0, fixed = 0, atLeastTen = 0;
};

TEST_F(NetWalk, MalformedDatagramsAreDroppedWhole) {
  const uint16_t joined = 5;  // the class of notification 0x8007
  struct Case {
    const char* name;
    Datagram datagram;
  } cases[] = {
      {"11 bytes", Datagram{}.Cut(1)},
      {"last message one byte past the end", Datagram{}.Message(cls, 8).Message(cls, 8).Cut(1)},
      {"1265 bytes at a limit of 1264", Datagram{}.Message(cls, 1253, true)},
      {"unknown class", Datagram{}.Message(cls, 8).Message(300, 8)},
      {"zero-size message", Datagram{}.Message(cls, 8).Raw({static_cast<uint8_t>(cls), 0, 0})},
      {"length byte inside its own header", Datagram{}.Raw({static_cast<uint8_t>(cls), 0, 2})},
      {"long length shorter than its header", Datagram{}.Raw({static_cast<uint8_t>(cls), 0x04, 3, 0})},
      {"a class word cut in half", Datagram{}.Message(cls, 8).Raw({static_cast<uint8_t>(cls)})},
      {"shorter than the class allows", Datagram{}.Message(atLeastTen, 9)},
      {"notification id from the network", Datagram{}.Message(0x8007, 8)},
      {"notification class from the network", Datagram{}.Message(joined, 8)},
      {"relay to one member, routing off", Datagram{}.Message(static_cast<uint16_t>(cls | 0x1000), 8).Raw({1})},
      {"relay to routing members, routing off", Datagram{}.Message(static_cast<uint16_t>(cls | 0x3000), 8)},
      {"relayed, routing off", Datagram{}.Message(static_cast<uint16_t>(cls | 0x7000), 8).Raw({1})},
      {"undefined addressing mode", Datagram{}.Message(static_cast<uint16_t>(cls | 0x2000), 8)},
      {"id bits name no class, length bit set", Datagram{}.Message(static_cast<uint16_t>(0x1FF), 8, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.messages.clear();
    NetCounters before = net[1]->counters;
    EXPECT_FALSE(Receive(c.datagram));
    EXPECT_TRUE(seen.messages.empty());
    EXPECT_EQ(net[1]->counters.datagramsRejected, before.datagramsRejected + 1);
    EXPECT_EQ(net[1]->counters.datagramsReceived, before.datagramsReceived);
    EXPECT_EQ(net[1]->counters.messagesReceived, before.messagesReceived);
  }
}

TEST_F(NetWalk, WellFormedDatagramsAtTheLimits) {
  struct Case {
    const char* name;
    Datagram datagram;
    size_t messages;
  } cases[] = {
      {"header only", Datagram{}, 0},
      {"1264 bytes at a limit of 1264", Datagram{}.Message(cls, 1252, true), 1},
      {"fixed, long and short messages", Datagram{}.Message(fixed, 6).Message(cls, 300, true).Message(cls, 3), 3},
      {"at the class minimum", Datagram{}.Message(atLeastTen, 10), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen.messages.clear();
    uint32_t before = net[1]->counters.datagramsReceived;
    EXPECT_TRUE(Receive(c.datagram));
    EXPECT_EQ(seen.messages.size(), c.messages);
    EXPECT_EQ(net[1]->counters.datagramsReceived, before + 1);
  }
}

TEST_F(NetWalk, OutsideASessionOnlyClassesThatAllowItAreDelivered) {
  uint16_t outside = 0;
  for (size_t i = 0; i < 2; ++i) outside = RegisterTestClass(net[i], NET_CLASS_OUTSIDE_SESSION, 8, RecordMessage);
  net[1]->runLevel = 2;
  EXPECT_TRUE(Receive(Datagram{}.Message(cls, 8).Message(outside, 8)));
  ASSERT_EQ(seen.messages.size(), 1u);
  EXPECT_EQ(seen.messages[0].classWord, outside);
  EXPECT_EQ(net[1]->counters.unhandledMessages, 0u);
}

TEST_F(NetWalk, MessagesWithoutAHandlerAreCounted) {
  uint16_t silent = 0;
  for (size_t i = 0; i < 2; ++i) silent = RegisterTestClass(net[i], 0, 8, nullptr);
  EXPECT_TRUE(Receive(Datagram{}.Message(silent, 8).Message(silent, 8)));
  EXPECT_EQ(net[1]->counters.unhandledMessages, 2u);
  NetMessageClass r{};
  r.id = silent;
  xk_DD_GetClassRecord(net[1], &r);
  EXPECT_EQ(r.messagesReceived, 2u);
  EXPECT_EQ(r.bytesReceived, 16u);
}

TEST_F(NetWalk, IncomingLossDropsWholeDatagrams) {
  ASSERT_EQ(xk_DD_SetOption(net[1], 100, 2), 0);
  EXPECT_FALSE(Receive(Datagram{}.Message(cls, 8)));
  EXPECT_TRUE(seen.messages.empty());
}

}  // namespace
