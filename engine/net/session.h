#pragma once
// The session layer: session records, the property block a host describes its session with, the
// search, hosting, the join handshake and leaving, and the session-layer message classes.
//
// Property block: 8-bit text of "\key\value" pairs, terminated by a NUL and followed by one zero
// byte per pair after the first, so its size counts each pair as key + value + 3 bytes. A block
// never grows past its limit: 1300 bytes, or less when one answer datagram could not carry it.
//
// Threads: the context's main thread.

#include "engine/net/net_types.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace XK {

inline constexpr uint32_t NET_PROPERTY_BLOCK_MAX = 1300;
// Keys and values are read back at most this long (without the terminator).
inline constexpr size_t NET_PROPERTY_VALUE_MAX = 255;
inline constexpr size_t NET_SESSION_NAME_SIZE = 129;
inline constexpr size_t NET_SESSION_TEXT_SIZE = 64;

struct NetPropertyBlock {
  uint8_t text[NET_PROPERTY_BLOCK_MAX];
  uint32_t size;   // bytes in use, terminators included
  uint32_t pairs;
  uint32_t limit;  // 0: NET_PROPERTY_BLOCK_MAX
};

// A session: the one this machine hosts or joined, or one a search found.
struct NetworkSession {
  NetAddress hostAddress;
  uint8_t hostIdentity[NET_IDENTITY_SIZE];  // the host's address, then 18 zero bytes
  char name[NET_SESSION_NAME_SIZE];
  uint32_t players, maxPlayers, currentMaxPlayers, members, maxMembers;
  uint32_t reservedSlots;
  // Wide text; the property block carries it 8-bit, characters above 255 as 0xA4.
  char16_t gameType[NET_SESSION_TEXT_SIZE];
  char gameVariant[NET_SESSION_TEXT_SIZE];
  uint8_t invitation;  // nonzero: joined through an invitation
  uint8_t ranked;      // nonzero: a ranked session (the online provider publishes it)
  uint64_t lobbyId;    // the online lobby of the session; 0 outside the online provider
  uint32_t migrationOptions;  // host-migration options a machine takes on entering it
  NetPropertyBlock properties;
  uint32_t lastHeard;  // real ms
  NetworkSession* next;
};

// The first session-layer class id (they follow the 20 data-distribution classes).
inline constexpr uint16_t NET_NAL_FIRST_CLASS = 20;
inline constexpr int NET_NAL_CLASS_COUNT = 20;
enum NetNalClass : uint16_t {
  NAL_JOIN = 20, NAL_JOINREP, NAL_LEAVE, NAL_SESSION_REQUEST, NAL_SESSION_INFO, NAL_CREATE_PLAYER,
  NAL_DESTROY_PLAYER, NAL_REQ_CREATE_PLAYER, NAL_REQ_DESTROY_PLAYER, NAL_SESSION_LOST, NAL_PREJOIN,
  NAL_REQ_MEMBER_INFO, NAL_MEMBER_JOINED, NAL_MEMBER_LEFT, NAL_HEARTBEAT_REQUEST, NAL_HEARTBEAT_REPLY,
  NAL_HEARTBEAT_RESPONSE, NAL_START_GAME_PERIOD, NAL_END_GAME_PERIOD, NAL_ARBITRATION,
};

// Join reply statuses.
inline constexpr uint8_t NET_JOIN_FULL = 1;
inline constexpr uint8_t NET_JOIN_CLOSED = 2;
inline constexpr uint8_t NET_JOIN_NOT_ACCEPTING = 3;
inline constexpr uint8_t NET_JOIN_ALREADY_MEMBER = 4;
inline constexpr uint8_t NET_JOIN_ACCEPTED = 5;

// The join is bound to the joiner's address: an accepting join reply carries a 32-bit cookie the
// host makes from a secret of its own, the joiner's address and the index it offers (at offset 8,
// so the reply is 12 bytes long), and the joiner's member information must carry it back (offset
// 22 the index, 24 the cookie). The host keeps no state for a join until then, so a stranger
// replaying a joiner's datagrams from another address learns no cookie, becomes no member and
// holds no slot.
inline constexpr uint32_t NET_JOIN_REPLY_LENGTH = 12;
inline constexpr uint32_t NET_MEMBER_INFO_LENGTH = 28;

// A hosted session's answers carry a random number drawn when hosting starts under this key, so a
// searching machine knows one session's answers apart from another's with the same name and
// counts. An entry is listed under the address its answer came from.
inline constexpr const char* NET_SESSION_ID_KEY = "session_id";
// The host's own address (its transport address as text) in its answers. An answer that comes
// from the address it names answers for itself: it takes the session's entry from an answer that
// came from elsewhere (a stranger replaying the host's answer before the host's own arrived), and
// beside another answer that names its own address it gets an entry of its own (a stranger may
// rewrite the host's answer to name itself: both are listed, the host's too). An answer naming
// another address than its own is dropped once the session has an entry.
inline constexpr const char* NET_HOST_ADDRESS_KEY = "host_address";

// How often a machine the session dropped is told so, at most: once in this many real ms.
inline constexpr uint32_t NET_REMOVED_NOTICE_INTERVAL = 1000;

// How often one source address gets a session answer: at most once in this many ms.
inline constexpr uint32_t NET_SESSION_ANSWER_INTERVAL = 250;
inline constexpr int NET_SESSION_ANSWER_SOURCES = 16;

struct NetAnswerRecord {
  NetAddress source;
  uint32_t lastAnswer;  // real ms
};

// A player request this machine sent: the game's link travels as an opaque number and comes back
// as that number; only this table turns it into the game's pointer again.
struct NetPendingPlayer {
  uint32_t value;  // 0: free
  void* gameLink;
};
inline constexpr int NET_PENDING_PLAYERS = 32;

// The session layer's state in a context.
struct NetSessionLayer {
  bool ready;       // classes registered
  bool hosting;
  bool connected;
  bool searching;
  bool secondRequestSent;
  uint32_t searchStart;  // real ms
  NetworkSession* found;     // filled by the running search
  NetworkSession* previous;  // the last search's list, kept for its readers
  uint8_t joinStep;          // 0 idle, 2 prejoin sent, 3 join sent
  uint32_t joinDeadline;     // real ms
  NetworkSession* joinSession;
  bool replyReceived, prejoinAcknowledged, prejoinFailed;
  uint8_t joinReply[4];  // status, spare, member index, echo byte
  uint32_t joinCookie;   // of the accepting join reply, sent back with the member information
  uint8_t echoByte;      // offset 7 of the last join reply received
  // Host: the secret of the join cookies (drawn at the first join it answers) and when each
  // member index was last offered (real ms), so two joiners at once are not offered the same.
  uint8_t joinKey[16];
  bool joinKeyReady;
  // Host: the session's id in its answers (NET_SESSION_ID_KEY), drawn when hosting starts.
  uint64_t sessionId;
  uint32_t offeredAt[NET_MAX_MEMBERS];
  bool sessionLost;
  uint8_t gamePeriod;  // 0 none, 3 running
  // Where a leaving host sends a heartbeat request (kind NET_ADDRESS_NONE: nowhere).
  NetAddress announceAddress;
  // Called with the block being built so that the game can add pairs.
  void (*propertyHook)(NetContext*, NetPropertyBlock*);
  NetAnswerRecord answered[NET_SESSION_ANSWER_SOURCES];
  NetPendingPlayer pending[NET_PENDING_PLAYERS];
  // The class id of "xkNmNalRemoved" (registered after host migration's classes; 0 before).
  uint16_t removedClass;
  // A member of this session told this machine that it no longer counts it as a member (its
  // index in removedBy): the others went on without this machine.
  bool removed;
  uint8_t removedBy;
};

}  // namespace XK

// Empties a block; limit 0 or above NET_PROPERTY_BLOCK_MAX means NET_PROPERTY_BLOCK_MAX.
void xk_Nal_ClearPropertyBlock(XK::NetPropertyBlock* block, uint32_t limit = 0);
// Appends one pair; false (the block unchanged) when it would pass the block's limit or the key
// or value holds a backslash or is longer than NET_PROPERTY_VALUE_MAX.
bool xk_Nal_BuildPropertyBlock(XK::NetPropertyBlock* block, const char* key, const char* value);
// The value after the first occurrence of the key text anywhere in the block and one separator,
// up to the next backslash, the end of the block or 255 characters, into out (256 bytes). False
// when the key does not occur or the block is empty. Reads no byte past the block's size.
bool xk_Nal_PropertyValue(const XK::NetPropertyBlock& block, const char* key, char out[XK::NET_PROPERTY_VALUE_MAX + 1]);
// Fills a found session from a received block: name (at most 128 characters), counts and texts.
// False when the block has no "name".
bool xk_Nal_SessionFromBlock(XK::NetworkSession* session, const XK::NetPropertyBlock& block);
// The game type from 8-bit text (each byte widens unsigned), at most NET_SESSION_TEXT_SIZE - 1
// characters; and back, characters above 255 as the byte 0xA4.
void xk_Nal_SetGameType(XK::NetworkSession* session, const char* text);
std::string xk_Nal_GameTypeText(const XK::NetworkSession& session);
// The name a hosted game goes by in every list: "<host>'s Game ".
std::string xk_Nal_GameName(const std::string& host);
// The host of a session name xk_Nal_GameName made; empty for a name of another form.
std::string xk_Nal_GameHost(const std::string& gameName);

// --- Session layer (session_layer.cpp, session_join.cpp) ----------------------------------------
// Registers the 20 session-layer classes (179 when one fails) and marks the layer ready.
int xk_Nal_RegisterMessageClasses(XK::NetContext* ctx);
// One step of the search: 129 while it runs, then 0 with the found list in *out. Flags 0x10 end
// the search (122), 0x20 only retire the found list (0).
int xk_Nal_SearchSessions(XK::NetContext* ctx, XK::NetworkSession** out, uint32_t flags);
// This machine hosts the session: its local member is the host member.
int xk_Nal_HostSession(XK::NetContext* ctx, XK::NetworkSession* session);
// One step of the join handshake (null continues the remembered session): 131 while pending, 0
// once accepted, 133, 177, 181, 182, 183 when it failed.
int xk_Nal_JoinSession(XK::NetContext* ctx, XK::NetworkSession* session);
int xk_Nal_LeaveSession(XK::NetContext* ctx);
// The address a host sends a heartbeat request to as it leaves its session (null: none). Start-up
// of the data-distribution layer forgets it.
void xk_Nal_SetAnnouncementAddress(XK::NetContext* ctx, const XK::NetAddress* address);
// The session layer's part of stopping a connection.
int xk_Nal_StopConnection(XK::NetContext* ctx);
// Frees a list of found sessions.
void xk_Nal_FreeSessions(XK::NetContext* ctx, XK::NetworkSession* list);
// Builds the host's block for an answer to `requester` (limit: what one datagram carries).
void xk_Nal_BuildSessionBlock(XK::NetContext* ctx, XK::NetPropertyBlock* block, const XK::NetAddress& requester);
// A member leaves: marked gone, announced to the others when announce is set, its players'
// leaving and its own departure posted. 186 for no member.
int xk_Nal_MemberLeft(XK::NetContext* ctx, XK::NetMember* member, bool handToHost, bool announce);
// Tells every other remote member that the member left.
int xk_Nal_AnnounceMemberLeft(XK::NetContext* ctx, XK::NetMember* member);

// --- A dropped machine learns it (session_removed.cpp) -------------------------------------------
// A machine this session dropped (a member gone, most often for silence: a stalled process, a
// laptop that slept) may wake and go on sending as if nothing happened. Every datagram from the
// address of a member gone from this session is answered with "xkNmNalRemoved" (4 bytes, not
// guaranteed: the next datagram asks again), at most once per NET_REMOVED_NOTICE_INTERVAL for
// that member, never for a datagram that itself carries the notice (two machines that dropped
// each other do not answer each other for ever). The notice counts only from a live member of
// the receiver's session: the machine that hears it knows the others went on without it
// (xk_Nal_WasRemoved) and leaves.
// Registers the class after host migration's (its id follows theirs; the game's come after).
int xk_Nal_RegisterRemovedClass(XK::NetContext* ctx);
// The receive walk's call for a datagram that no member sent; `carriesNotice`: it held the notice.
void xk_Nal_AnswerRemovedSender(XK::NetContext* ctx, const XK::NetAddress& source, bool carriesNotice);
// True once a live member said this machine was dropped (*by: that member's index); a new
// session forgets it.
bool xk_Nal_WasRemoved(const XK::NetContext* ctx, int* by = nullptr);

// --- Players (session_players.cpp) --------------------------------------------------------------
// The host makes the player at once (*out); a client asks the host (*out null: the player appears
// when the host announces it, or 0x8012 reports the refusal).
int xk_Nal_CreatePlayer(XK::NetContext* ctx, XK::NetPlayer* request, XK::NetPlayer** out);
// A client may destroy only its own players (185).
int xk_Nal_DestroyPlayer(XK::NetContext* ctx, XK::NetPlayer* player);
// Sends the owner's players to one member.
int xk_Nal_SendPlayersTo(XK::NetContext* ctx, XK::NetMember* owner, XK::NetMember* member);

// --- Game periods (session_periods.cpp) ---------------------------------------------------------
// Starts a period on the members of the mask (null: every member) and posts 0x800A here.
int xk_Nal_StartGamePeriod(XK::NetContext* ctx, const uint32_t* memberMask);
// Ends the period with optional game data (at most 1024 bytes; 122 for more or a failed send).
int xk_Nal_EndGamePeriod(XK::NetContext* ctx, const void* data, uint32_t length);
// While a period runs: ends it and flushes and updates until it is over or 2 seconds passed.
int xk_Nal_EndGamePeriodAndWait(XK::NetContext* ctx);
