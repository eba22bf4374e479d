/*
 * Keeps the session's members in a singly linked list, newest first, with shortcuts in the context
 * to the local and host members. Creation refuses an identity or index already in use. Destruction
 * marks a member gone and, when final, also unlinks and frees it. The walk functions skip gone
 * members, so lookups built on them do not find one that has left. On the host, the timeout check
 * reports silent or failing members to the provider.
 */
#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"

#include <cstring>

using namespace XK;

// A negative index takes the lowest free one: with 0, 1 and 3 in use the new member gets 2. A null
// identity is compared as a blank one, so a second such member is refused while the first is
// present. Gone members are not walked, so their index and identity can be used again.
int xk_DD_CreateMember(NetContext* ctx, NetMember** out, const uint8_t* identity, uint16_t flags, int index) {
  *out = nullptr;
  uint8_t blank[NET_IDENTITY_SIZE] = {};
  if (!identity) identity = blank;
  bool used[NET_MAX_MEMBERS] = {};
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m)) {
    if (std::memcmp(m->identity, identity, NET_IDENTITY_SIZE) == 0) return xk_SetLastError(ERR_NAL_GENERIC);
    if (m->index < NET_MAX_MEMBERS) used[m->index] = true;
  }
  if (index < 0) {
    index = 0;
    while (index < NET_MAX_MEMBERS && used[index]) ++index;
    if (index == NET_MAX_MEMBERS) return xk_SetLastError(ERR_DD_GENERIC);
  } else if (index >= NET_MAX_MEMBERS || used[index]) {
    // Two members with one index would share a mask bit and an order channel.
    return xk_SetLastError(ERR_DD_MEMBER);
  }
  auto* m = static_cast<NetMember*>(NetAlloc(ctx, sizeof(NetMember)));
  if (!m) return ERR_OUT_OF_MEMORY;
  m->flags = flags;
  m->index = static_cast<uint8_t>(index);
  // Handles count up while indices are reused, so an old handle does not lead to a newer member
  // with the same index.
  m->handle = ++ctx->nextMemberHandle;
  std::memcpy(m->identity, identity, NET_IDENTITY_SIZE);
  m->address = xk_Net_ReadAddress(identity);
  m->next = ctx->members;
  ctx->members = m;
  ++ctx->memberCount;
  if (flags & NET_MEMBER_LOCAL) ctx->localMember = m;
  if ((flags & NET_MEMBER_HOST) != 0) {
    ctx->hostMember = m;
    ctx->hostAddress = m->address;
  }
  *out = m;
  return 0;
}

// Without final the record stays in the list, marked gone, and pointers to it remain valid. A
// later final call must still find it, which is why the search walks the raw list and not
// xk_DD_FirstMember.
int xk_DD_DestroyMember(NetContext* ctx, const NetAddress& address, bool final) {
  NetMember* m = ctx->members;
  while (m && !NetSameAddress(ctx, m->address, address)) m = m->next;
  if (!m) return xk_SetLastError(ERR_DD_MEMBER);
  NetEmptyBundleSlot(ctx, &m->bundle);
  // A second call for the same member must not end its entries or lower memberCount again.
  if (!(m->flags & NET_MEMBER_GONE)) {
    // Its entries end first: their delivered handlers still see the member.
    xk_DD_EndMemberEntries(ctx, m);
    --ctx->memberCount;
  }
  m->flags |= NET_MEMBER_GONE;
  uint32_t bit = NetMemberBit(m->index);
  // The index can be given out again: a bit left over for index 5 would be taken for the next
  // member that gets index 5.
  for (NetMember* x = ctx->members; x; x = x->next) x->knownMembers &= ~bit;
  xk_DD_FreeHoldLists(ctx, m);
  if (ctx->hostMember == m) ctx->hostMember = nullptr;
  if (ctx->localMember == m) ctx->localMember = nullptr;
  if (final) {
    xk_DD_DetachPlayers(ctx, m);
    // Following the links themselves lets the head be unlinked like any other record.
    NetMember** link = &ctx->members;
    while (*link != m) link = &(*link)->next;
    *link = m->next;
    NetFree(ctx, m);
  }
  return 0;
}

bool xk_DD_CheckMemberTimeouts(NetContext* ctx, uint32_t silenceMs) {
  if (!xk_DD_IsHost(ctx)) return false;
  bool any = false;
  // A walk restarts only after marking one more member as timed out, so the loop ends.
  for (bool again = true; again;) {
    again = false;
    for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m)) {
      if (m->flags & (NET_MEMBER_LOCAL | NET_MEMBER_TIMED_OUT)) continue;
      // Silence equal to the limit is still accepted. A failed send counts at once, however short
      // the silence.
      if (m->silence <= silenceMs && !(m->flags & NET_MEMBER_SEND_FAILED)) continue;
      // Reported once: a timed-out member is skipped from now on.
      m->flags |= NET_MEMBER_TIMED_OUT;
      any = true;
      if (ctx->ops.memberLost) {
        ctx->ops.memberLost(ctx, m);
        again = true;  // the provider may have removed members: walk again from the start
        break;
      }
    }
  }
  return any;
}

NetMember* xk_DD_FindMemberByIdentity(NetContext* ctx, const uint8_t* identity) {
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m))
    if (std::memcmp(m->identity, identity, NET_IDENTITY_SIZE) == 0) return m;
  return nullptr;
}

NetMember* xk_DD_FirstMember(NetContext* ctx) {
  NetMember* m = ctx->members;
  while (m && (m->flags & NET_MEMBER_GONE)) m = m->next;
  return m;
}

NetMember* xk_DD_NextMember(NetMember* member) {
  NetMember* m = member ? member->next : nullptr;
  while (m && (m->flags & NET_MEMBER_GONE)) m = m->next;
  return m;
}

NetMember* xk_DD_FindMemberByAddress(NetContext* ctx, const NetAddress& address) {
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m))
    if (NetSameAddress(ctx, m->address, address)) return m;
  return nullptr;
}

NetMember* xk_DD_FindMemberByIndex(NetContext* ctx, uint32_t index) {
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m))
    if (m->index == index) return m;
  return nullptr;
}

uint32_t xk_DD_MemberHandle(const NetMember* member) { return member ? member->handle : 0; }

NetMember* xk_DD_MemberFromHandle(NetContext* ctx, uint32_t handle) {
  if (handle == 0) return nullptr;
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m))
    if (m->handle == handle) return m;
  return nullptr;
}

NetMember* xk_DD_LocalMember(NetContext* ctx) { return ctx->localMember; }
NetMember* xk_DD_HostMember(NetContext* ctx) { return ctx->hostMember; }
// Below run level 2 the count reads 0, even if members are already listed.
uint32_t xk_DD_MemberCount(const NetContext* ctx) { return ctx->runLevel >= 2 ? ctx->memberCount : 0; }

bool XK::NetSameAddress(NetContext* ctx, const NetAddress& a, const NetAddress& b) {
  // The provider decides what counts as the same address when it has a comparison; plain equality
  // is the fallback.
  return ctx->ops.compareAddresses ? ctx->ops.compareAddresses(ctx, a, b) : xk_Net_AddressEqual(a, b);
}

uint32_t XK::NetAddressMask(const NetAddress& a) { return NetRead32(a.bytes); }
void XK::NetSetAddressMask(NetAddress* a, uint32_t mask) { NetWrite32(a->bytes, mask); }
