/*
 * Defines how a key of each value format is read from the file and how two neighbouring keys are
 * blended. The functions are gathered in a table indexed by format number. The loader calls the
 * reader once per key, and track evaluation passes the interpolator the lower key, the upper key
 * and the fraction between them. Rotation keys also go through the ease and slerp functions at the
 * end.
 */
#include "engine/physics/rba.h"

#include "engine/physics/byte_reader.h"
#include "engine/maths/quat.h"

#include <cmath>

using XK::xkQuat;
using XK::xkV3;

namespace {

// Cubic curve from p at u 0 to q at u 1, with pOut and qIn as the slopes there, measured per whole
// segment and not per second. At u 0.5 the weights of p, q, pOut and qIn are 0.5, 0.5, 0.125 and
// -0.125.
float Hermite(float p, float q, float pOut, float qIn, float u)
{
    const float u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * p + (3 * u2 - 2 * u3) * q + (u3 - 2 * u2 + u) * pOut + (u3 - u2) * qIn;
}

void InterpolateScalarKey(const void* lower, const void* upper, float u, void* out)
{
    const auto& p = *static_cast<const xkRBAScalarKey*>(lower);
    const auto& q = *static_cast<const xkRBAScalarKey*>(upper);
    float& result = *static_cast<float*>(out);
    result = (u == 0.0f || p.outTangent == XK::RBA_STEP_TANGENT)
                 ? p.value
                 : Hermite(p.value, q.value, p.outTangent, q.inTangent, u);
}

void InterpolateVectorKey(const void* lower, const void* upper, float u, void* out)
{
    const auto& p = *static_cast<const xkRBAVectorKey*>(lower);
    const auto& q = *static_cast<const xkRBAVectorKey*>(upper);
    xkV3& result = *static_cast<xkV3*>(out);
    // The x out-tangent alone decides the step for all three components.
    if (u == 0.0f || p.outTangent.x == XK::RBA_STEP_TANGENT) {
        result = p.value;
        return;
    }
    result = {Hermite(p.value.x, q.value.x, p.outTangent.x, q.inTangent.x, u),
              Hermite(p.value.y, q.value.y, p.outTangent.y, q.inTangent.y, u),
              Hermite(p.value.z, q.value.z, p.outTangent.z, q.inTangent.z, u)};
}

// Spherical cubic blend: one slerp runs between the keys' rotations, another between the control
// rotations p.a and q.b, and a third mixes the two results. The mix 2s(1 - s) is 0 at both ends
// and 0.5 in the middle, so the curve meets the keys' own rotations.
void InterpolateRotationKey(const void* lower, const void* upper, float u, void* out)
{
    const auto& p = *static_cast<const xkRBARotationKey*>(lower);
    const auto& q = *static_cast<const xkRBARotationKey*>(upper);
    xkQuat& result = *static_cast<xkQuat*>(out);
    if (u == 0.0f) {
        result = p.q;
        return;
    }
    const float s = xk_RBA_Ease(u, p.easeOut, q.easeIn);
    xkQuat q1, q2;
    xk_RBA_Slerp(&q1, p.q, q.q, s);
    xk_RBA_Slerp(&q2, p.a, q.b, s);
    xk_RBA_Slerp(&result, q1, q2, 2.0f * s * (1.0f - s));
}

// Holds the lower key for the whole segment, since a parent index cannot be blended.
void InterpolateHierarchyKey(const void* lower, const void*, float, void* out)
{
    *static_cast<xkRBAHierarchyKey*>(out) = *static_cast<const xkRBAHierarchyKey*>(lower);
}

void InterpolateLinear(const void* lower, const void* upper, float u, void* out)
{
    const float p = *static_cast<const float*>(lower);
    const float q = *static_cast<const float*>(upper);
    *static_cast<float*>(out) = p + (q - p) * u;
}

// Reads n consecutive f32 values.
bool ReadFloats(float* out, int n, XK::ByteReader* in)
{
    for (int i = 0; i < n; ++i)
        out[i] = in->F32();
    return !in->failed;
}

bool ReadScalarKey(void* out, XK::ByteReader* in)
{
    auto& key = *static_cast<xkRBAScalarKey*>(out);
    float v[3];
    const bool ok = ReadFloats(v, 3, in);
    key = {v[0], v[1], v[2]};
    return ok;
}

bool ReadVectorKey(void* out, XK::ByteReader* in)
{
    auto& key = *static_cast<xkRBAVectorKey*>(out);
    float v[9];
    const bool ok = ReadFloats(v, 9, in);
    key = {{v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}};
    return ok;
}

bool ReadRotationKey(void* out, XK::ByteReader* in)
{
    auto& key = *static_cast<xkRBARotationKey*>(out);
    // The unused word comes first in the file and last in memory.
    key.unused = in->U32();
    float v[14];
    const bool ok = ReadFloats(v, 14, in);
    key.q = {v[0], v[1], v[2], v[3]};
    key.a = {v[4], v[5], v[6], v[7]};
    key.b = {v[8], v[9], v[10], v[11]};
    key.easeIn = v[12];
    key.easeOut = v[13];
    return ok;
}

bool ReadHierarchyKey(void* out, XK::ByteReader* in)
{
    auto& key = *static_cast<xkRBAHierarchyKey*>(out);
    key.parent = in->U32();
    float v[12];
    const bool ok = ReadFloats(v, 12, in);
    // Nine floats fill the 3x3 part row by row and the last three are the translation. With the
    // parent word that makes the 52 bytes given in the table.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            key.matrix.m[r][c] = v[r * 3 + c];
    }
    key.matrix.t = {v[9], v[10], v[11]};
    return ok;
}

// Copies the 32 bits unchanged, so the same reader serves the float formats and the integer one.
bool ReadWord(void* out, XK::ByteReader* in)
{
    *static_cast<uint32_t*>(out) = in->U32();
    return !in->failed;
}

} // namespace

// The order must follow the format numbers. The first size must equal what the reader consumes,
// because the loader uses it to check the bytes left; the last is the stride between values in
// memory.
const xkRBAValueFormat xkRBAValueFormats[XK::RBA_FORMAT_COUNT] = {
    {0, XK::RBA_KIND_NONE, nullptr, nullptr, 0},
    {12, XK::RBA_KIND_INTERPOLATED, InterpolateScalarKey, ReadScalarKey, sizeof(xkRBAScalarKey)},
    {36, XK::RBA_KIND_INTERPOLATED, InterpolateVectorKey, ReadVectorKey, sizeof(xkRBAVectorKey)},
    {60, XK::RBA_KIND_INTERPOLATED, InterpolateRotationKey, ReadRotationKey, sizeof(xkRBARotationKey)},
    {52, XK::RBA_KIND_INTERPOLATED, InterpolateHierarchyKey, ReadHierarchyKey, sizeof(xkRBAHierarchyKey)},
    {4, XK::RBA_KIND_INTERPOLATED, InterpolateLinear, ReadWord, sizeof(float)},
    {4, XK::RBA_KIND_EVENT, nullptr, ReadWord, sizeof(float)},
    {4, XK::RBA_KIND_EVENT, nullptr, ReadWord, sizeof(uint32_t)},
};

uint16_t xk_RBA_FormatOfSlot(uint16_t slot)
{
    // Indexed by slot: slot 1 gives format 2, slot 4 gives format 1 and slot 6 gives format 7.
    // Slots past the end give 0, which the loader takes as no fixed format.
    static constexpr uint16_t kFormats[] = {0, 2, 3, 4, 1, 5, 7};
    return slot < sizeof kFormats / sizeof kFormats[0] ? kFormats[slot] : 0;
}

// Speeds up over the first a of the segment, runs evenly, then slows over the last b. With a and b
// 0.25, g is 2/3, so t 0.25 gives 1/6 and t 0.5 gives 0.5. For t between 0 and 1, an a or b of 0
// never reaches its division.
float xk_RBA_Ease(float t, float a, float b)
{
    if (t == 0.0f || t == 1.0f || a + b == 0.0f)
        return t;
    // Overlapping eases are scaled to fill the segment exactly: 0.9 and 0.6 become 0.6 and 0.4.
    if (a + b > 1.0f) {
        const float sum = a + b;
        a /= sum;
        b /= sum;
    }
    const float g = 1.0f / (2.0f - a - b);
    if (t < a)
        return t * t * g / a;
    if (t < 1.0f - b)
        return g * (2.0f * t - a);
    return 1.0f - (1.0f - t) * (1.0f - t) * g / b;
}

void xk_RBA_Slerp(xkQuat* out, const xkQuat& from, const xkQuat& to, float s)
{
    const float d = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
    // Rounding can push the dot product of unit quaternions just past 1, where acos would give
    // NaN.
    const float theta = std::acos(d < -1.0f ? -1.0f : (d > 1.0f ? 1.0f : d));
    const float sinTheta = std::sin(theta);
    float wFrom, wTo;
    // Opposite quaternions (the same rotation) have no arc to follow: they take the near branch,
    // which keeps the start instead of dividing by sin 0.
    if (1.0f - d > 0.00001f && sinTheta > 1e-6f) {
        wFrom = std::sin(theta - s * theta) / sinTheta;
        wTo = std::sin(s * theta) / sinTheta;
    } else {
        // For d 1 these are the linear weights 1 - s and s. For d -1, to is -from, and (1 + s) - s
        // leaves exactly one from.
        wFrom = 1.0f - d * s;
        wTo = s;
    }
    *out = {wFrom * from.x + wTo * to.x, wFrom * from.y + wTo * to.y, wFrom * from.z + wTo * to.z,
            wFrom * from.w + wTo * to.w};
}
