/*
 * Runs the fixed mechanics tick and keeps its clock, default world and timer slot. Initialise
 * hands the timer four callbacks: frame begin and tick live with the session code, which calls
 * back into xk_Mechanics_Tick, while frame end and the resync test are here. A tick sets the
 * clock, moves driven objects, applies springs and the tick hook, then steps the enabled worlds,
 * with behaviour polls between these stages. Frame end publishes the time left to the next tick,
 * which drawing uses to place lumps between ticks.
 */
#include "engine/physics/dynamics/objects/mechanics.h"

#include <cmath>

#include "engine/foundation/core/error.h"
#include "engine/foundation/time/timers.h"
#include "engine/physics/action_replay.h"
#include "engine/physics/dynamics/attributes/behaviours.h"
#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/step/contact_summary.h"
#include "engine/physics/dynamics/objects/dyn_action.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dyn_pool.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/physics/dynamics/objects/mechanics_replay.h"
#include "engine/physics/dynamics/objects/mechanics_sync.h"
#include "engine/physics/dynamics/media/media.h"
#include "engine/physics/dynamics/joints/springs.h"
#include "engine/physics/dynamics/media/zones.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

int32_t g_clockMs = 0;
float g_clockSeconds = 0.0f;
float g_timeToNextTick = 0.0f;
xkDynWorld* g_defaultWorld = nullptr;
TimerSlot* g_slot = nullptr;
xkMechanicsHook g_tickHook = nullptr;

// An object asking for it tells the subscribers of its dynamics matrix (its element's, then its
// class's) that the matrix changed.
void NotifyMatrix(xkDynObject* object, void*) {
  // The frame end visits with mask 0, so the flag is tested here; an object without a lump has no
  // element to report through.
  if (!(object->mechanicsFlags & XK_MECH_NOTIFY) || !object->lump) return;
  xk_DynElement_ReportChange(xk_DynElement_Of(&object->lump->element), 1u << XK_LUMP_ATTR_DYNAMICS_MATRIX);
}

void FrameEnd(int32_t msUntilNext, bool noTick, bool) {
  // During playback the time to the next tick comes from the recording, so this must leave it
  // alone and record nothing.
  if (xk_ActionReplay_IsPlaying()) return;
  g_timeToNextTick = static_cast<float>(msUntilNext) * 0.001f;
  xk_Mechanics_VisitWorlds(NotifyMatrix, nullptr, 0);
  xk_Zone_UpdateAll();
  if (noTick) xk_Behaviours_Poll(XK_TRIGGER_FRAME_END_NO_TICK);
  xk_Behaviours_Poll(XK_TRIGGER_FRAME_END);
  xk_DynPool_Service();
  xk_Mechanics_RecordFrame(g_timeToNextTick);
}

bool Resync(int32_t nextTick, int32_t now, int32_t) {
  return xk_Mechanics_NeedsResync(nextTick, now, xk_Mechanics_Sync().inSession());
}

// A body whose island holds others takes the clock as its network stamp.
void StampIfShared(xkDynObject* object, void*) {
  // A ring that leads straight back to the object holds nobody else, so it gets no stamp.
  if (object->islandRing && object->islandRing != object) object->networkStamp = g_clockMs;
}

void Visit(xkDynObject* object, xkMechanicsVisit callback, void* user, uint32_t mask) {
  // The next sibling is read after the callback and the children, so a callback must not unlink or
  // free the object it is given.
  for (; object; object = object->next) {
    if (mask == 0 || (object->mechanicsFlags & mask)) callback(object, user);
    // The mask filters callbacks, not the descent: children of an object that does not match are
    // still visited.
    Visit(object->firstChild, callback, user, mask);
  }
}

}  // namespace

int xk_Mechanics_Initialise() {
  g_tickHook = nullptr;
  xk_Mechanics_SetContactFilter(nullptr);
  xk_Mechanics_SetSummaryHook(nullptr);
  xk_PhysCore_SetContactCallback(xk_Mechanics_GatherContacts);
  g_defaultWorld = xk_DynWorld_Create();
  if (!g_defaultWorld) return ERR_OUT_OF_MEMORY;
  g_defaultWorld->enabled = 1;
  TimerSlot callbacks;
  callbacks.tick = xk_Mechanics_TickCallback;
  callbacks.begin = xk_Mechanics_FrameBegin;
  callbacks.end = FrameEnd;
  callbacks.resync = Resync;
  xk_Timer_SetPeriodicCallbacks(&callbacks);
  // The cast truncates to 40, the same as XK_MECHANICS_PERIOD_MS.
  g_slot = xk_Timer_CreatePeriodic(static_cast<int32_t>(40.0001f));
  if (!g_slot) return ERR_OUT_OF_MEMORY;
  xk_Mechanics_RegisterReplayTypes();
  return 0;
}

void xk_Mechanics_Shutdown() {
  // The null tests here and on the slot let shutdown follow a start that got only part way.
  // Objects go before the world that lists them.
  if (g_defaultWorld) {
    xk_DynObject_RemoveTree(g_defaultWorld->firstObject);
    xk_DynWorld_Free(g_defaultWorld);
    g_defaultWorld = nullptr;
  }
  if (g_slot) xk_Timer_Free(g_slot);
  g_slot = nullptr;
  xk_Mechanics_ForgetReplayTypes();
}

void xk_Mechanics_SetClock(int32_t time) {
  const int32_t period = XK_MECHANICS_PERIOD_MS;
  // Integer division truncates towards zero, so only times from 0 up need period - 1 added to
  // round up: 50 gives 89 / 40 = 2 ticks, or 80 ms, while -50 gives -1 tick, or -40 ms.
  const int32_t ticks = time >= 0 ? (time + period - 1) / period : -((-time) / period);
  g_clockMs = ticks * period;
  g_clockSeconds = static_cast<float>(g_clockMs) * 0.001f;
  if (g_slot) g_slot->nextTick = g_clockMs;
}

bool xk_Mechanics_NeedsResync(int32_t nextTickTime, int32_t now, bool inSession) {
  return now - nextTickTime > (inSession ? XK_MECHANICS_RESYNC_SESSION_MS : XK_MECHANICS_RESYNC_MS);
}

void xk_Mechanics_Tick(int32_t time, int32_t period) {
  // The clock comes first because the region update and the island stamps below read it.
  xk_Mechanics_SetClock(time);
  xk_Behaviours_Poll(XK_TRIGGER_TICK_START);
  xk_Region_Update(g_clockSeconds);
  const float dt = static_cast<float>(period) * 0.001f;
  for (xkDynWorld* world = xk_DynWorld_First(); world; world = world->next) {
    if (!world->enabled) continue;
    for (Lump* lump = world->firstObject; lump;) {
      xkDynObject* object = xk_DynObject_Of(lump);
      // The successor is fetched before integrating, so the walk does not depend on the object's
      // link afterwards.
      Lump* next = object->nextObject;
      if (object->mechanicsFlags & XK_MECH_INTEGRATED) xk_DynObject_IntegrateDriven(object->mechanicsFlags, lump, dt);
      lump = next;
    }
  }
  xk_Spring_ApplyAll();
  // Springs and this hook run ahead of the physics step, so what they apply counts in this same
  // tick.
  if (g_tickHook) g_tickHook();
  xk_Behaviours_Poll(XK_TRIGGER_TICK_BEFORE_PHYSICS);
  xk_Mechanics_StepWorlds();
  xk_Behaviours_Poll(XK_TRIGGER_TICK_AFTER_PHYSICS);
  if (xk_Mechanics_Sync().options() & XK_SYNC_STAMP_ISLANDS) xk_Mechanics_VisitWorlds(StampIfShared, nullptr, XK_MECH_NET_STAMP);
  xk_Mechanics_FinishSummaries();
}

void xk_Mechanics_VisitWorlds(xkMechanicsVisit callback, void* user, uint32_t mask) {
  for (xkDynWorld* world = xk_DynWorld_First(); world; world = world->next) {
    if (world->enabled) Visit(world->firstActive, callback, user, mask);
  }
}

void xk_Mechanics_StepWorlds() {
  for (xkDynWorld* world = xk_DynWorld_First(); world; world = world->next) {
    if (!world->enabled) continue;
    xk_CollisionParam_EnsureWorldStore(world);
    // A world with nothing active skips the step, though its collision parameter store has still
    // been ensured.
    if (world->firstActive) xk_PhysCore_Step(world);
  }
}

int32_t xk_Mechanics_ClockMs() { return g_clockMs; }
float xk_Mechanics_ClockSeconds() { return g_clockSeconds; }
float xk_Mechanics_TimeToNextTick() { return g_timeToNextTick; }
void xk_Mechanics_SetTimeToNextTick(float seconds) { g_timeToNextTick = seconds; }
int32_t xk_Mechanics_Period() { return XK_MECHANICS_PERIOD_MS; }
float xk_Mechanics_TickDuration() { return XK_MECHANICS_TICK; }
xkDynWorld* xk_Mechanics_DefaultWorld() { return g_defaultWorld; }
void xk_Mechanics_EnableDefaultWorld() {
  if (g_defaultWorld) g_defaultWorld->enabled = 1;
}
TimerSlot* xk_Mechanics_TimerSlot() { return g_slot; }
void xk_Mechanics_SetTickHook(xkMechanicsHook hook) { g_tickHook = hook; }

}  // namespace XK
