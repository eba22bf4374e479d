#pragma once
// Host migration: when the machine hosting a running session leaves or stops answering, the
// others agree on a new host and carry on.
//
// Migration is a state machine per machine, stepped by xk_Mig_Update from the game's update while
// the game has a migration running. Every state change is stored in the local member record and
// broadcast ("Migration State Change Message"), so each machine knows where the others stand. The
// survivors all choose the member with the smallest index that is neither the old host nor given
// up; that machine becomes host, notifies the others ("NotifyClient"), waits for them to finish
// and declares the migration complete ("Migration Completed") or failed ("MigrationFailed"). The
// game sees the beginning and the end through the notifications 0x800F and 0x8010 posted here.
//
// The lobby hook links migration to a session provider whose sessions live in an online lobby:
// the provider installs it; migration calls it with the local member and flag 0 when this
// machine becomes host (the lobby then names this machine as its game server).
//
// Timing uses the context's real milliseconds. Nothing here blocks: where a machine waits for
// the old host's flag to clear, it waits across updates, at most two seconds.
//
// Threads: the context's main thread, inside the network update.

#include "engine/net/net_types.h"

#include <cstdint>

namespace XK {

enum NetMigState : int32_t {
  XK_MSTATE_NONE = 0,
  XK_MSTATE_MIGRATION_INITIATED = 1,
  XK_MSTATE_START_MIGRATING = 2,
  XK_MSTATE_MIGRATING = 3,
  XK_MSTATE_HOST_NOTIFYING = 4,
  XK_MSTATE_CLIENT_NOTIFYING = 5,  // never entered
  XK_MSTATE_WAITING_FOR_HOST = 6,
  XK_MSTATE_WATING_FOR_MIGRANTS = 7,
  XK_MSTATE_ERROR_IN_MIGRATION = 8,
  XK_MSTATE_HOST_UNRESPONSIVE = 9,
  XK_MSTATE_THROW_HOST = 10,
  XK_MSTATE_FINISHED = 11,
  XK_MSTATE_MIGRATION_SUCCESSFUL = 12,
  XK_MSTATE_MIGRATION_FAILED = 13,
  XK_MSTATE_COUNT = 14,
};

// Option bits: migration is allowed once the session is closed to joiners; or once it is closed
// and more than one candidate member remains.
inline constexpr uint32_t NET_MIG_WHEN_CLOSED = 0x2;
inline constexpr uint32_t NET_MIG_WHEN_CLOSED_WITH_CANDIDATES = 0x4;

// The five classes, in registration order (their ids follow the session layer's).
enum NetMigClass : uint16_t {
  MIG_INITIATE_HOST_ARBITRATION,
  MIG_MIGRATION_FAILED,
  MIG_NOTIFY_CLIENT,
  MIG_MIGRATION_COMPLETED,
  MIG_STATE_CHANGE,
  MIG_CLASS_COUNT,
};
// The first migration class id.
inline constexpr uint16_t NET_MIG_FIRST_CLASS = 40;

// How long a chosen host may stay silent, and the longest wait for a phase, in seconds.
inline constexpr double NET_MIG_PHASE_SECONDS = 10.0;
// How often a new host notifies again the members that have not finished, in milliseconds.
inline constexpr uint32_t NET_MIG_NOTIFY_AGAIN_MS = 1000;
// How long the choice waits for the old host's host flag to clear, in milliseconds.
inline constexpr uint32_t NET_MIG_HOST_FLAG_WAIT_MS = 2000;

// One machine's migration state (in NetContext).
struct NetMigration {
  int32_t state;        // NetMigState
  int32_t oldHost;      // member index of the host being replaced; -1 none
  uint32_t tried;       // bit per member index: hosts already given up in this migration
  int32_t phaseStart;   // real ms at which the current phase began
  int32_t lastContact;  // real ms of the last contact with the expected host
  uint32_t options;     // NET_MIG_* bits
  bool registered;      // the five classes are registered
  bool choosing;        // the choice waits for the old host's flag to clear
  int32_t chooseStart;  // real ms at which that wait began
  int32_t lastNotify;   // real ms of the new host's last "NotifyClient" round
};

}  // namespace XK

// --- Classes, names, state ----------------------------------------------------------------------
// Registers the five classes right after the session layer's; 0 at once when already registered,
// 179 when a registration fails or the session layer's classes are not the last ones.
int xk_Mig_RegisterMessageClasses(XK::NetContext* ctx);
// The state's name ("XK_MSTATE_..."), "MSTATE unknown" for any other value.
const char* xk_Mig_StateName(int state);
// Sets the state; in a session stores it in the local member record (8 when there is none) and
// broadcasts it to every member.
void xk_Mig_SetState(XK::NetContext* ctx, int state);
int xk_Mig_GetState(const XK::NetContext* ctx);

// --- The migration's course -----------------------------------------------------------------------
// A client lost its host, or the host said it leaves: posts 0x800F here, flushes, state 1.
void xk_Mig_Start(XK::NetContext* ctx);
// Flushes and updates, then runs the step of the current state. 0, or the error that stopped a
// failed migration's leave.
int xk_Mig_Update(XK::NetContext* ctx);
// Leaving a session: clears the options, forgets the old host, state 0.
void xk_Mig_Reset(XK::NetContext* ctx);
// The game, once a migration is over or not wanted: state 0, the tried hosts forgotten.
void xk_Mig_End(XK::NetContext* ctx);
// The player gave up waiting: state 8 (the next update fails the migration).
void xk_Mig_Cancel(XK::NetContext* ctx);
// A session was created or joined: 179 without the classes; otherwise the options become the
// session's, the old host is forgotten and the state is 0.
int xk_Mig_EnterSession(XK::NetContext* ctx, uint32_t options);

// --- Options ----------------------------------------------------------------------------------------
uint32_t xk_Mig_GetOptions(const XK::NetContext* ctx);
void xk_Mig_ClearOptions(XK::NetContext* ctx);
void xk_Mig_AddOptions(XK::NetContext* ctx, uint32_t bits);
// The members that could host: not gone, not marked by a failed send, not the current host and,
// unless withLocal, not this machine.
int xk_Mig_CountCandidates(XK::NetContext* ctx, bool withLocal);
// True when the options allow a migration now (see NET_MIG_* above).
bool xk_Mig_IsAllowed(XK::NetContext* ctx, bool withLocal);
// The host being replaced while a migration runs; otherwise the session's host member's index
// (-1 when there is neither).
int xk_Mig_CurrentHostIndex(XK::NetContext* ctx);
void xk_Migration_MarkStart(XK::NetContext* ctx);
void xk_Migration_MarkContact(XK::NetContext* ctx);

// --- Single steps (the update runs them; a tool or test may run one alone) ---------------------------
// The choice of states 1 and 10.
void xk_Mig_ChooseHost(XK::NetContext* ctx);
// A client watching its chosen host (state 6).
void xk_Mig_WatchHost(XK::NetContext* ctx);
// Flushes every bundle and runs the data-distribution update.
void xk_Mig_Pump(XK::NetContext* ctx);
// The session layer's host clean-up for the local member (the others are told it left), flushed.
int xk_Mig_HostCleanUp(XK::NetContext* ctx);

// --- The lobby hook ---------------------------------------------------------------------------------
// Installs the hook (null removes it).
void xk_Mig_SetLobbyHook(XK::NetContext* ctx, XK::NetMigrationLobbyHook hook);
// The hook's answer for member and flag; true when no hook is installed.
bool xk_Mig_CallLobbyHook(XK::NetContext* ctx, XK::NetMember* member, int flag);
