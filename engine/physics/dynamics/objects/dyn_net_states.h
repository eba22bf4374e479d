#pragma once
// The network state history of the dynamics objects (source unit xk_DynNetStates).
//
// Every object with mechanics flag 0x8000 keeps the packed states it had at the last 25
// mechanics ticks, so that a machine told of a correction can go back to that tick and simulate
// forward again, and so that states can be packed into network messages. Objects with physics
// flag 0x800000 are driven from the network: received states are applied to them and they are
// never packed for sending.
//
// The history of one machine (its ring of tick times and its earliest changed time) is an
// xkNetHistory owned by the synchronisation layer; the objects it walks are those of the enabled
// dynamics worlds. Each object's history block hangs on its network state buffer, allocated on
// first use and freed with the object.
//
// Packed rigid-body state, 32 bytes, little-endian: angular velocity as three 16-bit values over
// +-19.634954 rad/s (the first word all ones: no angular velocity), linear velocity as three
// 16-bit values over +-350 units/s, the orientation as four 16-bit quaternion components, the
// position as three 31-bit fixed-point values (1073741.5 units per 2^30), the top bits of the
// first two position words carrying the at-rest and unresolved flags. Applying a state sets the
// object to exactly what the bytes say, so every machine that applies it holds the same pose.
//
// Threads: the main thread inside the mechanics tick; applying and packing take the history lock.

#include <cstdint>

namespace XK {

struct xkDynObject;
struct BitStream;

inline constexpr int XK_NET_HISTORY_LENGTH = 25;
inline constexpr int XK_NET_STATE_BYTES = 32;
inline constexpr int XK_NET_TREE_STATE_BYTES = 36;
inline constexpr int XK_NET_ENTRY_HEADER = 16;
// Header and controls of a vehicle object's entry.
inline constexpr int XK_NET_VEHICLE_ENTRY = 68;
inline constexpr int32_t XK_NET_NO_CHANGE = 0x7FFFFFFF;
// A run without a gap marker spans 8 states (280 ms); with one it reaches back at most 600 ms.
inline constexpr int32_t XK_NET_RUN_MS = 280;
inline constexpr int32_t XK_NET_RUN_LONGEST_MS = 600;
inline constexpr int XK_NET_ID_BITS = 5;
inline constexpr int XK_NET_MAX_OBJECTS = 31;  // network ids 1 to 31; 0 is the gap marker
inline constexpr int XK_NET_STATE_HASH_BITS = 11;

// Physics flag: the object is driven from the network.
inline constexpr uint32_t XK_PHYS_NET_DRIVEN = 0x800000;

// Entry flags.
inline constexpr uint8_t XK_NET_ENTRY_PACKED = 0x1;
inline constexpr uint8_t XK_NET_ENTRY_APPLIED = 0x2;
inline constexpr uint8_t XK_NET_ENTRY_CORRECTED = 0x4;
inline constexpr uint8_t XK_NET_ENTRY_AHEAD = 0x8;

// One history entry; the object's state follows the header.
struct xkNetStateEntry {
  int32_t time;  // -1 when empty
  uint8_t flags;
  uint8_t reserved[3];
  void* records;  // attached records (none of this engine's objects attach any)
};
static_assert(sizeof(xkNetStateEntry) == XK_NET_ENTRY_HEADER);

inline uint8_t* xk_NetStates_StateOf(xkNetStateEntry* entry) { return reinterpret_cast<uint8_t*>(entry + 1); }
inline const uint8_t* xk_NetStates_StateOf(const xkNetStateEntry* entry) {
  return reinterpret_cast<const uint8_t*>(entry + 1);
}

// A recorded (global) object: something outside the dynamics objects that is checked and fixed
// with them. hash answers a hash of `hashBits` bits for a tick; 0 is logged as a fault.
struct xkNetGlobalObject {
  void (*tick)(int32_t time, void* user);                 // told of each recorded tick first
  uint32_t (*hash)(int32_t time, void* user);
  int hashBits;
  void (*writeFix)(int32_t time, uint8_t* out, void* user);  // fixSize bytes
  void (*readFix)(int32_t time, const uint8_t* in, void* user);
  int fixSize;
  void* user;
};
inline constexpr int XK_NET_MAX_GLOBAL_OBJECTS = 8;

// The history of one machine.
struct xkNetHistory {
  int32_t times[XK_NET_HISTORY_LENGTH];  // tick time at each ring position, -1 when none
  int newest;                            // ring position of the newest tick, -1 before the first
  int32_t earliestChanged;               // XK_NET_NO_CHANGE when nothing changed
  xkNetGlobalObject globals[XK_NET_MAX_GLOBAL_OBJECTS];
  int globalCount;
};

// Replaceable hooks. apply and capture move one object's state to and from an entry's state;
// packStates and unpackStates move a run of states to and from a bit stream (false when the
// stream ends early); the three others are empty by default.
struct xkNetStateHooks {
  void (*apply)(xkDynObject* object, const uint8_t* state);
  void (*capture)(const xkDynObject* object, uint8_t* state);
  bool (*packStates)(const uint8_t* states, int count, int stateBytes, BitStream* stream);
  bool (*unpackStates)(BitStream* stream, int count, int stateBytes, uint8_t* out);
  // Takes over an object fix; true when it did (the history entry is then left alone).
  bool (*objectFix)(xkDynObject* object, int32_t time, const uint8_t* state, int length);
  void (*preFix)(xkDynObject* object, int32_t time);
  void (*visitAttachments)(xkNetStateEntry* entry);
};

// Resets a history: no ticks, no change, no recorded objects.
void xk_NetStates_Reset(xkNetHistory* history);
// The history that objects gaining mechanics flag 0x8000 are filled into: the current machine's
// (null: none).
void xk_NetStates_SetCurrent(xkNetHistory* history);
xkNetHistory* xk_NetStates_Current();
// Installs hooks (null: the defaults); answers the ones in force.
void xk_NetStates_SetHooks(const xkNetStateHooks* hooks);
const xkNetStateHooks& xk_NetStates_Hooks();
// Registers a recorded object; false when the list is full.
bool xk_NetStates_AddGlobal(xkNetHistory* history, const xkNetGlobalObject& global);

// The tick time enters the ring and every history object of the enabled worlds captures its
// state into that tick's entry (an entry received for that tick from the network is kept).
void xk_NetStates_RecordTick(xkNetHistory* history, int32_t time);
// Applies each history object's entry for the tick. False when the tick is not in the ring.
bool xk_NetStates_ApplyTick(xkNetHistory* history, int32_t time);
// The object's entry for the time (0: its oldest), or null.
xkNetStateEntry* xk_NetStates_FindEntry(const xkNetHistory* history, xkDynObject* object, int32_t time);
// The object's entry for the time, taking the ring position a future tick will have (at most 8
// ticks ahead); null when the time lies outside the ring or memory runs out.
xkNetStateEntry* xk_NetStates_EntryFor(xkNetHistory* history, xkDynObject* object, int32_t time);
// The newest recorded tick time, -1 before the first.
int32_t xk_NetStates_NewestTime(const xkNetHistory* history);
// Lowers the earliest changed time to `time` when that tick is already recorded.
void xk_NetStates_MarkChanged(xkNetHistory* history, int32_t time);

// The object's network id (1 to 31, 0: none) and its latest state time.
void xk_NetStates_SetId(xkDynObject* object, uint8_t id);
uint8_t xk_NetStates_Id(const xkDynObject* object);
int32_t xk_NetStates_LatestTime(const xkDynObject* object);
// The history object of the enabled worlds with that id, or null.
xkDynObject* xk_NetStates_ObjectById(uint8_t id);
// Fills every entry of the object with its current state at the ring's times (mechanics flag
// 0x8000 newly set), and empties them (unbinding): every entry's time becomes -1.
void xk_NetStates_Fill(xkNetHistory* history, xkDynObject* object);
void xk_NetStates_Empty(xkDynObject* object);
// Frees the object's history block (with the object).
void xk_NetStates_Free(xkDynObject* object);

// Packs a run of the object's states ending at `to` into the stream (see the wire record in the
// source); `sendTime` is the tick the message leaves at. False when there is nothing to send or
// the object is driven from the network.
bool xk_NetStates_PackRun(const xkNetHistory* history, xkDynObject* object, int32_t from, int32_t to,
                          int32_t sendTime, BitStream* stream);
// Unpacks one run into the history of the object its id names. Entries whose values change are
// marked corrected and lower the earliest changed time. 0, or 1 for a truncated or malformed
// run and 2 for an unknown, refused or not network-driven object (nothing is written then).
// `accept`, when given, is asked whether the sender may set that object's states.
int xk_NetStates_UnpackRun(xkNetHistory* history, BitStream* stream, int32_t sendTime,
                           bool (*accept)(const xkDynObject* object, void* user) = nullptr, void* user = nullptr);
// Overwrites the object's entry for the tick with a received state (an object fix). False when
// the tick is no longer (or not yet) in the history.
bool xk_NetStates_FixEntry(xkNetHistory* history, xkDynObject* object, int32_t time, const uint8_t* state, int length);

// The check record of a tick: the time, each recorded object's hash, then the 5-bit id and
// 11-bit state hash of every history object with an id that is driven from the network or has a
// state at or after the time.
void xk_NetStates_WriteCheck(const xkNetHistory* history, int32_t time, BitStream* stream);
// The 11-bit hash of a packed state.
uint32_t xk_NetStates_StateHash(const uint8_t* state);

// Packs and unpacks one rigid-body state (the default capture and apply hooks).
void xk_NetStates_PackState(const xkDynObject* object, uint8_t out[XK_NET_STATE_BYTES]);
void xk_NetStates_ApplyState(xkDynObject* object, const uint8_t state[XK_NET_STATE_BYTES]);

// The bytes the object needs in a buffer: mode 0 its own packed state, 1 the 36-byte records of
// its tree (itself and every descendant), 2 those of its descendants; mode 3 is not built and
// answers 0 with a warning.
int GetBufferSize(const xkDynObject* object, int mode);
// Applies a buffer written for the same mode to the object and its tree. The number of bytes
// read, or -1 when the buffer is too short or malformed (the objects are then left as they were
// from the first bad record on).
int BufferToHierarchy(xkDynObject* object, const uint8_t* buffer, int length, int mode);
// Writes the buffer GetBufferSize measures. The bytes written.
int HierarchyToBuffer(const xkDynObject* object, uint8_t* buffer, int capacity, int mode);

}  // namespace XK
