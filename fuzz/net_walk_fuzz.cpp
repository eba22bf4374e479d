// The receive walk of the data-distribution layer: every datagram a peer (or anyone) can send.
// The first input byte picks the source (bit 0: this machine's loopback queue) and the routing
// mode (bit 1: mode 2, so relayed messages are forwarded); the rest is the datagram.

#include "engine/net/tests/net_test_support.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

int CountMessage(XK::NetContext* ctx, XK::NetReceivedMessage* m) {
  // Touch every byte the walk claims belongs to the message.
  uint32_t sum = 0;
  for (uint32_t i = 0; i < m->length; ++i) sum += m->message[i];
  *static_cast<uint32_t*>(ctx->user) += sum;
  return 0;
}

struct FuzzMachine {
  XK::nettest::SimNet net{3};
  uint32_t sum = 0;
  FuzzMachine() {
    XK::NetContext* ctx = net[0];
    ctx->user = &sum;
    ctx->traceLevel = 0;
    XK::nettest::RegisterTestClass(ctx, 0, 8, CountMessage);
    XK::nettest::RegisterTestClass(ctx, XK::NET_CLASS_FIXED_LENGTH, 6, CountMessage);
    XK::nettest::RegisterTestClass(ctx, XK::NET_CLASS_ROUTED | XK::NET_CLASS_OUTSIDE_SESSION, 12, CountMessage);
    XK::nettest::RegisterTestClass(ctx, XK::NET_CLASS_GUARANTEED | XK::NET_CLASS_ORDERED, 8, CountMessage);
    for (int n = 0x8003; n <= 0x8012; ++n) xk_DD_SetNotificationHandler(ctx, static_cast<uint16_t>(n), CountMessage);
    net.Member(0, 1)->routingGroup = 1;
    ctx->routingTable[1] = 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzMachine machine;
  if (size == 0) return 0;
  XK::NetContext* ctx = machine.net[0];
  ctx->routingMode = (data[0] & 2) ? 2 : 0;
  XK::NetPacket p{};
  std::vector<uint8_t> datagram(data + 1, data + size);
  p.data = datagram.data();
  p.size = static_cast<uint32_t>(datagram.size());
  if (data[0] & 1) {
    p.source = ctx->loopbackAddress;
    p.member = xk_DD_LocalMember(ctx);
  } else {
    p.source = machine.net.link.AddressOf(machine.net[1]);
    p.member = machine.net.Member(0, 1);
  }
  xk_DD_ReceiveDatagram(ctx, p);
  // Forwarded messages wait in bundles; send them on (the link drops what no machine reads).
  xk_DD_Flush(ctx, XK::NET_FLUSH_EVERYTHING);
  for (size_t i = 1; i < 3; ++i) xk_DD_Update(machine.net[i], nullptr);
  return 0;
}
