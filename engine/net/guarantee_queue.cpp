/*
 * Holds guaranteed messages in one fixed block until they are finished or dropped, as
 * variable-sized entries linked from oldest to newest by byte offset. xk_DD_SendGuaranteed
 * resolves the destination, places an entry, stamps it with a number and, when ordered, an order
 * word, then hands the caller a pointer for writing the payload. When an entry does not fit, the
 * block is compacted through the scratch buffer, and after that the oldest entries are given up
 * through their failed handlers. Compaction moves entries and handlers may queue more, so entry
 * pointers and offsets must not be kept across calls that place or finish entries.
 */
#include "engine/foundation/core/error.h"
#include "engine/foundation/core/fatal.h"
#include "engine/net/data_dist.h"
#include "engine/net/guarantee_local.h"
#include "engine/net/net_local.h"

#include <cstring>

using namespace XK;

namespace {

constexpr uint32_t kQueueBytes = NET_GUARANTEE_QUEUE_BYTES;

// Where a new entry of `size` bytes goes: behind the newest, or at the block's start when it does
// not fit before the end; NET_NO_ENTRY when it would overlap the oldest.
uint32_t FindPlace(const NetContext* ctx, uint32_t size) {
  const NetGuaranteeQueue& q = ctx->queue;
  if (q.count == 0) return size <= kQueueBytes ? 0 : NET_NO_ENTRY;
  uint32_t end = q.newest + NetEntryAt(ctx, q.newest)->size;
  // Not wrapped: the room is behind the newest and before the oldest. In a 1000-byte block with
  // the oldest at 300 and the newest ending at 900, a 200-byte entry goes to 0, while a 400-byte
  // one finds no place.
  if (q.oldest <= q.newest) {
    if (end + size <= kQueueBytes) return end;
    return size <= q.oldest ? 0 : NET_NO_ENTRY;
  }
  // Wrapped: the newest lies below the oldest, so only the gap between them is usable; an entry
  // ending exactly at the oldest still fits.
  return end + size <= q.oldest ? end : NET_NO_ENTRY;
}

// Moves the entries to the block's start in queue order, closing the gaps removed entries left.
void Compact(NetContext* ctx) {
  NetGuaranteeQueue& q = ctx->queue;
  // Entries are gathered in scratch because a wrapped queue's order differs from its address
  // order, and moving them in place could overwrite some not yet copied.
  uint32_t at = 0, previous = NET_NO_ENTRY;
  for (uint32_t off = q.oldest; off != NET_NO_ENTRY;) {
    const NetGuaranteeEntry* e = NetEntryAt(ctx, off);
    uint32_t next = e->next;
    auto* copy = reinterpret_cast<NetGuaranteeEntry*>(q.scratch + at);
    std::memcpy(copy, e, e->size);
    copy->previous = previous;
    // The next entry lands right behind this one, so its new offset is known before it is copied:
    // sizes 40 and 60 end up at 0 and 40.
    copy->next = next == NET_NO_ENTRY ? NET_NO_ENTRY : at + e->size;
    previous = at;
    at += e->size;
    off = next;
  }
  std::memcpy(q.block, q.scratch, at);
  q.oldest = q.count ? 0 : NET_NO_ENTRY;
  q.newest = previous;
}

// Places a zeroed entry of `size` bytes behind the newest, making room as the queue's rules say.
NetGuaranteeEntry* PlaceEntry(NetContext* ctx, uint32_t size) {
  if (size > kQueueBytes) return nullptr;
  for (;;) {
    uint32_t at = FindPlace(ctx, size);
    if (at == NET_NO_ENTRY) {
      // The room may exist only as gaps between live entries, so these are closed before any
      // message is given up.
      Compact(ctx);
      at = FindPlace(ctx, size);
    }
    if (at != NET_NO_ENTRY) {
      NetGuaranteeQueue& q = ctx->queue;
      auto* e = reinterpret_cast<NetGuaranteeEntry*>(q.block + at);
      // Zeroing leaves attempts at 0, and xk_DD_OnGuaranteeReply skips entries without attempts.
      std::memset(e, 0, size);
      e->size = size;
      // In an empty queue newest is NET_NO_ENTRY, so the first entry correctly gets no previous
      // one.
      e->previous = q.newest;
      e->next = NET_NO_ENTRY;
      if (q.count == 0)
        q.oldest = at;
      else
        NetEntryAt(ctx, q.newest)->next = at;
      q.newest = at;
      ++q.count;
      q.bytes += size;
      return e;
    }
    // Full: the oldest entry is given up (a failed handler may queue again, so look anew).
    NetGuaranteeEntry* oldest = NetEntryAt(ctx, ctx->queue.oldest);
    NetTrace(ctx, 2, "[guarantee] queue full: giving up number %u", oldest->number);
    NetFinishEntry(ctx, oldest, 1);
  }
}

// One bit per non-local member; each bit is cleared as that member replies or leaves, and the
// entry is finished when the mask reaches 0.
uint32_t MaskOfOthers(NetContext* ctx) {
  uint32_t mask = 0;
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m))
    if (!(m->flags & NET_MEMBER_LOCAL)) mask |= NetMemberBit(m->index);
  return mask;
}

// The meaning of target follows kind: a member handle for host and member, a mask of member bits
// for all and member set, an address-table slot for address, and 0 for loopback.
struct Destination {
  uint8_t kind;
  uint32_t target;
  NetMember* member;  // kinds 4 and 7
};

// Resolves the descriptor's destination before anything is queued; an error code or 0.
int ResolveDestination(NetContext* ctx, const NetMessage* message, Destination* out) {
  *out = Destination{};
  switch (message->destination) {
    case NET_TO_PLAYER: {
      NetPlayer* p = nullptr;
      if (xk_DD_FindPlayer(ctx, message->player, &p) != 0 || !p->member || (p->member->flags & NET_MEMBER_GONE))
        return xk_SetLastError(ERR_INVALID_HANDLE);
      *out = Destination{NET_GKIND_MEMBER, p->member->handle, p->member};
      return 0;
    }
    case NET_TO_BROADCAST:
      XK_FATAL("DataDist", "Can't guarantee a broadcast");
      return xk_SetLastError(ERR_NAL_GENERIC);
    case NET_TO_ALL:
      *out = Destination{NET_GKIND_ALL, MaskOfOthers(ctx), nullptr};
      return 0;
    case NET_TO_HOST:
      if (!ctx->hostMember) return xk_SetLastError(ERR_DD_MEMBER);
      *out = Destination{NET_GKIND_HOST, ctx->hostMember->handle, ctx->hostMember};
      return 0;
    case NET_TO_ADDRESS: {
      // The entry stores the table slot instead of the address. The lookup adds an unknown address
      // and may take over the slot of a silent non-member.
      uint32_t slot = NetAddressSlot(ctx, message->address, xk_DD_FindMemberByAddress(ctx, message->address));
      if (slot == NET_NO_ENTRY) return xk_SetLastError(ERR_DD_GENERIC);
      *out = Destination{NET_GKIND_ADDRESS, slot, nullptr};
      return 0;
    }
    case NET_TO_LOOPBACK:
      *out = Destination{NET_GKIND_LOOPBACK, 0, nullptr};
      return 0;
    case NET_TO_MEMBER:
      if (!message->member || (message->member->flags & NET_MEMBER_GONE)) return xk_SetLastError(ERR_DD_MEMBER);
      *out = Destination{NET_GKIND_MEMBER, message->member->handle, message->member};
      return 0;
    case NET_TO_MEMBER_SET: {
      if (message->memberCount > NET_MAX_SET_MEMBERS) return xk_SetLastError(ERR_DD_MEMBER);
      uint32_t mask = 0;
      // Null, departed and local members are skipped and duplicates share one bit. The mask can
      // end up 0, which xk_DD_SendGuaranteed treats as nobody to reach.
      for (int i = 0; i < message->memberCount; ++i)
        if (NetMember* m = message->members[i]; m && !(m->flags & (NET_MEMBER_GONE | NET_MEMBER_LOCAL)))
          mask |= NetMemberBit(m->index);
      *out = Destination{NET_GKIND_MEMBER_SET, mask, nullptr};
      return 0;
    }
    default:
      XK_FATAL("DataDist", "Unsupported style %d", message->destination);
      return xk_SetLastError(ERR_NAL_ADDRESS);
  }
}

// The order word of a new ordered entry, advancing the channel's send number.
uint16_t NextOrderWord(NetContext* ctx, const Destination& d) {
  if (d.kind == NET_GKIND_ALL) {
    // Messages to everyone share a single counter, kept on the local member; the other branch
    // counts separately for each destination member.
    uint16_t& n = ctx->localMember->orderNumbers[NET_ORDER_CHANNEL_0];
    uint16_t word = n & NET_ORDER_MASK;
    n = static_cast<uint16_t>((n + 1) & NET_ORDER_MASK);
    return word;
  }
  uint16_t& n = d.member->orderNumbers[NET_ORDER_SEND_1];
  uint16_t word = static_cast<uint16_t>((n & NET_ORDER_MASK) | NET_ORDER_CHANNEL1);
  n = static_cast<uint16_t>((n + 1) & NET_ORDER_MASK);
  return word;
}

}  // namespace

// Only the links and totals change; the bytes stay where they are. Space freed between two live
// entries becomes usable again once Compact closes the gap or the neighbours leave.
void XK::NetRemoveEntry(NetContext* ctx, NetGuaranteeEntry* e) {
  NetGuaranteeQueue& q = ctx->queue;
  if (e->previous == NET_NO_ENTRY)
    q.oldest = e->next;
  else
    NetEntryAt(ctx, e->previous)->next = e->next;
  if (e->next == NET_NO_ENTRY)
    q.newest = e->previous;
  else
    NetEntryAt(ctx, e->next)->previous = e->previous;
  --q.count;
  q.bytes -= e->size;
  if (q.count == 0) q.oldest = q.newest = NET_NO_ENTRY;
}

void XK::NetFinishEntry(NetContext* ctx, NetGuaranteeEntry* e, int failed) {
  // The handler gets a copy: it may queue messages that move or overwrite the entry's bytes.
  alignas(NetGuaranteeEntry) uint8_t copy[sizeof(NetGuaranteeEntry) + NET_MAX_DATAGRAM];
  std::memcpy(copy, e, e->size < sizeof copy ? e->size : sizeof copy);
  // Removal comes before the handler, so a handler that queues or ends entries cannot meet this
  // one again.
  NetRemoveEntry(ctx, e);
  DDHandleNotification(ctx, reinterpret_cast<const NetGuaranteeEntry*>(copy), failed);
}

uint32_t xk_DD_GuaranteeEntrySize(uint32_t messageLength) {
  // Rounds up to a multiple of 4 so that entries placed back to back stay aligned: 61 bytes become
  // 64, and 64 stay 64.
  return (static_cast<uint32_t>(sizeof(NetGuaranteeEntry)) + messageLength + 3u) & ~3u;
}

int xk_DD_SendGuaranteed(NetContext* ctx, NetMessage* message) {
  // Cleared first, so every error return leaves the caller without a payload pointer.
  message->message = nullptr;
  if (!ctx->queue.block) return xk_SetLastError(ERR_NAL_STATE);
  NetMessageClass* c = NetClassOf(ctx, message->classWord);
  if (!c) return xk_SetLastError(ERR_DD_MESSAGE_CLASS);
  uint32_t length = (message->options & NET_SEND_LENGTH) ? message->length : c->length;
  uint16_t flags = (message->options & NET_SEND_FLAGS) ? static_cast<uint16_t>(message->classFlags) : c->flags;
  uint32_t priority = (message->options & NET_SEND_PRIORITY) ? message->priority : c->priority;
  // Read from the class even when the send overrides its flags, so the override cannot change the
  // length format passed to the header writer.
  bool fixed = (c->flags & NET_CLASS_FIXED_LENGTH) != 0;
  // The lower bound of 2 leaves room for the 16-bit class word that starts a message.
  if (length < 2 || length > NET_MAX_DATAGRAM - NET_DATAGRAM_HEADER) return xk_SetLastError(ERR_NET_MESSAGE_SIZE);
  Destination d;
  // Done before placing, so a bad destination never costs an older entry its place.
  if (int e = ResolveDestination(ctx, message, &d)) return e;
  bool ordered = (flags & NET_CLASS_ORDERED) != 0;
  // NextOrderWord takes the number for such messages from the local member, so it must exist.
  if (ordered && d.kind == NET_GKIND_ALL && !ctx->localMember) return xk_SetLastError(ERR_DD_MEMBER);
  if ((d.kind == NET_GKIND_ALL || d.kind == NET_GKIND_MEMBER_SET) && d.target == 0) {
    // Nobody to reach: the entry is removed at once. The caller still writes its payload, into
    // the compaction scratch, which holds nothing between queue operations.
    message->message = ctx->queue.scratch;
    return 0;
  }

  NetGuaranteeEntry* e = PlaceEntry(ctx, xk_DD_GuaranteeEntrySize(length));
  if (!e) return xk_SetLastError(ERR_OUT_OF_MEMORY);
  // A failed handler run while making room may have removed the member the message is for.
  if (d.member && xk_DD_MemberFromHandle(ctx, d.target) != d.member) {
    // The entry holds no message yet, so it is dropped without a handler.
    NetRemoveEntry(ctx, e);
    return xk_SetLastError(ERR_DD_MEMBER);
  }
  e->kind = d.kind;
  e->target = d.target;
  // Taken only once the entry is certain to stay, so failed sends leave no holes in the numbering.
  e->number = ctx->guaranteeCounter++;
  e->priority = priority;
  e->classFlags = flags;
  e->length = static_cast<uint16_t>(length);
  if (message->options & NET_SEND_MEMBER_BYTE) {
    e->memberByte = message->memberByte;
    e->hasMemberByte = 1;
  }
  uint16_t word = message->classWord;
  if (ordered) {
    word |= NET_WORD_ORDER;
    e->orderWord = NextOrderWord(ctx, d);
    // The count already includes this entry, so 1 means that nothing else is queued.
    if (ctx->queue.count == 1) e->orderWord |= NET_ORDER_RESYNC;
  }
  uint8_t* m = NetEntryMessage(e);
  NetWriteMessageHeader(m, word, length, fixed);
  // This points into the queue block: the payload must be written before another queue operation
  // can move or give up the entry.
  message->message = m;
  return 0;
}

uint32_t xk_DD_CountQueuedEntries(const NetContext* ctx) { return ctx->queue.count; }

// Counts entries of every kind except those to addresses that do not belong to a present member,
// so messages to strangers are left out.
uint32_t xk_DD_CountMemberEntries(NetContext* ctx) {
  uint32_t count = 0;
  for (uint32_t off = ctx->queue.block ? ctx->queue.oldest : NET_NO_ENTRY; off != NET_NO_ENTRY;) {
    const NetGuaranteeEntry* e = NetEntryAt(ctx, off);
    off = e->next;
    if (e->kind != NET_GKIND_ADDRESS) {
      ++count;
      continue;
    }
    const NetAddressRecord& rec = ctx->addressTable[e->target % NET_ADDRESS_TABLE_SIZE];
    const NetMember* member = rec.inUse ? xk_DD_MemberFromHandle(ctx, rec.member) : nullptr;
    if (member && !(member->flags & NET_MEMBER_GONE)) ++count;
  }
  return count;
}

// Gaps count as free because Compact can close them. Compare the result with
// xk_DD_GuaranteeEntrySize, not with the bare message length.
uint32_t xk_DD_GuaranteeQueueFree(const NetContext* ctx) {
  return ctx->queue.block ? kQueueBytes - ctx->queue.bytes : 0;
}

uint16_t xk_DD_GuaranteeCounter(const NetContext* ctx) { return ctx->guaranteeCounter; }

// Moves the counter forward only, by at most maxAhead, and works across the 16-bit wrap: from
// 65530 to 4 is 10 ahead. An equal or older value is refused.
bool xk_DD_RaiseGuaranteeCounter(NetContext* ctx, uint16_t value, uint16_t maxAhead) {
  auto ahead = static_cast<int16_t>(static_cast<uint16_t>(value - ctx->guaranteeCounter));
  if (ahead <= 0 || ahead > static_cast<int32_t>(maxAhead)) return false;
  ctx->guaranteeCounter = value;
  return true;
}

// A null member or a field outside 0 to 2 is silently ignored.
void xk_DD_SetOrderStart(NetMember* member, int field, uint16_t number) {
  if (member && field >= 0 && field < 3) member->orderNumbers[field] = number & NET_ORDER_MASK;
}

// Drops everything without calling handlers and keeps the number counter. The ends must be
// NET_NO_ENTRY because 0 is a valid entry offset.
void xk_DD_EmptyGuaranteeQueue(NetContext* ctx) {
  ctx->queue.oldest = ctx->queue.newest = NET_NO_ENTRY;
  ctx->queue.count = 0;
  ctx->queue.bytes = 0;
}
