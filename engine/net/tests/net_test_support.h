#pragma once
// Machines on a simulated link, in a session, for the network tests.

#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"
#include "engine/net/session.h"
#include "engine/net/tests/sim_link.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace XK::nettest {

class ManualClock final : public INetClock {
 public:
  uint32_t EngineMs() override { return now.load(); }
  uint32_t RealMs() override { return now.load(); }
  uint32_t FrameMs() override { return frame; }
  std::atomic<uint32_t> now{1000};
  uint32_t frame = 16;
};

// Real time from the clock's making, in milliseconds from 1 (machines in processes of their own).
class SteadyClock final : public INetClock {
 public:
  uint32_t EngineMs() override { return Now(); }
  uint32_t RealMs() override { return Now(); }
  uint32_t FrameMs() override { return 16; }

 private:
  uint32_t Now() {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()) + 1;
  }
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

// A machine without a network: no interfaces, and no socket opens. Contexts on a simulated link
// take it so that nothing of theirs reaches the real network.
inline ISockets* NoSockets() {
  class None final : public ISockets {
   public:
    int ListInterfaces(std::vector<SocketInterface>* out) override {
      out->clear();
      return SOCKETS_OK;
    }
    std::unique_ptr<IUdpSocket> OpenUdp(const SocketEndpoint&, int* error) override {
      *error = SOCKETS_ERROR;
      return nullptr;
    }
    int OpenIpx() override { return SOCKETS_NO_IPX; }
  };
  static None sockets;
  return &sockets;
}

struct ContextDeleter {
  void operator()(NetContext* ctx) const { xk_DD_DestroyContext(ctx); }
};
using ContextPtr = std::unique_ptr<NetContext, ContextDeleter>;

inline ContextPtr MakeContext(INetClock* clock, uint32_t seed = 7, ISockets* sockets = nullptr) {
  NetContextDesc desc{};
  desc.clock = clock;
  desc.randomSeed = seed;
  desc.sockets = sockets ? sockets : NoSockets();
  desc.debug.computerName = "box";
  return ContextPtr(xk_DD_CreateContext(desc));
}

// n machines on one link; machine 0 hosts. Each knows every machine as a member (its own one
// local), and all are in state 3.
class SimNet {
 public:
  explicit SimNet(int n, NetSimSettings settings = {1, 0, 0, 0, 0, 0}) : link(settings, &clock) {
    providers.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      machines.push_back(MakeContext(&clock, 100 + static_cast<uint32_t>(i)));
      NetContext* ctx = machines.back().get();
      xk_DD_Startup(ctx);
      link.Attach(ctx, &providers[static_cast<size_t>(i)]);
      xk_DD_AddProvider(ctx, &providers[static_cast<size_t>(i)]);
      NetConnection* list = nullptr;
      xk_DD_EnumConnections(ctx, 1, &list, 0);
      xk_DD_StartConnection(ctx, list, nullptr);
      ctx->ops.freeConnections(ctx, list);
    }
    for (int i = 0; i < n; ++i) {
      NetContext* ctx = machines[static_cast<size_t>(i)].get();
      for (int j = n - 1; j >= 0; --j) {
        uint8_t identity[NET_IDENTITY_SIZE] = {};
        xk_Net_WriteAddress(identity, link.AddressOf(machines[static_cast<size_t>(j)].get()));
        uint16_t flags = static_cast<uint16_t>((i == j ? NET_MEMBER_LOCAL : 0) | (j == 0 ? NET_MEMBER_HOST : 0));
        NetMember* m = nullptr;
        xk_DD_CreateMember(ctx, &m, identity, flags, j);
      }
      ctx->runLevel = 3;
      ctx->sessionFlags = i == 0 ? 1 : 0;
    }
  }
  NetContext* operator[](size_t i) { return machines[i].get(); }
  // ctx's member record of machine i.
  NetMember* Member(size_t ctx, size_t i) { return xk_DD_FindMemberByIndex(machines[ctx].get(), static_cast<uint32_t>(i)); }

  ManualClock clock;
  NetSimLink link;
  std::vector<NetProvider> providers;
  std::vector<ContextPtr> machines;
};

// Gives a simulated link's provider the session layer's search, hosting, join and leave.
inline void UseSessionLayer(NetProvider* p) {
  p->ops.enumSessions = [](NetContext* c, NetworkSession** out, uint32_t flags, void*) {
    return xk_Nal_SearchSessions(c, out, flags);
  };
  p->ops.createSession = xk_Nal_HostSession;
  p->ops.joinSession = xk_Nal_JoinSession;
  p->ops.leaveSession = xk_Nal_LeaveSession;
}

// Registers a class and returns its id.
inline uint16_t RegisterTestClass(NetContext* ctx, uint16_t flags, uint16_t length, NetMessageHandler receive,
                                  const char* name = "test") {
  NetMessageClass c{};
  c.flags = flags;
  c.length = length;
  c.receive = receive;
  c.name = name;
  xk_DD_RegisterMessageClass(ctx, &c);
  return c.id;
}

}  // namespace XK::nettest

namespace XK::nettest {

// What the receive handlers of a machine saw (reached through the context's user pointer).
struct Received {
  uint16_t classWord;
  uint32_t length;
  std::vector<uint8_t> bytes;  // the message from its class word, length bytes
  NetMember* member;
  uint8_t sourceKind;
};
struct Recorder {
  std::vector<Received> messages;
};

inline int RecordMessage(NetContext* ctx, NetReceivedMessage* m) {
  auto* r = static_cast<Recorder*>(ctx->user);
  r->messages.push_back({NetRead16(m->message), m->length,
                         std::vector<uint8_t>(m->message, m->message + m->length), m->member, m->source.kind});
  return 0;
}

// Starts the provider's loopback connection on the machine (whose transport offers it); false
// when there is none or it does not start.
inline bool StartLoopbackConnection(NetContext* ctx, NetProvider& provider) {
  NetConnection* list = nullptr;
  if (xk_DD_EnumConnections(ctx, NET_CONNECT_UDP, &list, 0) != 0) return false;
  NetConnection* loop = list;
  uint8_t ip[4];
  uint16_t port;
  while (loop && !(xk_Net_InetParts(loop->address, ip, &port) && ip[0] == 127)) loop = loop->next;
  const int e = loop ? xk_DD_StartConnection(ctx, loop, nullptr) : -1;
  provider.ops.freeConnections(ctx, list);
  return e == 0;
}

// The port the machine's socket was given.
inline uint16_t LocalPort(const NetContext* ctx) {
  uint8_t ip[4];
  uint16_t port = 0;
  xk_Net_InetParts(ctx->transport.localAddress, ip, &port);
  return port;
}

}  // namespace XK::nettest
