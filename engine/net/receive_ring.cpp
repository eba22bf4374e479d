#include "engine/net/receive_ring.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/net/net_context.h"
#include "engine/net/net_local.h"
#include "engine/net/transport.h"

#include <chrono>
#include <cstring>

using namespace XK;

namespace {

constexpr uint32_t kRecord = sizeof(NetPacket);
// The most datagrams one poll of the receive thread takes before it sleeps.
constexpr int kPassesPerPoll = 256;
// Entries start on 8-byte boundaries so that records are aligned.
constexpr uint32_t AlignEntry(uint32_t p) { return (p + 7u) & ~7u; }
static_assert(NET_RING_SIZE % 8 == 0 && kRecord % 8 == 0);

uint32_t RingFree(uint32_t write, uint32_t release) {
  if (write < release) return release - write;
  uint32_t toEnd = NET_RING_SIZE - write;
  return toEnd > release ? toEnd : release;
}

// Datagrams of another game or over the largest size never go further (both receive paths).
bool AcceptDatagram(const NetContext* ctx, const NetPacket& p) {
  if (p.size > NET_MAX_DATAGRAM) return false;
  if (p.size < NET_OFFSET_GAME_ID + 4) return false;
  return NetRead32(p.data + NET_OFFSET_GAME_ID) == ctx->gameId.load(std::memory_order_relaxed);
}

void StampReceipt(NetContext* ctx, NetPacket* p) {
  p->receivedClock = ctx->clock->EngineMs();
  p->receivedTime = ctx->clock->RealMs();
}

void ReceiveThreadMain(NetContext* ctx) {
  NetReceiveThread& r = ctx->receiver;
  while (!r.stop.load(std::memory_order_acquire)) {
    // Drain what waits while the ring has room, then poll again within a millisecond. Waiting on
    // the socket rather than sleeping wakes the thread as soon as a datagram comes, and one
    // datagram per sleep would cap a burst at a thousand datagrams a second.
    int taken = 0;
    while (taken < kPassesPerPoll && xk_Net_ReceivePass(ctx)) ++taken;
    if (r.idle) r.idle();
    if (xk_Net_RingFree(&r.ring) <= sizeof(NetPacket) + NET_MAX_DATAGRAM)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // full: the main thread must read
    else if (taken == 0)
      xk_Winsock_WaitForData(ctx, 1);
  }
}

}  // namespace

int xk_Net_CreateRing(NetReceiveRing* ring) {
  ring->block = static_cast<uint8_t*>(xk_Mem_Alloc(NET_RING_SIZE, MEM_NO_POOL));
  if (!ring->block) return ERR_OUT_OF_MEMORY;
  ring->write = 0;
  ring->read = 0;
  ring->committed.store(0, std::memory_order_relaxed);
  ring->release.store(0, std::memory_order_relaxed);
  return 0;
}

void xk_Net_DestroyRing(NetReceiveRing* ring) {
  if (ring->block && !xk_Mem_IsShutDown()) xk_Mem_Free(ring->block);
  ring->block = nullptr;
}

uint32_t xk_Net_RingFree(const NetReceiveRing* ring) {
  return RingFree(ring->write, ring->release.load(std::memory_order_acquire));
}

bool xk_Net_ReceivePass(NetContext* ctx) {
  NetReceiveThread& th = ctx->receiver;
  NetReceiveRing& ring = th.ring;
  if (xk_Net_RingFree(&ring) <= kRecord + NET_MAX_DATAGRAM) return false;
  // Commit what is complete and reserve a record; the ring is only read up to the committed
  // position, so the reservation is private until step 4.
  const uint32_t committed = ring.write;
  ring.committed.store(committed, std::memory_order_release);
  if (NET_RING_SIZE - ring.write < kRecord) ring.write = 0;
  uint32_t recordAt = ring.write;
  NetPacket packet{};
  if (xk_Winsock_Receive(ctx, &packet) != 0 || !packet.data || (th.filter && th.filter(&packet)) ||
      !AcceptDatagram(ctx, packet)) {
    // Give the reservation back, wrap included: the next commit must not publish the block's
    // start as an entry that was never written.
    ring.write = committed;
    return false;
  }
  uint32_t dataAt = recordAt + kRecord;
  if (NET_RING_SIZE - dataAt < packet.size) dataAt = 0;
  std::memcpy(ring.block + dataAt, packet.data, packet.size);
  packet.data = ring.block + dataAt;
  StampReceipt(ctx, &packet);
  std::memcpy(ring.block + recordAt, &packet, kRecord);
  ring.write = AlignEntry(dataAt + packet.size);
  if (ring.write > NET_RING_SIZE) ring.write = NET_RING_SIZE;
  ring.committed.store(ring.write, std::memory_order_release);
  return true;
}

void xk_Net_TakeFromRing(NetReceiveRing* ring, NetPacket* packet) {
  ring->release.store(ring->read, std::memory_order_release);
  packet->data = nullptr;
  packet->size = 0;
  uint32_t committed = ring->committed.load(std::memory_order_acquire);
  if (ring->read == committed) return;
  if (NET_RING_SIZE - ring->read < kRecord) ring->read = 0;
  std::memcpy(packet, ring->block + ring->read, kRecord);
  ring->read = AlignEntry(static_cast<uint32_t>(packet->data - ring->block) + packet->size);
  if (ring->read > NET_RING_SIZE) ring->read = NET_RING_SIZE;
}

int xk_Net_StartReceiveThread(NetContext* ctx) {
  NetReceiveThread& th = ctx->receiver;
  xk_Net_StopReceiveThread(ctx);
  th.filter = nullptr;
  th.idle = nullptr;
  th.stop.store(false);
  if (int e = xk_Net_CreateRing(&th.ring)) return e;
  th.thread = std::thread(ReceiveThreadMain, ctx);
  th.running.store(true);
  return 0;
}

int xk_Net_StopReceiveThread(NetContext* ctx) {
  NetReceiveThread& th = ctx->receiver;
  if (!th.thread.joinable()) return 0;
  th.stop.store(true, std::memory_order_release);
  th.thread.join();
  th.running.store(false);
  xk_Net_DestroyRing(&th.ring);
  return 0;
}

int xk_Net_ReceivePacket(NetContext* ctx, NetPacket* packet) {
  NetReceiveThread& th = ctx->receiver;
  if (th.running.load() && th.ring.block) {
    xk_Net_TakeFromRing(&th.ring, packet);
    if (!packet->data) {
      std::this_thread::yield();
      xk_Net_TakeFromRing(&th.ring, packet);
    }
    return 0;
  }
  if (int e = xk_Winsock_Receive(ctx, packet)) return e;
  if (!packet->data) return 0;
  // The same filters as the receive thread applies, so that neither path hands on a datagram of
  // another game or one over the largest size.
  if (!AcceptDatagram(ctx, *packet)) {
    packet->data = nullptr;
    packet->size = 0;
    return 0;
  }
  StampReceipt(ctx, packet);
  return 0;
}
