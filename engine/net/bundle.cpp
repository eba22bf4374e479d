/*
 * Keeps a context's outgoing datagram buffers, from allocation through sending to reuse. Every
 * bundle stays on the bundleBlocks list until the pool is destroyed, while bundlePool links only
 * the free ones. A taken bundle sits in a slot, is sent through the provider's sendBundle, and is
 * then either reset in place or, if still held, marked released and dropped from the slot.
 * NetCreateBundlePool has to run first, since it sets the size with which bundles are allocated.
 */
#include "engine/foundation/core/error.h"
#include "engine/foundation/files/file_io.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"

#include <cstdio>
#include <cstring>

using namespace XK;

namespace {

constexpr unsigned kBundlesPerBunch = 4;
constexpr unsigned kBunchesAhead = 3;
constexpr unsigned kEntriesPerBunch = 16;

bool GrowBundlePool(NetContext* ctx, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    // Header and datagram buffer share one allocation, so a single NetFree releases both. If it
    // fails part way, the bundles already added stay linked in both lists.
    auto* b = static_cast<NetBundle*>(NetAlloc(ctx, sizeof(NetBundle) + ctx->receiveLimit));
    if (!b) return false;
    b->data = reinterpret_cast<uint8_t*>(b + 1);
    b->messages = b->data + NET_DATAGRAM_HEADER;
    b->capacity = ctx->receiveLimit;
    b->allLink = ctx->bundleBlocks;
    ctx->bundleBlocks = b;
    b->poolLink = ctx->bundlePool;
    ctx->bundlePool = b;
  }
  return true;
}

void RecordBundle(NetContext* ctx, const NetBundle* b) {
  char name[32];
  // The number advances even when the file cannot be opened, so a failure leaves a gap in the
  // names.
  std::snprintf(name, sizeof name, "Bundle%u", ctx->recordNumber++);
  FileHandle* f = xk_File_Open(name, "wb");
  if (!f) {
    NetTrace(ctx, 1, "[record] cannot open %s", name);
    return;
  }
  xk_File_Write(b->data, static_cast<int>(b->usedBytes), f);
  xk_fclose(f);
}

// Copies of a bundle that go out: one per member reached for an all-members address.
uint32_t BundleCopies(NetContext* ctx, const NetBundle* b) {
  if (b->address.kind == NET_ADDRESS_LOOPBACK) return 0;
  // One fewer than the member count: 5 members give 4 copies. A count of 0 gives 0, where the
  // unsigned subtraction would wrap.
  if (b->address.kind == NET_ADDRESS_SESSION) return ctx->memberCount > 0 ? ctx->memberCount - 1 : 0;
  return 1;
}

}  // namespace

int XK::NetCreateBundlePool(NetContext* ctx) {
  // Set before growing, because GrowBundlePool sizes each buffer by it. The first growth makes 4 *
  // 3 = 12 bundles.
  ctx->receiveLimit = ctx->bundleLimit;
  if (!GrowBundlePool(ctx, kBundlesPerBunch * kBunchesAhead)) {
    NetDestroyBundlePool(ctx);
    return xk_SetLastError(ERR_OUT_OF_MEMORY);
  }
  return 0;
}

void XK::NetDestroyBundlePool(NetContext* ctx) {
  NetBundle** slots[] = {&ctx->broadcastBundle, &ctx->allBundle, &ctx->hostBundle,
                         &ctx->addressBundle,   &ctx->loopbackBundle, &ctx->memberSetBundle};
  // The slots, the members' bundles and the loopback queue are cleared first, so none is left
  // pointing at freed memory.
  for (NetBundle** s : slots) *s = nullptr;
  for (NetMember* m = ctx->members; m; m = m->next) m->bundle = nullptr;
  ctx->loopbackQueue = nullptr;
  // Follows allLink rather than the pool, so bundles that are in use or held are freed as well.
  while (NetBundle* b = ctx->bundleBlocks) {
    ctx->bundleBlocks = b->allLink;
    NetFree(ctx, b);
  }
  ctx->bundlePool = nullptr;
}

NetBundle* XK::NetTakeBundle(NetContext* ctx) {
  if (!ctx->bundlePool && !GrowBundlePool(ctx, kBundlesPerBunch)) return nullptr;
  NetBundle* b = ctx->bundlePool;
  ctx->bundlePool = b->poolLink;
  b->flags = 0;
  b->loopbackLink = nullptr;
  NetResetBundle(ctx, b);
  return b;
}

void XK::NetReturnBundle(NetContext* ctx, NetBundle* b) {
  NetResetBundle(ctx, b);
  b->flags = 0;
  b->poolLink = ctx->bundlePool;
  ctx->bundlePool = b;
}

void XK::NetResetBundle(NetContext* ctx, NetBundle* b) {
  // An empty bundle already counts its datagram header as used, and the length field in the buffer
  // is written to match.
  b->usedBytes = NET_DATAGRAM_HEADER;
  b->freeBytes = b->capacity - NET_DATAGRAM_HEADER;
  NetWrite16(b->data + NET_OFFSET_LENGTH, NET_DATAGRAM_HEADER);
  b->fill = b->messages;
  b->priority = 0;
  while (NetAddressEntry* e = b->addressList) {
    b->addressList = e->next;
    // Address entries go back to the context's pool for NetAddAddressEntry to reuse; they are not
    // freed one by one.
    e->next = ctx->entryPool;
    ctx->entryPool = e;
  }
  b->flags &= static_cast<uint8_t>(~(NET_BUNDLE_IN_USE | NET_BUNDLE_PROVIDER_HELD | NET_BUNDLE_RELEASED | 0x20));
}

int XK::NetAddAddressEntry(NetContext* ctx, NetBundle* bundle, const NetAddress& address) {
  if (!ctx->entryPool) {
    auto* bunch = static_cast<NetAddressEntry*>(NetAlloc(ctx, kEntriesPerBunch * sizeof(NetAddressEntry)));
    if (!bunch) return ERR_OUT_OF_MEMORY;
    for (unsigned i = 0; i < kEntriesPerBunch; ++i) {
      bunch[i].next = ctx->entryPool;
      ctx->entryPool = &bunch[i];
    }
  }
  NetAddressEntry* e = ctx->entryPool;
  ctx->entryPool = e->next;
  e->address = address;
  // Appended, so datagrams go out in member order.
  e->next = nullptr;
  // Walking a pointer to the link handles an empty list and a filled one alike.
  NetAddressEntry** tail = &bundle->addressList;
  while (*tail) tail = &(*tail)->next;
  *tail = e;
  return 0;
}

void XK::NetEmptyBundleSlot(NetContext* ctx, NetBundle** slot) {
  NetBundle* b = *slot;
  if (!b) return;
  *slot = nullptr;
  // A held bundle must not be reused yet, so it is only marked released. The slot is emptied
  // either way.
  if (b->flags & (NET_BUNDLE_LOOPBACK_HELD | NET_BUNDLE_PROVIDER_HELD))
    b->flags |= NET_BUNDLE_RELEASED;
  else
    NetReturnBundle(ctx, b);
}

int xk_DD_SendBundle(NetContext* ctx, NetBundle** slot, int* result) {
  NetBundle* b = *slot;
  if (result) *result = 0;
  if (!b) return 0;
  if (ctx->lossOut > 0 && NetRandomPercent(ctx) < ctx->lossOut) return 0;  // held back for a later flush
  // The random test passes for values up to 327 (32700 is below 32767, 32800 is not), so only a
  // small share of the bundles with priority above 99 is recorded.
  if (ctx->recording && b->priority > 99 && NetRandom15(ctx) * 100 < 32767) RecordBundle(ctx, b);
  if (ctx->displayMode == NET_SHOW_BANDWIDTH) {
    // Counted before the send, because the reset afterwards discards the bundle's size.
    uint32_t copies = BundleCopies(ctx, b);
    ctx->bandwidth.sentPayload += b->usedBytes * copies;
    ctx->bandwidth.sentWire += xk_DD_WireBytes(b->usedBytes) * copies;
  }
  // The outcome does not change what follows: even after an error the bundle is counted, then
  // released or reset, so its contents are not sent again from here.
  int r = ctx->ops.sendBundle ? ctx->ops.sendBundle(ctx, b) : xk_SetLastError(ERR_NET_NO_PROVIDER);
  ++ctx->counters.bundlesSent;
  if (b->flags & (NET_BUNDLE_LOOPBACK_HELD | NET_BUNDLE_PROVIDER_HELD)) {
    b->flags |= NET_BUNDLE_RELEASED;
    *slot = nullptr;
  } else {
    // The emptied bundle stays in the slot and can be filled again without going through the pool.
    NetResetBundle(ctx, b);
  }
  if (result) *result = r;
  return r;
}
