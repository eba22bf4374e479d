// The session-layer handlers: one session-layer message from a chosen sender to a host or a
// client. Byte 0: bits 0-1 the sender (the host, another member, a stranger, this machine's
// loopback queue), bit 2 the receiver (0 the host, 1 a client), bit 3 the guarantee bit, bits 4-5
// the client's join step (0, 2, 3). Byte 1: the class (modulo 20). The rest is the payload behind
// the message header.

#include "engine/net/session.h"
#include "engine/net/tests/net_test_support.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct FuzzSession {
  XK::nettest::SimNet net{4};
  XK::NetworkSession session{};
  FuzzSession() {
    std::strcpy(session.name, "fuzz");
    session.maxMembers = 8;
    session.maxPlayers = session.currentMaxPlayers = 8;
    session.hostAddress = net.link.AddressOf(net[0]);
    for (size_t i = 0; i < 3; ++i) {
      XK::NetContext* ctx = net[i];
      ctx->traceLevel = 0;
      ctx->session = &session;
      ctx->nal.connected = true;
      ctx->nal.joinSession = &session;
    }
    net[0]->nal.hosting = true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzSession s;
  if (size < 2) return 0;
  const size_t receiver = (data[0] & 4) ? 1 : 0;
  XK::NetContext* ctx = s.net[receiver];
  static const uint8_t kSteps[] = {0, 2, 3, 3};
  if (receiver == 1) ctx->nal.joinStep = kSteps[(data[0] >> 4) & 3];

  const uint16_t cls = static_cast<uint16_t>(XK::NET_NAL_FIRST_CLASS + data[1] % XK::NET_NAL_CLASS_COUNT);
  const size_t payload = size - 2;
  const size_t length = payload + 3 > 255 ? payload + 4 : payload + 3;
  std::vector<uint8_t> datagram(XK::NET_DATAGRAM_HEADER + length + 2, 0);
  uint8_t* m = datagram.data() + XK::NET_DATAGRAM_HEADER;
  uint16_t word = static_cast<uint16_t>(cls | ((data[0] & 8) ? XK::NET_WORD_GUARANTEE : 0));
  const XK::NetMessageClass& c = ctx->classes[cls];
  if (c.flags & XK::NET_CLASS_FIXED_LENGTH) {
    XK::NetWrite16(m, word);
    std::memcpy(m + 2, data + 2, std::min(payload, static_cast<size_t>(c.length) - 2));
    datagram.resize(XK::NET_DATAGRAM_HEADER + c.length + ((data[0] & 8) ? 2 : 0));
  } else {
    XK::NetWriteMessageHeader(m, word, static_cast<uint32_t>(length), false);
    std::memcpy(m + (length > 255 ? 4 : 3), data + 2, payload);
    if (!(data[0] & 8)) datagram.resize(datagram.size() - 2);
  }
  XK::NetWrite16(datagram.data(), static_cast<uint32_t>(datagram.size()));

  XK::NetPacket p{};
  p.data = datagram.data();
  p.size = static_cast<uint32_t>(datagram.size());
  switch (data[0] & 3) {
    case 0:  // the host (for the host itself: another member)
      p.member = s.net.Member(receiver, receiver == 0 ? 2 : 0);
      break;
    case 1:
      p.member = s.net.Member(receiver, receiver == 0 ? 1 : 2);
      break;
    case 2:  // a machine that never joined
      p.member = nullptr;
      p.source = s.net.link.AddressOf(s.net[3]);
      break;
    default:
      p.member = xk_DD_LocalMember(ctx);
      p.source = ctx->loopbackAddress;
      break;
  }
  if (p.member && (data[0] & 3) != 3) p.source = p.member->address;
  if ((data[0] & 3) != 2 && !p.member) return 0;
  xk_DD_ReceiveDatagram(ctx, p);
  xk_DD_Flush(ctx, XK::NET_FLUSH_EVERYTHING);
  for (size_t i = 0; i < 4; ++i)
    if (i != receiver) xk_DD_Update(s.net[i], nullptr);
  return 0;
}
