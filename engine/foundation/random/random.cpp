/*
 * Produces every random value from xk_Random_Next, which advances the calling thread's current
 * state; the other draws scale or repeat its result. Seeding, restoring and restarting only move
 * seeds between the fields of a state. The number and order of draws in each function are part of
 * its behaviour, since changing them shifts every later value of a seeded sequence.
 */
#include "engine/foundation/random/random.h"

#include "engine/foundation/core/memory.h"
#include "engine/foundation/system/engine_timer.h"
#include "engine/maths/scalar.h"
#include "engine/maths/vector.h"

#include <ctime>

using XK::RandomState;

namespace {

// Has seed 1 from the start, so draws work before xk_Random_Init.
RandomState g_default{1, 1, 1, nullptr};
thread_local RandomState* t_current = nullptr;

// A thread that has not made a state current has a null pointer here and uses the default one,
// shared with other such threads.
RandomState& Current() { return t_current ? *t_current : g_default; }

void Seed(RandomState& state, uint32_t seed)
{
    state.startSeed = seed;
    // Saved before the overwrite, so xk_Random_RestoreSeed can resume the old sequence where it
    // stopped. Only one step back is kept.
    state.previousSeed = state.currentSeed;
    state.currentSeed = seed;
}

} // namespace

void xk_Random_SeedFromClock(RandomState* state)
{
    const std::time_t now = std::time(nullptr);
    uint32_t seed = now < 0 ? 0u : uint32_t(uint64_t(now));
    // The microsecond counter helps states seeded within the same second to differ.
    seed ^= uint32_t(XK::xk_Timer_Microseconds());
    Seed(*state, seed ? seed : 1);
}

void xk_Random_InitState(RandomState* state)
{
    *state = RandomState{};
    xk_Random_SeedFromClock(state);
}

void xk_Random_Init()
{
    xk_Random_InitState(&g_default);
    t_current = &g_default;
}

RandomState* xk_Random_CreateState()
{
    auto* state = static_cast<RandomState*>(xk_Mem_Alloc(sizeof(RandomState), XK::MEM_ZERO));
    if (state)
        xk_Random_InitState(state);
    return state;
}

void xk_Random_DestroyState(RandomState* state) { xk_Mem_FreeIfSet(state); }

RandomState* xk_Random_GetState() { return &Current(); }

RandomState* xk_Random_PushState(RandomState* state)
{
    RandomState* former = &Current();
    RandomState* next = state ? state : &g_default;
    // Making B current over A sets B's link to A; pushing A back sets A's link to B. The link is
    // only a record, and nothing here follows it.
    next->link = former;
    t_current = next;
    return former;
}

void xk_Random_SetSeed(uint32_t seed) { Seed(Current(), seed ? seed : 1); }

uint32_t xk_Random_GetSeed() { return Current().currentSeed; }

uint32_t xk_Random_RestoreSeed()
{
    RandomState& state = Current();
    const uint32_t replaced = state.currentSeed;
    state.currentSeed = state.previousSeed;
    return replaced;
}

void xk_Random_Restart(RandomState* state)
{
    state->previousSeed = state->currentSeed;
    state->currentSeed = state->startSeed;
}

int xk_Random_Next()
{
    RandomState& state = Current();
    // Unsigned arithmetic wraps modulo 2^32. Seed 1 becomes 2745024, whose bits 16 to 30 give 41.
    state.currentSeed = state.currentSeed * 214013u + 2531011u;
    return int((state.currentSeed >> 16) & 0x7FFF);
}

int xk_Random_NextB() { return xk_Random_Next(); }

int32_t xk_Random_Int(int32_t a, int32_t b)
{
    if (a == b)
        return a;
    // 64 bits keep the width and the product from overflowing even for the full int32_t range. For
    // 1 to 10 a draw of 32767 gives 1 + 327670 / 32768 = 10.
    const int64_t lo = a < b ? a : b;
    const int64_t hi = a < b ? b : a;
    return int32_t(lo + ((hi - lo + 1) * xk_Random_Next()) / 32768);
}

float xk_Random_Float(float a, float b)
{
    if (a == b)
        return a;
    const float lo = a < b ? a : b;
    const float hi = a < b ? b : a;
    return lo + (hi - lo) * float(xk_Random_Next()) * (1.0f / 32768.0f);
}

float xk_Random_Unit() { return float(xk_Random_Next()) / float(XK::RANDOM_MAX); }

float xk_Random_NonZeroUnit()
{
    for (;;)
        if (const float value = xk_Random_Unit(); value != 0.0f)
            return value;
}

float xk_Random_NonZeroFloat(float a, float b)
{
    // Without this the loop below would never end, as each draw would return 0.
    if (a == 0.0f && b == 0.0f)
        return 0.0f;
    for (;;)
        if (const float value = xk_Random_Float(a, b); value != 0.0f)
            return value;
}

float xk_Random_Symmetric(float x) { return xk_Random_Float(-x, x); }

bool xk_Random_Chance(float p) { return p > xk_Random_Unit(); }

bool xk_Random_Percent(int percent) { return int64_t(xk_Random_Next()) * 100 < int64_t(percent) * XK::RANDOM_MAX; }

// The same test as xk_Random_Percent(50): draws 0 to 16383 pass, exactly half of the 32768 values.
bool xk_Random_CoinFlip() { return xk_Random_Next() * 100 < 1638350; }

void xk_Random_UnitVector(XK::xkV3* out)
{
    const float azimuth = xk_Random_Unit() * 360.0f;
    // Equal steps in z cut bands of equal area from a sphere, so an even z with an even azimuth
    // favours no direction.
    const float z = 1.0f - 2.0f * xk_Random_Unit();
    const float radius = XK::xk_Sqrt(1.0f - z * z);
    out->x = XK::xk_CosDeg(azimuth) * radius;
    out->y = radius * XK::xk_SinDeg(azimuth);
    out->z = z;
}

void xk_Random_ConeVector(const XK::xkV3& d, XK::xkV3* out, float minDegrees, float maxDegrees)
{
    const float length = XK::xk_V3_Length(d);
    if (length < XK::kEpsilon)
        return;
    // The limits are full opening angles: 20 and 60 give a turn of 10 to 30 degrees.
    const float angle = xk_Random_Float(minDegrees / 2.0f, maxDegrees / 2.0f);
    const float s = XK::xk_SinDeg(angle);
    const float c = XK::xk_CosDeg(angle);
    const float m = xk_Random_NonZeroUnit();
    const float n = xk_Random_NonZeroUnit();
    const float k = xk_Random_NonZeroUnit();
    const XK::xkV3 u{2.0f * m - 1.0f, 2.0f * n - 1.0f, 2.0f * k - 1.0f};
    XK::xkV3 p;
    // The cross product is perpendicular to d, and dividing it by f gives it d's length. Weighting
    // the two by sine and cosine therefore keeps that length.
    XK::xk_V3_Cross(&p, d, u);
    const float f = XK::xk_V3_Length(p) / length;
    // The random vector was almost parallel to d, so there is no usable axis. The draws are
    // already spent by then.
    if (f < XK::kEpsilon)
        return;
    out->x = p.x * s / f + d.x * c;
    out->y = p.y * s / f + d.y * c;
    out->z = p.z * s / f + d.z * c;
}
