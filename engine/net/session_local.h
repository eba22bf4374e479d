#pragma once
// Helpers shared by the session layer's sources.

#include "engine/net/net_local.h"
#include "engine/net/session.h"

namespace XK {

// Reserves a session-layer message (length 0: the class's own) to a destination; null and *error
// on failure. address is used for NET_TO_ADDRESS, member for NET_TO_MEMBER.
uint8_t* NalReserve(NetContext* ctx, uint16_t cls, uint8_t destination, const NetAddress* address, NetMember* member,
                    uint32_t length, int* error);
// Is this the remote host member (the one that speaks for the session)?
inline bool NalFromHost(const NetContext* ctx, const NetReceivedMessage* m) {
  return m->member && m->member == ctx->hostMember && !(m->member->flags & NET_MEMBER_LOCAL);
}

// Receive, delivered and failed handlers of the join handshake (session_join.cpp).
int NalOnJoin(NetContext* ctx, NetReceivedMessage* m);
int NalOnJoinReply(NetContext* ctx, NetReceivedMessage* m);
int NalOnPrejoin(NetContext* ctx, NetReceivedMessage* m);
int NalOnPrejoinDelivered(NetContext* ctx, NetReceivedMessage* m);
int NalOnPrejoinFailed(NetContext* ctx, NetReceivedMessage* m);
// This machine now hosts the session (made here or handed on by a migration): hosting is set and
// the session's answers get an id of their own.
void NalStartHosting(NetContext* ctx);
// Host, on the member information of a machine that is not a member yet: the member made for it
// when its cookie is the one the host's join reply gave that address and index and the session
// still takes it; null (nothing changed) otherwise.
NetMember* NalAdmitJoiner(NetContext* ctx, NetReceivedMessage* m);

// Receive handlers of the player protocol (session_players.cpp).
int NalOnCreatePlayer(NetContext* ctx, NetReceivedMessage* m);
int NalOnDestroyPlayer(NetContext* ctx, NetReceivedMessage* m);
int NalOnReqCreatePlayer(NetContext* ctx, NetReceivedMessage* m);
int NalOnReqDestroyPlayer(NetContext* ctx, NetReceivedMessage* m);
// Receive handlers of the game periods (session_periods.cpp).
int NalOnStartGamePeriod(NetContext* ctx, NetReceivedMessage* m);
int NalOnEndGamePeriod(NetContext* ctx, NetReceivedMessage* m);
// Players not flagged 0x20 (they count against the player limit).
uint32_t NalCountedPlayers(NetContext* ctx);

}  // namespace XK
