#include "engine/net/migration.h"

#include "engine/net/net_context.h"

using namespace XK;

void xk_Mig_SetLobbyHook(NetContext* ctx, NetMigrationLobbyHook hook) {
  if (ctx) ctx->migrationLobbyHook = hook;
}

bool xk_Mig_CallLobbyHook(NetContext* ctx, NetMember* member, int flag) {
  if (!ctx || !ctx->migrationLobbyHook) return true;
  return ctx->migrationLobbyHook(ctx, member, flag);
}
