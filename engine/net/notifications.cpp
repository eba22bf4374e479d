/*
 * Posts local notifications and handles those about players, members and the closing of the
 * session. A notification carries a flag byte at offset 3 and a 32-bit handle at offset 4;
 * handlers look the object up by handle and do nothing when it no longer exists. Closing a session
 * posts one notification per player and member, whose handlers then do the removal.
 */
#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"

using namespace XK;

namespace {

// Eight bytes are the least that hold the handle, at offsets 4 to 7.
NetPlayer* PlayerOf(NetContext* ctx, const NetReceivedMessage* m) {
  return m->length >= 8 ? xk_DD_PlayerFromHandle(ctx, NetRead32(m->message + 4)) : nullptr;
}

}  // namespace

int xk_DD_PostNotification(NetContext* ctx, uint16_t notification, uint32_t handle, uint8_t flagByte) {
  NetMessage m{};
  m.classWord = notification;
  // Sending comes first because it reserves the message and sets its address and length; the
  // fields are then filled in place.
  if (int e = xk_DD_SendMessage(ctx, &m)) return e;
  if (m.length >= 4) m.message[3] = flagByte;
  if (m.length >= 8) NetWrite32(m.message + 4, handle);
  return 0;
}

int NetPlayerDestroyedReceived(NetContext* ctx, NetReceivedMessage* m) {
  if (NetPlayer* p = PlayerOf(ctx, m)) xk_DD_RemovePlayer(ctx, p->id);
  return 0;
}

int NetPlayerTransferredReceived(NetContext* ctx, NetReceivedMessage* m) {
  NetPlayer* p = PlayerOf(ctx, m);
  if (!p) return 0;
  NetMember* host = xk_DD_HostMember(ctx);
  // A player the host already owns is left without an owner; otherwise the host becomes the owner.
  // With no host the result is null and the index 0, so test member before trusting memberIndex.
  p->member = p->member && p->member == host ? nullptr : host;
  p->memberIndex = p->member ? p->member->index : 0;
  return 0;
}

int NetSessionClosedReceived(NetContext* ctx, NetReceivedMessage*) {
  for (NetPlayer* p = ctx->players; p; p = p->next)
    xk_DD_PostNotification(ctx, NET_NOTIFY_PLAYER_DESTROYED, p->handle, 0);
  for (NetMember* m = xk_DD_FirstMember(ctx); m; m = xk_DD_NextMember(m))
    xk_DD_PostNotification(ctx, NET_NOTIFY_MEMBER_LEFT, m->handle, 0);
  ctx->hostAddress.kind = NET_ADDRESS_NONE;
  if (ctx->runLevel == 3) ctx->runLevel = 2;
  ctx->sessionFlags = 0;
  return 0;
}

int NetMemberLeftReceived(NetContext* ctx, NetReceivedMessage* m) {
  // Marked gone, not freed: the message being walked may still name it.
  if (NetMember* member = m->length >= 8 ? xk_DD_MemberFromHandle(ctx, NetRead32(m->message + 4)) : nullptr)
    xk_DD_DestroyMember(ctx, member->address, false);
  return 0;
}

int NetPlayerLeavingReceived(NetContext* ctx, NetReceivedMessage* m) {
  NetPlayer* p = PlayerOf(ctx, m);
  // PlayerOf found a player, so the message has at least 8 bytes and byte 3 can be read.
  if (p && ctx->ops.playerLeaving) ctx->ops.playerLeaving(ctx, p, m->message[3]);
  return 0;
}
