/*
 * Turns the curves of one object into a lump's local transform at a given time. PoseLump evaluates
 * translation and scale channels as plain numbers through EvaluateCurve, but takes only the
 * bracketing keys of the rotation channels, makes a quaternion of each end and blends those.
 * FindKeys serves both routes, so they share one rule for picking keys.
 */
#include "engine/physics/rb2.h"

#include "engine/physics/anim_keys.h"

#include "engine/maths/quat.h"
#include "engine/maths/scalar.h"
#include "engine/scene/lump.h"

using XK::xkM33;
using XK::xkQuat;
using XK::xkV3;

namespace {

float ClampRatio(float r)
{
    // A handle on its key gives an infinite ratio (100); one behind it a negative one (0.01).
    if (!(r >= 0.01f))
        return r > 100.0f ? 100.0f : 0.01f;
    return r > 100.0f ? 100.0f : r;
}

// Half angles go in because a quaternion holds the sine and cosine of half the turn: x = 90 with y
// = z = 0 gives about (0.707, 0, 0, 0.707).
xkQuat EulerDegreesToQuat(float x, float y, float z)
{
    const float ci = XK::xk_CosDeg(x * 0.5f), si = XK::xk_SinDeg(x * 0.5f);
    const float cj = XK::xk_CosDeg(y * 0.5f), sj = XK::xk_SinDeg(y * 0.5f);
    const float ch = XK::xk_CosDeg(z * 0.5f), sh = XK::xk_SinDeg(z * 0.5f);
    const float cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
    return xkQuat{cj * sc - sj * cs, cj * ss + sj * cc, cj * cs - sj * sc, cj * cc + sj * ss};
}

} // namespace

void xk_RB2_FindKeys(const xkRB2Curve& curve, float t, int* lower, int* upper, float* fraction)
{
    XK::xk_Anim_FindKeys(curve.times, curve.keyCount, t, lower, upper, fraction);
}

float xk_RB2_EvaluateCurve(const xkRB2Curve& curve, float t)
{
    if (curve.keyCount == 0)
        return 0.0f;
    int lo = 0, hi = 0;
    float u = 0.0f;
    xk_RB2_FindKeys(curve, t, &lo, &hi, &u);
    const float p0 = curve.values[lo];
    const float p3 = curve.values[hi];
    switch (curve.interpolation[lo]) {
    case XK::RB2_LINEAR:
        return p0 + (p3 - p0) * u;
    case XK::RB2_BEZIER: {
        // On a single key d would be 0 and the ratios below meaningless, so the key's value is
        // returned.
        if (lo == hi)
            return p0;
        const float v = 1.0f - u;
        const float d = curve.times[hi] - curve.times[lo];
        const xkRB2Handle& a = curve.outHandles[lo];
        const xkRB2Handle& b = curve.inHandles[hi];
        // The ratio stands where a cubic Bezier has its fixed weight of 3: with keys at 0 and 3 s,
        // a handle at 1 s gives 3 / 1 = 3, while one at 1.5 s gives 2 and pulls less.
        const float m1 = ClampRatio(d / (a.time - curve.times[lo]));
        const float m2 = ClampRatio(d / (curve.times[hi] - b.time));
        return p0 * v * v * v + m1 * a.value * u * v * v + m2 * b.value * u * u * v + p3 * u * u * u;
    }
    default:
        return p0;
    }
}

void xk_RB2_PoseLump(XK::Lump* lump, const xkRB2ChannelSet& channels, float t)
{
    float scale[3] = {1.0f, 1.0f, 1.0f};
    // An absent translation channel keeps the lump's present position, whereas an absent scale
    // channel means 1.
    float position[3] = {lump->local.t.x, lump->local.t.y, lump->local.t.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (const xkRB2Curve* c = channels.curves[axis])
            position[axis] = xk_RB2_EvaluateCurve(*c, t);
        if (const xkRB2Curve* c = channels.curves[6 + axis])
            scale[axis] = xk_RB2_EvaluateCurve(*c, t);
    }

    // Each rotation channel gives its bracketing key values; the blend uses channel 6's fraction.
    float low[3] = {}, high[3] = {};
    float fraction = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const xkRB2Curve* c = channels.curves[3 + axis];
        if (!c || c->keyCount == 0)
            continue;
        int lo = 0, hi = 0;
        xk_RB2_FindKeys(*c, t, &lo, &hi, &fraction);
        // The interpolation byte is not consulted for rotation, so even a key marked to hold its
        // value is blended towards the next.
        low[axis] = c->values[lo];
        high[axis] = c->values[hi];
    }
    xkQuat q;
    XK::xk_Quat_Slerp(&q, EulerDegreesToQuat(low[0], low[1], low[2]),
                      EulerDegreesToQuat(high[0], high[1], high[2]), fraction, 0);
    xkM33 r;
    XK::xk_Quat_ToM33(&r, q);
    for (int row = 0; row < 3; ++row) {
        // The matrix is overwritten, not multiplied, so scale does not build up from frame to
        // frame; a scale of (2, 1, 1) doubles row 0 only.
        for (int col = 0; col < 3; ++col)
            lump->local.m[row][col] = r.m[row][col] * scale[row];
    }
    lump->local.t = xkV3{position[0], position[1], position[2]};
}
