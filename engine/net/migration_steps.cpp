// Host migration: the step of each state, run by xk_Mig_Update.
#include "engine/net/data_dist.h"
#include "engine/net/migration_local.h"
#include "engine/net/session.h"
#include "engine/net/session_local.h"

using namespace XK;

namespace {

int32_t NowMs(NetContext* ctx) { return static_cast<int32_t>(ctx->clock->RealMs()); }

bool TenSecondsSince(NetContext* ctx, int32_t t) {
  return static_cast<double>(NowMs(ctx) - t) * 0.001 > NET_MIG_PHASE_SECONDS;
}

bool AnyMemberIsHost(NetContext* ctx) {
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m))
    if (m->flags & NET_MEMBER_HOST) return true;
  return false;
}

// Every member but this one has announced the state.
bool OthersReport(NetContext* ctx, int state) {
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m))
    if (!(m->flags & NET_MEMBER_LOCAL) && m->migrationStatus != state) return false;
  return true;
}

void BecomeHost(NetContext* ctx) {
  NetMigration& mig = ctx->migration;
  xk_Mig_SetState(ctx, XK_MSTATE_MIGRATING);
  NetMember* local = xk_DD_LocalMember(ctx);
  if (!local) {
    xk_Mig_SetState(ctx, XK_MSTATE_ERROR_IN_MIGRATION);
    return;
  }
  ctx->sessionFlags |= 1;
  NalStartHosting(ctx);
  uint32_t known = ~0u;
  if (mig.oldHost >= 0) known &= ~NetMemberBit(static_cast<uint32_t>(mig.oldHost));
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m)) {
    m->silence = 0;
    m->knownMembers = known;
  }
  if (!xk_Mig_CallLobbyHook(ctx, local, 0)) xk_Mig_SetState(ctx, XK_MSTATE_ERROR_IN_MIGRATION);
}

// The member that hosts from now on, on this machine.
void MakeHostMember(NetContext* ctx, NetMember* chosen) {
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m)) m->flags &= static_cast<uint16_t>(~NET_MEMBER_HOST);
  chosen->flags |= NET_MEMBER_HOST;
  ctx->hostMember = chosen;
  ctx->hostAddress = chosen->address;
  if (ctx->session) ctx->session->hostAddress = chosen->address;
}

// The old host is gone for this machine too: nothing more waits on it, and its players are
// handed to the new host.
void DropOldHost(NetContext* ctx, NetMember* old) {
  if (old && !(old->flags & (NET_MEMBER_LOCAL | NET_MEMBER_GONE))) xk_Nal_MemberLeft(ctx, old, true, true);
}

// State 2: the smallest index that is neither the old host nor given up hosts.
void StepPick(NetContext* ctx) {
  NetMigration& mig = ctx->migration;
  if (mig.oldHost >= 0) mig.tried |= NetMemberBit(static_cast<uint32_t>(mig.oldHost));
  NetMember* chosen = MigCandidate(ctx, nullptr);
  if (!chosen) {
    xk_Mig_SetState(ctx, XK_MSTATE_ERROR_IN_MIGRATION);
    return;
  }
  NetMember* old = mig.oldHost >= 0 ? xk_DD_FindMemberByIndex(ctx, static_cast<uint32_t>(mig.oldHost)) : nullptr;
  MakeHostMember(ctx, chosen);
  if (chosen->flags & NET_MEMBER_LOCAL) {
    BecomeHost(ctx);
  } else {
    xk_Mig_SetState(ctx, XK_MSTATE_WAITING_FOR_HOST);
    xk_Migration_MarkContact(ctx);
  }
  DropOldHost(ctx, old);
}

// State 3: the new host notifies, a client has its notice.
void StepMigrating(NetContext* ctx) {
  if (xk_DD_IsHost(ctx)) {
    xk_Mig_SetState(ctx, XK_MSTATE_HOST_NOTIFYING);
    xk_Migration_MarkStart(ctx);
  } else {
    xk_Mig_SetState(ctx, XK_MSTATE_FINISHED);
    xk_Migration_MarkContact(ctx);
  }
}

// State 4: once every other member waits for it (or ten seconds passed), the new host tells each.
void StepHostNotifying(NetContext* ctx) {
  if (!OthersReport(ctx, XK_MSTATE_WAITING_FOR_HOST) && !TenSecondsSince(ctx, ctx->migration.phaseStart)) return;
  bool sent = true;
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m))
    if (!(m->flags & NET_MEMBER_LOCAL) && MigNotify(ctx, m) != 0) sent = false;
  if (xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING) != 0) sent = false;
  xk_Mig_SetState(ctx, sent ? XK_MSTATE_WATING_FOR_MIGRANTS : XK_MSTATE_ERROR_IN_MIGRATION);
  xk_Migration_MarkStart(ctx);
  ctx->migration.lastNotify = NowMs(ctx);
}

// State 7: the new host waits for every other member to finish; silent ones are timed out. A
// member that has not finished is notified again every NET_MIG_NOTIFY_AGAIN_MS: one that started
// its own migration after the first notice (its host fell silent for it later) would otherwise
// wait for a notice that never comes, give this machine up and host a game of its own.
void StepWaitingForMigrants(NetContext* ctx) {
  NetMigration& mig = ctx->migration;
  if (static_cast<uint32_t>(NowMs(ctx) - mig.lastNotify) >= NET_MIG_NOTIFY_AGAIN_MS) {
    mig.lastNotify = NowMs(ctx);
    for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m))
      if (!(m->flags & NET_MEMBER_LOCAL) && m->migrationStatus != XK_MSTATE_FINISHED) MigNotify(ctx, m);
    xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
  }
  if (!xk_DD_CheckMemberTimeouts(ctx) && OthersReport(ctx, XK_MSTATE_FINISHED)) xk_Mig_SetState(ctx, XK_MSTATE_FINISHED);
}

// State 11 on the new host: the migration is complete.
void CompleteAsHost(NetContext* ctx) {
  xk_Mig_SetState(ctx, XK_MSTATE_MIGRATION_SUCCESSFUL);
  MigGivePlayersToHost(ctx);
  if (MigSend(ctx, MIG_MIGRATION_COMPLETED, NET_TO_ALL, nullptr, 0, nullptr) != 0)
    NetTrace(ctx, 1, "migration: the completion could not be sent");
  MigPostEnded(ctx, true);
  ctx->migration.oldHost = -1;
}

// State 8: the migration failed here; this machine leaves the session.
int StepFailed(NetContext* ctx) {
  const bool host = xk_DD_IsHost(ctx);
  if (host && MigSend(ctx, MIG_MIGRATION_FAILED, NET_TO_ALL, nullptr, 0, nullptr) != 0)
    NetTrace(ctx, 1, "migration: the failure could not be sent");
  xk_Mig_SetState(ctx, XK_MSTATE_MIGRATION_FAILED);
  MigPostEnded(ctx, true);
  if (host) xk_Mig_HostCleanUp(ctx);
  xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
  ctx->sessionFlags &= static_cast<uint16_t>(~1u);
  if (ctx->runLevel != 3) return 0;
  if (ctx->ops.leaveSession)
    if (int e = ctx->ops.leaveSession(ctx)) return e;
  ctx->runLevel = 2;
  xk_Mig_Reset(ctx);
  return 0;
}

}  // namespace

int XK::MigNotify(NetContext* ctx, NetMember* member) {
  uint8_t* out = nullptr;
  if (int e = MigSend(ctx, MIG_NOTIFY_CLIENT, NET_TO_ADDRESS, &member->address, 40, &out)) return e;
  // The notice carries nothing; its payload is zeroed.
  for (int i = 4; i < 40; ++i) out[i] = 0;
  return 0;
}

NetMember* XK::MigCandidate(NetContext* ctx, const NetMember* replaced) {
  const NetMigration& mig = ctx->migration;
  NetMember* chosen = nullptr;
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m)) {
    if (m == replaced || static_cast<int>(m->index) == mig.oldHost || (mig.tried & NetMemberBit(m->index))) continue;
    if (!chosen || m->index < chosen->index) chosen = m;
  }
  return chosen;
}

bool XK::MigFollowClaim(NetContext* ctx, NetMember* claimant) {
  NetMigration& mig = ctx->migration;
  if (!claimant || (claimant->flags & (NET_MEMBER_GONE | NET_MEMBER_LOCAL)) || static_cast<int>(claimant->index) == mig.oldHost ||
      (mig.tried & NetMemberBit(claimant->index)))
    return false;
  const int state = mig.state;
  const bool choosing = state == XK_MSTATE_MIGRATION_INITIATED || state == XK_MSTATE_THROW_HOST || state == XK_MSTATE_START_MIGRATING;
  // While choosing, the session's host member is the one being replaced (or given up).
  NetMember* replaced = choosing ? ctx->hostMember : nullptr;
  if (claimant == replaced) return false;
  // The host this machine would choose, or has chosen (itself when it hosts).
  const NetMember* expected = choosing ? MigCandidate(ctx, replaced) : ctx->hostMember;
  if (expected && expected->index < claimant->index) return false;
  if (choosing && replaced) {
    if (mig.oldHost < 0) mig.oldHost = replaced->index;
    mig.tried |= NetMemberBit(replaced->index);
  }
  NetMember* old = mig.oldHost >= 0 ? xk_DD_FindMemberByIndex(ctx, static_cast<uint32_t>(mig.oldHost)) : nullptr;
  // A machine that took the host's part steps down: the smaller index hosts.
  ctx->sessionFlags &= static_cast<uint16_t>(~1u);
  ctx->nal.hosting = false;
  mig.choosing = false;
  NetTrace(ctx, 1, "migration: member %u claims the host's part with the better claim; followed", claimant->index);
  MakeHostMember(ctx, claimant);
  xk_Mig_SetState(ctx, xk_Mig_CallLobbyHook(ctx, claimant, 1) ? XK_MSTATE_MIGRATING : XK_MSTATE_ERROR_IN_MIGRATION);
  DropOldHost(ctx, old);
  return true;
}

void XK::MigGivePlayersToHost(NetContext* ctx) {
  NetMember* host = xk_DD_HostMember(ctx);
  if (!host) return;
  for (NetPlayer* p = ctx->players; p; p = p->next) {
    if (p->flags & NET_PLAYER_GONE) continue;
    if (!p->member || (p->member->flags & NET_MEMBER_GONE)) {
      p->member = host;
      p->memberIndex = host->index;
    }
    if (p->member == host) p->flags |= NET_PLAYER_HOST_OWNED;
  }
}

void xk_Mig_ChooseHost(NetContext* ctx) {
  NetMigration& mig = ctx->migration;
  mig.oldHost = -1;
  if (!mig.choosing) {
    mig.choosing = true;
    mig.chooseStart = NowMs(ctx);
  }
  // The old host's flag may still clear (its leave reaching this machine): wait for it a while.
  if (AnyMemberIsHost(ctx) && static_cast<uint32_t>(NowMs(ctx) - mig.chooseStart) <= NET_MIG_HOST_FLAG_WAIT_MS) return;
  mig.choosing = false;
  const NetMember* host = xk_DD_HostMember(ctx);
  mig.oldHost = host ? host->index : -1;
  xk_Mig_SetState(ctx, xk_Mig_IsAllowed(ctx, true) ? XK_MSTATE_START_MIGRATING : XK_MSTATE_ERROR_IN_MIGRATION);
}

void xk_Mig_WatchHost(NetContext* ctx) {
  const NetMember* host = xk_DD_HostMember(ctx);
  if (!host) {
    xk_Mig_SetState(ctx, XK_MSTATE_ERROR_IN_MIGRATION);
    return;
  }
  if (TenSecondsSince(ctx, ctx->migration.lastContact) || (host->flags & NET_MEMBER_SEND_FAILED)) {
    xk_Mig_SetState(ctx, XK_MSTATE_HOST_UNRESPONSIVE);
    xk_Migration_MarkStart(ctx);
  }
}

void xk_Mig_Pump(NetContext* ctx) {
  xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
  xk_DD_Update(ctx, nullptr);
}

int xk_Mig_HostCleanUp(NetContext* ctx) {
  NetMember* local = xk_DD_LocalMember(ctx);
  const int e = local ? xk_Nal_AnnounceMemberLeft(ctx, local) : 0;
  xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
  return e;
}

int xk_Mig_Update(NetContext* ctx) {
  xk_Mig_Pump(ctx);
  switch (ctx->migration.state) {
    case XK_MSTATE_MIGRATION_INITIATED:
    case XK_MSTATE_THROW_HOST: xk_Mig_ChooseHost(ctx); break;
    case XK_MSTATE_START_MIGRATING: StepPick(ctx); break;
    case XK_MSTATE_MIGRATING: StepMigrating(ctx); break;
    case XK_MSTATE_HOST_NOTIFYING: StepHostNotifying(ctx); break;
    case XK_MSTATE_WAITING_FOR_HOST: xk_Mig_WatchHost(ctx); break;
    case XK_MSTATE_WATING_FOR_MIGRANTS: StepWaitingForMigrants(ctx); break;
    case XK_MSTATE_ERROR_IN_MIGRATION: return StepFailed(ctx);
    case XK_MSTATE_HOST_UNRESPONSIVE: xk_Mig_SetState(ctx, XK_MSTATE_THROW_HOST); break;
    case XK_MSTATE_FINISHED:
      if (xk_DD_IsHost(ctx))
        CompleteAsHost(ctx);
      else
        xk_Mig_WatchHost(ctx);
      break;
    default: break;
  }
  return 0;
}
