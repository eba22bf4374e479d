/*
 * Wraps the mechanics tick for network sessions and action replay. The timer calls
 * xk_Mechanics_FrameBegin and xk_Mechanics_TickCallback, which reach the session through the
 * g_sync table. After a tick in a session the state is stored and then selected under the tick's
 * time. When a rerun is asked for, frame begin selects an older state, copies the restored poses
 * to the lumps and repeats the ticks up to the coming tick time.
 */
#include "engine/physics/dynamics/objects/mechanics_sync.h"

#include "engine/physics/action_replay.h"
#include "engine/physics/dynamics/attributes/behaviours.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

bool NoSession() { return false; }
void Ignore(int32_t) {}
bool NoFixes() { return false; }
bool NoState(int32_t) { return false; }
int NoTicks() { return 0; }
uint32_t NoOptions() { return 0; }

// Every entry is filled, so callers use the table without null tests; an installed table must do
// the same.
constexpr xkMechanicsSync kStandIn = {NoSession, Ignore, NoFixes, Ignore, NoState, NoTicks, NoOptions};
xkMechanicsSync g_sync = kStandIn;
int32_t g_lastSynced = 0;
int32_t g_lastTick = 0;

// The restored poses of the enabled worlds' top-level objects go to their lumps, and their face
// caches follow them.
void CopyRestoredPoses() {
  for (const xkDynWorld* world = xk_DynWorld_First(); world; world = world->next) {
    if (!world->enabled) continue;
    for (Lump* lump = world->firstObject; lump;) {
      xkDynObject* object = xk_DynObject_Of(lump);
      // Advancing before the flag test lets the continue below move on to the next object.
      lump = object->nextObject;
      if (!(object->physicsFlags & XK_PHYS_NETWORK_RESTORED)) continue;
      xk_DynObject_WriteAttr(object, XK_LUMP_ATTR_LOCAL_MATRIX, &object->dynamicsMatrix);
      object->step.workingMatrix = object->dynamicsMatrix;
      xk_PhysCore_RefreshFaceCache(object);
    }
  }
}

}  // namespace

void xk_Mechanics_SetSync(const xkMechanicsSync* sync) { g_sync = sync ? *sync : kStandIn; }
const xkMechanicsSync& xk_Mechanics_Sync() { return g_sync; }
int32_t xk_Mechanics_LastSyncedTick() { return g_lastSynced; }
int32_t xk_Mechanics_LastTick() { return g_lastTick; }

void xk_Mechanics_FrameBegin(int32_t period, int32_t nextTick, bool) {
  if (xk_ActionReplay_IsPlaying()) return;
  xk_Behaviours_Poll(XK_TRIGGER_FRAME_BEGIN);
  if (!g_sync.inSession()) return;
  g_sync.setTickTime(nextTick);
  g_sync.applyFixes();
  if (xk_Mechanics_ClockMs() != nextTick) {
    g_sync.storeState(nextTick);
    g_sync.selectState(nextTick);
    return;
  }
  int n = g_sync.ticksToRerun();
  if (n <= 0) {
    g_sync.selectState(nextTick);
    return;
  }
  // Each rerun needs the state one period before its first tick. With n = 3, period 40 and
  // nextTick 400, t starts at 320 and state 280 is sought; if it is missing, t becomes 360, n
  // becomes 2 and state 320 is tried.
  int32_t t = nextTick - (n - 1) * period;
  while (n > 0 && !g_sync.selectState(t - period)) {
    t += period;
    --n;
  }
  CopyRestoredPoses();
  for (; n > 0; --n, t += period) {
    xk_Mechanics_Tick(t, period);
    g_sync.storeState(t);
    g_sync.selectState(t);
  }
}

bool xk_Mechanics_TickCallback(int32_t period, int32_t tickTime) {
  // Playback supplies the motion, so no tick is simulated and the last tick times stay put.
  if (xk_ActionReplay_IsPlaying()) return true;
  xk_Mechanics_Tick(tickTime, period);
  if (g_sync.inSession()) {
    g_sync.storeState(tickTime);
    g_sync.selectState(tickTime);
    g_lastSynced = tickTime;
  }
  g_lastTick = tickTime;
  return true;
}

}  // namespace XK
