/*
 * Puts the steps common to session providers around a transport function that the caller passes
 * in. A send turns the bundle's address kind into an address list, unless it already carries one,
 * then stamps the header and calls the transport; a loopback bundle waits on the context's queue
 * for a later receive instead. The simulated outage is state shared by both directions: options 6
 * and 15 set it, and sends and transport receives check it.
 */
#include "engine/net/provider.h"

#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"

using namespace XK;

namespace {

bool OutageRunning(NetContext* ctx, uint32_t clock) {
  if (!ctx->outageRunning) return false;
  // The signed difference keeps the comparison right when the clock wraps: with an end of 5 and a
  // clock of 0xFFFFFFFE it is -7, so the outage still runs. The flag is cleared by the first check
  // after the end.
  if (static_cast<int32_t>(clock - ctx->outageEnd) > 0) {
    ctx->outageRunning = false;
    return false;
  }
  return true;
}

int BuildAddressList(NetContext* ctx, NetBundle* b, bool* queued) {
  *queued = false;
  switch (b->address.kind) {
    case NET_ADDRESS_LOOPBACK:
      b->flags |= NET_BUNDLE_LOOPBACK_HELD;
      // The queue links the bundle itself, not a copy, so its data must stay valid until it is
      // received or the queue is cleared.
      b->loopbackLink = ctx->loopbackQueue;
      ctx->loopbackQueue = b;
      *queued = true;
      return 0;
    case NET_ADDRESS_SESSION: {
      if (ctx->memberCount < 2) return 0;
      uint32_t mask = NetAddressMask(b->address);
      for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m)) {
        // A set mask bit leaves a member out here, whereas in the member-set case below it picks
        // the member.
        if ((m->flags & NET_MEMBER_LOCAL) || (mask & NetMemberBit(m->index))) continue;
        if (int e = NetAddAddressEntry(ctx, b, m->address)) return e;
        m->lastSend = ctx->clock->RealMs();
      }
      return 0;
    }
    case NET_ADDRESS_MEMBER_SET: {
      uint32_t mask = NetAddressMask(b->address);
      for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m))
        if (!(m->flags & NET_MEMBER_LOCAL) && (mask & NetMemberBit(m->index)))
          if (int e = NetAddAddressEntry(ctx, b, m->address)) return e;
      return 0;
    }
    case NET_ADDRESS_TRANSPORT:
    case NET_ADDRESS_BROADCAST:
      return NetAddAddressEntry(ctx, b, b->address);
    default:
      return xk_SetLastError(ERR_NAL_ADDRESS);
  }
}

}  // namespace

int xk_Nal_SendBundle(NetContext* ctx, NetBundle* b, int (*transportSend)(NetContext*, NetBundle*)) {
  if (!b->addressList) {
    bool queued;
    if (int e = BuildAddressList(ctx, b, &queued)) return e;
    if (queued) return 0;
  }
  // Having no one to send to, as in a session with a single member, counts as success.
  if (!b->addressList) return 0;
  // An outage also reports success, so to the caller it looks like loss on the network.
  if (OutageRunning(ctx, ctx->clock->EngineMs())) return 0;
  NetWrite32(b->data + NET_OFFSET_SENT_TIME, ctx->clock->RealMs());
  NetWrite32(b->data + NET_OFFSET_GAME_ID, ctx->gameId.load(std::memory_order_relaxed));
  return transportSend(ctx, b);
}

int xk_Nal_ReceivePacket(NetContext* ctx, NetPacket* p, int (*transportReceive)(NetContext*, NetPacket*)) {
  *p = NetPacket{};
  if (NetBundle* b = ctx->loopbackQueue) {
    ctx->loopbackQueue = b->loopbackLink;
    b->loopbackLink = nullptr;
    p->data = b->data;
    p->size = b->usedBytes;
    p->source = ctx->loopbackAddress;
    p->member = ctx->localMember;
    // The packet's data points into the bundle, which is handed on with it and not returned to the
    // pool here. Loopback packets skip the outage and number checks below.
    p->loopbackBundle = b;
    p->receivedClock = ctx->clock->EngineMs();
    p->receivedTime = ctx->clock->RealMs();
    return 0;
  }
  if (int e = transportReceive(ctx, p)) return e;
  if (!p->data) return 0;
  bool own = xk_Net_AddressEqual(p->source, ctx->transport.localAddress);
  // A dropped datagram looks to the caller like an empty receive: result 0 and null data. The size
  // check must come before the header reads below.
  if (OutageRunning(ctx, p->receivedClock) || own || p->size < NET_DATAGRAM_HEADER) {
    p->data = nullptr;
    p->size = 0;
    return 0;
  }
  p->sentTime = NetRead32(p->data + NET_OFFSET_SENT_TIME);
  p->member = xk_DD_FindMemberByAddress(ctx, p->source);
  uint16_t number = NetRead16(p->data + NET_OFFSET_NUMBER);
  if (NetMember* m = p->member) {
    // Number 0 takes no part in gap counting and leaves the last number as it was.
    if (number != 0) {
      uint16_t expected = static_cast<uint16_t>(m->lastDatagramNumber + 1);
      if (number != expected) {
        NetTrace(ctx, 3, "[receive] datagram %u from member %u, expected %u", number, m->index, expected);
        // Only a gap forward counts as loss; a late or repeated datagram (a wrapping difference
        // that is "negative") does not.
        uint16_t gap = static_cast<uint16_t>(number - expected);
        // After datagram 10, number 14 gives a gap of 3 and adds 3 losses; number 9 gives 65534
        // and adds none.
        if (gap < 0x8000) m->lostDatagrams += gap;
      }
      m->lastDatagramNumber = number;
    }
    m->lastHeard = p->receivedClock;
    m->flags &= static_cast<uint16_t>(~NET_MEMBER_QUIET);
  }
  return 0;
}

int xk_Nal_SetOption(NetContext* ctx, NetOptionRecord* r) {
  switch (r->option) {
    case 6:
      ctx->outageLength = r->value;
      break;
    case 15:
      // The length is read when the outage starts, so a later option 6 affects only the next one.
      ctx->outageEnd = ctx->clock->EngineMs() + ctx->outageLength;
      ctx->outageRunning = true;
      break;
    case 21:
      ctx->sessionOpen = r->value != 0;
      break;
    default:
      break;
  }
  return 0;
}

void xk_Nal_ClearLoopbackQueue(NetContext* ctx) {
  while (NetBundle* b = ctx->loopbackQueue) {
    // Unlink first, because the bundle belongs to the pool once it is returned.
    ctx->loopbackQueue = b->loopbackLink;
    NetReturnBundle(ctx, b);
  }
}

bool xk_Nal_CompareAddresses(NetContext*, const NetAddress& a, const NetAddress& b) { return xk_Net_AddressEqual(a, b); }
