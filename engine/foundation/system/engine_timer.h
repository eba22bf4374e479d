#pragma once
// The engine timer: milliseconds and microseconds since xk_Timer_Start, on steady_clock.
//
// Readings are 0 until the timing system marks the timer running (xk_Time_Init does, at
// engine start-up). Tests inject a clock source to drive every clock of the engine.
// Readings may be taken on any thread; starting, stopping and injecting belong to the
// main thread.

#include <cstdint>

namespace XK {

struct EngineClockSource {
  uint64_t (*now)(void* user) = nullptr;                       // microseconds, monotonic
  void (*sleep)(void* user, uint64_t microseconds) = nullptr;  // lets that much time pass
  void* user = nullptr;
};

// Replaces the clock source; null puts steady_clock back. Restart the timer afterwards.
void xk_Timer_SetSource(const EngineClockSource* source);

// Starts the engine timer: the readings count from now. Returns the start in the source's
// milliseconds.
int64_t xk_Timer_Start();
// Sets or clears the running flag (only the timing system does this).
void xk_Timer_SetRunning(bool running);
bool xk_Timer_IsRunning();

// Milliseconds since the timer started; 0 while it is not running.
int32_t xk_Timer_Milliseconds();
// Microseconds since the timer started; 0 while it is not running.
int64_t xk_Timer_Microseconds();

// Lets at least `microseconds` pass on the clock source (sleeps on the real clock).
void xk_Timer_Sleep(uint64_t microseconds);

} // namespace XK
