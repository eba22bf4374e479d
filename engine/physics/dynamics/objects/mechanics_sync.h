#pragma once
// The mechanics tick in a network session: each frame begins by telling the network state
// history the tick time; when the synchronisation layer asks for it, the simulation is rolled
// back to a stored state and the missed ticks are run again. The history and the
// synchronisation layer are reached through xkMechanicsSync; until they are installed a
// stand-in answers that no session is running, so frames begin with nothing to do.
// Main thread.

#include <cstdint>

namespace XK {

// Physics flag of a top-level object whose pose the synchronisation layer restores.
inline constexpr uint32_t XK_PHYS_NETWORK_RESTORED = 0x1000000;

struct xkMechanicsSync {
  bool (*inSession)();                // the data distribution is in a session
  void (*setTickTime)(int32_t time);  // the history's current tick time
  bool (*applyFixes)();               // applies pending fixes (flushing what they send); true when any
  void (*storeState)(int32_t time);   // stores the state of the tick
  bool (*selectState)(int32_t time);  // selects a stored state; false when there is none
  int (*ticksToRerun)();              // how many ticks to run again (0 or less: none)
  uint32_t (*options)();              // XK_SYNC_* option bits
};

// Synchronisation option: each tick stamps the bodies of shared islands (mechanics flag
// 0x20000) with the clock.
inline constexpr uint32_t XK_SYNC_STAMP_ISLANDS = 0x1;

// Installs the session's interfaces (null: the stand-in).
void xk_Mechanics_SetSync(const xkMechanicsSync* sync);
const xkMechanicsSync& xk_Mechanics_Sync();

// The timer slot's frame-begin and tick callbacks.
void xk_Mechanics_FrameBegin(int32_t period, int32_t nextTick, bool due);
bool xk_Mechanics_TickCallback(int32_t period, int32_t tickTime);
// The last tick stored for the session, and the last tick run.
int32_t xk_Mechanics_LastSyncedTick();
int32_t xk_Mechanics_LastTick();

}  // namespace XK
