#pragma once
// The records the network layers share: packets, bundles, message classes, send descriptors,
// received messages, members, connections and the provider's table of operations.
//
// Every record here lives in memory only. What crosses the wire is written field by field in
// little-endian by the layer (net_wire.h); no record is ever copied to the wire as it stands.

#include "engine/net/net_address.h"

#include <cstddef>
#include <cstdint>

namespace XK {

struct NetContext;
struct NetBundle;
struct NetMember;
struct NetHeldMessage;
struct NetworkSession;     // sessions (the session layer defines it)

// Codes of the network layers that the engine's error table has no name for.
inline constexpr int NET_ERR_ENUM_PENDING = 129;
inline constexpr int NET_ERR_JOIN_PENDING = 131;
inline constexpr int NET_ERR_CREATE_PENDING = 132;
inline constexpr int NET_ERR_JOIN_REFUSED = 133;
inline constexpr int NET_ERR_MEMBER_SEND = 134;
inline constexpr int NET_ERR_NOT_ACCEPTING = 183;

// Datagram header (offsets into a datagram).
inline constexpr uint32_t NET_DATAGRAM_HEADER = 12;
inline constexpr uint32_t NET_OFFSET_LENGTH = 0;
inline constexpr uint32_t NET_OFFSET_NUMBER = 2;
inline constexpr uint32_t NET_OFFSET_GAME_ID = 4;
inline constexpr uint32_t NET_OFFSET_SENT_TIME = 8;
inline constexpr uint32_t NET_DEFAULT_BUNDLE_LIMIT = 1264;
// The largest datagram the receive paths accept from a socket.
inline constexpr uint32_t NET_MAX_DATAGRAM = 6400;
// The engine's own game id until the game sets its own: "XKNT".
inline constexpr uint32_t NET_DEFAULT_GAME_ID = 0x544E4B58u;

struct NetPacket {
  const uint8_t* data;  // null when nothing was received; valid until the next receive
  uint32_t size;
  NetMember* member;    // the sending member, null when unknown
  NetAddress source;    // kind 5 for a datagram of the loopback queue
  uint32_t sentTime;    // sender's real ms, from datagram offset 8
  uint32_t receivedClock;
  uint32_t receivedTime;
  NetBundle* loopbackBundle;
};

// Bundle flags.
inline constexpr uint8_t NET_BUNDLE_IN_USE = 0x02;
inline constexpr uint8_t NET_BUNDLE_LOOPBACK_HELD = 0x04;
inline constexpr uint8_t NET_BUNDLE_PROVIDER_HELD = 0x08;
inline constexpr uint8_t NET_BUNDLE_RELEASED = 0x10;

struct NetAddressEntry {
  NetAddress address;
  NetAddressEntry* next;
};

// The duplicate filter's verdict on a received guarantee number (xk_DD_CheckNumber).
enum NetNumberCheck : uint8_t { NET_NUMBER_NEW, NET_NUMBER_SEEN, NET_NUMBER_REFUSED };

// One datagram under construction for one destination. The buffer of the bundle limit follows the
// record in the same block.
struct NetBundle {
  uint8_t flags;
  uint8_t* data;
  uint8_t* fill;
  uint8_t* messages;  // data + 12
  uint32_t freeBytes;
  uint32_t usedBytes;
  uint32_t capacity;  // the buffer's size (the limit when the pool was made)
  NetAddress address;
  NetAddressEntry* addressList;
  uint32_t priority;
  NetBundle* loopbackLink;
  NetBundle* poolLink;  // the free list of the pool
  NetBundle* allLink;   // every bundle the pool made
};

// Class flags.
inline constexpr uint16_t NET_CLASS_GUARANTEED = 0x0001;
inline constexpr uint16_t NET_CLASS_ROUTED = 0x0002;
inline constexpr uint16_t NET_CLASS_SEND_PENDING_FIRST = 0x0004;
inline constexpr uint16_t NET_CLASS_FIXED_LENGTH = 0x0008;
inline constexpr uint16_t NET_CLASS_OUTSIDE_SESSION = 0x0020;
inline constexpr uint16_t NET_CLASS_RELAXED_DUPLICATES = 0x0040;
inline constexpr uint16_t NET_CLASS_ORDERED = 0x0200;
// Set by the layer on a notification class: it carries local handles and is dispatched only when
// it came through this machine's loopback queue.
inline constexpr uint16_t NET_CLASS_LOCAL_ONLY = 0x4000;

// Class word bits.
inline constexpr uint16_t NET_WORD_ID_MASK = 0x01FF;
inline constexpr uint16_t NET_WORD_ORDER = 0x0200;
inline constexpr uint16_t NET_WORD_LONG_LENGTH = 0x0400;
inline constexpr uint16_t NET_WORD_GUARANTEE = 0x0800;
inline constexpr uint16_t NET_WORD_MODE_MASK = 0x7000;
inline constexpr int NET_WORD_MODE_SHIFT = 12;
inline constexpr uint16_t NET_WORD_NOTIFICATION = 0x8000;

struct NetReceivedMessage;
using NetMessageHandler = int (*)(NetContext* ctx, NetReceivedMessage* message);
// The host-migration layer's lobby hook (migration.h): member and flag; false refuses.
using NetMigrationLobbyHook = bool (*)(NetContext* ctx, NetMember* member, int flag);

struct NetMessageClass {
  uint16_t id;
  uint16_t flags;
  uint16_t length;         // default length, or the only length of a fixed-length class
  uint16_t minimumLength;  // shorter messages of the class are refused on receipt (0: the header)
  uint32_t priority;
  uint32_t lastSend;
  NetMessageHandler receive;
  NetMessageHandler delivered;
  NetMessageHandler failed;
  const char* name;
  uint32_t messagesSent, messagesReceived, bytesSent, bytesReceived, usR;
  uint16_t notificationId;  // 0 when the class has none
};

// Send options.
inline constexpr uint16_t NET_SEND_LENGTH = 0x0008;
inline constexpr uint16_t NET_SEND_FLAGS = 0x0040;
inline constexpr uint16_t NET_SEND_PRIORITY = 0x0100;
inline constexpr uint16_t NET_SEND_MEMBER_BYTE = 0x0200;

enum NetDestination : uint8_t {
  NET_TO_PLAYER = 1,
  NET_TO_BROADCAST = 2,
  NET_TO_ALL = 3,
  NET_TO_HOST = 4,
  NET_TO_ADDRESS = 5,
  NET_TO_LOOPBACK = 6,
  NET_TO_MEMBER = 7,
  NET_TO_MEMBER_SET = 8,
};

inline constexpr int NET_MAX_SET_MEMBERS = 32;

struct NetMessage {
  uint16_t options;
  uint16_t classWord;
  uint8_t destination;
  uint8_t player;
  uint32_t length;
  uint8_t* message;  // out: the reserved message, its first byte the class word
  NetAddress address;
  uint32_t priority;
  uint32_t classFlags;
  NetMember* member;                          // destination 7
  NetMember* members[NET_MAX_SET_MEMBERS];    // destination 8
  uint8_t memberCount;
  uint8_t memberByte;
};

struct NetReceivedMessage {
  NetMember* member;
  uint32_t length;
  const uint8_t* message;
  NetAddress source;
  uint32_t sentTime;
  uint32_t receivedClock;
  uint32_t receivedTime;
  uint8_t destinationKind;
  NetMember* targetMember;
};

inline constexpr uint8_t NET_UPDATE_UNTIL_BUDGET = 0x01;
inline constexpr uint8_t NET_UPDATE_STOP_FLAG = 0x08;

struct NetUpdateOptions {
  uint8_t flags;
  float budgetMs;
};

// Member flags.
inline constexpr uint16_t NET_MEMBER_LOCAL = 0x0001;
inline constexpr uint16_t NET_MEMBER_GONE = 0x0002;
inline constexpr uint16_t NET_MEMBER_QUIET = 0x0004;
inline constexpr uint16_t NET_MEMBER_TIMED_OUT = 0x0008;
inline constexpr uint16_t NET_MEMBER_HOST = 0x0010;
inline constexpr uint16_t NET_MEMBER_SILENCE_WATCH = 0x0020;
inline constexpr uint16_t NET_MEMBER_RESET_BUNDLE = 0x0040;
inline constexpr uint16_t NET_MEMBER_SEND_FAILED = 0x0100;

inline constexpr size_t NET_IDENTITY_SIZE = 36;
// Member indices are 0 to 31: every member mask has one bit per index.
inline constexpr int NET_MAX_MEMBERS = 32;
// The host times out a member silent for longer than this.
inline constexpr uint32_t NET_MEMBER_TIMEOUT_MS = 25000;

struct NetMember {
  uint16_t flags;
  uint8_t index;
  uint8_t routingGroup;
  uint32_t handle;  // names the member in notifications; never reused within a context
  NetAddress address;
  NetBundle* bundle;
  uint16_t datagramCounter;
  uint16_t lastDatagramNumber;
  uint32_t lostDatagrams;
  uint32_t lastHeard;
  uint32_t lastSend;
  uint32_t knownMembers;
  uint32_t silence;
  // Real ms at which this member, once gone, was last told it was dropped (session_removed.cpp).
  uint32_t removedNoticeAt;
  bool removedNoticeSent;
  uint8_t observerData[4];
  uint16_t orderNumbers[3];
  uint16_t migrationStatus;
  NetHeldMessage* holdLists[2];  // channel 1, channel 0
  uint8_t identity[NET_IDENTITY_SIZE];
  NetMember* next;
};

// Player flags.
inline constexpr uint8_t NET_PLAYER_LOCAL = 0x01;
inline constexpr uint8_t NET_PLAYER_GONE = 0x02;
inline constexpr uint8_t NET_PLAYER_HOST_OWNED = 0x04;
inline constexpr uint8_t NET_PLAYER_LEAVING = 0x40;
inline constexpr uint8_t NET_PLAYER_MACHINE_LEFT = 0x80;

inline constexpr int NET_MAX_PLAYERS = 32;
inline constexpr size_t NET_PLAYER_NAME_SIZE = 128;

struct NetPlayer {
  uint8_t flags;
  uint8_t id;    // 0 to 31, unique in the session
  uint8_t slot;  // nonzero: no voice
  uint32_t handle;  // names the player in notifications; never reused within a context
  char name[NET_PLAYER_NAME_SIZE];
  NetMember* member;  // the owning machine, null when none
  uint8_t memberIndex;
  void* gameLink;     // the game's record of this player (set by the game)
  uint8_t gameBlock[16];  // carried unchanged; its first word is the game's player kind
  uint32_t gameValue;
  uint8_t voice[2];
  uint8_t noVoice;
  void* voiceData;
  NetPlayer* previous;
  NetPlayer* next;
};

inline constexpr uint8_t NET_CONNECTION_LAN = 1;
inline constexpr uint8_t NET_CONNECTION_DIAL_UP = 2;
inline constexpr uint8_t NET_TRANSPORT_IPX = 1;
inline constexpr uint8_t NET_TRANSPORT_UDP = 2;

struct NetProvider;

struct NetConnection {
  char name[64];
  uint8_t kind;
  uint8_t transport;
  NetAddress address;
  NetProvider* provider;
  NetConnection* next;
};

struct NetQuery {
  uint32_t code;
  uint32_t result;
};

struct NetOptionRecord {
  uint32_t option;
  uint32_t value;
};

// A session provider's operations in fixed slot order (the comments give the slot). A null
// optional operation is skipped by the layer.
struct NetProviderOps {
  int (*startUp)(NetContext*);                                                  // 0
  int (*shutDown)(NetContext*);                                                 // 1
  int (*enumConnections)(NetContext*, NetConnection** out, uint32_t flags);     // 2
  int (*startConnection)(NetContext*, NetConnection*);                          // 3
  void* unused4;                                                                // 4
  int (*stopConnection)(NetContext*);                                           // 5
  int (*freeConnections)(NetContext*, NetConnection*);                          // 6
  int (*sendBundle)(NetContext*, NetBundle*);                                   // 7
  int (*receive)(NetContext*, NetPacket*);                                      // 8
  int (*enumSessions)(NetContext*, NetworkSession** out, uint32_t flags, void* argument);  // 9
  int (*sessionList)(NetContext*, void* list);                                  // 10
  int (*createSession)(NetContext*, NetworkSession*);                           // 11
  int (*joinSession)(NetContext*, NetworkSession*);                             // 12
  int (*leaveSession)(NetContext*);                                             // 13
  int (*createPlayer)(NetContext*, NetPlayer* request, NetPlayer** out);        // 14
  int (*destroyPlayer)(NetContext*, NetPlayer*);                                // 15
  int (*query)(NetContext*, NetQuery*);                                         // 16
  int (*setOption)(NetContext*, NetOptionRecord*);                              // 17
  bool (*compareAddresses)(NetContext*, const NetAddress&, const NetAddress&);  // 18
  int (*addressToText)(NetContext*, char* text, size_t capacity, const NetAddress&);  // 19
  int (*textToAddress)(NetContext*, NetAddress* out, const char* text);         // 20
  int (*startGamePeriod)(NetContext*, void* memberFilter);                      // 21
  int (*endGamePeriod)(NetContext*, const void* data, uint32_t length);         // 22
  int (*memberLost)(NetContext*, NetMember*);                                   // 23
  void* unused24;                                                               // 24
  void* unused25;                                                               // 25
  void* unused26;                                                               // 26
  void (*gamePeriodEnded)(NetContext*);                                         // 27
  void (*gamePeriodStarted)(NetContext*, uint32_t value, const void* message);  // 28
  void (*idle)(NetContext*);                                                    // 29
  void (*playerCreated)(NetContext*, NetPlayer*);                               // 30
  int (*playerLeaving)(NetContext*, NetPlayer*, uint32_t handOver);             // 31
};
static_assert(sizeof(NetProviderOps) == 32 * sizeof(void*), "32 slots, one pointer each");

struct NetProvider {
  uint8_t kind;
  NetProviderOps ops;
  void* state;  // the provider's own per-context state, owned by whoever made the record
  NetProvider* next;
};

}  // namespace XK
