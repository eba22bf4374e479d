// A machine the session dropped learns it: its datagrams are answered with "xkNmNalRemoved"
// (session.h). Without this a machine that stalled past the others' silence bound (a process
// stopped, a frame blocked for seconds, a laptop asleep) hears from no one once it wakes, drops
// every other machine in turn and plays on alone: two games, each with its own winner.
#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/session_local.h"

using namespace XK;

namespace {

// The notice counts only from a live member: a machine that is no member of this one's session
// (one this machine dropped itself, a stranger) cannot end its game.
int OnRemoved(NetContext* ctx, NetReceivedMessage* m) {
  if (!m->member || (m->member->flags & (NET_MEMBER_GONE | NET_MEMBER_LOCAL))) return 0;
  if (!ctx->nal.removed) NetTrace(ctx, 1, "session: member %u no longer counts this machine as a member", m->member->index);
  ctx->nal.removed = true;
  ctx->nal.removedBy = m->member->index;
  return 0;
}

// The member this session had at the address and dropped; null when none.
NetMember* GoneMemberAt(NetContext* ctx, const NetAddress& address) {
  for (NetMember* m = ctx->members; m; m = m->next)
    if ((m->flags & NET_MEMBER_GONE) && !(m->flags & NET_MEMBER_LOCAL) && NetSameAddress(ctx, m->address, address))
      return m;
  return nullptr;
}

}  // namespace

int xk_Nal_RegisterRemovedClass(NetContext* ctx) {
  if (ctx->nal.removedClass) return 0;
  NetMessageClass c{};
  c.name = "xkNmNalRemoved";
  c.flags = NET_CLASS_FIXED_LENGTH;
  c.length = 4;
  c.minimumLength = 4;
  c.receive = OnRemoved;
  if (xk_DD_RegisterMessageClass(ctx, &c) != 0) return xk_SetLastError(ERR_DD_MESSAGE_CLASS);
  ctx->nal.removedClass = c.id;
  return 0;
}

void xk_Nal_AnswerRemovedSender(NetContext* ctx, const NetAddress& source, bool carriesNotice) {
  if (carriesNotice || ctx->runLevel != 3 || !ctx->nal.removedClass) return;
  NetMember* gone = GoneMemberAt(ctx, source);
  if (!gone) return;
  const uint32_t now = ctx->clock->RealMs();
  if (gone->removedNoticeSent && now - gone->removedNoticeAt < NET_REMOVED_NOTICE_INTERVAL) return;
  gone->removedNoticeSent = true;
  gone->removedNoticeAt = now;
  int error = 0;
  if (!NalReserve(ctx, ctx->nal.removedClass, NET_TO_ADDRESS, &gone->address, nullptr, 0, &error)) {
    NetTrace(ctx, 1, "session: the notice to dropped member %u could not be sent (%d)", gone->index, error);
    return;
  }
  NetTrace(ctx, 1, "session: dropped member %u still sends; told it was dropped", gone->index);
  xk_DD_Flush(ctx, NET_FLUSH_ADDRESS);
}

bool xk_Nal_WasRemoved(const NetContext* ctx, int* by) {
  if (by) *by = ctx->nal.removed ? ctx->nal.removedBy : -1;
  return ctx->nal.removed;
}
