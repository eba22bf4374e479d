#pragma once
// The data-distribution layer: run level, providers and connections, members, message classes,
// sending, bundles, flushing and the receive walk, options and statistics.
//
// Everything that travels between machines is a message of a registered class. Messages are
// written in place into one bundle (datagram) per destination; a flush hands the bundles to the
// provider; an update pulls datagrams from the provider, checks each one whole and then calls the
// class handlers. A datagram that does not parse exactly, names an unknown class, holds a message
// shorter than its class allows, a relay mode while routing is off, or a notification class that
// did not come through this machine's loopback queue is dropped whole before any handler runs.
//
// Results are engine error codes (net_types.h and engine/foundation/core/error.h).
// Threads: the context's main thread only.

#include "engine/foundation/core/error.h"
#include "engine/net/guarantee.h"
#include "engine/net/net_context.h"

// --- Run level, providers and connections -------------------------------------------------------
// Starts the layer (state 1): memory block, fixed addresses, bundle limit, the 20 built-in
// classes. 0 at once when already started.
int xk_DD_Startup(XK::NetContext* ctx);
// Back to state 0: stops a connection and the transport, frees classes, members and the memory
// block.
void xk_DD_Shutdown(XK::NetContext* ctx);
// Clears run level, flags, counters, the class table, options 1, 3 and 4 and the update options.
void xk_DD_Reset(XK::NetContext* ctx);
// Puts a provider at the head of the provider list (the record stays the caller's).
void xk_DD_AddProvider(XK::NetContext* ctx, XK::NetProvider* provider);
int xk_DD_EnumConnections(XK::NetContext* ctx, uint32_t flags, XK::NetConnection** out, uint8_t kind);
int xk_DD_StartConnection(XK::NetContext* ctx, XK::NetConnection* connection, void* argument);
int xk_DD_StopConnection(XK::NetContext* ctx);
uint8_t xk_DD_GetState(const XK::NetContext* ctx);
uint32_t xk_DD_GetGameId(const XK::NetContext* ctx);
void xk_DD_SetGameId(XK::NetContext* ctx, uint32_t id);
void xk_DD_SetRouting(XK::NetContext* ctx, uint8_t mode);
bool xk_DD_IsHost(const XK::NetContext* ctx);
// --- Sessions: the run level moves 2 -> 3 -> 2 ---------------------------------------------------
// Each answers 178 when the layer is not in the state it needs (2, or 3 to poll a creation or to
// leave) and changes nothing then. The session record stays the caller's.
int xk_DD_EnumSessions(XK::NetContext* ctx, XK::NetworkSession** out, uint32_t flags, void* argument);
// This machine hosts: state 3 at once; a provider answer other than 0 or 132 (pending) puts back
// state 2.
int xk_DD_CreateSession(XK::NetContext* ctx, XK::NetworkSession* session);
int xk_DD_PollCreateSession(XK::NetContext* ctx);
int xk_DD_CreateSessionAndWait(XK::NetContext* ctx, XK::NetworkSession* session);
// State 3 once the provider's join answers 0; 131 while pending (poll it).
int xk_DD_JoinSession(XK::NetContext* ctx, XK::NetworkSession* session);
int xk_DD_PollJoinSession(XK::NetContext* ctx);
int xk_DD_JoinSessionAndWait(XK::NetContext* ctx, XK::NetworkSession* session);
int xk_DD_LeaveSession(XK::NetContext* ctx);
// Null outside a session.
XK::NetworkSession* xk_DD_GetCurrentSession(const XK::NetContext* ctx);
// True when the session takes no more joins.
bool xk_DD_SessionClosed(const XK::NetContext* ctx);
// Lowers (or raises) the bundle limit for the next connection; 126 while one runs.
int xk_DD_SetBundleLimit(XK::NetContext* ctx, uint32_t limit);

// --- Members ------------------------------------------------------------------------------------
// 122 when a member with this identity exists; a negative index takes the lowest free one.
int xk_DD_CreateMember(XK::NetContext* ctx, XK::NetMember** out, const uint8_t* identity, uint16_t flags, int index);
// Marks the member gone, empties its bundle and, with final, unlinks and frees it.
int xk_DD_DestroyMember(XK::NetContext* ctx, const XK::NetAddress& address, bool final);
XK::NetMember* xk_DD_FirstMember(XK::NetContext* ctx);
XK::NetMember* xk_DD_NextMember(XK::NetMember* member);
XK::NetMember* xk_DD_FindMemberByAddress(XK::NetContext* ctx, const XK::NetAddress& address);
XK::NetMember* xk_DD_FindMemberByIndex(XK::NetContext* ctx, uint32_t index);
// The handle that notifications carry in place of a member's address in memory.
uint32_t xk_DD_MemberHandle(const XK::NetMember* member);
// The member a handle names, null for a stale or unknown handle.
XK::NetMember* xk_DD_MemberFromHandle(XK::NetContext* ctx, uint32_t handle);
XK::NetMember* xk_DD_FindMemberByIdentity(XK::NetContext* ctx, const uint8_t* identity);
// Host only: marks timed out every other member silent for more than silenceMs (the layer's own
// check: 25,000 ms) or marked by a failed send, and hands each to the provider's member-lost
// operation (once). True when any was.
bool xk_DD_CheckMemberTimeouts(XK::NetContext* ctx, uint32_t silenceMs = XK::NET_MEMBER_TIMEOUT_MS);
XK::NetMember* xk_DD_LocalMember(XK::NetContext* ctx);
XK::NetMember* xk_DD_HostMember(XK::NetContext* ctx);
uint32_t xk_DD_MemberCount(const XK::NetContext* ctx);

// --- Players ------------------------------------------------------------------------------------
// A zeroed player at the head of the list (state 2 or 3, else 178). Id -1 takes the lowest free
// id 0 to 31 (177 when all 32 are used); a given id that is taken or above 31 gives 185.
int xk_DD_CreatePlayer(XK::NetContext* ctx, int id, XK::NetPlayer** out);
// Unlinks and frees the player; 34 when none has the id.
int xk_DD_RemovePlayer(XK::NetContext* ctx, int id);
// Frees every player (stopping a connection).
void xk_DD_RemoveAllPlayers(XK::NetContext* ctx);
// The first player that is not gone (178 outside a session), then the next ones.
int xk_DD_FirstPlayer(XK::NetContext* ctx, XK::NetPlayer** out);
XK::NetPlayer* xk_DD_NextPlayer(XK::NetPlayer* player);
// 34 when no player has the id.
int xk_DD_FindPlayer(XK::NetContext* ctx, int id, XK::NetPlayer** out);
uint32_t xk_DD_PlayerHandle(const XK::NetPlayer* player);
// The player a handle names, null for a stale or unknown handle.
XK::NetPlayer* xk_DD_PlayerFromHandle(XK::NetContext* ctx, uint32_t handle);
// The name of the first player the member owns, "Unknown" when none.
const char* xk_DD_MemberPlayerName(XK::NetContext* ctx, const XK::NetMember* member);
// 0 outside a session.
uint32_t xk_DD_PlayerCount(const XK::NetContext* ctx);
// Players of a member that is freed lose their member.
void xk_DD_DetachPlayers(XK::NetContext* ctx, const XK::NetMember* member);

// --- Built-in notifications (posted to this machine only) ---------------------------------------
namespace XK {
inline constexpr uint16_t NET_NOTIFY_SESSION_CLOSED = 0x8003;
inline constexpr uint16_t NET_NOTIFY_PLAYER_CREATED = 0x8005;
inline constexpr uint16_t NET_NOTIFY_PLAYER_DESTROYED = 0x8006;
inline constexpr uint16_t NET_NOTIFY_MEMBER_JOINED = 0x8007;
inline constexpr uint16_t NET_NOTIFY_MEMBER_LEFT = 0x8008;
inline constexpr uint16_t NET_NOTIFY_MEMBER_INFO = 0x8009;
inline constexpr uint16_t NET_NOTIFY_PLAYER_TRANSFERRED = 0x800E;
inline constexpr uint16_t NET_NOTIFY_PLAYER_LEAVING = 0x8011;
inline constexpr uint16_t NET_NOTIFY_PLAYER_CREATE_FAILED = 0x8012;
}  // namespace XK
// Posts a notification with a player or member handle at offset 4 and a flag byte at offset 3.
int xk_DD_PostNotification(XK::NetContext* ctx, uint16_t notification, uint32_t handle, uint8_t flagByte);

// --- Guaranteed-delivery test -------------------------------------------------------------------
// n = 1: three test messages to the first other member's address, 2: to that member, 3: to all
// members; each acknowledged one sends the next until the run's target. Other n do nothing.
void xk_DD_GuaranteeTest(XK::NetContext* ctx, int n);

// --- Data blocks --------------------------------------------------------------------------------
namespace XK {
// The largest block (as sent, and after decompression) either side accepts.
inline constexpr uint32_t NET_DATA_BLOCK_MAX = 4u << 20;
}  // namespace XK
// Starts sending a copy of data to a member (null: all members) in state 3; 126 while another
// transfer runs. A compressed block (zlib) names its length after decompression.
int xk_DD_SendDataBlock(XK::NetContext* ctx, XK::NetMember* member, uint16_t tag, const void* data, uint32_t length,
                        bool compressed = false, uint32_t inflatedLength = 0);
// The receiver's completion callback (null: received blocks are freed).
void xk_DD_SetDataBlockCallback(XK::NetContext* ctx, XK::NetDataBlockDone done);
// Frees a buffer handed to the completion callback.
void xk_DD_FreeDataBlock(XK::NetContext* ctx, uint8_t* buffer);
// Drops both sides of a transfer (stopping a connection).
void xk_DD_ForgetDataBlock(XK::NetContext* ctx);

// --- Message classes and sending ----------------------------------------------------------------
int xk_DD_RegisterMessageClass(XK::NetContext* ctx, XK::NetMessageClass* record);
int xk_DD_SendMessage(XK::NetContext* ctx, XK::NetMessage* message);
// The message's length from its class word (-1 for an unknown class).
int xk_DD_MessageLength(const XK::NetContext* ctx, const uint8_t* message);
// Length plus its trailers (-1 for an unknown class).
int xk_DD_MessageSize(const XK::NetContext* ctx, const uint8_t* message);
int xk_DD_SetNotificationHandler(XK::NetContext* ctx, uint16_t notification, XK::NetMessageHandler handler);
// The class id of a notification id, 0xFFFF for an id that is none.
uint16_t xk_DD_NotificationClass(const XK::NetContext* ctx, uint16_t notification);
int xk_DD_GetClassRecord(const XK::NetContext* ctx, XK::NetMessageClass* record);
void xk_DD_ClearCounters(XK::NetContext* ctx);

// --- Bundles, flushing and receiving ------------------------------------------------------------
namespace XK {
inline constexpr uint8_t NET_FLUSH_MEMBERS = 0x01;
inline constexpr uint8_t NET_FLUSH_ALL = 0x02;
inline constexpr uint8_t NET_FLUSH_HOST = 0x04;
inline constexpr uint8_t NET_FLUSH_ADDRESS = 0x08;
inline constexpr uint8_t NET_FLUSH_BROADCAST = 0x10;
inline constexpr uint8_t NET_FLUSH_EVERYTHING = 0x7F;
inline constexpr uint8_t NET_FLUSH_URGENT_ONLY = 0x80;
}  // namespace XK

int xk_DD_Flush(XK::NetContext* ctx, uint8_t flags);
int xk_DD_Update(XK::NetContext* ctx, const XK::NetUpdateOptions* options);
// Sends the bundle held in *slot; the result is also stored in *result when given.
int xk_DD_SendBundle(XK::NetContext* ctx, XK::NetBundle** slot, int* result);
// The bundle slot of a descriptor's destination, prepared to take a message (null and *error).
XK::NetBundle** xk_DD_FindBundle(XK::NetContext* ctx, XK::NetMessage* message, int* error);
// Checks one datagram whole and delivers its messages (the receive walk of an update). Returns
// true when it was accepted.
bool xk_DD_ReceiveDatagram(XK::NetContext* ctx, const XK::NetPacket& packet);

// --- Options, statistics and debugging aids -----------------------------------------------------
int xk_DD_SetOption(XK::NetContext* ctx, int value, int option);
int xk_DD_GetOption(XK::NetContext* ctx, int option);
void xk_DD_GetStatus(const XK::NetContext* ctx, XK::NetStatus* out);
void xk_DD_UpdateBandwidth(XK::NetContext* ctx);
void xk_DD_SetDisplayMode(XK::NetContext* ctx, uint8_t mode);
int xk_DD_SendDebugBreak(XK::NetContext* ctx);
int xk_DD_SendSyncDump(XK::NetContext* ctx, XK::NetMember* member);
// "syncXXXX_<computer>[_host].TXT" for a sync-dump number (always terminated).
void xk_DD_SyncDumpName(const XK::NetContext* ctx, uint32_t number, char* out, size_t capacity);
// The wire estimate of one datagram of n bytes.
constexpr uint32_t xk_DD_WireBytes(uint32_t n) { return n == 0 ? 66 : (n - 1) / 8 * 8 + 66; }
