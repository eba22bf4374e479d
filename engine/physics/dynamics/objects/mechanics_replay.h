#pragma once
// What the mechanics adds to the action replay: the time to the next tick at every frame end
// ("MECHANICS"), and each move of a lump's matrix between parent space and world space
// ("MAKE_MATRIX_GLOBAL": 0 and 1 by the scene's own conversions, 2 and 3 by the dynamics layer;
// bit 0 set for a move into world space). Nothing is registered or recorded while the replay is
// off. Main thread.

#include "engine/maths/matrix.h"

namespace XK {

class Lump;

// Registers both types and has the scene's conversions recorded.
void xk_Mechanics_RegisterReplayTypes();
// Stops recording the scene's conversions and drops the types (the replay frees them).
void xk_Mechanics_ForgetReplayTypes();
// Records the frame end's time to the next tick (seconds).
void xk_Mechanics_RecordFrame(float timeToNextTick);
// The dynamics layer's moves of a lump's matrix into world space (to `world`, its world matrix)
// or back relative to its parent: recorded as 3 or 2, not again by the scene.
void xk_Mechanics_MakeLumpWorld(Lump* lump, const xkM34& world);
void xk_Mechanics_MakeLumpLocal(Lump* lump);

}  // namespace XK
