// Messages per second through send, flush and receive on 127.0.0.1: the network layer over the
// real sockets (with and without its receive thread) against ENet sending the same unreliable
// payloads. Each round sends a batch and receives it whole; a message counts when it arrives.
// Arguments: messages per flush (1: one datagram each), payload bytes.

#include "engine/net/bench/enet_pair.h"
#include "engine/net/tests/lan_machine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

using namespace XK;
using namespace XK::nettest;

namespace {

constexpr int kBatch = 64;
// Unreliable messages may never arrive, so each round stops waiting after this time and what is
// missing shows up as lost.
constexpr auto kRoundLimit = std::chrono::milliseconds(200);

int CountReceived(NetContext* ctx, NetReceivedMessage*) {
  // The user pointer must refer to a live counter before any message is received; LayerRounds sets
  // it on both contexts before its first round.
  ++*static_cast<uint32_t*>(ctx->user);
  return 0;
}

void LayerRounds(benchmark::State& state, bool receiveThread) {
  const int perFlush = static_cast<int>(state.range(0));
  const uint16_t length = static_cast<uint16_t>(state.range(1));
  LanMachine a, b;
  if (!a.Start(CountReceived, length, receiveThread) || !b.Start(CountReceived, length, receiveThread)) {
    state.SkipWithError("no loopback connection");
    return;
  }
  uint32_t received = 0, unused = 0;
  b.ctx->user = &received;
  // Machine a has the same handler, so it needs a valid counter too, although nothing reads it.
  a.ctx->user = &unused;
  NetMember* toB = a.AddPeer(b.Port());
  b.AddPeer(a.Port());
  int64_t total = 0;
  for (auto _ : state) {
    received = 0;
    for (int i = 0; i < kBatch; ++i) {
      NetMessage m{};
      m.classWord = a.cls;
      m.destination = NET_TO_MEMBER;
      m.member = toB;
      xk_DD_SendMessage(a.ctx.get(), &m);
      // The payload is written after the send call, into the space that call supplied, and before
      // the flush. The first three bytes are left alone, so length must be at least 3 or the
      // unsigned subtraction wraps; 64 fills 61 bytes.
      std::memset(m.message + 3, i, length - 3u);
      // With 16 per flush, the flushes follow messages 16, 32, 48 and 64; with 1, every message is
      // flushed alone.
      if ((i + 1) % perFlush == 0) xk_DD_Flush(a.ctx.get(), NET_FLUSH_EVERYTHING);
    }
    // Sends the tail of a batch that perFlush does not divide evenly; for 1 and 16 the loop has
    // already flushed everything.
    xk_DD_Flush(a.ctx.get(), NET_FLUSH_EVERYTHING);
    auto deadline = std::chrono::steady_clock::now() + kRoundLimit;
    while (received < kBatch && std::chrono::steady_clock::now() < deadline) xk_DD_Update(b.ctx.get(), nullptr);
    total += received;
  }
  state.SetItemsProcessed(total);
  // For example, 100 rounds offer 6400 messages; if 6390 were counted, 10 are reported lost.
  state.counters["lost"] = static_cast<double>(state.iterations() * kBatch - total);
}

void BM_NetLayer(benchmark::State& state) { LayerRounds(state, true); }
void BM_NetLayerNoThread(benchmark::State& state) { LayerRounds(state, false); }

void BM_ENet(benchmark::State& state) {
  const int perFlush = static_cast<int>(state.range(0));
  const size_t length = static_cast<size_t>(state.range(1));
  netbench::EnetLibrary library;
  if (!library.ok) {
    state.SkipWithError("enet_initialize");
    return;
  }
  netbench::EnetPair pair;
  if (pair.error) {
    state.SkipWithError(pair.error);
    return;
  }
  ENetHost* server = pair.server;
  ENetHost* client = pair.client;
  ENetPeer* peer = pair.peer;
  ENetEvent event;
  std::vector<uint8_t> payload(length);
  int64_t total = 0;
  for (auto _ : state) {
    int received = 0;
    for (int i = 0; i < kBatch; ++i) {
      std::memset(payload.data(), i, length);
      // Unsequenced packets are neither resent nor put in order. ENet copies the data, so the one
      // payload buffer can be refilled for the next message.
      enet_peer_send(peer, 0, enet_packet_create(payload.data(), length, ENET_PACKET_FLAG_UNSEQUENCED));
      if ((i + 1) % perFlush == 0) enet_host_flush(client);
    }
    enet_host_flush(client);
    auto deadline = std::chrono::steady_clock::now() + kRoundLimit;
    while (received < kBatch && std::chrono::steady_clock::now() < deadline) {
      // Takes all waiting events without blocking; the outer loop polls again until the batch is
      // complete or the time is up.
      while (enet_host_service(server, &event, 0) > 0)
        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
          ++received;
          enet_packet_destroy(event.packet);
        }
    }
    enet_host_service(client, &event, 0);  // acknowledgements and pings
    total += received;
  }
  state.SetItemsProcessed(total);
  state.counters["lost"] = static_cast<double>(state.iterations() * kBatch - total);
}

// Two cases, both with 64-byte payloads: one message per flush and 16 per flush. Wall time also
// counts the time spent waiting for arrivals.
void Args(benchmark::internal::Benchmark* b) { b->Args({1, 64})->Args({16, 64})->UseRealTime(); }

}  // namespace

BENCHMARK(BM_NetLayer)->Apply(Args);
BENCHMARK(BM_NetLayerNoThread)->Apply(Args);
BENCHMARK(BM_ENet)->Apply(Args);
