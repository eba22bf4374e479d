/*
 * Checks a received datagram whole, hands its messages one by one to their class handlers, and
 * runs the update loop that feeds this walk. xk_DD_Update pulls datagrams from the provider until
 * none waits, an operation fails, or the caller's budget or stop flag ends the loop.
 * xk_DD_ReceiveDatagram goes over each datagram twice with ReadWalkMessage: first only to
 * validate, then to acknowledge, relay, hand to ordered delivery or deliver. Relayed messages go
 * back out through xk_DD_SendMessage under a different addressing mode.
 */
#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"
#include "engine/net/session.h"

#include <cmath>
#include <cstdio>

using namespace XK;

namespace {

int ModeOfWord(uint16_t word) { return (word & NET_WORD_MODE_MASK) >> NET_WORD_MODE_SHIFT; }

// One message as the walk reads it.
struct WalkMessage {
  uint16_t word;
  NetMessageClass* cls;
  uint32_t length;  // without trailers
  uint32_t size;    // with trailers
};

// Reads the message at `at` with `left` bytes remaining; false when it is malformed or does not
// belong in a datagram from this source. Nothing is delivered before every message passed.
bool ReadWalkMessage(const NetContext* ctx, const uint8_t* at, uint32_t left, bool loopback, WalkMessage* out) {
  if (left < 2) return false;
  uint16_t word = NetRead16(at);
  NetMessageClass* c = NetClassOf(ctx, word);
  if (!c) return false;
  // Notifications carry this machine's handles; from anywhere else they are forged.
  if (((c->flags & NET_CLASS_LOCAL_ONLY) || (word & NET_WORD_NOTIFICATION)) && !loopback) return false;
  int mode = ModeOfWord(word);
  if (mode == 2 || mode == 6) return false;
  // These modes involve a relay, so they are refused unless routing runs. Mode 5, which the sender
  // gives a routed message that needs no relay, passes without it.
  if ((mode == 1 || mode == 3 || mode == 7) && ctx->routingMode != 2) return false;
  uint32_t length;
  if (c->flags & NET_CLASS_FIXED_LENGTH) {
    length = c->length;
  } else if (word & NET_WORD_LONG_LENGTH) {
    if (left < 4) return false;
    length = NetRead16(at + 2);
    // The length counts its own header: 2 bytes of word plus 2 of length here, or plus 1 in the
    // short form below. A smaller value would end the message inside its header.
    if (length < 4) return false;
  } else {
    if (left < 3) return false;
    length = at[2];
    if (length < 3) return false;
  }
  if (length < c->minimumLength) return false;
  // Trailers follow the message in this order: guarantee number, order number, member byte. A
  // 10-byte message with both numbers and mode 7 takes 10 + 2 + 2 + 1 = 15 bytes, with the member
  // byte at offset 14.
  uint32_t size = length + ((word & NET_WORD_GUARANTEE) ? 2 : 0) + ((word & NET_WORD_ORDER) ? 2 : 0) +
                  ((mode == 1 || mode == 4 || mode == 7) ? 1 : 0);
  // Testing the size with trailers lets the later reads at m.length and m.size - 1 stay inside the
  // datagram.
  if (size > left) return false;
  *out = WalkMessage{word, c, length, size};
  return true;
}

// Walks the messages without acting on them, so one bad message at the end rejects the datagram
// before an earlier one has had an effect. A datagram of just the header passes with no messages.
bool ValidDatagram(NetContext* ctx, const NetPacket& p) {
  if (p.size < NET_DATAGRAM_HEADER || p.size > ctx->receiveLimit) return false;
  bool loopback = p.source.kind == NET_ADDRESS_LOOPBACK;
  uint32_t at = NET_DATAGRAM_HEADER;
  while (at < p.size) {
    WalkMessage m;
    if (!ReadWalkMessage(ctx, p.data + at, p.size - at, loopback, &m)) return false;
    at += m.size;
  }
  return at == p.size;
}

// Sends a relayed message on: mode 7, the original sender's index as member byte.
void Forward(NetContext* ctx, const NetPacket& p, const uint8_t* at, const WalkMessage& m, uint8_t destination,
             NetMember* target, uint32_t mask) {
  NetMessage out{};
  out.options = NET_SEND_LENGTH | NET_SEND_FLAGS | NET_SEND_MEMBER_BYTE;
  // The guarantee bit covered only the hop that ends here, so it is cleared along with the old
  // mode.
  out.classWord = static_cast<uint16_t>(((m.word & ~(NET_WORD_GUARANTEE | NET_WORD_MODE_MASK)) |
                                         (7 << NET_WORD_MODE_SHIFT)));
  if (destination == NET_TO_MEMBER_SET) out.classWord &= static_cast<uint16_t>(~NET_WORD_ORDER);
  // Clearing the routed flag stops xk_DD_SendMessage from replacing mode 7 with a mode of its own
  // choice. The guaranteed flag makes it queue the message for a new guarantee on the next hop.
  out.classFlags = (m.cls->flags & ~NET_CLASS_ROUTED) | ((m.word & NET_WORD_GUARANTEE) ? NET_CLASS_GUARANTEED : 0);
  out.destination = destination;
  out.length = m.length;
  out.member = target;
  for (NetMember* x = xk_DD_FirstMember(ctx); x && destination == NET_TO_MEMBER_SET; x = xk_DD_NextMember(x))
    if ((mask & NetMemberBit(x->index)) && out.memberCount < NET_MAX_SET_MEMBERS) out.members[out.memberCount++] = x;
  out.memberByte = p.member ? p.member->index : 0;
  // The send only makes room and leaves its place in out.message; the payload is copied there
  // afterwards.
  if (xk_DD_SendMessage(ctx, &out) != 0) return;
  uint32_t header = (m.cls->flags & NET_CLASS_FIXED_LENGTH) ? 2 : (m.length > 255 ? 4 : 3);
  uint32_t inHeader = (m.cls->flags & NET_CLASS_FIXED_LENGTH) ? 2 : ((m.word & NET_WORD_LONG_LENGTH) ? 4 : 3);
  // The payload after the length field; the header sizes agree unless the length crossed 255.
  for (uint32_t i = 0; header + i < m.length && inHeader + i < m.length; ++i) out.message[header + i] = at[inHeader + i];
}

void ForwardToRoutingMembers(NetContext* ctx, const NetPacket& p, const uint8_t* at, const WalkMessage& m) {
  uint32_t mask = 0;
  for (NetMember* x = xk_DD_FirstMember(ctx); x; x = xk_DD_NextMember(x)) {
    // Skipping the member the datagram came from keeps the message from going straight back to it.
    if (x == p.member || (x->flags & NET_MEMBER_LOCAL) || x->routingGroup == 0) continue;
    // A member is chosen only when the table slot for its group holds that same group, so of two
    // groups that share a slot at most one gets the message.
    if (ctx->routingTable[x->routingGroup % sizeof ctx->routingTable] == x->routingGroup) mask |= NetMemberBit(x->index);
  }
  if (mask) Forward(ctx, p, at, m, NET_TO_MEMBER_SET, nullptr, mask);
}

// Prints each datagram into one of 16 rotating slots and a dashed line into the slot after it,
// which marks where the newest entry is. After slot 15 the dashes go to slot 0.
void ShowPacket(NetContext* ctx, const NetPacket& p) {
  if (!ctx->debug.print) return;
  char line[64];
  std::snprintf(line, sizeof line, "s=%5u, t=%5u", p.size, p.size >= 14 ? NetRead16(p.data + 12) : 0u);
  int slot = static_cast<int>(ctx->packetLine++ % 16);
  ctx->debug.print(slot, 0.0f, line);
  ctx->debug.print((slot + 1) % 16, 0.0f, "-----------");
}

}  // namespace

// A handler's error is only traced; the message still counts as received. The delivered hook runs
// after the handler, and only for loopback messages.
void XK::NetDeliver(NetContext* ctx, NetMessageClass* c, NetReceivedMessage* r, bool loopback) {
  if (c->receive) {
    int e = c->receive(ctx, r);
    if (e) NetTrace(ctx, 2, "[receive] handler of %s answered %d", c->name ? c->name : "(unnamed)", e);
  } else {
    ++ctx->counters.unhandledMessages;
  }
  ++c->messagesReceived;
  c->bytesReceived += r->length;
  if (loopback && c->delivered) c->delivered(ctx, r);
}

bool xk_DD_ReceiveDatagram(NetContext* ctx, const NetPacket& p) {
  // Simulated loss comes before the counters, so these datagrams show up neither as received nor
  // as rejected.
  if (ctx->lossIn > 0 && NetRandomPercent(ctx) < ctx->lossIn) return false;
  if (!p.data || !ValidDatagram(ctx, p)) {
    ++ctx->counters.datagramsRejected;
    NetTrace(ctx, 3, "[receive] dropped a malformed datagram of %u bytes", p.size);
    return false;
  }
  bool loopback = p.source.kind == NET_ADDRESS_LOOPBACK;
  ++ctx->counters.datagramsReceived;
  if (p.member) {
    // A valid datagram ends the member's silence, undoing the flag xk_DD_Update sets after more
    // than 300 ms of it.
    p.member->flags &= static_cast<uint16_t>(~NET_MEMBER_RESET_BUNDLE);
    p.member->silence = 0;
  }
  bool carriesRemovedNotice = false;
  for (uint32_t at = NET_DATAGRAM_HEADER; at < p.size;) {
    WalkMessage m;
    ReadWalkMessage(ctx, p.data + at, p.size - at, loopback, &m);
    const uint8_t* msg = p.data + at;
    at += m.size;
    if (ctx->nal.removedClass && (m.word & NET_WORD_ID_MASK) == ctx->nal.removedClass) carriesRemovedNotice = true;
    ++ctx->counters.messagesReceived;
    NetReceivedMessage r{};
    r.member = p.member;
    r.length = m.length;
    r.message = msg;
    r.source = p.source;
    r.sentTime = p.sentTime;
    r.receivedClock = p.receivedClock;
    r.receivedTime = p.receivedTime;
    if ((m.word & NET_WORD_GUARANTEE) && !loopback) {
      uint16_t number = NetRead16(msg + m.length);
      bool relaxed = (m.cls->flags & NET_CLASS_RELAXED_DUPLICATES) != 0;
      const NetNumberCheck check =
          ctx->guarantee.checkNumber ? ctx->guarantee.checkNumber(ctx, &r, number, relaxed) : NET_NUMBER_NEW;
      // Only what the filter took is acknowledged: a refused message must be sent again.
      if (check != NET_NUMBER_REFUSED && ctx->guarantee.acknowledge) ctx->guarantee.acknowledge(ctx, &r, number);
      // A number that is neither new nor refused was acknowledged just above but is not delivered
      // again. Without that acknowledgement a sender that missed the first one would go on
      // repeating the message.
      if (check != NET_NUMBER_NEW) continue;
    }
    int mode = ModeOfWord(m.word);
    // A mode 3 message is sent on and then also handled here, while a mode 1 message is only
    // passed to its target, or dropped when no member has that index.
    if (mode == 3) ForwardToRoutingMembers(ctx, p, msg, m);
    if (mode == 1) {
      if (NetMember* target = xk_DD_FindMemberByIndex(ctx, msg[m.size - 1]))
        Forward(ctx, p, msg, m, NET_TO_MEMBER, target, 0);
      continue;
    }
    if (ctx->runLevel != 3 && !(m.cls->flags & NET_CLASS_OUTSIDE_SESSION)) continue;
    // The original sender replaces the relaying member only now, because the number check and
    // acknowledgement above concern the machine that sent the datagram. The member becomes null
    // when the index is unknown.
    if (mode == 7) r.member = xk_DD_FindMemberByIndex(ctx, msg[m.size - 1]);
    if ((m.word & NET_WORD_ORDER) && ctx->guarantee.deliverOrdered) {
      ctx->guarantee.deliverOrdered(ctx, &r, m.cls);
      continue;
    }
    NetDeliver(ctx, m.cls, &r, loopback);
  }
  // A machine this session dropped and that goes on sending is told so (session_removed.cpp).
  if (!p.member && !loopback) xk_Nal_AnswerRemovedSender(ctx, p.source, carriesRemovedNotice);
  return true;
}

int xk_DD_Update(NetContext* ctx, const NetUpdateOptions* options) {
  if (ctx->runLevel < 2) return xk_SetLastError(ERR_DD_RUN_LEVEL);
  const NetUpdateOptions& o = options ? *options : ctx->updateOptions;
  uint32_t now = ctx->clock->EngineMs();
  uint32_t frame = ctx->clock->FrameMs();
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m)) {
    m->silence += frame;
    // A member whose lastHeard is still 0 is not judged by this test.
    if (m->lastHeard && now - m->lastHeard > 1000) m->flags |= NET_MEMBER_QUIET;
    // With 100 ms frames, silence reaches 300 on the third update without a datagram, which is not
    // enough; the fourth sets the flag.
    if ((m->flags & NET_MEMBER_SILENCE_WATCH) && m->silence > 300) m->flags |= NET_MEMBER_RESET_BUNDLE;
  }
  // Cleared here so that a stop left over from before this call does not end it.
  ctx->stopReceiving = false;
  uint32_t deadline = now + static_cast<uint32_t>(std::lround(o.budgetMs > 0 ? o.budgetMs : 0.0f));
  for (;;) {
    if (o.flags & NET_UPDATE_UNTIL_BUDGET) {
      // The signed difference stays right when the millisecond clock wraps: a clock of 0xFFFFFFFE
      // against a deadline of 5 gives -7, so time remains.
      if (static_cast<int32_t>(ctx->clock->EngineMs() - deadline) > 0) return 0;
      if (int e = xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING)) return e;
    }
    if ((o.flags & NET_UPDATE_STOP_FLAG) && ctx->stopReceiving) return 0;
    NetPacket p{};
    if (!ctx->ops.receive) return xk_SetLastError(ERR_NET_NO_PROVIDER);
    if (int e = ctx->ops.receive(ctx, &p)) return e;
    if (!p.data) {
      if (ctx->ops.idle) ctx->ops.idle(ctx);
      // With a budget, an empty queue does not end the update; the loop keeps flushing and polling
      // until the deadline.
      if (o.flags & NET_UPDATE_UNTIL_BUDGET) continue;
      xk_DD_UpdateBandwidth(ctx);
      return 0;
    }
    if (ctx->displayMode == NET_SHOW_PACKETS) ShowPacket(ctx, p);
    if (ctx->displayMode == NET_SHOW_BANDWIDTH && p.member != ctx->localMember) {
      ctx->bandwidth.receivedPayload += p.size;
      ctx->bandwidth.receivedWire += xk_DD_WireBytes(p.size);
    }
    xk_DD_ReceiveDatagram(ctx, p);
    // Handlers get pointers into the datagram, so the bundle goes back only after the walk, and
    // also when the walk rejected the datagram.
    if (p.loopbackBundle) NetReturnBundle(ctx, p.loopbackBundle);
  }
}
