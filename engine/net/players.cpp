/*
 * Keeps a session's players in a doubly linked list on the context, newest first, next to a
 * bitmask of used ids and a count, which creation and removal update together. A player marked
 * NET_PLAYER_GONE stays linked and keeps its id until removed; the list walk and the lookups by id
 * and by member pass over it, while the lookup by handle still finds it.
 */
#include "engine/foundation/core/error.h"
#include "engine/net/data_dist.h"
#include "engine/net/net_local.h"

#include <cstring>

using namespace XK;

namespace {

bool IdUsed(const NetContext* ctx, uint32_t id) { return (ctx->playerIds & (1u << id)) != 0; }

}  // namespace

// A negative id asks for the lowest free one: with 0, 1 and 3 taken, the new player gets 2. On
// failure the out pointer is left null.
int xk_DD_CreatePlayer(NetContext* ctx, int id, NetPlayer** out) {
  *out = nullptr;
  if (ctx->runLevel < 2) return xk_SetLastError(ERR_DD_RUN_LEVEL);
  if (id < 0) {
    id = 0;
    while (id < NET_MAX_PLAYERS && IdUsed(ctx, static_cast<uint32_t>(id))) ++id;
    if (id == NET_MAX_PLAYERS) return xk_SetLastError(ERR_DD_GENERIC);
  } else if (id >= NET_MAX_PLAYERS || IdUsed(ctx, static_cast<uint32_t>(id))) {
    // Ids stay unique in a session: a taken or impossible id is refused.
    return xk_SetLastError(ERR_DD_PLAYER);
  }
  auto* p = static_cast<NetPlayer*>(NetAlloc(ctx, sizeof(NetPlayer)));
  if (!p) return ERR_OUT_OF_MEMORY;
  p->id = static_cast<uint8_t>(id);
  // An id is free for reuse after removal, but the handle counter moves on, so an old handle does
  // not find a newer player with the same id.
  p->handle = ++ctx->nextPlayerHandle;
  p->next = ctx->players;
  if (ctx->players) ctx->players->previous = p;
  ctx->players = p;
  ctx->playerIds |= 1u << id;
  ++ctx->playerCount;
  // The hook runs once the player is linked and counted, so lookups by handle already work inside
  // it.
  if (ctx->ops.playerCreated) ctx->ops.playerCreated(ctx, p);
  *out = p;
  return 0;
}

int xk_DD_RemovePlayer(NetContext* ctx, int id) {
  NetPlayer* p = nullptr;
  // Players marked gone match here too, unlike in xk_DD_FindPlayer, so their ids can be released.
  for (p = ctx->players; p && p->id != id; p = p->next) {
  }
  if (!p || id < 0) return xk_SetLastError(ERR_INVALID_HANDLE);
  if (p->previous)
    p->previous->next = p->next;
  else
    ctx->players = p->next;
  if (p->next) p->next->previous = p->previous;
  ctx->playerIds &= ~(1u << p->id);
  --ctx->playerCount;
  NetFree(ctx, p);
  return 0;
}

// The handle counter is left alone, so handles from before the clearing do not match players
// created later.
void xk_DD_RemoveAllPlayers(NetContext* ctx) {
  while (NetPlayer* p = ctx->players) {
    ctx->players = p->next;
    NetFree(ctx, p);
  }
  ctx->playerIds = 0;
  ctx->playerCount = 0;
}

int xk_DD_FirstPlayer(NetContext* ctx, NetPlayer** out) {
  *out = nullptr;
  if (ctx->runLevel != 3) return xk_SetLastError(ERR_DD_RUN_LEVEL);
  NetPlayer* p = ctx->players;
  while (p && (p->flags & NET_PLAYER_GONE)) p = p->next;
  *out = p;
  return 0;
}

// Reads the link from the given player, so take the next one before removing the current.
NetPlayer* xk_DD_NextPlayer(NetPlayer* player) {
  NetPlayer* p = player ? player->next : nullptr;
  while (p && (p->flags & NET_PLAYER_GONE)) p = p->next;
  return p;
}

int xk_DD_FindPlayer(NetContext* ctx, int id, NetPlayer** out) {
  *out = nullptr;
  for (NetPlayer* p = ctx->players; p; p = p->next)
    if (p->id == id && !(p->flags & NET_PLAYER_GONE)) {
      *out = p;
      return 0;
    }
  return xk_SetLastError(ERR_INVALID_HANDLE);
}

uint32_t xk_DD_PlayerHandle(const NetPlayer* player) { return player ? player->handle : 0; }

NetPlayer* xk_DD_PlayerFromHandle(NetContext* ctx, uint32_t handle) {
  if (handle == 0) return nullptr;
  for (NetPlayer* p = ctx->players; p; p = p->next)
    if (p->handle == handle) return p;
  return nullptr;
}

const char* xk_DD_MemberPlayerName(NetContext* ctx, const NetMember* member) {
  for (NetPlayer* p = ctx->players; p && member; p = p->next)
    if (p->member == member && !(p->flags & NET_PLAYER_GONE)) return p->name;
  return "Unknown";
}

uint32_t xk_DD_PlayerCount(const NetContext* ctx) { return ctx->runLevel == 3 ? ctx->playerCount : 0; }

// The players stay listed with their ids and handles; only the link to the member is cut, so no
// player points at it afterwards.
void xk_DD_DetachPlayers(NetContext* ctx, const NetMember* member) {
  for (NetPlayer* p = ctx->players; p; p = p->next)
    if (p->member == member) p->member = nullptr;
}
