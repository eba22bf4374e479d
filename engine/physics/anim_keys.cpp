#include "engine/physics/anim_keys.h"

#include "engine/scene/lump.h"
#include "engine/startup/frame.h"

#include <cmath>

namespace XK {

void xk_Anim_FindKeys(const float* times, int n, float t, int* lower, int* upper, float* fraction)
{
    *fraction = 0.0f;
    if (n == 0 || !(t > times[0])) { // a NaN time reads the first key
        *lower = *upper = 0;
        return;
    }
    if (t >= times[n - 1]) {
        *lower = *upper = n - 1;
        return;
    }
    // Bounded by the last key as well: a NaN time or key, or keys out of order, stop there.
    int k = 1;
    while (k < n - 1 && !(times[k] > t))
        ++k;
    *upper = k;
    *lower = k - 1;
    *fraction = (t - times[k - 1]) / (times[k] - times[k - 1]);
}

float xk_Anim_NormaliseTime(float time, float duration, bool clamp)
{
    if (clamp || !(duration > 0.0f)) {
        const float end = duration > 0.0f ? duration : 0.0f;
        if (time < 0.0f)
            return 0.0f;
        return time >= end ? end : time;
    }
    return time - duration * std::floor(time / duration);
}

bool xk_Anim_DrawnLastFrame(const Lump* lump) { return lump->capturedFrame == xk_Frame_Counter() - 1; }

} // namespace XK
