#pragma once
// Host migration's link to the session provider: the lobby hook. A provider whose sessions live
// in a lobby of the online services installs it when it is installed; migration calls it with
// the local member and flag 0 when this machine becomes host (the lobby then names this machine
// as its game server), and asks it whether a new host's notice may be taken.
//
// Threads: the context's main thread.

#include "engine/net/net_types.h"

// Installs the hook (null removes it).
void xk_Mig_SetLobbyHook(XK::NetContext* ctx, XK::NetMigrationLobbyHook hook);
// The hook's answer for member and flag; true when no hook is installed.
bool xk_Mig_CallLobbyHook(XK::NetContext* ctx, XK::NetMember* member, int flag);
