/*
 * Checks how class words, length fields and handles are written and read back between two
 * simulated machines, and which sends and registrations are refused. A send reserves room in a
 * bundle and points the message at it; the test then fills in the payload, and a flush on machine
 * 0 followed by an update on machine 1 hands it to the recording handler. A refused send must
 * leave that pointer null and reserve nothing.
 */
#include "engine/net/tests/net_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace XK;
using namespace XK::nettest;

namespace {

class NetCodec : public ::testing::Test {
 protected:
  void SetUp() override {
    for (size_t i = 0; i < 2; ++i) {
      net[i]->user = &seen[i];
      // Both machines register in the same order, so the ids match and one set of fields serves
      // both.
      variable = RegisterTestClass(net[i], 0, 16, RecordMessage, "variable");
      pair = RegisterTestClass(net[i], NET_CLASS_FIXED_LENGTH, 2, RecordMessage, "pair");
      ordered = RegisterTestClass(net[i], NET_CLASS_GUARANTEED | NET_CLASS_ORDERED, 8, RecordMessage, "ordered");
    }
  }
  // Flushes machine 0 and lets machine 1 receive.
  void Deliver() {
    ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
    ASSERT_EQ(xk_DD_Update(net[1], nullptr), 0);
  }
  SimNet net{2};
  Recorder seen[2];
  uint16_t variable = 0, pair = 0, ordered = 0;
};

// One length byte reaches 255, so 255 has a 3-byte header, while 256 needs two length bytes and a
// 4-byte header. The fixed-length pair carries no length field: its 2 bytes are the class word
// alone, with no payload.
TEST_F(NetCodec, LengthFieldsRoundTrip) {
  struct Case {
    uint16_t cls;
    uint32_t length;
    uint32_t header;  // class word plus length field
  } cases[] = {{variable, 3, 3}, {variable, 255, 3}, {variable, 256, 4}, {variable, 1000, 4}, {pair, 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length);
    seen[1].messages.clear();
    NetMessage m{};
    // Makes the send use m.length; 1000 goes through although the class was registered with 16.
    m.options = NET_SEND_LENGTH;
    m.classWord = c.cls;
    m.length = c.length;
    m.destination = NET_TO_MEMBER;
    m.member = net.Member(0, 1);
    ASSERT_EQ(xk_DD_SendMessage(net[0], &m), 0);
    // Starts after the header, because writing earlier would destroy the class word or length just
    // encoded. Values wrap at a byte: index 37 gives 259, stored as 3.
    for (uint32_t i = c.header; i < c.length; ++i) m.message[i] = static_cast<uint8_t>(i * 7);
    EXPECT_EQ(NetRead16(m.message) & NET_WORD_LONG_LENGTH, c.header == 4 ? NET_WORD_LONG_LENGTH : 0);
    if (c.header == 3) {
      EXPECT_EQ(m.message[2], c.length);
    }
    if (c.header == 4) {
      EXPECT_EQ(NetRead16(m.message + 2), c.length);
    }
    EXPECT_EQ(xk_DD_MessageLength(net[0], m.message), static_cast<int>(c.length));
    EXPECT_EQ(xk_DD_MessageSize(net[0], m.message), static_cast<int>(c.length));
    Deliver();
    ASSERT_EQ(seen[1].messages.size(), 1u);
    const Received& r = seen[1].messages[0];
    EXPECT_EQ(r.classWord & NET_WORD_ID_MASK, c.cls);
    EXPECT_EQ(r.length, c.length);
    for (uint32_t i = c.header; i < c.length; ++i) ASSERT_EQ(r.bytes[i], static_cast<uint8_t>(i * 7));
    // Members are per machine: this is machine 1's own record of machine 0.
    EXPECT_EQ(r.member, net.Member(1, 0));
  }
}

TEST_F(NetCodec, LengthsTheReceiverCouldNotReadAreRefused) {
  struct Case {
    uint16_t cls;
    uint32_t length;
  } cases[] = {{variable, 2}, {variable, 0}, {pair, 3}, {variable, NET_DEFAULT_BUNDLE_LIMIT - 11}};
  // A variable message needs at least 3 bytes, class word plus one length byte, so 2 and 0 fail.
  // The fixed class accepts only its 2. The last case shows that a message cannot use the whole
  // bundle limit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    NetMessage m{};
    m.options = NET_SEND_LENGTH;
    m.classWord = c.cls;
    m.length = c.length;
    m.destination = NET_TO_ALL;
    EXPECT_EQ(xk_DD_SendMessage(net[0], &m), ERR_NET_MESSAGE_SIZE);
    EXPECT_EQ(m.message, nullptr);
  }
  EXPECT_EQ(net[0]->allBundle, nullptr);
}

TEST_F(NetCodec, GrowingTheClassTableKeepsIds) {
  NetContext* ctx = net[0];
  std::vector<std::string> names;
  // The count already includes the built-in classes and the fixture's three, so the loop adds just
  // enough to fill all 64 places.
  while (ctx->classCount < 64) {
    names.push_back("grow" + std::to_string(ctx->classCount));
    RegisterTestClass(ctx, 0, 8, nullptr, names.back().c_str());
  }
  EXPECT_EQ(ctx->classCapacity, 64u);
  NetMessageClass c{};
  c.length = 5;
  ASSERT_EQ(xk_DD_RegisterMessageClass(ctx, &c), 0);  // the 65th
  EXPECT_EQ(c.id, 64);
  // The 65th class doubles the table; the loop below checks that every earlier id still finds its
  // record.
  EXPECT_EQ(ctx->classCapacity, 128u);
  for (uint16_t id = 0; id < 64; ++id) {
    NetMessageClass r{};
    r.id = id;
    ASSERT_EQ(xk_DD_GetClassRecord(ctx, &r), 0);
    EXPECT_EQ(r.id, id);
  }
  NetMessageClass r{};
  r.id = variable;
  xk_DD_GetClassRecord(ctx, &r);
  EXPECT_STREQ(r.name, "variable");
  r.id = 63;
  xk_DD_GetClassRecord(ctx, &r);
  EXPECT_EQ(std::string(r.name), names.back());

  NetMessageClass bad{};
  bad.flags = NET_CLASS_FIXED_LENGTH;
  // Too short for the 2-byte class word that starts each message.
  bad.length = 1;
  EXPECT_EQ(xk_DD_RegisterMessageClass(ctx, &bad), ERR_DD_MESSAGE_CLASS);
  r.id = 400;
  EXPECT_EQ(xk_DD_GetClassRecord(ctx, &r), ERR_DD_MESSAGE_CLASS);
}

TEST_F(NetCodec, NotificationsStayOnThisMachineAndCarryHandles) {
  constexpr uint16_t kMemberJoined = 0x8007;
  // Machine 1 gets the handler too, so its empty record means that nothing arrived, not that
  // nobody listened.
  for (size_t i = 0; i < 2; ++i) ASSERT_EQ(xk_DD_SetNotificationHandler(net[i], kMemberJoined, RecordMessage), 0);
  EXPECT_EQ(xk_DD_NotificationClass(net[0], kMemberJoined), 5);
  // 0xFFFF is the answer for a word without a notification class.
  EXPECT_EQ(xk_DD_NotificationClass(net[0], 0x8004), 0xFFFF);
  EXPECT_EQ(xk_DD_NotificationClass(net[0], 0x8013), 0xFFFF);
  NetMember* joined = net.Member(0, 1);
  NetMessage m{};
  m.classWord = kMemberJoined;
  m.destination = NET_TO_ALL;  // whatever is asked, a notification goes to this machine only
  ASSERT_EQ(xk_DD_SendMessage(net[0], &m), 0);
  EXPECT_EQ(m.destination, NET_TO_LOOPBACK);
  NetWrite32(m.message + 4, xk_DD_MemberHandle(joined));
  Deliver();
  // Deliver flushed machine 0 but updated only machine 1; the loopback message is dispatched by
  // machine 0's own update.
  ASSERT_EQ(xk_DD_Update(net[0], nullptr), 0);
  EXPECT_TRUE(seen[1].messages.empty());
  EXPECT_EQ(net.link.DatagramsDelivered(net[1]), 0u);
  ASSERT_EQ(seen[0].messages.size(), 1u);
  EXPECT_EQ(seen[0].messages[0].sourceKind, NET_ADDRESS_LOOPBACK);
  EXPECT_EQ(xk_DD_MemberFromHandle(net[0], NetRead32(seen[0].messages[0].bytes.data() + 4)), joined);
  // A handle of a member that has gone names nothing.
  uint32_t handle = xk_DD_MemberHandle(joined);
  ASSERT_EQ(xk_DD_DestroyMember(net[0], joined->address, true), 0);
  EXPECT_EQ(xk_DD_MemberFromHandle(net[0], handle), nullptr);
}

TEST_F(NetCodec, OrderedClassesOnlyToMembersOrHost) {
  const uint8_t refused[] = {NET_TO_PLAYER, NET_TO_BROADCAST, NET_TO_ADDRESS, NET_TO_LOOPBACK, NET_TO_MEMBER_SET};
  for (uint8_t destination : refused) {
    SCOPED_TRACE(static_cast<int>(destination));
    NetMessage m{};
    m.classWord = ordered;
    m.destination = destination;
    EXPECT_EQ(xk_DD_SendMessage(net[0], &m), ERR_NAL_GENERIC);
    EXPECT_EQ(m.message, nullptr);
  }
  // The same class without the guaranteed flag is refused too, at every destination.
  NetMessage m{};
  // The flags in the message replace those of the class, which removes the guarantee for this send
  // only.
  m.options = NET_SEND_FLAGS;
  m.classFlags = NET_CLASS_ORDERED;
  m.classWord = ordered;
  m.destination = NET_TO_ALL;
  EXPECT_EQ(xk_DD_SendMessage(net[0], &m), ERR_NAL_GENERIC);
  EXPECT_EQ(net[0]->counters.messagesSent, 0u);
  for (NetBundle* b : {net[0]->broadcastBundle, net[0]->addressBundle, net[0]->loopbackBundle, net[0]->memberSetBundle})
    EXPECT_EQ(b, nullptr);
}

TEST_F(NetCodec, UnknownClassOrPlayerReservesNothing) {
  NetMessage m{};
  m.classWord = 300;
  m.destination = NET_TO_ALL;
  EXPECT_EQ(xk_DD_SendMessage(net[0], &m), ERR_DD_MESSAGE_CLASS);
  // The class is valid now, so the refusal comes from player 3, who was never created.
  m.classWord = variable;
  m.destination = NET_TO_PLAYER;
  m.player = 3;
  EXPECT_EQ(xk_DD_SendMessage(net[0], &m), ERR_INVALID_HANDLE);
  EXPECT_EQ(net[0]->allBundle, nullptr);
}

}  // namespace
