#pragma once
// The online session provider: sessions are lobbies of the online services (platform/online)
// and every datagram travels as one peer-to-peer packet addressed by user id.
//
// It is a provider record (kind 0) like the LAN provider: the session layer (session.h) runs
// players, members and game periods; this provider adds the lobby operations (create,
// search, join with the session layer's join handshake, leave), the peer send and receive
// and the lobby callback holder xkSteam_LobbyCB. Its socket (from the datagram transport,
// on an ephemeral port) is published as the lobby's game server and carries no traffic.
//
// Addresses: a user is kind 3, length 8, the 64-bit user id little-endian. While the provider
// runs the bundle limit is kOnlineMaxPacket (1200) bytes, one datagram per packet. Peers are
// accepted only while they are members of this machine's lobby; leaving a session sends its
// goodbyes before the lobby is left.
//
// State: one SteamProviderState per context (the program has one context; tests run several
// machines in one process, each over its own user of a sim world).
//
// Threads: the context's main thread. Results and callbacks of the online services arrive
// inside their pump, which the lobby operations run while they poll.

#include "engine/net/net_types.h"
#include "engine/net/session.h"

#include <cstdint>

namespace XK {

class IOnline;

// Answers of the lobby operations beyond the session layer's.
inline constexpr int NET_ERR_LOBBY_LOCKED = 143;

// A lobby id from an invitation or "+connect_lobby".
using SteamInviteHook = void (*)(uint64_t lobbyId);
// A voice packet (first word 0, byte 8 0) from a peer: the whole packet and its sender.
using SteamVoiceReceiver = void (*)(const uint8_t* data, uint32_t size, uint64_t from);

// Filters of a lobby search (the argument of the enumerate-sessions operation).
inline constexpr int kSteamFilterNumber = 1;
inline constexpr int kSteamFilterText = 2;
struct SteamLobbyFilter {
  int kind;          // kSteamFilterNumber, kSteamFilterText; other kinds are skipped
  const char* key;
  const char* text;  // kind 2
  int number;        // kind 1
  int comparison;    // 0 equal, 2 equal or greater (OnlineLobbyComparison)
};
struct SteamLobbyFilterList {
  const SteamLobbyFilter* filters;
  int count;
};

// The address of a user id (kind 3, length 8); the user id of such an address (0 otherwise).
NetAddress xk_Steam_AddressOf(uint64_t userId);
uint64_t xk_Steam_UserIdOf(const NetAddress& address);

}  // namespace XK

// Installs the provider in the context: 122 when it is already installed. Starts the
// data-distribution layer (its error is returned), puts the provider at the head of the
// provider list, makes the callback holder, marks the provider installed and installs
// xk_Steam_MigrationLobbyHook as host migration's lobby hook (migration.h). `online` is the
// user's services (null: the running services, xk_Online_Get). The provider's state is freed
// by xk_Steam_RemoveSessionProvider, after the layer has shut down.
int xk_Steam_InstallSessionProvider(XK::NetContext* ctx, XK::IOnline* online = nullptr);
void xk_Steam_RemoveSessionProvider(XK::NetContext* ctx);
bool xk_Steam_ProviderInstalled(const XK::NetContext* ctx);

// Stores the hook; when the command line named a lobby ("+connect_lobby"), calls it at once.
void xk_Steam_InstallLobbyInviteHook(XK::NetContext* ctx, XK::SteamInviteHook hook);
void xk_Steam_SetVoiceReceiver(XK::NetContext* ctx, XK::SteamVoiceReceiver receiver);

// Sends bytes to one peer as they stand, without the datagram header stamping (voice): 0, or
// 21 for an empty or over-long (above 1200 bytes) packet, 127 for an invalid user id, 122
// without the online services.
int xk_Steam_SendRawPacket(XK::NetContext* ctx, uint64_t to, const void* data, uint32_t size);
// The same with the provider as an opaque pointer (the context) and the peer as its member
// address: the shape of the voice chat's raw link.
int xk_Steam_SendRawTo(void* provider, const XK::NetAddress& to, const uint8_t* data, uint32_t size);

// The current lobby's integer values: written as decimal text; the added value never goes
// below 0. Nothing without a current lobby.
void xk_Steam_SetLobbyDataInt(XK::NetContext* ctx, const char* key, int value);
void xk_Steam_AddToLobbyDataInt(XK::NetContext* ctx, const char* key, int delta);

// An invited lobby: asks the online services for its data (false when they cannot be asked or
// the id names no lobby); a session record from its data, marked as an invitation's, once its
// "NAME" is known (false before, and *out untouched). A game server not yet named leaves the
// record's host empty: the join takes it from the lobby it entered.
bool xk_Steam_RequestLobbyData(XK::NetContext* ctx, uint64_t lobby);
bool xk_Steam_InvitedSession(XK::NetContext* ctx, uint64_t lobby, XK::NetworkSession* out);

// The lobby hook of host migration: false without a current lobby; flag 0 makes this
// machine the lobby's game server. True otherwise.
bool xk_Steam_MigrationLobbyHook(XK::NetContext* ctx, XK::NetMember* member, int flag);

// This user's id while a connection runs (0 when stopped), the current lobby and whether this
// machine is in it.
uint64_t xk_Steam_LocalUserId(const XK::NetContext* ctx);
uint64_t xk_Steam_CurrentLobby(const XK::NetContext* ctx);
bool xk_Steam_InLobby(const XK::NetContext* ctx);
