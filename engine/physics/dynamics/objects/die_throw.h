#pragma once
// Seeded die throws in a sandbox: a rounded cube thrown onto a table until it freezes, and the
// face it shows.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

class PhysSandbox;
struct xkDynObject;

inline constexpr int XK_DIE_MAX_TICKS = 1500;

// Called with the die after it is placed and after every tick of a throw.
using DieSampleCallback = void (*)(const xkDynObject& die, void* user);

struct DieThrowResult {
  int face;        // 1 to 6, 0 when the die did not come to rest on a face
  int ticks;       // ticks until it froze
};

// The face (1 to 6, opposite faces summing to 7) whose axis points up, or 0 when no axis is
// within a degree or so of vertical.
int xk_Die_UpFace(const xkM34& pose);
// A die (half extent 0.5, edge radius 0.08, mass 1) on a table at height 0, with gravity.
xkDynObject* xk_Die_Create(PhysSandbox* sandbox);
// Throws the die from the seed's pose and velocities and steps until it freezes; the die may
// freeze only while it lies on a face.
DieThrowResult xk_Die_Throw(PhysSandbox* sandbox, xkDynObject* die, uint32_t seed, DieSampleCallback sample = nullptr,
                            void* user = nullptr);

}  // namespace XK
