/*
 * Turns a message description into bytes in an outgoing bundle. xk_DD_SendMessage checks the
 * class, length and ordering rules, hands guaranteed messages to the guarantee queue, and picks an
 * addressing mode for routed ones. It then has NetReserve make room, writes the header and returns
 * the place in message->message, where the caller fills in the payload. The bundle goes out later,
 * or when a message no longer fits.
 */
#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"

using namespace XK;

namespace {

int ModeOf(uint16_t word) { return (word & NET_WORD_MODE_MASK) >> NET_WORD_MODE_SHIFT; }
// These modes add one member byte after the message, and the receive walk counts the same three.
bool IsTrailerMode(int mode) { return mode == 1 || mode == 4 || mode == 7; }
uint16_t WithMode(uint16_t word, int mode) {
  return static_cast<uint16_t>((word & ~NET_WORD_MODE_MASK) | (mode << NET_WORD_MODE_SHIFT));
}

}  // namespace

// Returns where the next message goes in the bundle, sending the bundle first when it is too full.
// With 20 bytes free, a 20-byte message still fits and a 21-byte one forces the send. On failure
// it returns null with the code in *error.
uint8_t* XK::NetReserve(NetContext* ctx, NetBundle** slot, uint32_t space, uint32_t priority, int* error) {
  NetBundle* b = *slot;
  if (b->freeBytes < space) {
    // Copied before the send, which may leave another bundle or none in the slot; the next one
    // must go to the same address.
    NetAddress address = b->address;
    if (int r = xk_DD_SendBundle(ctx, slot, nullptr)) {
      *error = r;
      return nullptr;
    }
    if (*slot && ((*slot)->flags & NET_BUNDLE_IN_USE)) NetResetBundle(ctx, *slot);  // held back: lost
    if (!*slot && !(*slot = NetTakeBundle(ctx))) {
      *error = xk_SetLastError(ERR_DD_BUNDLES);
      return nullptr;
    }
    b = *slot;
    b->address = address;
    b->flags |= NET_BUNDLE_IN_USE;
  }
  uint8_t* at = b->fill;
  b->fill += space;
  b->usedBytes += space;
  b->freeBytes -= space;
  // The length field is kept current with each reservation, so the bundle can be sent at any point
  // without a closing step.
  NetWrite16(b->data + NET_OFFSET_LENGTH, b->usedBytes);
  if (priority > b->priority) b->priority = priority;
  return at;
}

int xk_DD_SendMessage(NetContext* ctx, NetMessage* message) {
  // Cleared first, so a caller never finds an old pointer here after a failed send.
  message->message = nullptr;
  if (ctx->runLevel < 2) return xk_SetLastError(ERR_DD_RUN_LEVEL);
  // Receivers refuse notifications that do not come from loopback, so whatever destination was
  // given is overridden.
  if (message->classWord & NET_WORD_NOTIFICATION) message->destination = NET_TO_LOOPBACK;
  NetMessageClass* c = NetClassOf(ctx, message->classWord);
  if (!c) return xk_SetLastError(ERR_DD_MESSAGE_CLASS);
  uint32_t length = (message->options & NET_SEND_LENGTH) ? message->length : c->length;
  uint16_t flags = (message->options & NET_SEND_FLAGS) ? static_cast<uint16_t>(message->classFlags) : c->flags;
  uint32_t priority = (message->options & NET_SEND_PRIORITY) ? message->priority : c->priority;
  message->length = length;

  // A length the receiver could not read back would make it drop the whole datagram: fixed-length
  // classes have exactly their length; others need room for their length field (3 bytes or more).
  bool fixed = (c->flags & NET_CLASS_FIXED_LENGTH) != 0;
  if ((fixed && length != c->length) || (!fixed && length < 3) || length > ctx->receiveLimit - NET_DATAGRAM_HEADER)
    return xk_SetLastError(ERR_NET_MESSAGE_SIZE);

  if (flags & NET_CLASS_ORDERED) {
    bool allowed = message->destination == NET_TO_ALL || message->destination == NET_TO_HOST ||
                   message->destination == NET_TO_MEMBER;
    if (!(flags & NET_CLASS_GUARANTEED) || !allowed) return xk_SetLastError(ERR_NAL_GENERIC);
  }
  // This machine's own loopback queue loses nothing: guaranteed messages to it need no queue.
  if ((flags & NET_CLASS_GUARANTEED) && message->destination != NET_TO_LOOPBACK) {
    if (!ctx->guarantee.queue) return xk_SetLastError(ERR_NAL_STATE);
    int r = ctx->guarantee.queue(ctx, message, c);
    // Only a message the queue accepted counts as sent.
    if (r == 0) {
      c->lastSend = ctx->clock->EngineMs();
      ++ctx->counters.messagesSent;
      ++c->messagesSent;
      c->bytesSent += length;
    }
    return r;
  }

  // The addressing mode of a routed class (only while routing runs; a receiver without routing
  // refuses relay modes).
  uint16_t word = message->classWord;
  NetMember* relayTarget = nullptr;
  if ((flags & NET_CLASS_ROUTED) && ctx->routingMode == 2) {
    if (message->destination == NET_TO_MEMBER && message->member) {
      NetMember* via = NetRouteOf(ctx, message->member, flags);
      // When the route leads straight to the target no relay is needed. Otherwise the target's
      // index travels as the trailing byte, from which the relay finds where to send it.
      if (via == message->member) {
        word = WithMode(word, 5);
      } else {
        word = WithMode(word, 1);
        relayTarget = message->member;
      }
    } else {
      word = WithMode(word, 3);
    }
  }
  bool trailer = IsTrailerMode(ModeOf(word));
  // A trailer mode needs a member byte from one of two places: the relay target or the caller, as
  // when a message is forwarded in mode 7.
  if (trailer && !relayTarget && !(message->options & NET_SEND_MEMBER_BYTE)) return xk_SetLastError(ERR_NET_MESSAGE_SIZE);
  uint32_t space = length + (trailer ? 1 : 0);

  int error = 0;
  NetBundle** slot = xk_DD_FindBundle(ctx, message, &error);
  if (!slot) return error;
  uint8_t* m = NetReserve(ctx, slot, space, priority, &error);
  if (!m) return error;

  NetWriteMessageHeader(m, word, length, fixed);
  // For a 10-byte message in mode 1, 11 bytes were reserved and the index goes to m[10]. A member
  // byte from the caller without a trailer mode goes into the message's own last byte, m[9].
  if (relayTarget)
    m[length] = relayTarget->index;
  else if (message->options & NET_SEND_MEMBER_BYTE)
    m[trailer ? length : length - 1] = message->memberByte;
  message->message = m;

  c->lastSend = ctx->clock->EngineMs();
  ++ctx->counters.messagesSent;
  ++c->messagesSent;
  c->bytesSent += length;
  return 0;
}
