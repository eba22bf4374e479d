#pragma once
// What the recorded (.RB2) and keyframe (RBA) players share: the search for the keys that
// bracket a time, and the visible-only test.

#include <cstdint>

namespace XK {
class Lump;

// Keys bracketing t in n ascending times: at or before the first key both are 0, at or after
// the last both are n - 1 (fraction 0 at the ends); otherwise upper is the first key strictly
// later than t, lower the one before, and fraction how far t lies between them.
void xk_Anim_FindKeys(const float* times, int n, float t, int* lower, int* upper, float* fraction);

// The time an instance is posed at: clamped to [0, duration] when clamp is set or the duration
// is not positive (there is nothing to wrap over), otherwise wrapped into [0, duration).
float xk_Anim_NormaliseTime(float time, float duration, bool clamp);

// True when scene capture took the lump for drawing in the previous frame.
bool xk_Anim_DrawnLastFrame(const Lump* lump);

} // namespace XK
