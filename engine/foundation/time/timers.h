#pragma once
// Periodic timers: 20 slots, each running callbacks on a fixed period of game time, caught
// up frame by frame with a cap on ticks per pass. Slots of kind 1 run in the early pass
// (xk_Timer_ProcessEarly, at the end of a frame), kind 2 in the late pass (the frame's
// pre-update); kind 3 is given at creation and runs in neither until its owner changes it.
// Main thread.

#include <cstdint>

namespace XK {

constexpr int kTimerSlots = 20;
// A slot further behind than this is resynchronised rather than caught up.
constexpr int32_t kTimerResyncMs = 500;

enum : int32_t {
  kTimerFree = 0,
  kTimerEarly = 1,
  kTimerLate = 2,
  kTimerCreated = 3,
};

struct TimerSlot {
  bool (*tick)(int32_t period, int32_t tickTime) = nullptr;  // false stops this pass
  void (*begin)(int32_t period, int32_t nextTick, bool due) = nullptr;
  void (*end)(int32_t msUntilNext, bool noTick, bool dropped) = nullptr;
  bool (*resync)(int32_t nextTick, int32_t now, int32_t period) = nullptr;
  int32_t period = 0;
  int32_t nextTick = 0;  // on the game clock; 0 before the first tick
  int32_t kind = kTimerFree;
  int32_t maxTicks = 0;
};

// The callbacks a new periodic slot gets (the mechanics step's); the dynamics layer sets them.
void xk_Timer_SetPeriodicCallbacks(const TimerSlot* callbacks);
// Takes the first free slot: that period, the periodic callbacks, kind kTimerCreated, at
// most 5 ticks a pass. Null when all 20 are taken.
TimerSlot* xk_Timer_CreatePeriodic(int32_t period);
// Frees the slot.
void xk_Timer_Free(TimerSlot* slot);
void xk_Timer_ResetAll();
// Frees the slot created with the periodic callbacks, when there is one.
void xk_Timer_DisableMechanics();
// Calls the slot's tick; false when it has none.
bool xk_Timer_CallTick(TimerSlot* slot, int32_t tickTime);
// Runs the slot's due ticks.
void xk_Timer_Process(TimerSlot* slot);
// Records the tick deltas, then processes every kind-1 slot in table order.
void xk_Timer_ProcessEarly();
// Processes every kind-2 slot in table order.
void xk_Timer_ProcessLate();
// Milliseconds and microseconds between the last two early passes.
int32_t xk_Timer_TickDeltaMs();
int64_t xk_Timer_TickDeltaMicroseconds();

} // namespace XK
