/*
 * Empties the bundles waiting for each destination into the provider. To save datagrams, messages
 * for all members, for a member set or for the host are copied behind a member's own messages
 * where they fit, and masks in the shared bundles record who has been served. Whatever is left in
 * a shared bundle then goes out by itself. An urgent flush lets bundles of priority 0 wait, unless
 * they can ride along with something due.
 */
#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"

#include <cstring>

using namespace XK;

namespace {

bool InUse(const NetBundle* b) { return b && (b->flags & NET_BUNDLE_IN_USE); }
bool Due(const NetBundle* b, uint32_t threshold) { return InUse(b) && b->priority >= threshold; }

// The bit means opposite things in the two shared bundles: in the all-members bundle a set bit
// marks a member already served, in the member-set bundle one still to be served.
bool MaskHas(const NetBundle* b, const NetMember* m) { return (NetAddressMask(b->address) & NetMemberBit(m->index)) != 0; }
void MaskSet(NetBundle* b, const NetMember* m, bool on) {
  uint32_t mask = NetAddressMask(b->address);
  NetSetAddressMask(&b->address, on ? mask | NetMemberBit(m->index) : mask & ~NetMemberBit(m->index));
}

// The member's own bundle, taken from the pool and addressed to it when it has none.
NetBundle* MemberBundle(NetContext* ctx, NetMember* m) {
  if (!m->bundle) {
    m->bundle = NetTakeBundle(ctx);
    if (!m->bundle) return nullptr;
  }
  // A bundle not in use has no valid destination, so it is addressed here before shared messages
  // are added to it.
  if (!InUse(m->bundle)) {
    m->bundle->address = m->address;
    m->bundle->flags |= NET_BUNDLE_IN_USE;
  }
  return m->bundle;
}

// Copies the messages of src behind those of dst when they fit; true when copied.
bool AppendMessages(NetBundle* dst, const NetBundle* src) {
  // The used bytes include the datagram header, which is not copied. It is all or nothing: when
  // the messages do not fit, the destination stays unchanged.
  uint32_t n = src->usedBytes - NET_DATAGRAM_HEADER;
  if (!dst || dst->freeBytes < n) return false;
  std::memcpy(dst->fill, src->messages, n);
  dst->fill += n;
  dst->usedBytes += n;
  dst->freeBytes -= n;
  // The length in the header must follow each append, because the receiver drops a datagram that
  // does not parse exactly.
  NetWrite16(dst->data + NET_OFFSET_LENGTH, dst->usedBytes);
  if (src->priority > dst->priority) dst->priority = src->priority;
  return true;
}

int SendToMember(NetContext* ctx, NetMember* m, NetBundle** slot) {
  int r = 0;
  xk_DD_SendBundle(ctx, slot, &r);
  // The time is noted even when the send failed. The failure flag is what later lets the host's
  // timeout check treat the member as lost.
  m->lastSend = ctx->clock->RealMs();
  if (r == NET_ERR_MEMBER_SEND) m->flags |= NET_MEMBER_SEND_FAILED;
  return r;
}

// A client's urgent flush: the member-set and all-members messages ride in the member bundles.
void SpreadIntoMembers(NetContext* ctx, NetBundle* all, NetBundle* set, uint32_t threshold) {
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m)) {
    if ((m->flags & (NET_MEMBER_HOST | NET_MEMBER_LOCAL))) continue;
    bool wantsSet = InUse(set) && MaskHas(set, m);
    bool wantsAll = InUse(all) && !MaskHas(all, m);
    if (!wantsSet && !wantsAll) continue;
    NetBundle* b = MemberBundle(ctx, m);
    if (wantsSet) {
      AppendMessages(b, set);
      MaskSet(set, m, false);
    }
    if (wantsAll) {
      AppendMessages(b, all);
      MaskSet(all, m, true);
    }
    // Makes the bundle just due, so the member loop of the flush sends it.
    if (b) b->priority = threshold;
  }
}

}  // namespace

int xk_DD_Flush(NetContext* ctx, uint8_t flags) {
  if (ctx->runLevel < 2) return xk_SetLastError(ERR_DD_RUN_LEVEL);
  uint32_t threshold = (flags & NET_FLUSH_URGENT_ONLY) ? 1 : 0;
  int last = 0;
  // A failed send does not stop the others; the last error is the one returned.
  auto keep = [&last](int r) {
    if (r) last = r;
  };
  // Comes first so that resent messages can leave with the bundles sent below.
  if (ctx->guarantee.resendStep) ctx->guarantee.resendStep(ctx);
  if (InUse(ctx->loopbackBundle)) keep(xk_DD_SendBundle(ctx, &ctx->loopbackBundle, nullptr));

  if ((flags & NET_FLUSH_MEMBERS) && ctx->runLevel == 3) {
    NetBundle* all = (flags & NET_FLUSH_ALL) && InUse(ctx->allBundle) ? ctx->allBundle : nullptr;
    NetBundle* set = InUse(ctx->memberSetBundle) ? ctx->memberSetBundle : nullptr;
    if (!xk_DD_IsHost(ctx) && (flags & NET_FLUSH_URGENT_ONLY)) SpreadIntoMembers(ctx, all, set, threshold);
    for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m)) {
      if (m->flags & NET_MEMBER_LOCAL) continue;
      if ((m->flags & NET_MEMBER_RESET_BUNDLE) && ctx->routingMode != 2) {
        NetEmptyBundleSlot(ctx, &m->bundle);
        if (all) MaskSet(all, m, true);
        continue;
      }
      NetBundle* host = InUse(ctx->hostBundle) ? ctx->hostBundle : nullptr;
      // One due bundle is enough. In an urgent flush (threshold 1), an all-members bundle of
      // priority 1 also takes along the member's own messages of priority 0.
      bool due = Due(m->bundle, threshold) || (Due(all, threshold) && !MaskHas(all, m)) ||
                 (Due(set, threshold) && MaskHas(set, m)) || (Due(host, threshold) && m == ctx->hostMember);
      if (!due) continue;
      NetBundle* b = MemberBundle(ctx, m);
      if (!b) return xk_SetLastError(ERR_DD_BUNDLES);
      if (all && !MaskHas(all, m) && AppendMessages(b, all)) MaskSet(all, m, true);
      if (set && MaskHas(set, m) && AppendMessages(b, set)) MaskSet(set, m, false);
      if (host && m == ctx->hostMember && AppendMessages(b, host)) NetResetBundle(ctx, host);
      keep(SendToMember(ctx, m, &m->bundle));
    }
    if (Due(ctx->memberSetBundle, threshold)) keep(xk_DD_SendBundle(ctx, &ctx->memberSetBundle, nullptr));
  }
  if ((flags & NET_FLUSH_ALL) && Due(ctx->allBundle, threshold))
    keep(xk_DD_SendBundle(ctx, &ctx->allBundle, nullptr));
  // With a known host member the send goes through its record, so that send time and failure are
  // noted there.
  if ((flags & NET_FLUSH_HOST) && Due(ctx->hostBundle, threshold)) {
    if (NetMember* h = ctx->hostMember)
      keep(SendToMember(ctx, h, &ctx->hostBundle));
    else
      keep(xk_DD_SendBundle(ctx, &ctx->hostBundle, nullptr));
  }
  // Address and broadcast bundles ignore priority: once their flag is given, being in use is
  // enough.
  if ((flags & NET_FLUSH_ADDRESS) && InUse(ctx->addressBundle)) keep(xk_DD_SendBundle(ctx, &ctx->addressBundle, nullptr));
  if ((flags & NET_FLUSH_BROADCAST) && InUse(ctx->broadcastBundle))
    keep(xk_DD_SendBundle(ctx, &ctx->broadcastBundle, nullptr));
  return last;
}
