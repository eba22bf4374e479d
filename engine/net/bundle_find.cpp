/*
 * Picks the bundle slot a message is to be packed into and makes it ready for that destination.
 * xk_DD_FindBundle turns the message's destination kind into a slot and an address, asking
 * NetRouteOf for the next hop when the target is a player or a single member. It then empties or
 * sends what the slot holds if the message may not join it. On success the slot holds a bundle
 * marked in use; on failure the result is null and *error carries the code.
 */
#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"

using namespace XK;

namespace {

// The member a routed message to `member` travels through (routing mode 2), null when unreachable.
NetMember* RoutingMemberOf(NetContext* ctx, NetMember* member) {
  // The remainder keeps the index inside the table for any group number. An entry equal to the
  // member's own group means no detour; otherwise the first member found in the entry's group is
  // the hop.
  uint8_t group = ctx->routingTable[member->routingGroup % sizeof ctx->routingTable];
  if (group == member->routingGroup) return member;
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m))
    if (m->routingGroup == group) return m;
  return nullptr;
}

bool SameDestination(NetContext* ctx, const NetAddress& a, const NetAddress& b) {
  // The all-members bundle has one destination whatever its copy mask holds.
  if (a.kind == NET_ADDRESS_SESSION && b.kind == NET_ADDRESS_SESSION) return true;
  // NetSameAddress is asked only when both are transport addresses; any other pair left here gets
  // the plain comparison.
  if (a.kind != NET_ADDRESS_TRANSPORT || b.kind != NET_ADDRESS_TRANSPORT) return xk_Net_AddressEqual(a, b);
  return NetSameAddress(ctx, a, b);
}

}  // namespace

NetMember* XK::NetRouteOf(NetContext* ctx, NetMember* member, uint16_t classFlags) {
  if (!(classFlags & NET_CLASS_ROUTED) || ctx->routingMode != 2) return member;
  return RoutingMemberOf(ctx, member);
}

NetBundle** xk_DD_FindBundle(NetContext* ctx, NetMessage* message, int* error) {
  *error = 0;
  NetBundle** slot = nullptr;
  NetAddress address{};
  const NetMessageClass* c = NetClassOf(ctx, message->classWord);
  // Flags sent with the message replace those of its class rather than adding to them. An unknown
  // class counts as having no flags.
  uint16_t flags = (message->options & NET_SEND_FLAGS) ? static_cast<uint16_t>(message->classFlags)
                                                       : (c ? c->flags : 0);
  switch (message->destination) {
    case NET_TO_PLAYER: {
      NetPlayer* p = nullptr;
      NetMember* target = xk_DD_FindPlayer(ctx, message->player, &p) == 0 && p->member
                              ? NetRouteOf(ctx, p->member, flags) : nullptr;
      if (!target || (target->flags & NET_MEMBER_GONE)) {
        *error = xk_SetLastError(ERR_INVALID_HANDLE);
        return nullptr;
      }
      slot = &target->bundle;
      address = target->address;
      break;
    }
    case NET_TO_BROADCAST:
      slot = &ctx->broadcastBundle;
      address = ctx->broadcastAddress;
      break;
    case NET_TO_ALL:
      slot = &ctx->allBundle;
      address = ctx->allMembersAddress;
      break;
    case NET_TO_HOST:
      if (!ctx->hostMember) {
        *error = xk_SetLastError(ERR_DD_MEMBER);
        return nullptr;
      }
      slot = &ctx->hostBundle;
      address = ctx->hostMember->address;
      break;
    case NET_TO_ADDRESS:
      slot = &ctx->addressBundle;
      address = message->address;
      break;
    case NET_TO_LOOPBACK:
      slot = &ctx->loopbackBundle;
      address = ctx->loopbackAddress;
      break;
    case NET_TO_MEMBER: {
      NetMember* target = message->member ? NetRouteOf(ctx, message->member, flags) : nullptr;
      if (!target || (target->flags & NET_MEMBER_GONE)) {
        *error = xk_SetLastError(ERR_DD_MEMBER);
        return nullptr;
      }
      slot = &target->bundle;
      address = target->address;
      break;
    }
    case NET_TO_MEMBER_SET: {
      if (message->memberCount > NET_MAX_SET_MEMBERS) {
        *error = xk_SetLastError(ERR_DD_MEMBER);
        return nullptr;
      }
      // Null entries are skipped, so a set may have gaps. The address carries the chosen members
      // as one bit each.
      uint32_t mask = 0;
      for (int i = 0; i < message->memberCount; ++i)
        if (message->members[i]) mask |= NetMemberBit(message->members[i]->index);
      slot = &ctx->memberSetBundle;
      address = ctx->memberSetAddress;
      NetSetAddressMask(&address, mask);
      break;
    }
    default:
      *error = xk_SetLastError(ERR_NAL_ADDRESS);
      return nullptr;
  }
  NetBundle* b = *slot;
  // A bundle that has grown past the receive limit is emptied here, before the send below could
  // pick it up. The slot is then read again, because the call was handed the slot itself.
  if (b && b->usedBytes > ctx->receiveLimit) NetEmptyBundleSlot(ctx, slot);
  b = *slot;
  // A bundle carries one address, so messages waiting for another destination must leave first.
  // The class flag forces the same even when the destination matches.
  if (b && (b->flags & NET_BUNDLE_IN_USE) &&
      (!SameDestination(ctx, b->address, address) || (flags & NET_CLASS_SEND_PENDING_FIRST))) {
    int r = xk_DD_SendBundle(ctx, slot, nullptr);
    if (r) {
      *error = r;
      return nullptr;
    }
    // A bundle the loss simulation held back cannot take messages for another destination: it
    // counts as lost.
    if (*slot && ((*slot)->flags & NET_BUNDLE_IN_USE)) NetResetBundle(ctx, *slot);
  }
  if (!*slot) {
    *slot = NetTakeBundle(ctx);
    if (!*slot) {
      *error = xk_SetLastError(ERR_DD_BUNDLES);
      return nullptr;
    }
  }
  // Only a bundle not yet in use takes the new address; one still in use has already passed the
  // destination check.
  if (!((*slot)->flags & NET_BUNDLE_IN_USE)) {
    (*slot)->address = address;
    (*slot)->flags |= NET_BUNDLE_IN_USE;
  }
  return slot;
}
