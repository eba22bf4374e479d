/*
 * Moves a context between run level 2, connected, and run level 3, in a session, by calling the
 * provider's session operations. Creating enters level 3 before the provider has finished, while
 * joining stays at level 2 until it has. Both then enter host migration, and a failure there
 * leaves the session and returns to level 2. An operation that answers pending must be polled
 * again, which the AndWait variants do in a loop.
 */
#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"

using namespace XK;

namespace {

constexpr uint16_t kHostFlag = 0x0001;
constexpr uint16_t kClosedFlag = 0x8000;

void BackToConnection(NetContext* ctx) {
  ctx->runLevel = 2;
  ctx->sessionFlags = 0;
}

int CallCreate(NetContext* ctx, NetworkSession* session) {
  return ctx->ops.createSession ? ctx->ops.createSession(ctx, session) : xk_SetLastError(ERR_UNSUPPORTED);
}

int CallJoin(NetContext* ctx, NetworkSession* session) {
  return ctx->ops.joinSession ? ctx->ops.joinSession(ctx, session) : xk_SetLastError(ERR_UNSUPPORTED);
}

// A created session is entered: host migration takes the session's options. A failure there
// puts back state 2.
int Created(NetContext* ctx, int e) {
  if (e == 0) {
    e = xk_Mig_EnterSession(ctx, ctx->session ? ctx->session->migrationOptions : 0);
    if (e != 0 && ctx->ops.leaveSession) ctx->ops.leaveSession(ctx);
  }
  // Pending is not a failure: level 3 must stay, or xk_DD_PollCreateSession would refuse the next
  // step.
  if (e != 0 && e != NET_ERR_CREATE_PENDING) BackToConnection(ctx);
  return e;
}

// A completed join: state 3, then host migration takes the session's options (179 without its
// classes, and the session is left again).
int Joined(NetContext* ctx) {
  ctx->sessionFlags &= static_cast<uint16_t>(~kHostFlag);
  ctx->runLevel = 3;
  if (int e = xk_Mig_EnterSession(ctx, ctx->session ? ctx->session->migrationOptions : 0)) {
    if (ctx->ops.leaveSession) ctx->ops.leaveSession(ctx);
    BackToConnection(ctx);
    return e;
  }
  return 0;
}

}  // namespace

int xk_DD_EnumSessions(NetContext* ctx, NetworkSession** out, uint32_t flags, void* argument) {
  *out = nullptr;
  if (ctx->runLevel != 2) return xk_SetLastError(ERR_DD_RUN_LEVEL);
  if (!ctx->ops.enumSessions) return xk_SetLastError(ERR_UNSUPPORTED);
  return ctx->ops.enumSessions(ctx, out, flags, argument);
}

int xk_DD_CreateSession(NetContext* ctx, NetworkSession* session) {
  if (ctx->runLevel != 2) return xk_SetLastError(ERR_DD_RUN_LEVEL);
  // Host flag, level and session are set before the provider is called, so it already sees this
  // machine as host in a session.
  ctx->sessionFlags = kHostFlag;
  ctx->runLevel = 3;
  ctx->session = session;
  return Created(ctx, CallCreate(ctx, session));
}

int xk_DD_PollCreateSession(NetContext* ctx) {
  if (ctx->runLevel != 3) return xk_SetLastError(ERR_DD_RUN_LEVEL);
  return Created(ctx, CallCreate(ctx, ctx->session));
}

int xk_DD_CreateSessionAndWait(NetContext* ctx, NetworkSession* session) {
  int e = xk_DD_CreateSession(ctx, session);
  while (e == NET_ERR_CREATE_PENDING) e = xk_DD_PollCreateSession(ctx);
  return e;
}

int xk_DD_JoinSession(NetContext* ctx, NetworkSession* session) {
  if (ctx->runLevel != 2) return xk_SetLastError(ERR_DD_RUN_LEVEL);
  ctx->session = session;
  int e = CallJoin(ctx, session);
  // A pending or failed join returns with level 2 untouched. The session pointer stays set, but
  // xk_DD_GetCurrentSession does not show it below level 3.
  return e != 0 ? e : Joined(ctx);
}

int xk_DD_PollJoinSession(NetContext* ctx) {
  if (ctx->runLevel != 2) return xk_SetLastError(ERR_DD_RUN_LEVEL);
  // Null asks the provider to continue the join it already has under way.
  int e = CallJoin(ctx, nullptr);
  return e != 0 ? e : Joined(ctx);
}

int xk_DD_JoinSessionAndWait(NetContext* ctx, NetworkSession* session) {
  int e = xk_DD_JoinSession(ctx, session);
  while (e == NET_ERR_JOIN_PENDING) {
    e = xk_DD_PollJoinSession(ctx);
    if (e != NET_ERR_JOIN_PENDING) break;
    xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
    // The handshake needs traffic, so each round sends what is bundled and takes in replies. The
    // level is still 2, so the receive walk passes on only classes marked for use outside a
    // session.
    xk_DD_Update(ctx, nullptr);
  }
  return e;
}

int xk_DD_LeaveSession(NetContext* ctx) {
  if (ctx->runLevel != 3) return xk_SetLastError(ERR_DD_RUN_LEVEL);
  if (ctx->ops.leaveSession)
    if (int e = ctx->ops.leaveSession(ctx)) return e;
  ctx->sessionFlags &= static_cast<uint16_t>(~kHostFlag);
  ctx->runLevel = 2;
  xk_Mig_Reset(ctx);
  return 0;
}

NetworkSession* xk_DD_GetCurrentSession(const NetContext* ctx) { return ctx->runLevel == 3 ? ctx->session : nullptr; }

bool xk_DD_SessionClosed(const NetContext* ctx) { return (ctx->sessionFlags & kClosedFlag) != 0; }
