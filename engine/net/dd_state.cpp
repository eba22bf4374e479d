/*
 * Carries the network context through its run levels: startup takes it from 0 to 1, a connection
 * takes it to 2, and stopping or shutdown walks the same way back. Startup resets the context,
 * registers the message classes and installs guaranteed delivery. Starting a connection copies the
 * chosen provider's operations into the context, and later calls go through that copy until the
 * stop clears it. Shutdown stops a running connection first, then lets the providers close, and
 * only then frees the layer's memory block.
 */
#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/net/data_dist.h"
#include "engine/net/session.h"
#include "engine/net/net_local.h"
#include "engine/net/provider.h"
#include "engine/net/receive_ring.h"
#include "engine/net/transport.h"

#include <cstring>

using namespace XK;

namespace {

// Rows that leave out the last two handlers get null for them; only the data block and the
// guarantee test have both.
struct BuiltInClass {
  const char* name;
  uint16_t flags;
  uint16_t length;
  uint16_t notification;
  uint32_t priority;
  NetMessageHandler receive;
  NetMessageHandler delivered = nullptr;
  NetMessageHandler failed = nullptr;
};

// Registered in this order on every machine: their ids are 0 to 19.
const BuiltInClass kBuiltInClasses[] = {
    {"xkNmDdPlayercreated", 0x01, 8, 0x8005, 0, nullptr},
    {"xkNmDdPlayercreatefailed", 0x01, 24, 0x8012, 0, nullptr},
    {"xkNmDdPlayerdestroyed", 0x21, 8, 0x8006, 0, NetPlayerDestroyedReceived},
    {"xkNmDdPlayertransfered", 0x21, 8, 0x800E, 0, NetPlayerTransferredReceived},
    {"xkNmDdSessionclosed", 0x21, 4, 0x8003, 0, NetSessionClosedReceived},
    {"xkNmDdMemberjoined", 0x01, 8, 0x8007, 0, nullptr},
    {"xkNmDdMemberleft", 0x21, 8, 0x8008, 0, NetMemberLeftReceived},
    {"xkNmDdMemberinfo", 0x01, 16, 0x8009, 0, nullptr},
    {"xkNmDdGuaranteereply", 0x28, 4, 0, 0, xk_DD_OnGuaranteeReply},
    {"xkNmDdObservers", 0x09, 6, 0, 0, NetObserversReceived},
    {"xkNmDdDebugBreak", 0x28, 4, 0, 255, NetDebugBreakReceived},
    {"xkNmDdGamePeriodStarted", 0x08, 8, 0x800A, 0, nullptr},
    {"xkNmDdGamePeriodEnded", 0x20, 4, 0x800B, 0, nullptr},
    {"xkNmDdArbitrationStarted", 0x08, 4, 0x800C, 0, nullptr},
    {"xkNmDdArbitrationEnded", 0x08, 4, 0x800D, 0, nullptr},
    {"xkNmDdMigrationStarted", 0x08, 4, 0x800F, 0, nullptr},
    {"xkNmDdMigrationEnded", 0x08, 4, 0x8010, 0, nullptr},
    {"xkNmDdPlayerLeaving", 0x08, 8, 0x8011, 0, NetPlayerLeavingReceived},
    {"xkNmDdDataBlock", 0x01, 0, 0, 0, NetDataBlockReceived, NetDataBlockDelivered, NetDataBlockFailed},
    {"Guarantee Test", 0x03, 8, 0, 0, NetGuaranteeTestReceived, NetGuaranteeTestDelivered,
     NetGuaranteeTestFailed},
};

// Every operation pointer becomes null, which is why the callers here test each one before using
// it.
void ClearOperations(NetContext* ctx) {
  ctx->ops = NetProviderOps{};
  ctx->provider = nullptr;
}

}  // namespace

// The class is 6 bytes long: the 2-byte class word, then the 4 bytes copied here. A message from a
// sender that is no member is ignored.
int NetObserversReceived(NetContext*, NetReceivedMessage* m) {
  if (m->member) std::memcpy(m->member->observerData, m->message + 2, 4);
  return 0;
}

// Only forgets pointers and frees nothing, so members, players and classes must have been released
// before. The provider list, bundle limit, memory block and guarantee queue are left as they are;
// providers added before startup therefore survive it.
void xk_DD_Reset(NetContext* ctx) {
  ctx->runLevel = 0;
  ctx->sessionFlags = 0;
  ctx->counters = NetCounters{};
  ctx->classes = nullptr;
  ctx->classCount = ctx->classCapacity = 0;
  // Fills each 16-bit slot with 0xFFFF, the answer for an id that is no notification. Zero would
  // not do, since it is the id of the first class.
  std::memset(ctx->notificationClass, 0xFF, sizeof ctx->notificationClass);
  ctx->lossOut = ctx->option3 = ctx->option4 = 0;
  ctx->updateOptions = NetUpdateOptions{};
  ctx->members = ctx->hostMember = ctx->localMember = nullptr;
  ctx->memberCount = 0;
  ctx->players = nullptr;
  ctx->playerIds = ctx->playerCount = 0;
  ctx->nal = NetSessionLayer{};
  ctx->migration = NetMigration{};
  ctx->migration.oldHost = -1;
}

int xk_DD_Startup(NetContext* ctx) {
  if (ctx->runLevel >= 1) return 0;
  xk_DD_Reset(ctx);
  ctx->memory = xk_Mem_Alloc(16, MEM_ZERO | MEM_NO_POOL);
  if (!ctx->memory) return xk_SetLastError(ERR_OUT_OF_MEMORY);
  ctx->broadcastAddress = NetAddress{NET_ADDRESS_BROADCAST, 0, {}};
  ctx->loopbackAddress = NetAddress{NET_ADDRESS_LOOPBACK, 0, {}};
  ctx->allMembersAddress = NetAddress{NET_ADDRESS_SESSION, 4, {}};
  ctx->memberSetAddress = NetAddress{NET_ADDRESS_MEMBER_SET, 4, {}};
  ctx->bundleLimit = NET_DEFAULT_BUNDLE_LIMIT;
  // The position in the table becomes the class id, so a row may not be moved or inserted:
  // "xkNmDdDebugBreak" is row 10, and debug_aids.cpp sends it with the constant 10.
  for (const BuiltInClass& b : kBuiltInClasses) {
    NetMessageClass c{};
    c.name = b.name;
    c.flags = b.flags;
    c.length = b.length;
    c.priority = b.priority;
    c.receive = b.receive;
    c.delivered = b.delivered;
    c.failed = b.failed;
    c.notificationId = b.notification;
    if (int e = xk_DD_RegisterMessageClass(ctx, &c)) {
      xk_DD_Shutdown(ctx);
      return e;
    }
  }
  // The classes of the other modules follow the built-in ones in a fixed order, which must stay
  // the same on all machines for the ids to agree.
  if (int e = xk_Nal_RegisterMessageClasses(ctx)) {
    xk_DD_Shutdown(ctx);
    return e;
  }
  if (int e = xk_Mig_RegisterMessageClasses(ctx)) {
    xk_DD_Shutdown(ctx);
    return e;
  }
  if (int e = xk_Nal_RegisterRemovedClass(ctx)) {
    xk_DD_Shutdown(ctx);
    return e;
  }
  if (int e = xk_DD_StartGuarantee(ctx)) {
    xk_DD_Shutdown(ctx);
    return e;
  }
  // Set last: while the level is still 0, a failure above can call the shutdown without it trying
  // to stop a connection.
  ctx->runLevel = 1;
  return 0;
}

void xk_DD_Shutdown(NetContext* ctx) {
  if (ctx->runLevel >= 2) xk_DD_StopConnection(ctx);
  // Goes through all providers, not just the connected one, because an enumeration may have
  // started others up. Each runs with itself as the current provider, and the previous one is put
  // back afterwards.
  for (NetProvider* p = ctx->providers; p; p = p->next)
    if (p->ops.shutDown) {
      NetProvider* saved = ctx->provider;
      ctx->provider = p;
      p->ops.shutDown(ctx);
      ctx->provider = saved;
    }
  // A transport opened without a connection of the layer (tests, a provider's own use) is closed
  // here too, before the memory block its receive buffer may hang under is freed.
  xk_Net_StopReceiveThread(ctx);
  xk_Winsock_StopConnection(ctx);
  if (ctx->memory) xk_Mem_Free(ctx->memory);
  ctx->memory = nullptr;
  // The reset below does not touch these three, so they are cleared here; otherwise old queue
  // offsets and hooks would outlive the memory block.
  ctx->queue = NetGuaranteeQueue{};
  ctx->guarantee = NetGuaranteeHooks{};
  ctx->entryPool = nullptr;
  xk_DD_Reset(ctx);
}

// The newest provider is enumerated first. A record must not be added twice, since linking it
// again would close the list into a ring.
void xk_DD_AddProvider(NetContext* ctx, NetProvider* provider) {
  provider->next = ctx->providers;
  ctx->providers = provider;
}

// Joins the connections of all providers of this kind into one list. An error counts only when the
// list stays empty: if one provider fails and another finds two connections, the answer is 0. With
// no matching provider the answer is also 0, so the caller must look at *out.
int xk_DD_EnumConnections(NetContext* ctx, uint32_t flags, NetConnection** out, uint8_t kind) {
  *out = nullptr;
  if (ctx->runLevel < 1) return xk_SetLastError(ERR_DD_RUN_LEVEL);
  int last = 0;
  NetConnection** tail = out;
  for (NetProvider* p = ctx->providers; p; p = p->next) {
    if (p->kind != kind || !p->ops.enumConnections) continue;
    NetProvider* saved = ctx->provider;
    ctx->provider = p;
    // Runs on every enumeration and again when a connection starts, so a provider's start-up must
    // bear being repeated.
    int e = p->ops.startUp ? p->ops.startUp(ctx) : 0;
    if (!e) e = p->ops.enumConnections(ctx, tail, flags);
    ctx->provider = saved;
    if (e) last = e;
    while (*tail) tail = &(*tail)->next;
  }
  return *out ? 0 : last;
}

int xk_DD_StartConnection(NetContext* ctx, NetConnection* connection, void*) {
  if (ctx->runLevel != 1) return xk_SetLastError(ERR_DD_RUN_LEVEL);
  if (!connection || !connection->provider) return xk_SetLastError(ERR_NET_NO_PROVIDER);
  ctx->provider = connection->provider;
  ctx->ops = connection->provider->ops;
  int e = ctx->ops.startUp ? ctx->ops.startUp(ctx) : 0;
  if (!e && ctx->ops.startConnection) e = ctx->ops.startConnection(ctx, connection);
  if (!e) e = NetCreateBundlePool(ctx);
  // The provider's stop operation is called even when its start-up was what failed, so it must
  // cope with a connection that never began. The run level stays 1 and another attempt is
  // possible.
  if (e) {
    if (ctx->ops.stopConnection) ctx->ops.stopConnection(ctx);
    NetDestroyBundlePool(ctx);
    ClearOperations(ctx);
    return e;
  }
  ctx->runLevel = 2;
  return 0;
}

// Also accepted at level 1, where no provider operation is called but the same clean-up runs. The
// clean-up goes on when the provider's stop fails; its error is returned at the end.
int xk_DD_StopConnection(NetContext* ctx) {
  if (ctx->runLevel == 0) return xk_SetLastError(ERR_DD_RUN_LEVEL);
  int e = 0;
  if (ctx->runLevel >= 2) {
    // The session is left while the transport still runs, and the result of leaving is not
    // reported.
    if (ctx->ops.leaveSession && ctx->runLevel == 3) ctx->ops.leaveSession(ctx);
    if (ctx->ops.stopConnection) e = ctx->ops.stopConnection(ctx);
  }
  NetDestroyBundlePool(ctx);
  xk_DD_EmptyGuaranteeQueue(ctx);
  xk_DD_ForgetDataBlock(ctx);
  xk_DD_RemoveAllPlayers(ctx);
  // The head moves on before the member is freed, as its next pointer is gone afterwards.
  while (NetMember* m = ctx->members) {
    ctx->members = m->next;
    xk_DD_FreeHoldLists(ctx, m);
    NetFree(ctx, m);
  }
  ctx->hostMember = ctx->localMember = nullptr;
  ctx->memberCount = 0;
  ClearOperations(ctx);
  ctx->sessionFlags = 0;
  ctx->runLevel = 1;
  return e;
}

uint8_t xk_DD_GetState(const NetContext* ctx) { return ctx->runLevel; }
uint32_t xk_DD_GetGameId(const NetContext* ctx) { return ctx->gameId.load(); }
void xk_DD_SetGameId(NetContext* ctx, uint32_t id) { ctx->gameId.store(id); }
void xk_DD_SetRouting(NetContext* ctx, uint8_t mode) { ctx->routingMode = mode; }
bool xk_DD_IsHost(const NetContext* ctx) { return (ctx->sessionFlags & 1) != 0; }

// The lower bound leaves room for the datagram header and one 4-byte message. Startup writes the
// default limit, so a value set before it is lost.
int xk_DD_SetBundleLimit(NetContext* ctx, uint32_t limit) {
  if (ctx->runLevel >= 2) return xk_SetLastError(ERR_NAL_STATE);
  if (limit < NET_DATAGRAM_HEADER + 4 || limit > NET_MAX_DATAGRAM) return xk_SetLastError(ERR_PARAMETER_RANGE);
  ctx->bundleLimit = limit;
  return 0;
}
