// Host migration: its message classes and their handlers, the state and its broadcast, the
// options and the lobby hook. The steps of the states are in migration_steps.cpp.
#include "engine/net/migration.h"

#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/migration_local.h"

using namespace XK;

namespace {

// Indexed by the state value, so the order must follow the enum. The extra last entry lets
// XK_MSTATE_COUNT itself be named.
constexpr const char* kStateNames[XK_MSTATE_COUNT + 1] = {
    "XK_MSTATE_NONE",
    "XK_MSTATE_MIGRATION_INITIATED",
    "XK_MSTATE_START_MIGRATING",
    "XK_MSTATE_MIGRATING",
    "XK_MSTATE_HOST_NOTIFYING",
    "XK_MSTATE_CLIENT_NOTIFYING",
    "XK_MSTATE_WAITING_FOR_HOST",
    "XK_MSTATE_WATING_FOR_MIGRANTS",
    "XK_MSTATE_ERROR_IN_MIGRATION",
    "XK_MSTATE_HOST_UNRESPONSIVE",
    "XK_MSTATE_THROW_HOST",
    "XK_MSTATE_FINISHED",
    "XK_MSTATE_MIGRATION_SUCCESSFUL",
    "XK_MSTATE_MIGRATION_FAILED",
    "XK_MSTATE_COUNT",
};

// The error, unresponsive and throw-host states count as running too, so a message from the host
// can still move the migration on from them.
bool Running(const NetContext* ctx) {
  const int s = ctx->migration.state;
  return s != XK_MSTATE_NONE && s != XK_MSTATE_MIGRATION_SUCCESSFUL && s != XK_MSTATE_MIGRATION_FAILED;
}

// Only the session's host member (on this machine: the one this machine expects to host) speaks
// for a migration.
bool FromHostMember(const NetContext* ctx, const NetReceivedMessage* m) {
  return m->member && m->member == ctx->hostMember && !(m->member->flags & NET_MEMBER_LOCAL);
}

// A leaving host asks the others to choose a new one.
int OnInitiateHostArbitration(NetContext* ctx, NetReceivedMessage* m) {
  // A repeated request is ignored once a migration is under way; otherwise it would begin again
  // from the first state.
  if (FromHostMember(ctx, m) && ctx->migration.state == XK_MSTATE_NONE) xk_Mig_Start(ctx);
  return 0;
}

// The chosen host gave up: the choice runs again without it.
int OnMigrationFailed(NetContext* ctx, NetReceivedMessage* m) {
  if (!FromHostMember(ctx, m) || !Running(ctx)) return 0;
  ctx->migration.choosing = false;
  xk_Mig_SetState(ctx, XK_MSTATE_THROW_HOST);
  return 0;
}

int OnNotifyClient(NetContext* ctx, NetReceivedMessage* m) {
  if (!Running(ctx)) return 0;
  NetMember* host = ctx->hostMember;
  if (host && m->member == host) {
    // The lobby hook can veto the new host: true leads to MIGRATING, false to the error state.
    // With no hook installed the answer is true.
    xk_Mig_SetState(ctx, xk_Mig_CallLobbyHook(ctx, host, 1) ? XK_MSTATE_MIGRATING : XK_MSTATE_ERROR_IN_MIGRATION);
    return 0;
  }
  // Another survivor claims the host's part: followed when its claim is the better, ignored when
  // it is a member with a worse one (it follows the better claim in its turn).
  if (MigFollowClaim(ctx, m->member)) return 0;
  // What passes this test is a sender that is unknown, gone, local or the old host itself. The
  // cast keeps the comparison signed, so an oldHost of -1 matches no index.
  if (m->member && !(m->member->flags & (NET_MEMBER_GONE | NET_MEMBER_LOCAL)) && static_cast<int>(m->member->index) != ctx->migration.oldHost)
    return 0;
  // With neither a host nor a known sender there is nobody to follow, which is reported as an
  // unresponsive host; the other cases are errors.
  xk_Mig_SetState(ctx, !host && !m->member ? XK_MSTATE_HOST_UNRESPONSIVE : XK_MSTATE_ERROR_IN_MIGRATION);
  return 0;
}

int OnMigrationCompleted(NetContext* ctx, NetReceivedMessage* m) {
  if (!FromHostMember(ctx, m) || ctx->migration.state == XK_MSTATE_NONE) return 0;
  // Completion is accepted only in FINISHED. Arriving in an earlier state, such as MIGRATING, it
  // means the two sides disagree, and the migration goes to the error state.
  if (ctx->migration.state != XK_MSTATE_FINISHED) {
    xk_Mig_SetState(ctx, XK_MSTATE_ERROR_IN_MIGRATION);
    return 0;
  }
  xk_Mig_SetState(ctx, XK_MSTATE_MIGRATION_SUCCESSFUL);
  MigGivePlayersToHost(ctx);
  // Inside the receive walk: delivered by the next update.
  MigPostEnded(ctx, false);
  return 0;
}

int OnStateChange(NetContext*, NetReceivedMessage* m) {
  // The state sits in the two bytes behind a four-byte header, which is why this class has a
  // minimum length of 6.
  if (m->member) m->member->migrationStatus = NetRead16(m->message + 4);
  return 0;
}

struct MigClassRow {
  const char* name;
  uint16_t flags;
  uint16_t minimumLength;
  NetMessageHandler receive;
};

// The rows must stand in the order of NetMigClass: ids are handed out in registration order, and
// MigSend computes the class word as NET_MIG_FIRST_CLASS plus the enum value.
const MigClassRow kMigClasses[MIG_CLASS_COUNT] = {
    {"InitiateHostArbitration", 0x09, 4, OnInitiateHostArbitration},
    {"MigrationFailed", 0x01, 4, OnMigrationFailed},
    {"NotifyClient", 0x01, 4, OnNotifyClient},
    {"Migration Completed", 0x09, 4, OnMigrationCompleted},
    {"Migration State Change Message", 0x01, 6, OnStateChange},
};

}  // namespace

// The message is sent before its content is written. On success *out points to it, and the caller
// fills in its data from offset 4 straight away; on failure *out is null. A length of 0 leaves the
// length option unset.
int XK::MigSend(NetContext* ctx, NetMigClass cls, uint8_t destination, const NetAddress* address, uint32_t length,
                uint8_t** out) {
  NetMessage m{};
  m.classWord = static_cast<uint16_t>(NET_MIG_FIRST_CLASS + cls);
  m.destination = destination;
  if (address) m.address = *address;
  if (length) {
    m.options = NET_SEND_LENGTH;
    m.length = length;
  }
  const int e = xk_DD_SendMessage(ctx, &m);
  if (out) *out = e ? nullptr : m.message;
  return e;
}

// With pump the notification is handled before returning. A message handler passes false, because
// it already runs inside the receive walk.
void XK::MigPostEnded(NetContext* ctx, bool pump) {
  xk_DD_PostNotification(ctx, 0x8010, 0, 0);
  if (pump) xk_Mig_Pump(ctx);
}

int xk_Mig_RegisterMessageClasses(NetContext* ctx) {
  if (ctx->migration.registered) return 0;
  // Ids come from the class count, so these classes must be registered exactly when the count
  // reaches NET_MIG_FIRST_CLASS. Earlier or later, the ids would not match those MigSend uses. A
  // second call after success returns at once.
  if (ctx->classCount != NET_MIG_FIRST_CLASS) return xk_SetLastError(ERR_DD_MESSAGE_CLASS);
  for (const MigClassRow& row : kMigClasses) {
    NetMessageClass c{};
    c.name = row.name;
    c.flags = row.flags;
    c.length = 4;
    c.minimumLength = row.minimumLength;
    c.receive = row.receive;
    if (xk_DD_RegisterMessageClass(ctx, &c) != 0) return xk_SetLastError(ERR_DD_MESSAGE_CLASS);
  }
  ctx->migration.registered = true;
  return 0;
}

const char* xk_Mig_StateName(int state) {
  return state >= 0 && state <= XK_MSTATE_COUNT ? kStateNames[state] : "MSTATE unknown";
}

// Stores the state and, at run level 3, also records it in the local member and broadcasts it to
// all. At other levels it is only stored. A failed broadcast is traced but does not undo the
// change, so other machines may hold an older state for this member.
void xk_Mig_SetState(NetContext* ctx, int state) {
  ctx->migration.state = state;
  if (ctx->runLevel != 3) return;
  NetMember* local = xk_DD_LocalMember(ctx);
  if (!local) {
    if (state == XK_MSTATE_NONE) return;
    // Without a local member no migration can go on. Both the stored state and the parameter are
    // replaced, so a request for MIGRATING is stored and broadcast as the error state.
    ctx->migration.state = state = XK_MSTATE_ERROR_IN_MIGRATION;
  } else {
    local->migrationStatus = static_cast<uint16_t>(state);
  }
  uint8_t* out = nullptr;
  if (MigSend(ctx, MIG_STATE_CHANGE, NET_TO_ALL, nullptr, 6, &out) == 0)
    NetWrite16(out + 4, static_cast<uint16_t>(state));
  else
    NetTrace(ctx, 2, "migration: state %s not broadcast", xk_Mig_StateName(state));
}

int xk_Mig_GetState(const NetContext* ctx) { return ctx->migration.state; }

// The notification is posted and the flush made before the state changes, so the flush comes ahead
// of the state broadcast.
void xk_Mig_Start(NetContext* ctx) {
  xk_DD_PostNotification(ctx, 0x800F, 0, 0);
  xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
  ctx->migration.choosing = false;
  xk_Mig_SetState(ctx, XK_MSTATE_MIGRATION_INITIATED);
}

// Forgets the options and the old host but leaves the tried mask alone. xk_Mig_End does the
// reverse: it clears the mask and keeps the options and the old host.
void xk_Mig_Reset(NetContext* ctx) {
  xk_Mig_ClearOptions(ctx);
  ctx->migration.oldHost = -1;
  ctx->migration.choosing = false;
  xk_Mig_SetState(ctx, XK_MSTATE_NONE);
}

void xk_Mig_End(NetContext* ctx) {
  xk_Mig_SetState(ctx, XK_MSTATE_NONE);
  ctx->migration.tried = 0;
  ctx->migration.choosing = false;
}

void xk_Mig_Cancel(NetContext* ctx) { xk_Mig_SetState(ctx, XK_MSTATE_ERROR_IN_MIGRATION); }

int xk_Mig_EnterSession(NetContext* ctx, uint32_t options) {
  // Setting the state below may broadcast it, which needs the registered classes.
  if (!ctx->migration.registered) return xk_SetLastError(ERR_DD_MESSAGE_CLASS);
  xk_Mig_ClearOptions(ctx);
  ctx->migration.oldHost = -1;
  ctx->migration.tried = 0;
  // The options were cleared above, so bits from an earlier session do not carry over into this
  // one.
  xk_Mig_AddOptions(ctx, options);
  xk_Mig_SetState(ctx, XK_MSTATE_NONE);
  return 0;
}

uint32_t xk_Mig_GetOptions(const NetContext* ctx) { return ctx->migration.options; }
void xk_Mig_ClearOptions(NetContext* ctx) { ctx->migration.options = 0; }
void xk_Mig_AddOptions(NetContext* ctx, uint32_t bits) { ctx->migration.options |= bits; }

int xk_Mig_CurrentHostIndex(NetContext* ctx) {
  // During a migration hostMember may already be the chosen successor, so the remembered old host
  // is the answer. When idle the live host counts, and without one the result can be -1.
  if (ctx->migration.state != XK_MSTATE_NONE) return ctx->migration.oldHost;
  const NetMember* host = xk_DD_HostMember(ctx);
  return host ? host->index : ctx->migration.oldHost;
}

// Counts the members that could take over. With host 0, local member 1, member 2 and member 3
// whose sends fail, the result is 2 with the local member and 1 without. If the current host index
// is -1, nobody is left out as host.
int xk_Mig_CountCandidates(NetContext* ctx, bool withLocal) {
  const int current = xk_Mig_CurrentHostIndex(ctx);
  int count = 0;
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m)) {
    if (m->flags & NET_MEMBER_SEND_FAILED) continue;
    if (static_cast<int>(m->index) == current) continue;
    if (!withLocal && (m->flags & NET_MEMBER_LOCAL)) continue;
    ++count;
  }
  return count;
}

bool xk_Mig_IsAllowed(NetContext* ctx, bool withLocal) {
  if (!xk_DD_SessionClosed(ctx)) return false;
  const uint32_t options = ctx->migration.options;
  if (options & NET_MIG_WHEN_CLOSED) return true;
  // The second option needs at least two candidates: a count of 2 allows the migration, a count of
  // 1 does not. An open session never gets this far.
  return (options & NET_MIG_WHEN_CLOSED_WITH_CANDIDATES) && xk_Mig_CountCandidates(ctx, withLocal) > 1;
}

void xk_Migration_MarkStart(NetContext* ctx) { ctx->migration.phaseStart = static_cast<int32_t>(ctx->clock->RealMs()); }
void xk_Migration_MarkContact(NetContext* ctx) { ctx->migration.lastContact = static_cast<int32_t>(ctx->clock->RealMs()); }

void xk_Mig_SetLobbyHook(NetContext* ctx, NetMigrationLobbyHook hook) {
  if (ctx) ctx->migrationLobbyHook = hook;
}

bool xk_Mig_CallLobbyHook(NetContext* ctx, NetMember* member, int flag) {
  // No hook means consent, so a migration runs on without a lobby.
  if (!ctx || !ctx->migrationLobbyHook) return true;
  return ctx->migrationLobbyHook(ctx, member, flag);
}
