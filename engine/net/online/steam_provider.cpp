// The provider record, its start-up and connections, and installing it.
#include "engine/net/online/steam_local.h"

#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/migration.h"
#include "engine/net/net_local.h"
#include "engine/net/provider.h"
#include "engine/net/transport.h"
#include "platform/online/online_backend.h"

#include <cstring>

using namespace XK;

namespace {

// Fills the operation table through which the session layer drives lobbies, and manages the life
// of the state behind it. Installing allocates the state and links its embedded record into the
// context's provider list; the operations then find the state again by walking that list. Start-up
// readies the socket layer and the callback holder, starting a connection replaces the socket's
// address with the user id, and stopping returns the lobby steps to idle. Removal runs the same
// steps backwards before it frees the state.
constexpr char kConnectionPrefix[] = "Steam";

// Dereferences without a check, so the record must still be linked in the context's provider list.
SteamProviderState& StateOf(NetContext* ctx) { return *SteamStateOf(ctx); }

int SteamStartUp(NetContext* ctx) {
  SteamProviderState& s = StateOf(ctx);
  // A repeated start changes nothing. The flag is set only at the end, so a start that failed
  // part-way runs in full on the next call.
  if (s.started) return 0;
  if (int e = xk_Winsock_Startup(ctx)) return e;
  // Several instances may run on one machine: the socket takes any free port, and a machine
  // without a network still offers its loopback interface (the socket carries no traffic).
  ctx->transport.port = 0;
  ctx->transport.offerLoopback = true;
  ctx->outageLength = 1000;
  ctx->outageRunning = false;
  ctx->sessionOpen = true;
  xk_Nal_ClearLoopbackQueue(ctx);
  // Installing already made a holder; this one replaces the holder that an earlier shutdown
  // destroyed.
  if (!s.callbacks) s.callbacks = std::make_unique<xkSteam_LobbyCB>(s);
  SteamReleaseResults(s);
  // Matches the size of the state's receive buffer, so a full bundle fits one packet.
  if (int e = xk_DD_SetBundleLimit(ctx, kOnlineMaxPacket)) return e;
  s.started = true;
  return 0;
}

int SteamShutDown(NetContext* ctx) {
  SteamProviderState& s = StateOf(ctx);
  SteamReleaseResults(s);
  // Destroying the holder cancels its open call results and unregisters its callbacks. The state
  // itself stays allocated, so the provider can start again.
  s.callbacks.reset();
  xk_Winsock_Cleanup(ctx);
  s.started = false;
  return 0;
}

int SteamEnumConnections(NetContext* ctx, NetConnection** out, uint32_t flags) {
  int e = xk_Winsock_EnumConnections(ctx, out, flags);
  if (e) {
    // A partly built list is freed here, so on failure the caller gets null and has nothing to
    // release.
    xk_Winsock_FreeConnections(ctx, *out);
    *out = nullptr;
    return e;
  }
  for (NetConnection* c = *out; c; c = c->next) {
    // Overwrites the first five characters and writes no terminator, so the rest of the name
    // stays: "Local 1" would become "Steam 1".
    std::memcpy(c->name, kConnectionPrefix, sizeof kConnectionPrefix - 1);
    c->provider = ctx->provider;
  }
  return 0;
}

int SteamStartConnection(NetContext* ctx, NetConnection* connection) {
  SteamProviderState& s = StateOf(ctx);
  IOnline* online = s.Online();
  IOnlineUser* user = online ? online->User() : nullptr;
  // Checked before the connection is started, so a missing service leaves nothing to undo.
  if (!user || !s.Networking() || !s.Matchmaking()) return xk_SetLastError(ERR_NAL_GENERIC);
  if (int e = xk_Winsock_StartConnection(ctx, connection)) return e;
  s.localSteamId = user->GetUserId();
  // Must be saved before the transport's local address is overwritten below; the lobby's game
  // server entry needs the socket's own address.
  s.socketAddress = ctx->transport.localAddress;
  // Members know this machine by its user id: that is where peers send.
  NetTransport& t = ctx->transport;
  t.localAddress = xk_Steam_AddressOf(s.localSteamId);
  // Cleared first so that no bytes of the earlier identity remain behind the new address.
  std::memset(t.localIdentity, 0, sizeof t.localIdentity);
  xk_Net_WriteAddress(t.localIdentity, t.localAddress);
  return 0;
}

int SteamStopConnection(NetContext* ctx) {
  SteamProviderState& s = StateOf(ctx);
  SteamLeaveCurrentLobby(s);
  SteamReleaseResults(s);
  // The error is kept and returned last, so the state is reset even when stopping fails.
  const int e = xk_Nal_StopConnection(ctx);
  s.localSteamId = 0;
  // Lobby requests still open are abandoned with the connection.
  if (s.callbacks) {
    // A late result would otherwise reach a handler after the steps were set back to idle.
    s.callbacks->lobbyCreated.Cancel();
    s.callbacks->lobbyMatchList.Cancel();
    s.callbacks->lobbyEnter.Cancel();
  }
  s.lobby.pendingJoin = nullptr;
  s.lobby.createStep = s.lobby.searchStep = s.lobby.joinStep = 0;
  return e;
}

int SteamFreeConnections(NetContext* ctx, NetConnection* list) {
  xk_Winsock_FreeConnections(ctx, list);
  return 0;
}

int SteamQuery(NetContext*, NetQuery* q) {
  q->result = 0;
  return 0;
}

int SteamSetOption(NetContext* ctx, NetOptionRecord* record) {
  // Handled entirely here: the shared option code never sees it, and the record's other fields are
  // not read.
  if (record->option == 23) {
    SteamRefreshPublicSlots(ctx);
    return 0;
  }
  // Outages and the open flag work as on every provider.
  return xk_Nal_SetOption(ctx, record);
}

int SteamAddressToText(NetContext*, char* text, size_t capacity, const NetAddress& a) {
  return xk_Net_AddressToText(text, capacity, a);
}

int SteamMemberLost(NetContext* ctx, NetMember* member) {
  return xk_Nal_MemberLeft(ctx, member, ctx->handOverPlayers, true);
}

int SteamPlayerLeaving(NetContext* ctx, NetPlayer* player, uint32_t handOver) {
  // Flagged before the notification is posted, so whoever handles it finds the player already
  // marked as leaving.
  player->flags |= NET_PLAYER_LEAVING;
  return xk_DD_PostNotification(ctx, handOver ? NET_NOTIFY_PLAYER_TRANSFERRED : NET_NOTIFY_PLAYER_DESTROYED,
                                player->handle, 0);
}

void MakeRecord(NetProvider* out, SteamProviderState* state) {
  *out = NetProvider{};
  out->kind = 0;
  out->state = state;
  NetProviderOps& o = out->ops;
  o.startUp = SteamStartUp;
  o.shutDown = SteamShutDown;
  o.enumConnections = SteamEnumConnections;
  o.startConnection = SteamStartConnection;
  o.stopConnection = SteamStopConnection;
  o.freeConnections = SteamFreeConnections;
  // Also the record's identity: SteamStateOf recognises this provider by this pointer, so no other
  // provider's record may use it.
  o.sendBundle = SteamSend;
  o.receive = SteamReceive;
  o.enumSessions = SteamEnumSessions;
  o.createSession = SteamCreateSession;
  o.joinSession = SteamJoinSession;
  o.leaveSession = SteamLeaveSession;
  o.createPlayer = xk_Nal_CreatePlayer;
  o.destroyPlayer = xk_Nal_DestroyPlayer;
  o.query = SteamQuery;
  o.setOption = SteamSetOption;
  o.compareAddresses = xk_Nal_CompareAddresses;
  o.addressToText = SteamAddressToText;
  o.textToAddress = xk_Net_TextToAddress;
  o.startGamePeriod = SteamStartGamePeriod;
  o.endGamePeriod = xk_Nal_EndGamePeriod;
  o.memberLost = SteamMemberLost;
  o.playerLeaving = SteamPlayerLeaving;
}

}  // namespace

// Resolved on every call, so with no services of its own the provider follows a replacement of the
// running ones. The result may be null.
IOnline* SteamProviderState::Online() const { return online ? online : xk_Online_Get(); }

IOnlineMatchmaking* SteamProviderState::Matchmaking() const {
  IOnline* o = Online();
  return o ? o->Matchmaking() : nullptr;
}

IOnlineNetworking* SteamProviderState::Networking() const {
  IOnline* o = Online();
  return o ? o->Networking() : nullptr;
}

void SteamProviderState::RunCallbacks() const {
  if (IOnline* o = Online()) o->Callbacks().Run();
}

// Searches the whole list rather than the active provider, so it also works while another provider
// is selected.
SteamProviderState* XK::SteamStateOf(const NetContext* ctx) {
  for (NetProvider* p = ctx->providers; p; p = p->next)
    if (p->ops.sendBundle == SteamSend) return static_cast<SteamProviderState*>(p->state);
  return nullptr;
}

NetAddress XK::xk_Steam_AddressOf(uint64_t userId) {
  NetAddress a{};
  a.kind = NET_ADDRESS_TRANSPORT;
  a.length = 8;
  // Lowest byte first, whatever the machine's byte order: id 0x0102 gives bytes 02 01 followed by
  // six zeros.
  for (int i = 0; i < 8; ++i) a.bytes[i] = static_cast<uint8_t>(userId >> (8 * i));
  return a;
}

uint64_t XK::xk_Steam_UserIdOf(const NetAddress& a) {
  if ((a.kind != NET_ADDRESS_TRANSPORT && a.kind != NET_ADDRESS_BROADCAST) || a.length != 8) return 0;
  uint64_t id = 0;
  // Widened before the shift, since shifts of up to 56 bits do not fit an int.
  for (int i = 0; i < 8; ++i) id |= uint64_t{a.bytes[i]} << (8 * i);
  return id;
}

int xk_Steam_InstallSessionProvider(NetContext* ctx, IOnline* online) {
  if (SteamStateOf(ctx)) return xk_SetLastError(ERR_NAL_GENERIC);
  if (int e = xk_DD_Startup(ctx)) return e;
  if (int e = xk_Mig_RegisterMessageClasses(ctx)) return e;
  // Allocated only after both layers succeeded, so the early returns leak nothing. The list's
  // record lives inside this object, which must therefore stay at one address until removal.
  auto* state = new SteamProviderState();
  state->ctx = ctx;
  state->online = online;
  MakeRecord(&state->record, state);
  xk_DD_AddProvider(ctx, &state->record);
  state->callbacks = std::make_unique<xkSteam_LobbyCB>(*state);
  xk_Mig_SetLobbyHook(ctx, xk_Steam_MigrationLobbyHook);
  return 0;
}

void xk_Steam_RemoveSessionProvider(NetContext* ctx) {
  SteamProviderState* state = SteamStateOf(ctx);
  if (!state) return;
  if (ctx->provider == &state->record && ctx->runLevel >= 2) xk_DD_StopConnection(ctx);
  // Must come before the unlinking below, because shutdown finds its state through the provider
  // list.
  if (state->started) SteamShutDown(ctx);
  // Walks the links themselves, so removing the head needs no special case.
  for (NetProvider** link = &ctx->providers; *link; link = &(*link)->next) {
    if (*link == &state->record) {
      *link = state->record.next;
      break;
    }
  }
  if (ctx->provider == &state->record) ctx->provider = nullptr;
  // Cleared only while it is still this provider's hook; one installed later by other code stays.
  if (ctx->migrationLobbyHook == xk_Steam_MigrationLobbyHook) xk_Mig_SetLobbyHook(ctx, nullptr);
  // Also destroys a callback holder left from an installation that was never started.
  delete state;
}

bool xk_Steam_ProviderInstalled(const NetContext* ctx) { return SteamStateOf(ctx) != nullptr; }

// Without an installed provider the receiver is dropped silently, so install first.
void xk_Steam_SetVoiceReceiver(NetContext* ctx, SteamVoiceReceiver receiver) {
  if (SteamProviderState* s = SteamStateOf(ctx)) s->voiceReceiver = receiver;
}

uint64_t xk_Steam_LocalUserId(const NetContext* ctx) {
  const SteamProviderState* s = SteamStateOf(ctx);
  return s ? s->localSteamId : 0;
}

uint64_t xk_Steam_CurrentLobby(const NetContext* ctx) {
  const SteamProviderState* s = SteamStateOf(ctx);
  return s ? s->lobby.currentLobby : 0;
}

bool xk_Steam_InLobby(const NetContext* ctx) {
  const SteamProviderState* s = SteamStateOf(ctx);
  return s && s->lobby.inLobby;
}
