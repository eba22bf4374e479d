/*
 * Ties the guarantee queue to message traffic. xk_DD_StartGuarantee prepares the queue and
 * installs the hooks through which messages are queued, acknowledged, checked for repeats, ordered
 * and resent. A reply from the other side is matched by number and sender to its entry, which is
 * finished once no addressee is left to wait for; the message class's handler then hears of it
 * through DDHandleNotification. When a member goes, xk_DD_EndMemberEntries releases what waited
 * for it.
 */
#include "engine/foundation/core/error.h"
#include "engine/foundation/core/fatal.h"
#include "engine/net/data_dist.h"
#include "engine/net/guarantee_local.h"
#include "engine/net/net_local.h"

using namespace XK;

namespace {

constexpr uint16_t kReplyClass = 8;

// Queues "xkNmDdGuaranteereply" for a received guaranteed message: to the sending member, or to
// the source address when the sender is not a member. It leaves with the next flush.
void Acknowledge(NetContext* ctx, const NetReceivedMessage* r, uint16_t number) {
  NetMessage m{};
  m.classWord = kReplyClass;
  if (r->member && !(r->member->flags & (NET_MEMBER_LOCAL | NET_MEMBER_GONE))) {
    m.destination = NET_TO_MEMBER;
    m.member = r->member;
    // A message whose class word carries mode bits is answered with the routed flag, added to the
    // reply class's own flags.
    if (NetRead16(r->message) & NET_WORD_MODE_MASK) {
      m.options = NET_SEND_FLAGS;
      m.classFlags = ctx->classes[kReplyClass].flags | NET_CLASS_ROUTED;
    }
  } else {
    m.destination = NET_TO_ADDRESS;
    m.address = r->source;
  }
  // The send supplies the payload pointer, so the number can only be written afterwards. It goes
  // behind the 2-byte class word, where xk_DD_OnGuaranteeReply reads it.
  if (xk_DD_SendMessage(ctx, &m) == 0) NetWrite16(m.message + 2, number);
}

NetNumberCheck CheckNumberHook(NetContext* ctx, const NetReceivedMessage* r, uint16_t number, bool relaxed) {
  return xk_DD_CheckNumber(ctx, r->source, number, r->member, relaxed);
}

int QueueHook(NetContext* ctx, NetMessage* message, const NetMessageClass*) {
  return xk_DD_SendGuaranteed(ctx, message);
}

// True when the reply's sender is one the entry waits for (a reply from anyone else is ignored:
// it must not complete a message another machine has not received).
bool FromAddressee(NetContext* ctx, const NetGuaranteeEntry* e, const NetReceivedMessage* r) {
  switch (e->kind) {
    case NET_GKIND_ALL:
    case NET_GKIND_MEMBER_SET:
      // The bit is cleared by a member's first reply, so a repeated one no longer matches.
      return r->member && (e->target & NetMemberBit(r->member->index)) != 0;
    case NET_GKIND_HOST:
    case NET_GKIND_MEMBER:
      return r->member && r->member->handle == e->target;
    case NET_GKIND_ADDRESS: {
      const NetAddressRecord& rec = ctx->addressTable[e->target % NET_ADDRESS_TABLE_SIZE];
      // The slot alone is not enough, as it may have passed to another address; the stored address
      // must equal the reply's source.
      return rec.inUse && NetSameAddress(ctx, rec.address, r->source);
    }
    default:
      return false;
  }
}

}  // namespace

// A repeated start keeps the allocated buffers but drops queued entries without handlers and
// restarts the numbering.
int xk_DD_StartGuarantee(NetContext* ctx) {
  if (!ctx->queue.block) {
    ctx->queue.block = static_cast<uint8_t*>(NetAlloc(ctx, NET_GUARANTEE_QUEUE_BYTES));
    ctx->queue.scratch = static_cast<uint8_t*>(NetAlloc(ctx, NET_GUARANTEE_QUEUE_BYTES));
    if (!ctx->queue.block || !ctx->queue.scratch) return xk_SetLastError(ERR_OUT_OF_MEMORY);
  }
  xk_DD_EmptyGuaranteeQueue(ctx);
  ctx->guaranteeCounter = NET_GUARANTEE_FIRST_NUMBER;
  ctx->guarantee.queue = QueueHook;
  ctx->guarantee.acknowledge = Acknowledge;
  ctx->guarantee.checkNumber = CheckNumberHook;
  ctx->guarantee.deliverOrdered = xk_DD_DeliverOrdered;
  ctx->guarantee.resendStep = xk_DD_ResendGuaranteed;
  return 0;
}

int xk_DD_OnGuaranteeReply(NetContext* ctx, NetReceivedMessage* r) {
  if (r->length < 4 || !ctx->queue.block) return 0;
  uint16_t number = NetRead16(r->message + 2);
  for (uint32_t off = ctx->queue.oldest; off != NET_NO_ENTRY;) {
    NetGuaranteeEntry* e = NetEntryAt(ctx, off);
    off = e->next;
    // An entry with no attempts has not been sent, so a reply bearing its number cannot be meant
    // for it.
    if (e->number != number || e->attempts == 0 || !FromAddressee(ctx, e, r)) continue;
    if (e->kind == NET_GKIND_ALL || e->kind == NET_GKIND_MEMBER_SET) {
      // With mask 0110, a reply from the member of bit 0010 leaves 0100 and the entry waits on;
      // the reply from 0100 brings it to 0 and finishes it.
      e->target &= ~NetMemberBit(r->member->index);
      if (e->target != 0) return 0;
    }
    NetFinishEntry(ctx, e, 0);
    return 0;  // numbers are unique in the queue
  }
  return 0;
}

// NetFinishEntry passes a copy on its stack, so a handler must not keep the message pointer after
// returning.
void DDHandleNotification(NetContext* ctx, const NetGuaranteeEntry* e, int failed) {
  const uint8_t* message = NetEntryMessage(e);
  NetMessageClass* c = NetClassOf(ctx, NetRead16(message));
  if (!c) return;
  NetReceivedMessage r{};
  r.destinationKind = e->kind;
  r.message = message;
  r.length = e->length;
  switch (e->kind) {
    // These kinds have no single recipient, so targetMember and source stay zeroed.
    case NET_GKIND_ALL:
    case NET_GKIND_MEMBER_SET:
    case NET_GKIND_LOOPBACK:
      break;
    case NET_GKIND_HOST:
    case NET_GKIND_MEMBER:
      // The handle may no longer resolve; the handler then gets a null targetMember and a zeroed
      // source.
      r.targetMember = xk_DD_MemberFromHandle(ctx, e->target);
      if (r.targetMember) r.source = r.targetMember->address;
      break;
    case NET_GKIND_ADDRESS:
      r.source = ctx->addressTable[e->target % NET_ADDRESS_TABLE_SIZE].address;
      break;
    default:
      XK_FATAL("DDHandleNotification", "Unsupported style");
      return;
  }
  NetMessageHandler handler = failed ? c->failed : c->delivered;
  if (handler) handler(ctx, &r);
}

// Entries waiting for nobody else finish through the delivered handler, while shared ones keep
// waiting for the remaining members. The member must stay valid throughout, as it is still read
// after handlers have run.
void xk_DD_EndMemberEntries(NetContext* ctx, NetMember* member) {
  uint32_t bit = NetMemberBit(member->index);
restart:
  for (uint32_t off = ctx->queue.block ? ctx->queue.oldest : NET_NO_ENTRY; off != NET_NO_ENTRY;) {
    NetGuaranteeEntry* e = NetEntryAt(ctx, off);
    off = e->next;
    bool ends = false;
    if (e->kind == NET_GKIND_ALL || e->kind == NET_GKIND_MEMBER_SET) {
      if (!(e->target & bit)) continue;
      e->target &= ~bit;
      ends = e->target == 0;
    } else if (e->kind == NET_GKIND_HOST || e->kind == NET_GKIND_MEMBER) {
      ends = e->target == member->handle;
    }
    if (ends) {
      NetFinishEntry(ctx, e, 0);
      // The handler may have compacted the queue, making the saved offset stale. Starting over is
      // harmless, since bits already cleared are skipped.
      goto restart;
    }
  }
  // Unlinking makes the slot reusable by NetAddressSlot. Entries sent to the address stay queued,
  // but xk_DD_CountMemberEntries stops counting them.
  for (NetAddressRecord& rec : ctx->addressTable)
    if (rec.member == member->handle) rec.member = 0;
}
