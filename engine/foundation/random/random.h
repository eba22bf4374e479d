#pragma once
// The engine's random numbers: one linear congruential generator (seed = seed x 214013 + 2531011,
// modulo 2^32; a draw r is bits 16-30 of the new seed, 0 to 32767) over small state records.
// Every draw advances the current state. Callers that need a repeatable sequence make their own
// state current with xk_Random_PushState, seed it, draw, and push the returned state back.
// Dice, board set-up and computer players depend on the exact sequence.
//
// Threads: the current-state pointer belongs to the calling thread (each thread starts on the
// default state), so a worker can draw from a state of its own without disturbing the main
// thread. A state itself is used by one thread at a time.

#include "engine/maths/types.h"

#include <cstdint>

namespace XK {

struct RandomState {
    uint32_t startSeed;     // the seed most recently set
    uint32_t currentSeed;   // advanced by every draw
    uint32_t previousSeed;  // the current seed as it was before the last seeding
    RandomState* link;      // the state that was current when this one was made current
};

inline constexpr int RANDOM_MAX = 32767;

} // namespace XK

// Clears the default state, seeds it from the clock and makes it current (engine start-up).
void xk_Random_Init();
// Clears a caller's state and seeds it from the clock.
void xk_Random_InitState(XK::RandomState* state);
// A new state from the engine allocator, seeded from the clock; free it with xk_Random_DestroyState
// (never while it is current).
XK::RandomState* xk_Random_CreateState();
void xk_Random_DestroyState(XK::RandomState* state);
// Seeds a state from the calendar time in seconds xor the engine's microsecond counter (0 gives 1).
void xk_Random_SeedFromClock(XK::RandomState* state);
XK::RandomState* xk_Random_GetState();
// Makes state (null: the default state) current, records the former current state in its link and
// returns the former one; pass that back to restore it.
XK::RandomState* xk_Random_PushState(XK::RandomState* state);
// On the current state: start seed = seed (0 becomes 1), previous = current, current = seed.
void xk_Random_SetSeed(uint32_t seed);
uint32_t xk_Random_GetSeed();
// current = previous; returns the seed it replaced.
uint32_t xk_Random_RestoreSeed();
// previous = current; current = start seed: the sequence starts again.
void xk_Random_Restart(XK::RandomState* state);

// r, 0 to 32767.
int xk_Random_Next();
int xk_Random_NextB();
// A value in [min(a, b), max(a, b)]: lo + ((hi - lo + 1) x r) / 32768; a when a == b (no draw).
// Ranges wider than 32768 values never reach hi.
int32_t xk_Random_Int(int32_t a, int32_t b);
// lo + (hi - lo) x r / 32768, in [lo, hi); a when a == b (no draw).
float xk_Random_Float(float a, float b);
// r / 32767, in [0, 1].
float xk_Random_Unit();
// Draws until r / 32767 is not 0: (0, 1].
float xk_Random_NonZeroUnit();
// 0 when both are 0 (no draw); otherwise xk_Random_Float(a, b) until it is not 0.
float xk_Random_NonZeroFloat(float a, float b);
float xk_Random_Symmetric(float x);
// True when p > r / 32767.
bool xk_Random_Chance(float p);
// True when r x 100 < percent x 32767.
bool xk_Random_Percent(int percent);
bool xk_Random_CoinFlip();
// A direction uniformly spread over the unit sphere (two draws).
void xk_Random_UnitVector(XK::xkV3* out);
// A vector of the direction's length turned from it by xk_Random_Float(minDegrees / 2,
// maxDegrees / 2) degrees, around it in a random direction. A direction (or a cross product) shorter
// than 2^-23 leaves the output untouched.
void xk_Random_ConeVector(const XK::xkV3& direction, XK::xkV3* out, float minDegrees, float maxDegrees);
