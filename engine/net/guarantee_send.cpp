#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/guarantee_local.h"
#include "engine/net/net_local.h"

#include <algorithm>
#include <cstring>
#include <iterator>

using namespace XK;

namespace {

int WordMode(uint16_t word) { return (word & NET_WORD_MODE_MASK) >> NET_WORD_MODE_SHIFT; }
uint16_t WordWithMode(uint16_t word, int mode) {
  return static_cast<uint16_t>((word & ~NET_WORD_MODE_MASK) | (mode << NET_WORD_MODE_SHIFT));
}
bool TrailerMode(int mode) { return mode == 1 || mode == 4 || mode == 7; }

// Copies the entry's message into the bundle in *slot with the guarantee bit, the number, the
// order word and (modes 1, 4 and 7) the member byte behind it.
bool PutInBundle(NetContext* ctx, NetBundle** slot, const NetGuaranteeEntry* e, uint16_t word, uint8_t memberByte) {
  bool ordered = (word & NET_WORD_ORDER) != 0;
  bool trailer = TrailerMode(WordMode(word));
  uint32_t space = e->length + 2u + (ordered ? 2u : 0u) + (trailer ? 1u : 0u);
  int error = 0;
  uint8_t* p = NetReserve(ctx, slot, space, e->priority, &error);
  if (!p) return false;
  std::memcpy(p, NetEntryMessage(e), e->length);
  NetWrite16(p, word | NET_WORD_GUARANTEE);
  uint8_t* tail = p + e->length;
  NetWrite16(tail, e->number);
  tail += 2;
  if (ordered) {
    NetWrite16(tail, e->orderWord);
    tail += 2;
  }
  if (trailer) *tail = memberByte;
  return true;
}

// The bundle slot of a destination descriptor, prepared to take a message (null on failure).
NetBundle** SlotFor(NetContext* ctx, NetMessage* d, uint16_t word, uint16_t flags) {
  d->classWord = word;
  d->options |= NET_SEND_FLAGS;
  d->classFlags = flags;
  int error = 0;
  return xk_DD_FindBundle(ctx, d, &error);
}

void PutInMemberBundle(NetContext* ctx, NetMember* via, const NetGuaranteeEntry* e, uint16_t word, uint8_t memberByte) {
  NetMessage d{};
  d.destination = NET_TO_MEMBER;
  d.member = via;
  // The bundle of `via` itself: the routing was decided by the caller.
  if (NetBundle** slot = SlotFor(ctx, &d, word, e->classFlags & static_cast<uint16_t>(~NET_CLASS_ROUTED)))
    PutInBundle(ctx, slot, e, word, memberByte);
}

void SendToAll(NetContext* ctx, const NetGuaranteeEntry* e, uint16_t word) {
  NetMessage d{};
  d.destination = NET_TO_MEMBER_SET;
  for (NetMember* m = xk_DD_FirstMember(ctx); m && d.memberCount < NET_MAX_SET_MEMBERS; m = xk_DD_NextMember(m))
    if ((e->target & NetMemberBit(m->index)) && !(m->flags & NET_MEMBER_LOCAL)) d.members[d.memberCount++] = m;
  if (d.memberCount == 0) return;
  if ((e->classFlags & NET_CLASS_ROUTED) && ctx->routingMode == 2) word = WordWithMode(word, 3);
  if (NetBundle** slot = SlotFor(ctx, &d, word, e->classFlags)) PutInBundle(ctx, slot, e, word, 0);
}

void SendToAddress(NetContext* ctx, const NetGuaranteeEntry* e, uint16_t word) {
  const NetAddressRecord& rec = ctx->addressTable[e->target % NET_ADDRESS_TABLE_SIZE];
  if (!rec.inUse || !ctx->ops.sendBundle) return;
  // A fresh bundle takes the message alone and goes straight to the provider.
  NetBundle* b = NetTakeBundle(ctx);
  if (!b) return;
  b->address = rec.address;
  b->flags |= NET_BUNDLE_IN_USE;
  NetBundle* slot = b;
  if (PutInBundle(ctx, &slot, e, word, e->memberByte) && NetAddAddressEntry(ctx, b, rec.address) == 0)
    ctx->ops.sendBundle(ctx, b);
  if (b->flags & (NET_BUNDLE_LOOPBACK_HELD | NET_BUNDLE_PROVIDER_HELD))
    b->flags |= NET_BUNDLE_RELEASED;
  else
    NetReturnBundle(ctx, b);
}

// Kinds 4 and 7; false when the entry was removed.
bool SendToMember(NetContext* ctx, NetGuaranteeEntry* e, uint16_t word) {
  NetMember* m = xk_DD_MemberFromHandle(ctx, e->target);
  if (!m || (m->flags & NET_MEMBER_SEND_FAILED)) {
    // A member whose sends fail is timed out by the host's check; its entries end with it.
    NetRemoveEntry(ctx, e);
    return false;
  }
  if (WordMode(word) == 7) {
    // A relayed copy goes once with the member byte it came with.
    PutInMemberBundle(ctx, m, e, word, e->memberByte);
    NetRemoveEntry(ctx, e);
    return false;
  }
  if ((e->classFlags & NET_CLASS_ROUTED) && ctx->routingMode == 2) {
    NetMember* via = NetRouteOf(ctx, m, e->classFlags);
    if (!via) return true;  // unreachable for now: counts as an attempt
    if (via != m) {
      PutInMemberBundle(ctx, via, e, WordWithMode(word, 1), m->index);
      return true;
    }
    word = WordWithMode(word, 5);
  }
  PutInMemberBundle(ctx, m, e, word, e->memberByte);
  return true;
}

// Counts of sent, unacknowledged entries per member index and per address slot, and the order
// number of the oldest queued ordered entry of each stream: channel 1 per member index, channel
// 0 (all members) in the last slot; -1 when none.
struct Window {
  uint16_t member[32];
  uint16_t address[NET_ADDRESS_TABLE_SIZE];
  int32_t oldestOrder[33];
};
constexpr int kChannel0Stream = 32;

// Member bits an entry waits for (kinds 3, 4, 7, 8).
uint32_t MembersOf(NetContext* ctx, const NetGuaranteeEntry* e) {
  switch (e->kind) {
    case NET_GKIND_ALL:
    case NET_GKIND_MEMBER_SET:
      return e->target;
    case NET_GKIND_HOST:
    case NET_GKIND_MEMBER:
      if (NetMember* m = xk_DD_MemberFromHandle(ctx, e->target)) return NetMemberBit(m->index);
      return 0;
    default:
      return 0;
  }
}

bool WindowOpen(NetContext* ctx, const Window& w, const NetGuaranteeEntry* e) {
  if (e->kind == NET_GKIND_ADDRESS) return w.address[e->target % NET_ADDRESS_TABLE_SIZE] < NET_GUARANTEE_WINDOW;
  uint32_t bits = MembersOf(ctx, e);
  for (int i = 0; i < 32; ++i)
    if ((bits & (1u << i)) && w.member[i] >= NET_GUARANTEE_WINDOW) return false;
  return true;
}

// The ordered stream of an entry (a member index, or kChannel0Stream); -1 when unordered.
int OrderStreamOf(NetContext* ctx, const NetGuaranteeEntry* e) {
  if (!(NetRead16(NetEntryMessage(e)) & NET_WORD_ORDER)) return -1;
  if (e->kind == NET_GKIND_ALL) return kChannel0Stream;
  if (e->kind != NET_GKIND_HOST && e->kind != NET_GKIND_MEMBER) return -1;
  const NetMember* m = xk_DD_MemberFromHandle(ctx, e->target);
  return m ? m->index % 32 : -1;
}

// Entries come oldest first: the first ordered entry seen of a stream is its oldest queued one.
void NoteOldestOrder(NetContext* ctx, Window* w, const NetGuaranteeEntry* e) {
  const int stream = OrderStreamOf(ctx, e);
  if (stream >= 0 && w->oldestOrder[stream] < 0) w->oldestOrder[stream] = e->orderWord & NET_ORDER_MASK;
}

// An ordered entry's first send waits while it is NET_ORDER_WINDOW or more ahead of the oldest
// queued message of its stream, which its receiver may still be waiting for.
bool OrderWindowOpen(NetContext* ctx, const Window& w, const NetGuaranteeEntry* e) {
  const int stream = OrderStreamOf(ctx, e);
  if (stream < 0 || w.oldestOrder[stream] < 0) return true;
  const auto ahead = static_cast<uint16_t>(((e->orderWord & NET_ORDER_MASK) - w.oldestOrder[stream]) & NET_ORDER_MASK);
  return ahead < NET_ORDER_WINDOW;
}

void AddToWindow(NetContext* ctx, Window* w, const NetGuaranteeEntry* e) {
  if (e->kind == NET_GKIND_ADDRESS) {
    ++w->address[e->target % NET_ADDRESS_TABLE_SIZE];
    return;
  }
  uint32_t bits = MembersOf(ctx, e);
  for (int i = 0; i < 32; ++i)
    if (bits & (1u << i)) ++w->member[i];
}

}  // namespace

bool xk_DD_SendGuaranteedEntry(NetContext* ctx, NetGuaranteeEntry* e) {
  ++e->attempts;
  uint16_t word = NetRead16(NetEntryMessage(e));
  switch (e->kind) {
    case NET_GKIND_ALL:
      SendToAll(ctx, e, word);
      return true;
    case NET_GKIND_ADDRESS:
      SendToAddress(ctx, e, word);
      return true;
    case NET_GKIND_LOOPBACK: {
      // The loopback queue loses nothing: a plain message, and no acknowledgement to wait for.
      NetMessage d{};
      d.destination = NET_TO_LOOPBACK;
      if (NetBundle** slot = SlotFor(ctx, &d, word, e->classFlags)) {
        int error = 0;
        if (uint8_t* p = NetReserve(ctx, slot, e->length, e->priority, &error))
          std::memcpy(p, NetEntryMessage(e), e->length);
      }
      NetRemoveEntry(ctx, e);
      return false;
    }
    case NET_GKIND_MEMBER_SET:
      for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m))
        if ((e->target & NetMemberBit(m->index)) && !(m->flags & NET_MEMBER_LOCAL))
          PutInMemberBundle(ctx, m, e, word, e->memberByte);
      return true;
    case NET_GKIND_HOST:
    case NET_GKIND_MEMBER:
      return SendToMember(ctx, e, word);
    default:
      NetRemoveEntry(ctx, e);
      return false;
  }
}

void xk_DD_ResendGuaranteed(NetContext* ctx) {
  if (!ctx->queue.block) return;
  uint32_t now = ctx->clock->RealMs();
restart:
  Window window{};
  std::fill(std::begin(window.oldestOrder), std::end(window.oldestOrder), -1);
  for (uint32_t off = ctx->queue.oldest; off != NET_NO_ENTRY;) {
    NetGuaranteeEntry* e = NetEntryAt(ctx, off);
    uint32_t next = e->next;
    if (e->attempts > NET_GUARANTEE_MAX_SENDS) {
      NetFinishEntry(ctx, e, 1);
      goto restart;  // a failed handler may have queued and moved entries
    }
    NoteOldestOrder(ctx, &window, e);
    if (e->attempts == 0) {
      // Entries behind a full window wait unsent; the ones before them were sent in order.
      if (WindowOpen(ctx, window, e) && OrderWindowOpen(ctx, window, e)) {
        e->lastSend = now;
        e->interval = NET_GUARANTEE_FIRST_INTERVAL;
        AddToWindow(ctx, &window, e);
        xk_DD_SendGuaranteedEntry(ctx, e);
      }
      off = next;
      continue;
    }
    AddToWindow(ctx, &window, e);
    if (static_cast<int32_t>(now - e->lastSend - e->interval) >= 0) {
      if (e->attempts >= NET_GUARANTEE_MAX_SENDS) {
        ++e->attempts;  // the last interval passes without a send
      } else if (!xk_DD_SendGuaranteedEntry(ctx, e)) {
        off = next;
        continue;
      }
      e->lastSend += e->interval;
      e->interval = e->interval * 6 / 5;  // 1.2 times, truncated
      if (e->attempts > NET_GUARANTEE_MAX_SENDS) {
        NetFinishEntry(ctx, e, 1);
        goto restart;
      }
    }
    off = next;
  }
}
