#pragma once
// The mechanics tick: every dynamics world advances in fixed ticks of 40 ms, driven by one
// slot of the engine's periodic timer table (created in the "created" state, so the timer
// service runs it only when its owner switches it on; a sandbox steps ticks directly).
// Main thread.

#include <cstdint>

namespace XK {

class Lump;
struct xkDynObject;
struct xkDynWorld;
struct TimerSlot;

inline constexpr int32_t XK_MECHANICS_PERIOD_MS = 40;
inline constexpr float XK_MECHANICS_TICK = 0.04f;
// Frames further behind than this (milliseconds) resynchronise instead of catching up.
inline constexpr int32_t XK_MECHANICS_RESYNC_MS = 500;
inline constexpr int32_t XK_MECHANICS_RESYNC_SESSION_MS = 1500;

using xkMechanicsVisit = void (*)(xkDynObject* object, void* user);
using xkMechanicsHook = void (*)();

// Creates the default world (enabled) and takes the mechanics timer slot. 0, or 14 when the
// world or the slot cannot be had.
int xk_Mechanics_Initialise();
// Removes every object of the default world, frees it and releases the timer slot.
void xk_Mechanics_Shutdown();
// One tick at `time` (milliseconds) of `period` milliseconds.
void xk_Mechanics_Tick(int32_t time, int32_t period);
// clock = period x ceil(time / period); the timer slot's next tick follows.
void xk_Mechanics_SetClock(int32_t time);
// True when `now` lies more than 500 ms (1500 ms in a network session) past the next tick.
bool xk_Mechanics_NeedsResync(int32_t nextTickTime, int32_t now, bool inSession);
// Visits every object of every enabled world's active hierarchy depth first (children before
// the next sibling); mask 0 visits all, else objects whose mechanics flags share a bit.
void xk_Mechanics_VisitWorlds(xkMechanicsVisit callback, void* user, uint32_t mask);
// The physics step of every enabled world that has objects.
void xk_Mechanics_StepWorlds();
// The lump's matrix for drawing between ticks: for an object with mechanics flag 0x4000, or
// during playback, with time t left to the next tick (less the playback lag), the dynamics
// matrix moved back by t along its velocities (turned about the centre of mass); otherwise the
// dynamics matrix itself.
void xk_Mechanics_ExtrapolateLump(xkDynObject* object);

int32_t xk_Mechanics_ClockMs();
float xk_Mechanics_ClockSeconds();
float xk_Mechanics_TimeToNextTick();
// Restores the time to the next tick (replay playback).
void xk_Mechanics_SetTimeToNextTick(float seconds);
int32_t xk_Mechanics_Period();
float xk_Mechanics_TickDuration();
xkDynWorld* xk_Mechanics_DefaultWorld();
void xk_Mechanics_EnableDefaultWorld();
TimerSlot* xk_Mechanics_TimerSlot();
// Called once per tick between the forces and the physics step, when set.
void xk_Mechanics_SetTickHook(xkMechanicsHook hook);

}  // namespace XK
