#include "engine/net/data_dist.h"
#include "engine/net/guarantee_local.h"
#include "engine/net/net_local.h"

#include <cstddef>
#include <cstring>

using namespace XK;

namespace {

void Advance(uint16_t* expected) { *expected = static_cast<uint16_t>((*expected + 1) & NET_ORDER_MASK); }

// Inserts a copy behind the held messages that are not after it; a number already held is a
// late copy and is not kept twice. Returns the number of held messages.
uint32_t Hold(NetContext* ctx, NetHeldMessage** list, const NetReceivedMessage* r, uint16_t number) {
  NetHeldMessage** at = list;
  uint32_t count = 0;
  while (*at && !NetOrderAfter((*at)->number, number)) {
    if ((*at)->number == number) return 0;
    at = &(*at)->next;
    ++count;
  }
  auto* h = static_cast<NetHeldMessage*>(NetAlloc(ctx, offsetof(NetHeldMessage, bytes) + r->length));
  if (!h) return 0;
  std::memcpy(h->bytes, r->message, r->length);
  h->record = *r;
  h->record.message = h->bytes;
  h->number = number;
  h->next = *at;
  *at = h;
  for (NetHeldMessage* x = h; x; x = x->next) ++count;
  return count;
}

// Delivers the held messages that are not after the expected number, advancing it past each one
// that equals it. Stops early when a handler ended the sender's membership.
void Drain(NetContext* ctx, NetMember* sender, int field, int list) {
  uint32_t handle = sender->handle;
  while (NetHeldMessage* h = sender->holdLists[list]) {
    uint16_t* expected = &sender->orderNumbers[field];
    if (NetOrderAfter(h->number, *expected)) return;
    if (h->number == *expected) Advance(expected);
    sender->holdLists[list] = h->next;
    if (NetMessageClass* c = NetClassOf(ctx, NetRead16(h->bytes))) NetDeliver(ctx, c, &h->record, false);
    NetFree(ctx, h);
    if (xk_DD_MemberFromHandle(ctx, handle) != sender) return;
  }
}

}  // namespace

int xk_DD_DeliverOrdered(NetContext* ctx, NetReceivedMessage* r, NetMessageClass* c) {
  NetMember* sender = r->member;
  if (!sender || (sender->flags & NET_MEMBER_GONE)) return 0;
  uint16_t word = NetRead16(r->message);
  uint16_t order = NetRead16(r->message + r->length + ((word & NET_WORD_GUARANTEE) ? 2 : 0));
  bool channel1 = (order & NET_ORDER_CHANNEL1) != 0;
  int field = channel1 ? NET_ORDER_EXPECTED_1 : NET_ORDER_CHANNEL_0;
  int list = channel1 ? 0 : 1;
  uint16_t number = order & NET_ORDER_MASK;
  uint16_t& expected = sender->orderNumbers[field];
  if (number == expected) {
    Advance(&expected);
    uint32_t handle = sender->handle;
    NetDeliver(ctx, c, r, false);
    if (xk_DD_MemberFromHandle(ctx, handle) == sender) Drain(ctx, sender, field, list);
    return 0;
  }
  bool resync = (order & NET_ORDER_RESYNC) != 0;
  // A sender resends nothing more than NET_ORDER_WINDOW behind what it sends new, so a number
  // that close behind the expected one is a late copy even with the resync mark: going back to
  // it would deliver it twice and wait again for the numbers after it. A resync from farther
  // away (a sender whose counter this machine never followed) is taken.
  const auto behind = static_cast<uint16_t>((expected - number) & NET_ORDER_MASK);
  if (resync ? behind <= NET_ORDER_WINDOW : NetOrderAfter(expected, number)) {
    // Delivered already: a late copy that the duplicate filter no longer remembered.
    NetTrace(ctx, 3, "[order] dropped late number %u from member %u (expecting %u)", number, sender->index, expected);
    return 0;
  }
  uint32_t held = Hold(ctx, &sender->holdLists[list], r, number);
  if (resync) {
    expected = number;
  } else if (held > NET_HOLD_LIMIT) {
    // The sender never runs more than NET_ORDER_WINDOW ahead of a message it still resends
    // (xk_DD_ResendGuaranteed): it gave the missing ones up. Stop waiting and go on from the
    // oldest held one.
    NetTrace(ctx, 1, "[order] member %u: skipping from %u to %u", sender->index, expected,
             sender->holdLists[list]->number);
    expected = sender->holdLists[list]->number;
  } else {
    return 0;
  }
  Drain(ctx, sender, field, list);
  return 0;
}

void xk_DD_FreeHoldLists(NetContext* ctx, NetMember* member) {
  for (NetHeldMessage*& list : member->holdLists)
    while (NetHeldMessage* h = list) {
      list = h->next;
      NetFree(ctx, h);
    }
}
