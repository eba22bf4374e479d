/*
 * Checks how network addresses are turned into text, parsed, compared and packed, and how the
 * transport turns a list of system interfaces into connections. The address tests work on plain
 * NetAddress values, while the transport tests build a context on a ManualClock with sockets that
 * never open, so no real network is touched. Connection lists come back linked and are handed back
 * to xk_Winsock_FreeConnections with the context that made them.
 */
#include "engine/net/net_address.h"
#include "engine/net/transport.h"
#include "engine/net/tests/net_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace XK;

namespace {

NetAddress IpxAddress() {
  NetAddress a{};
  a.kind = NET_ADDRESS_TRANSPORT;
  a.length = NET_IPX_LENGTH;
  // The last two bytes are the socket in network order: 0x2FFE is 12286, the number the text form
  // must end in. Bytes 2 to 5 are the network and the next six the node, of which the text shows
  // just the first four.
  const uint8_t bytes[14] = {6, 0, 0x12, 0x34, 0x56, 0x78, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x2F, 0xFE};
  std::memcpy(a.bytes, bytes, sizeof bytes);
  return a;
}

std::string Text(const NetAddress& a) {
  char text[64];
  xk_Net_AddressToText(text, sizeof text, a);
  return text;
}

TEST(NetAddress, TextForms) {
  const uint8_t ip[4] = {192, 168, 1, 20};
  NetAddress loop{NET_ADDRESS_LOOPBACK, 0, {}};
  NetAddress session{NET_ADDRESS_SESSION, 4, {}};
  NetAddress family = xk_Net_InetAddress(ip, 1);
  // Byte 0 belongs to the address family, so the kind stays right and only the family is wrong;
  // that must give a different error text than a wrong kind does.
  family.bytes[0] = 9;
  struct Case {
    const char* name;
    NetAddress address;
    const char* text;
  } cases[] = {
      {"ipv4", xk_Net_InetAddress(ip, 50000), "192.168.1.20:50000"},
      {"ipx: network, four node bytes, socket", IpxAddress(), "12345678,AABBCCDD:12286"},
      {"loopback", loop, "Loop Back!"},
      {"other kind", session, "Address Format Error!"},
      {"other family", family, "Address Family Error!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Text(c.address), c.text);
  }
  // Six bytes hold five characters and the terminator, so the text is cut at "192.1" and still
  // ends in a zero.
  char small[6];
  xk_Net_AddressToText(small, sizeof small, cases[0].address);
  EXPECT_STREQ(small, "192.1");
}

TEST(NetAddress, ParseRoundTripsAndRefusesBadText) {
  NetAddress a{};
  ASSERT_EQ(xk_Net_ParseAddress(&a, "10.1.2.3:50000"), 0);
  EXPECT_EQ(Text(a), "10.1.2.3:50000");
  EXPECT_EQ(a.bytes[2], 0xC3);  // port in network order
  EXPECT_EQ(a.bytes[3], 0x50);
  const char* bad[] = {"", "10.1.2:5", "10.1.2.3", "256.1.2.3:5", "1.2.3.4:65536", "1.2.3.4:5x", "a.b.c.d:1",
                       "1.2.3.4:-1", "1..2.3:4", "1.2.3.4:99999999999"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    NetAddress out{};
    // Set beforehand so that a parser which wrote part of its result before refusing the text
    // would be caught.
    out.kind = 42;
    EXPECT_EQ(xk_Net_ParseAddress(&out, text), 127);
    EXPECT_EQ(out.kind, 42);  // untouched
  }
}

TEST(NetAddress, EqualityAndWireForm) {
  const uint8_t ip[4] = {10, 0, 0, 1};
  NetAddress a = xk_Net_InetAddress(ip, 7);
  NetAddress b = a;
  // Equality compares these bytes too, so two addresses with the same IP and port can differ until
  // the tail is cleared.
  b.bytes[10] = 0x55;  // trailing bytes of a socket address
  EXPECT_FALSE(xk_Net_AddressEqual(a, b));
  xk_Net_ClearInetTail(&b);
  EXPECT_TRUE(xk_Net_AddressEqual(a, b));
  NetAddress c = a;
  c.bytes[3] = 8;
  EXPECT_FALSE(xk_Net_AddressEqual(a, c));
  uint8_t wire[NET_ADDRESS_WIRE_SIZE];
  xk_Net_WriteAddress(wire, a);
  EXPECT_EQ(wire[0], NET_ADDRESS_TRANSPORT);
  EXPECT_EQ(wire[1], 16);
  EXPECT_TRUE(xk_Net_AddressEqual(xk_Net_ReadAddress(wire), a));
}

// Interfaces as the system reports them, to check which become connections.
class ListedSockets final : public ISockets {
 public:
  std::vector<SocketInterface> interfaces;
  int ListInterfaces(std::vector<SocketInterface>* out) override {
    *out = interfaces;
    return SOCKETS_OK;
  }
  std::unique_ptr<IUdpSocket> OpenUdp(const SocketEndpoint&, int* error) override {
    *error = SOCKETS_ERROR;
    return nullptr;
  }
  int OpenIpx() override { return SOCKETS_NO_IPX; }
};

TEST(NetTransport, ConnectionsFromInterfaces) {
  ListedSockets sockets;
  sockets.interfaces = {{{127, 0, 0, 1}, true, true, false},
                        {{0, 1, 2, 3}, true, false, false},
                        {{192, 168, 0, 5}, true, false, false},
                        {{10, 9, 9, 9}, false, false, false},
                        {{172, 16, 0, 1}, true, false, true}};
  nettest::ManualClock clock;
  auto ctx = nettest::MakeContext(&clock, 1, &sockets);
  NetConnection* list = nullptr;
  ASSERT_EQ(xk_Winsock_EnumConnections(ctx.get(), &list, NET_CONNECT_UDP | NET_CONNECT_IPX), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->name, "WinSock: UDP/IP: Local Area Network");
  EXPECT_EQ(Text(list->address), "192.168.0.5:0");
  ASSERT_NE(list->next, nullptr);
  EXPECT_STREQ(list->next->name, "WinSock: UDP/IP: Dial-up");
  EXPECT_EQ(list->next->kind, NET_CONNECTION_DIAL_UP);
  EXPECT_EQ(list->next->next, nullptr);  // loopback, 0.x and down interfaces skipped; no IPX
  xk_Winsock_FreeConnections(ctx.get(), list);

  sockets.interfaces.resize(1);  // only loopback: nothing, unless loopback play is asked for
  ASSERT_EQ(xk_Winsock_EnumConnections(ctx.get(), &list, NET_CONNECT_UDP), 0);
  // The variable still held the freed pointer from above, so this also shows that the call writes
  // null when it finds nothing.
  EXPECT_EQ(list, nullptr);
  ctx->transport.offerLoopback = true;
  ASSERT_EQ(xk_Winsock_EnumConnections(ctx.get(), &list, NET_CONNECT_UDP), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Text(list->address), "127.0.0.1:0");
  xk_Winsock_FreeConnections(ctx.get(), list);

  NetConnection ipx{};
  ipx.transport = NET_TRANSPORT_IPX;
  EXPECT_EQ(xk_Winsock_StartConnection(ctx.get(), &ipx), 122);
  ipx.transport = 3;
  EXPECT_EQ(xk_Winsock_StartConnection(ctx.get(), &ipx), 125);
}

TEST(NetTransport, TextToAddressOnlyWhileBroadcastIsInet) {
  nettest::ManualClock clock;
  auto ctx = nettest::MakeContext(&clock);
  NetAddress a{};
  EXPECT_EQ(xk_Net_TextToAddress(ctx.get(), &a, "1.2.3.4:5"), 0);
  ctx->transport.broadcast = IpxAddress();
  ctx->transport.broadcastIsInet = false;
  EXPECT_EQ(xk_Net_TextToAddress(ctx.get(), &a, "1.2.3.4:5"), 127);
}

}  // namespace
