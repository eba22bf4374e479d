/*
 * Keeps a fixed table of timer slots and runs their callbacks at multiples of a period on the game
 * clock. A new slot starts as a copy of the registered periodic callbacks. Processing a slot first
 * resynchronises it if it is far behind, then calls begin, ticks until it has caught up or hits
 * its cap, and finally calls end. The early and late passes apply this to the slots of their kind,
 * and the early pass also measures the time since the previous one.
 */
#include "engine/foundation/time/timers.h"

#include "engine/foundation/system/engine_timer.h"
#include "engine/foundation/time/clock.h"

namespace XK {
namespace {

constexpr int32_t kPeriodicMaxTicks = 5;

TimerSlot g_slots[kTimerSlots];
TimerSlot g_periodic;  // callbacks only
int32_t g_lastEarlyMs = 0;
int64_t g_lastEarlyUs = 0;
int32_t g_deltaMs = 0;
int64_t g_deltaUs = 0;

} // namespace

void xk_Timer_SetPeriodicCallbacks(const TimerSlot* callbacks) {
  g_periodic = callbacks ? *callbacks : TimerSlot{};
}

TimerSlot* xk_Timer_CreatePeriodic(int32_t period) {
  for (TimerSlot& slot : g_slots) {
    if (slot.kind == kTimerFree) {
      slot = g_periodic;
      slot.period = period;
      slot.nextTick = 0;
      slot.kind = kTimerCreated;
      slot.maxTicks = kPeriodicMaxTicks;
      return &slot;
    }
  }
  return nullptr;
}

void xk_Timer_Free(TimerSlot* slot) {
  *slot = TimerSlot{};
}

void xk_Timer_ResetAll() {
  for (TimerSlot& slot : g_slots) {
    slot = TimerSlot{};
  }
}

void xk_Timer_DisableMechanics() {
  if (!g_periodic.tick) {
    return;
  }
  for (TimerSlot& slot : g_slots) {
    // A slot is recognised by its tick function alone, so changing the registered callbacks first
    // would leave older slots unmatched.
    if (slot.kind != kTimerFree && slot.tick == g_periodic.tick) {
      slot = TimerSlot{};
      return;
    }
  }
}

bool xk_Timer_CallTick(TimerSlot* slot, int32_t tickTime) {
  return slot->tick && slot->tick(slot->period, tickTime);
}

void xk_Timer_Process(TimerSlot* slot) {
  int32_t now = xk_Time_GameMs();
  int32_t period = slot->period;
  if (period <= 0) {
    return;
  }
  // A slot's own resync callback replaces the 500 ms rule entirely.
  bool resync = slot->resync ? slot->resync(slot->nextTick, now, period) : now - slot->nextTick > kTimerResyncMs;
  if (resync) {
    // Picks the last boundary strictly before now, so a boundary falling on now still ticks:
    // period 40 at 2000 gives 1960.
    slot->nextTick = period * ((now - 1) / period);
  }
  bool due = slot->nextTick == 0 || slot->nextTick < now;
  if (slot->begin) {
    slot->begin(period, slot->nextTick, due);
  }
  int32_t ticks = 0;
  bool dropped = false;
  for (;;) {
    if (slot->nextTick != 0 && slot->nextTick >= xk_Time_GameMs()) {
      break;
    }
    if (ticks >= slot->maxTicks) {
      break;
    }
    ++ticks;
    // The first tick lands one period after the previous frame's time rounded up: period 40 and
    // 100 give 120, then 160.
    slot->nextTick = slot->nextTick == 0 ? period * ((period + xk_Time_PrevGameMs() - 1) / period + 1)
                                         : slot->nextTick + period;
    if (!xk_Timer_CallTick(slot, slot->nextTick)) {
      break;
    }
  }
  if (ticks >= slot->maxTicks) {
    // Too far behind to catch up this pass: skip to the next boundary after now.
    if (!slot->resync) {
      // Rounds up, so 2010 with period 40 gives 2040 while 2000 stays 2000.
      slot->nextTick = period * ((now + period - 1) / period);
    }
    dropped = true;
  }
  if (slot->end) {
    slot->end(slot->nextTick - now, ticks == 0, dropped);
  }
}

void xk_Timer_ProcessEarly() {
  int32_t ms = xk_Timer_Milliseconds();
  int64_t us = xk_Timer_Microseconds();
  // The stored times start at zero, so the first pass reports the whole timer reading.
  g_deltaMs = ms - g_lastEarlyMs;
  g_deltaUs = us - g_lastEarlyUs;
  g_lastEarlyMs = ms;
  g_lastEarlyUs = us;
  for (TimerSlot& slot : g_slots) {
    if (slot.kind == kTimerEarly) {
      xk_Timer_Process(&slot);
    }
  }
}

void xk_Timer_ProcessLate() {
  for (TimerSlot& slot : g_slots) {
    if (slot.kind == kTimerLate) {
      xk_Timer_Process(&slot);
    }
  }
}

int32_t xk_Timer_TickDeltaMs() {
  return g_deltaMs;
}

int64_t xk_Timer_TickDeltaMicroseconds() {
  return g_deltaUs;
}

} // namespace XK
