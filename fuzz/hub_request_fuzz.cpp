// The hub's request parser and the state behind it. Byte 0: bit 0 puts a logged-on user's token
// into the datagram (so the handlers past the session check run), bit 1 picks which of two users,
// bit 2 sends from an endpoint no user logged on from. The rest is one datagram as the hub's
// socket hands it over. A datagram that parses must write back to the same bytes.

#include "platform/online/hub/hub_codec.h"
#include "platform/online/hub/hub_protocol.h"
#include "tools/hub/hub_state.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct CaptureSender : XK::IHubSender {
  void Send(const XK::SocketEndpoint&, const uint8_t* data, size_t size, bool) override {
    XK::HubReply reply;
    // Everything the hub says must parse on the client's side.
    if (!XK::HubParseReply(data, size, &reply)) __builtin_trap();
    if (const auto* welcome = std::get_if<XK::HubWelcome>(&reply.body)) lastToken = welcome->token;
    if (const auto* challenge = std::get_if<XK::HubChallenge>(&reply.body)) lastChallenge = challenge->challenge;
  }
  XK::HubToken lastToken{};
  XK::HubToken lastChallenge{};
};

struct FuzzHub {
  CaptureSender sender;
  XK::HubState state{XK::HubSettings{}, nullptr, &sender};
  XK::HubToken tokens[2]{};
  XK::SocketEndpoint endpoints[2] = {{{127, 0, 0, 1}, 40001}, {{127, 0, 0, 1}, 40002}};

  FuzzHub() {
    // Each user's second Hello echoes the challenge that answered its first.
    for (uint32_t i = 0; i < 2; ++i) {
      for (int round = 0; round < 2; ++round) {
        XK::HubWriter w;
        XK::HubHeader header;
        header.token = round == 0 ? XK::HubToken{} : sender.lastChallenge;
        XK::HubWriteRequest(header, XK::HubHello{i + 1, "fuzz"}, &w);
        state.Receive(endpoints[i], w.Data(), w.Size(), 0.0);
      }
      tokens[i] = sender.lastToken;
    }
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzHub hub;
  if (size < 1) return 0;
  const uint8_t select = data[0];
  std::vector<uint8_t> datagram(data + 1, data + size);
  const size_t user = (select >> 1) & 1;
  if ((select & 1) && datagram.size() >= XK::kHubHeaderSize)
    std::memcpy(datagram.data() + 12, hub.tokens[user].data(), XK::kHubTokenSize);

  XK::HubRequest request;
  if (XK::HubParseRequest(datagram.data(), datagram.size(), &request)) {
    XK::HubWriter w;
    if (!XK::HubWriteRequest(request.header, request.body, &w) || w.Size() != datagram.size() ||
        std::memcmp(w.Data(), datagram.data(), datagram.size()) != 0)
      __builtin_trap();
  }
  XK::HubReply reply;
  XK::HubParseReply(datagram.data(), datagram.size(), &reply);

  const XK::SocketEndpoint stranger{{10, 0, 0, 9}, 5000};
  hub.state.Receive((select & 4) ? stranger : hub.endpoints[user], datagram.data(), datagram.size(), 1.0);
  return 0;
}
