// Guaranteed, ordered delivery on 127.0.0.1: the network layer's guaranteed queue against ENet's
// reliable channel, with a share of the datagrams dropped on both receive sides (argument: percent).
// Each iteration moves kTransfer messages of 16 bytes one way; the sender keeps at most as many
// outstanding as the guaranteed queue holds. Reported: messages per second (items) and the delay
// from the send call to the receiver's handler, median and 99th percentile, in microseconds.

#include "engine/net/bench/enet_pair.h"
#include "engine/net/tests/guarantee_support.h"
#include "engine/net/tests/lan_machine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

using namespace XK;
using namespace XK::nettest;

namespace {

constexpr uint32_t kTransfer = 2000;
constexpr uint32_t kMessageBytes = 16;
// Bounds one iteration, so a stalled transfer ends in an error instead of hanging the run.
constexpr auto kTransferLimit = std::chrono::seconds(60);

// Stamps are written and read in the same process on the same steady clock, so their difference is
// a true one-way delay.
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct Latencies {
  std::vector<double> us;
  void Add(int64_t sentNs) { us.push_back(static_cast<double>(NowNs() - sentNs) / 1000.0); }
  double Percentile(double p) {
    if (us.empty()) return 0.0;
    // The rank is truncated to a whole index: with 2000 samples the 99th percentile is at 0.99 *
    // 1999 = 1979.01, so index 1979. nth_element reorders the samples, which does no harm to later
    // calls because only their values count.
    auto at = us.begin() + static_cast<std::ptrdiff_t>(p * static_cast<double>(us.size() - 1));
    std::nth_element(us.begin(), at, us.end());
    return *at;
  }
};

void Report(benchmark::State& state, Latencies& l, int64_t delivered) {
  state.SetItemsProcessed(delivered);
  state.counters["p50_us"] = l.Percentile(0.50);
  state.counters["p99_us"] = l.Percentile(0.99);
}

// --- The network layer --------------------------------------------------------------------------

struct LayerSide {
  Latencies latencies;
  uint32_t received = 0;
  // The context's own receive function, saved so that LossyLanReceive can call it and the
  // benchmark can put it back at the end.
  int (*receive)(NetContext*, NetPacket*) = nullptr;
  std::mt19937 random{1};
  int lossPercent = 0;
};
// Global because the receive hook and the message handler are plain function pointers that get
// only a context; SideOf maps that context back to its side.
LayerSide gSides[2];
NetContext* gSideContexts[2];

LayerSide& SideOf(NetContext* ctx) { return ctx == gSideContexts[0] ? gSides[0] : gSides[1]; }

int LayerReceived(NetContext* ctx, NetReceivedMessage* m) {
  LayerSide& s = SideOf(ctx);
  int64_t sent = 0;
  // Rebuilds the send time from bytes 8 to 15, lowest byte first, the order in which the send loop
  // writes them.
  for (int i = 0; i < 8; ++i) sent |= static_cast<int64_t>(m->message[8 + i]) << (8 * i);
  s.latencies.Add(sent);
  ++s.received;
  return 0;
}

// The LAN provider's receive with the side's share of datagrams dropped.
int LossyLanReceive(NetContext* ctx, NetPacket* p) {
  LayerSide& s = SideOf(ctx);
  int e = s.receive(ctx, p);
  // The generator is drawn only for a datagram that really arrived, as the tests before it
  // short-circuit. At 5 percent, draws 0 to 4 of 0 to 99 drop it. The call still returns 0, with
  // data null and size 0.
  if (e == 0 && p->data && static_cast<int>(s.random() % 100) < s.lossPercent) {
    p->data = nullptr;
    p->size = 0;
  }
  return e;
}

void BM_GuaranteedLayer(benchmark::State& state) {
  LanMachine machines[2];
  for (LanMachine& m : machines)
    if (!m.Start()) {
      state.SkipWithError("no loopback connection");
      return;
    }
  NetMember* toB = machines[0].AddPeer(machines[1].Port());
  machines[1].AddPeer(machines[0].Port());
  uint16_t cls = 0;
  for (int i = 0; i < 2; ++i) {
    NetContext* ctx = machines[i].ctx.get();
    gSideContexts[i] = ctx;
    // Starts each run with empty latencies and, with the fixed seeds 11 and 12 below, the same
    // random sequences.
    gSides[i] = LayerSide{};
    // Must be saved before the hook is installed below; otherwise LossyLanReceive would call
    // itself without end.
    gSides[i].receive = ctx->ops.receive;
    gSides[i].random.seed(11u + static_cast<unsigned>(i));
    gSides[i].lossPercent = static_cast<int>(state.range(0));
    ctx->ops.receive = LossyLanReceive;
    NetMessageClass c{};
    c.flags = NET_CLASS_GUARANTEED | NET_CLASS_ORDERED;
    c.length = kMessageBytes;
    c.receive = LayerReceived;
    xk_DD_RegisterMessageClass(ctx, &c);
    // Keeps the id of the last machine registered, while the first machine sends with it, so both
    // contexts have to assign the same id. They register the same class in the same order.
    cls = c.id;
  }
  NetContext* a = machines[0].ctx.get();
  NetContext* b = machines[1].ctx.get();
  const auto start = std::chrono::steady_clock::now();
  auto tick = [&] {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // Both machines get the same time, in milliseconds from the start of the run plus 1000, so
    // their timers advance with real time.
    for (LanMachine& m : machines) m.clock.now = 1000u + static_cast<uint32_t>(ms);
  };
  const uint32_t entry = xk_DD_GuaranteeEntrySize(kMessageBytes);
  int64_t delivered = 0;
  for (auto _ : state) {
    gSides[1].received = 0;
    uint32_t sent = 0;
    auto deadline = std::chrono::steady_clock::now() + kTransferLimit;
    // Receiving everything is not enough: the sender's queue must also drain, so that the next
    // iteration starts with it empty.
    while ((gSides[1].received < kTransfer || xk_DD_CountQueuedEntries(a) > 0) &&
           std::chrono::steady_clock::now() < deadline) {
      tick();
      // Fills the queue only while a whole entry fits, which keeps the number of outstanding
      // messages at the queue's capacity.
      while (sent < kTransfer && xk_DD_GuaranteeQueueFree(a) >= entry) {
        NetMessage m{};
        m.classWord = cls;
        m.destination = NET_TO_MEMBER;
        m.member = toB;
        // A refused send leaves the loop before sent is incremented, so the same message number is
        // tried again in the next round.
        if (xk_DD_SendMessage(a, &m) != 0) break;
        // The message pointer is null until the send call has supplied the space, so the payload
        // is written afterwards and before the flush. Bytes 4 to 7 take the message number, 8 to
        // 15 the send time.
        NetWrite32(m.message + 4, sent++);
        int64_t now = NowNs();
        for (int i = 0; i < 8; ++i) m.message[8 + i] = static_cast<uint8_t>(now >> (8 * i));
      }
      // One round carries a's messages to b and then b's replies to a. Without the return half, a
      // would not hear what b has received and its queue could not drain.
      xk_DD_Flush(a, NET_FLUSH_EVERYTHING);
      xk_DD_Update(b, nullptr);
      xk_DD_Flush(b, NET_FLUSH_EVERYTHING);
      xk_DD_Update(a, nullptr);
    }
    if (gSides[1].received < kTransfer) {
      state.SkipWithError("transfer did not finish");
      break;
    }
    delivered += gSides[1].received;
  }
  Report(state, gSides[1].latencies, delivered);
  for (int i = 0; i < 2; ++i) machines[i].ctx->ops.receive = gSides[i].receive;
}

// --- ENet's reliable channel --------------------------------------------------------------------

struct EnetLoss {
  std::mt19937 random{3};
  int percent = 0;
};
EnetLoss gEnetLoss;

// ENet takes 1 from an intercept callback to mean that the datagram has been dealt with, so it is
// dropped; 0 lets normal processing go on. Both hosts draw from the one generator.
int DropEnetDatagram(ENetHost*, ENetEvent*) {
  return static_cast<int>(gEnetLoss.random() % 100) < gEnetLoss.percent ? 1 : 0;
}

void BM_ENetReliable(benchmark::State& state) {
  netbench::EnetLibrary library;
  if (!library.ok) {
    state.SkipWithError("enet_initialize");
    return;
  }
  // Reseeds the generator, so no run depends on how many draws the one before it made.
  gEnetLoss = EnetLoss{};
  gEnetLoss.percent = static_cast<int>(state.range(0));
  netbench::EnetPair pair;
  if (pair.error) {
    state.SkipWithError(pair.error);
    return;
  }
  ENetHost* server = pair.server;
  ENetHost* client = pair.client;
  ENetPeer* peer = pair.peer;
  ENetEvent event;
  // Loss only once connected, as for the layer (whose machines know each other from the start).
  server->intercept = DropEnetDatagram;
  client->intercept = DropEnetDatagram;
  // The whole number of entries that fit in the guaranteed queue, rounded down, so both benchmarks
  // allow the same number outstanding.
  const uint32_t window = NET_GUARANTEE_QUEUE_BYTES / xk_DD_GuaranteeEntrySize(kMessageBytes);
  Latencies latencies;
  int64_t delivered = 0;
  bool failed = false;
  for (auto _ : state) {
    uint32_t sent = 0, received = 0;
    auto deadline = std::chrono::steady_clock::now() + kTransferLimit;
    while (received < kTransfer && std::chrono::steady_clock::now() < deadline) {
      // Server and client share this loop, so the outstanding count comes straight from the two
      // counters and not from acknowledgements.
      while (sent < kTransfer && sent - received < window) {
        uint8_t payload[kMessageBytes] = {};
        int64_t now = NowNs();
        for (int i = 0; i < 8; ++i) payload[8 + i] = static_cast<uint8_t>(now >> (8 * i));
        // Without the no-allocate flag ENet copies the payload, so the local array may go out of
        // scope.
        enet_peer_send(peer, 0, enet_packet_create(payload, sizeof payload, ENET_PACKET_FLAG_RELIABLE));
        ++sent;
      }
      enet_host_flush(client);
      // A timeout of 0 never waits; the loop takes events until none is left.
      while (enet_host_service(server, &event, 0) > 0)
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
          int64_t stamp = 0;
          for (int i = 0; i < 8; ++i) stamp |= static_cast<int64_t>(event.packet->data[8 + i]) << (8 * i);
          latencies.Add(stamp);
          ++received;
          // A received packet belongs to the application, which must destroy it.
          enet_packet_destroy(event.packet);
        }
      // The events are of no interest, but servicing the client is what processes acknowledgements
      // and resends lost packets.
      while (enet_host_service(client, &event, 0) > 0) {
      }
    }
    if (received < kTransfer) {
      failed = true;
      state.SkipWithError("transfer did not finish");
      break;
    }
    delivered += received;
  }
  if (!failed) Report(state, latencies, delivered);
}

void LossArgs(benchmark::internal::Benchmark* b) {
  // Loss of 0, 5 and 20 percent. Rates use wall time, because waiting for a resend need not cost
  // processor time.
  b->Arg(0)->Arg(5)->Arg(20)->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_GuaranteedLayer)->Apply(LossArgs);
BENCHMARK(BM_ENetReliable)->Apply(LossArgs);
