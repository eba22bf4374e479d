#pragma once
// Networked dynamics synchronisation: keeps the simulated objects of a network session alike on
// every machine. Each machine simulates on the 40 ms mechanics tick and keeps the state history of
// its networked objects; the owner of an object sends runs of its states and check records, and
// sends a fix when it changes an object from outside the simulation (or when a check shows that a
// receiver's copy broke). A machine that learns of a state differing from the one it simulated
// goes back to that tick and simulates forward again (rollback), through xkMechanicsSync.
//
// One xkDynSync serves one machine: a network context in a session and the dynamics world its
// objects live in. The mechanics layer reaches the current machine through xkMechanicsSync;
// several machines in one process (tests) take turns through xk_DynSync_MakeCurrent.
//
// Messages: "xkNmDynbase" (state runs, checks and fix requests; not guaranteed, since every run
// repeats the last eight states), the four time-synchronisation classes, and the guaranteed
// "xkNmDynfix" and "xkNmGlobalObjectfix". Only the owner of an object may set its states; a
// message that does not parse, names an unknown object or comes from another member is dropped
// and counted.
//
// Threads: the main thread.

#include <cstdint>

#include "engine/net/net_types.h"
#include "engine/physics/dynamics/objects/dyn_net_states.h"
#include "engine/physics/netsync/time_sync.h"

namespace XK {

struct NetContext;
struct xkDynWorld;
struct xkDynObject;

enum xkDynSyncClass : int {
  XK_NM_DYNBASE = 0,
  XK_NM_TIMESYNC,
  XK_NM_TIMESYNC_WITH_GAME_START,
  XK_NM_TIMESYNC_GAME_START_REPLY,
  XK_NM_TIMEADJUSTMENT,
  XK_NM_REMOTE_TIMEADJUSTMENT,
  XK_NM_DYNFIX,
  XK_NM_GLOBAL_OBJECTFIX,
  XK_NM_CLASS_COUNT
};

inline constexpr int XK_SYNC_FIX_BUFFERS = 3;
// Ticks rerun at most after a correction.
inline constexpr int XK_SYNC_MOST_RERUN = 26;
// Ticks between check records.
inline constexpr int XK_SYNC_CHECK_TICKS = 10;

struct xkDynFix {
  int32_t time;     // the fixed tick, -1 when the buffer is free
  int32_t arrival;  // the mechanics clock when it arrived
  uint8_t state[XK_NET_STATE_BYTES];
  bool pending;     // not yet put into the history
};

// A networked object of the machine and the synchronisation fields Net_SyncInfo shows.
struct xkDynSyncObject {
  xkDynObject* object;  // null when the id is free
  uint8_t owner;        // member index of the owning machine
  int32_t dynTime;      // the newest tick of its state sent or received
  int32_t messageTimes[3];  // when a run, a fix and a check last went out or came in
  int32_t priorities[3];
  int32_t collTime;     // the last tick it was found broken
  xkDynFix fixes[XK_SYNC_FIX_BUFFERS];
};

struct xkDynSyncCounters {
  uint32_t runsSent, runsReceived, fixesSent, fixesReceived, fixesTooOld, checksSent, broken;
  uint32_t rejected;  // messages dropped as malformed, unknown or from a member not allowed to send them
  uint32_t rollbacks, ticksRerun;
};

struct xkDynSync {
  NetContext* ctx;
  xkDynWorld* world;  // null: every world stays as it is when the machine becomes current
  xkNetHistory history;
  uint16_t classIds[XK_NM_CLASS_COUNT];
  xkDynSyncObject objects[XK_NET_MAX_OBJECTS + 1];  // by network id; 0 unused
  xkTimeSync time;
  int32_t lastTick;
  int32_t lastSent;  // the newest tick whose runs went out
  int lastRerun;     // ticks rerun by the last rollback
  xkDynSyncCounters counters;
};

// Registers the eight message classes on ctx (in their fixed order; every machine registers them
// alike) and resets the machine. 0, or the registration's error code.
int xk_DynSync_Create(xkDynSync* sync, NetContext* ctx, xkDynWorld* world);
// Forgets the machine: when it is current the stand-in takes over again.
void xk_DynSync_Destroy(xkDynSync* sync);
// Makes the machine current: the mechanics layer synchronises through it, only its world is
// enabled (when it has one) and the mechanics clock stands at its last tick.
void xk_DynSync_MakeCurrent(xkDynSync* sync);
xkDynSync* xk_DynSync_Current();

// Networks an object under an id (1 to 31) owned by the member of that index: its history is
// kept and filled, its restored poses reach its lump, and when another machine owns it, it is
// driven from the network. 0, or ERR_INVALID_PARAMETER for a bad or taken id.
int xk_DynSync_AddObject(xkDynSync* sync, xkDynObject* object, uint8_t id, uint8_t owner);
// The object's record, or null.
xkDynSyncObject* xk_DynSync_ObjectRecord(xkDynSync* sync, const xkDynObject* object);

// Sends a fix of the object's state at its newest tick to every member (the owner changed it from
// outside the simulation). 0, or the send's error code.
int xk_DynSync_SendFix(xkDynSync* sync, xkDynObject* object);
// Writes the body of an object fix (id, reserved byte, state, time) and reads one back: the
// receive path of "xkNmDynfix" from byte 3 on. Reading stores the fix in the object's fix buffers
// (the oldest is replaced); the next frame puts it into the history. 0, or 1 when malformed and 2
// when the id is unknown or the sender does not own the object.
int xk_DynSync_WriteObjectFix(xkDynSync* sync, const xkDynObject* object, int32_t time, uint8_t* out, int capacity);
int xk_DynSync_ReadObjectFix(xkDynSync* sync, const uint8_t* body, int length, int senderIndex);

// Recorded-objects fixes ("xkNmGlobalObjectfix", from the host only): the tick, then each
// recorded object's index byte and fix data. Writing answers the bytes written (-1 when they do
// not fit); reading checks the whole record before any fix reader runs and answers 0, 1 when
// malformed or 2 when the sender is not the host. Sending is for the host.
int xk_DynSync_WriteGlobalFix(const xkDynSync* sync, int32_t time, uint8_t* out, int capacity);
int xk_DynSync_ReadGlobalFix(xkDynSync* sync, const uint8_t* body, int length, bool fromHost);
int xk_DynSync_SendGlobalFix(xkDynSync* sync, int32_t time);

// Starts the time synchronisation: every other member gets a time-sync message a second.
void xk_DynSync_StartTimeSync(xkDynSync* sync, int32_t gameStart);
// Asks the host for a time adjustment (minimum, maximum, game start). 0, or the send's code.
int xk_DynSync_SendTimeAdjustment(xkDynSync* sync, int32_t minimum, int32_t maximum, int32_t gameStart);

// The FNV-1a hash of the packed states of the machine's networked objects at a tick (0 when a
// state is missing).
uint32_t xk_DynSync_StateHash(xkDynSync* sync, int32_t time);

// Registers the Net_SyncInfo console command. The console's result code.
int xk_DynSync_RegisterCommands();

}  // namespace XK
