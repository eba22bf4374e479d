#pragma once
// A machine on the real sockets, bound to 127.0.0.1, for the loopback tests and the benchmark.

#include "engine/net/provider.h"
#include "engine/net/tests/net_test_support.h"

#include <chrono>
#include <thread>

namespace XK::nettest {

// One machine on the real sockets, bound to 127.0.0.1 on a port the system picks.
struct LanMachine {
  ManualClock clock;
  ContextPtr ctx;
  NetProvider provider{};
  Recorder seen;
  uint16_t cls = 0;

  // handler receives the test class (length bytes, fixed); the receive thread runs unless
  // receiveThread is false, in which case the main thread reads the socket itself.
  bool Start(NetMessageHandler handler = RecordMessage, uint16_t length = 8, bool receiveThread = true) {
    ctx = MakeContext(&clock, 5, xk_Sockets_Posix());
    if (!ctx || xk_DD_Startup(ctx.get()) != 0) return false;
    ctx->user = &seen;
    cls = RegisterTestClass(ctx.get(), 0, length, handler);
    xk_Nal_MakeLanProvider(&provider);
    xk_DD_AddProvider(ctx.get(), &provider);
    ctx->transport.offerLoopback = true;
    ctx->transport.port = 0;
    if (!StartLoopbackConnection(ctx.get(), provider)) return false;
    if (!receiveThread) xk_Net_StopReceiveThread(ctx.get());
    ctx->runLevel = 3;
    NetMember* self = nullptr;
    return xk_DD_CreateMember(ctx.get(), &self, ctx->transport.localIdentity, NET_MEMBER_LOCAL, 0) == 0;
  }
  uint16_t Port() const { return LocalPort(ctx.get()); }
  NetMember* AddPeer(uint16_t port) {
    const uint8_t loopback[4] = {127, 0, 0, 1};
    uint8_t identity[NET_IDENTITY_SIZE] = {};
    xk_Net_WriteAddress(identity, xk_Net_InetAddress(loopback, port));
    NetMember* m = nullptr;
    xk_DD_CreateMember(ctx.get(), &m, identity, NET_MEMBER_HOST, -1);
    return m;
  }
  bool Send(NetMember* to, uint8_t tag) {
    NetMessage m{};
    m.classWord = cls;
    m.destination = NET_TO_MEMBER;
    m.member = to;
    if (xk_DD_SendMessage(ctx.get(), &m) != 0) return false;
    m.message[3] = tag;
    return xk_DD_Flush(ctx.get(), NET_FLUSH_EVERYTHING) == 0;
  }
  // Updates until a message arrived or the time is up; the tag of the first one, or -1.
  int WaitForMessage(std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (seen.messages.empty() && std::chrono::steady_clock::now() < deadline) {
      if (xk_DD_Update(ctx.get(), nullptr) != 0) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return seen.messages.empty() ? -1 : seen.messages.front().bytes[3];
  }
};

}  // namespace XK::nettest
