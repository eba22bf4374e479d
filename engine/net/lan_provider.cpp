/*
 * Fills in the LAN provider, a table of function pointers through which the network layer reaches
 * Winsock and the session code. The small functions here adapt calls whose signature or result
 * differs from what the table wants; the others are entered directly. State they touch belongs to
 * the context, so the provider itself holds nothing but the table.
 */
#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"
#include "engine/net/provider.h"
#include "engine/net/session.h"
#include "engine/net/transport.h"

using namespace XK;

namespace {

int LanStartUp(NetContext* ctx) {
  // Winsock comes first: if it fails, the session is not marked open and the loopback queue is
  // left alone.
  if (int e = xk_Winsock_Startup(ctx)) return e;
  ctx->outageLength = 1000;
  ctx->outageRunning = false;
  ctx->sessionOpen = true;
  xk_Nal_ClearLoopbackQueue(ctx);
  return 0;
}

int LanShutDown(NetContext* ctx) {
  xk_Winsock_Cleanup(ctx);
  return 0;
}

int LanEnumConnections(NetContext* ctx, NetConnection** out, uint32_t flags) {
  int e = xk_Winsock_EnumConnections(ctx, out, flags);
  // A list may be partly built when the call fails. It is freed here and *out is nulled, so the
  // caller has nothing to release.
  if (e) {
    xk_Winsock_FreeConnections(ctx, *out);
    *out = nullptr;
  }
  return e;
}

int LanStartConnection(NetContext* ctx, NetConnection* connection) {
  // The receive thread is started only after the connection has started, since it has nothing to
  // read from before that.
  if (int e = xk_Winsock_StartConnection(ctx, connection)) return e;
  return xk_Net_StartReceiveThread(ctx);
}

int LanEnumSessions(NetContext* ctx, NetworkSession** out, uint32_t flags, void*) {
  return xk_Nal_SearchSessions(ctx, out, flags);
}

int LanFreeConnections(NetContext* ctx, NetConnection* list) {
  xk_Winsock_FreeConnections(ctx, list);
  return 0;
}

int LanSend(NetContext* ctx, NetBundle* bundle) { return xk_Nal_SendBundle(ctx, bundle, xk_Winsock_Send); }
int LanReceive(NetContext* ctx, NetPacket* packet) { return xk_Nal_ReceivePacket(ctx, packet, xk_Net_ReceivePacket); }

int LanQuery(NetContext* ctx, NetQuery* q) {
  // Code 14 is answered here with 0 and never reaches Winsock.
  if (q->code == 14) {
    q->result = 0;
    return 0;
  }
  return xk_Winsock_Query(ctx, q);
}

int LanAddressToText(NetContext*, char* text, size_t capacity, const NetAddress& a) {
  return xk_Net_AddressToText(text, capacity, a);
}

int LanStartGamePeriod(NetContext* ctx, void* filter) {
  return xk_Nal_StartGamePeriod(ctx, static_cast<const uint32_t*>(filter));
}

int LanMemberLost(NetContext* ctx, NetMember* member) { return xk_Nal_MemberLeft(ctx, member, ctx->handOverPlayers, true); }

// The player is marked leaving and destroyed here, or handed to the host.
int LanPlayerLeaving(NetContext* ctx, NetPlayer* player, uint32_t handOver) {
  player->flags |= NET_PLAYER_LEAVING;
  // The notification carries the handle, not the pointer, so its receiver has to look the player
  // up again.
  return xk_DD_PostNotification(ctx, handOver ? NET_NOTIFY_PLAYER_TRANSFERRED : NET_NOTIFY_PLAYER_DESTROYED,
                                player->handle, 0);
}

}  // namespace

void xk_Nal_MakeLanProvider(NetProvider* out) {
  *out = NetProvider{};
  // The table was just reset, so an op not assigned below keeps its default. Callers such as
  // xk_DD_CheckMemberTimeouts test an op for null before using it.
  NetProviderOps& o = out->ops;
  o.startUp = LanStartUp;
  o.shutDown = LanShutDown;
  o.enumConnections = LanEnumConnections;
  o.startConnection = LanStartConnection;
  o.stopConnection = xk_Nal_StopConnection;
  o.freeConnections = LanFreeConnections;
  o.sendBundle = LanSend;
  o.receive = LanReceive;
  o.enumSessions = LanEnumSessions;
  o.createSession = xk_Nal_HostSession;
  o.joinSession = xk_Nal_JoinSession;
  o.leaveSession = xk_Nal_LeaveSession;
  o.createPlayer = xk_Nal_CreatePlayer;
  o.destroyPlayer = xk_Nal_DestroyPlayer;
  o.query = LanQuery;
  o.setOption = xk_Nal_SetOption;
  o.compareAddresses = xk_Nal_CompareAddresses;
  o.addressToText = LanAddressToText;
  o.textToAddress = xk_Net_TextToAddress;
  o.startGamePeriod = LanStartGamePeriod;
  o.endGamePeriod = xk_Nal_EndGamePeriod;
  o.memberLost = LanMemberLost;
  o.playerLeaving = LanPlayerLeaving;
}
