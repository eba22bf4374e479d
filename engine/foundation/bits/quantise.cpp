#include "engine/foundation/bits/quantise.h"

#include "engine/maths/quat.h"
#include "engine/maths/scalar.h"

#include <cmath>
#include <cstdint>

namespace {

// 1/65534 rounded to single precision.
constexpr float kInverse65534 = 1.0f / 65534.0f;

float Clamp(float x, float lo, float hi)
{
    if (!(x > lo))
        return lo;
    return x > hi ? hi : x;
}

// round(fraction of the range x steps): every unsigned quantiser.
uint32_t Quantise(float x, float lo, float hi, float steps)
{
    if (!(hi > lo))
        return 0;
    const float scaled = (Clamp(x, lo, hi) - lo) / (hi - lo) * steps;
    return uint32_t(XK::xk_ScalarToInt(scaled + 0.5f));
}

// The same with the multiplication before the division.
uint32_t QuantiseScaledFirst(float x, float lo, float hi, float steps)
{
    if (!(hi > lo))
        return 0;
    const float scaled = (Clamp(x, lo, hi) - lo) * steps / (hi - lo);
    return uint32_t(XK::xk_ScalarToInt(scaled + 0.5f));
}

int32_t QuantiseSigned(float x, float limit, float scale)
{
    if (!(limit > 0.0f))
        return 0;
    const float scaled = Clamp(x, -limit, limit) / limit * scale;
    const float rounded = scaled < 0.0f ? scaled - 0.5f : scaled + 0.5f;
    if (rounded >= 2147483648.0f)
        return INT32_MAX;
    return int32_t(std::trunc(double(rounded)));
}

float Axis(const XK::xkV3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

void SetAxes(XK::xkV3* out, float x, float y, float z) { *out = XK::xkV3{x, y, z}; }

} // namespace

uint16_t xk_Quant_Range16(float x, float lo, float hi) { return uint16_t(Quantise(x, lo, hi, 65534.0f)); }

uint16_t xk_Quant_Range14(float x, float lo, float hi) { return uint16_t(Quantise(x, lo, hi, 16382.0f)); }

uint8_t xk_Quant_Range8(float x, float lo, float hi) { return uint8_t(QuantiseScaledFirst(x, lo, hi, 254.0f)); }

uint8_t xk_Quant_Range7(float x, float lo, float hi) { return uint8_t(QuantiseScaledFirst(x, lo, hi, 126.0f)); }

uint32_t xk_Quant_Float21(float x, float lo, float hi) { return QuantiseScaledFirst(x, lo, hi, 2097150.0f); }

int32_t xk_Quant_Signed30(float x, float limit) { return QuantiseSigned(x, limit, 1073741824.0f); }

int32_t xk_Quant_Signed31(float x, float limit) { return QuantiseSigned(x, limit, 2147483648.0f); }

void xk_Quant_PackVector21(uint32_t out[2], const XK::xkV3& v, float lo, float hi)
{
    const uint32_t x = xk_Quant_Float21(v.x, lo, hi);
    const uint32_t y = xk_Quant_Float21(v.y, lo, hi);
    const uint32_t z = xk_Quant_Float21(v.z, lo, hi);
    out[0] = x | ((y & 0x7FF) << 21);
    out[1] = (y >> 11) | (z << 10);
}

void xk_Quant_UnpackVector21(const uint32_t packed[2], float lo, float hi, XK::xkV3* out)
{
    const uint32_t fields[3] = {packed[0] & 0x1FFFFF, (packed[0] >> 21) | ((packed[1] & 0x3FF) << 11),
                                (packed[1] >> 10) & 0x1FFFFF};
    // A true division, never a reciprocal multiply: host, clients and saves must rebuild the same bits.
    const float span = hi - lo;
    auto axis = [&](uint32_t field) { return lo + span * float(field) / 2097150.0f; };
    SetAxes(out, axis(fields[0]), axis(fields[1]), axis(fields[2]));
}

void xk_Quant_PackVector16(uint16_t out[3], const XK::xkV3& v, const XK::xkV3& boxMin, const XK::xkV3& boxMax)
{
    for (int axis = 0; axis < 3; ++axis)
        out[axis] = xk_Quant_Range16(Axis(v, axis), Axis(boxMin, axis), Axis(boxMax, axis));
}

void xk_Quant_UnpackVector16(const XK::xkV3& boxMax, const XK::xkV3& boxMin, const uint16_t packed[3], XK::xkV3* out)
{
    float axes[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float lo = Axis(boxMin, axis);
        axes[axis] = lo + (Axis(boxMax, axis) - lo) * float(packed[axis]) * kInverse65534;
    }
    SetAxes(out, axes[0], axes[1], axes[2]);
}

void xk_Quant_UnpackVector16Range(const uint16_t packed[3], float lo, float hi, XK::xkV3* out)
{
    const XK::xkV3 boxMin{lo, lo, lo}, boxMax{hi, hi, hi};
    xk_Quant_UnpackVector16(boxMax, boxMin, packed, out);
}

void xk_Quant_PackNormal(const XK::xkV3& n, uint8_t out[3])
{
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    int code;
    float large, small;
    if (ax >= ay && ay >= az) {
        code = 1, large = ax, small = az;
    } else if (ax >= az && ay <= az) {
        code = 0, large = ax, small = ay;
    } else if (ay >= ax && ax >= az) {
        code = 2, large = ay, small = az;
    } else if (ay >= az && ax <= az) {
        code = 3, large = ay, small = ax;
    } else if (az >= ax && ax >= ay) {
        code = 4, large = az, small = ay;
    } else if (az >= ay && ay >= ax) {
        code = 5, large = az, small = ax;
    } else {
        code = 0, large = ax, small = ay;
    }
    const float o = XK::xk_ASin(Clamp(small, -1.0f, 1.0f));
    const float q = Clamp(large / std::cos(o), -1.0f, 1.0f);
    const float t = XK::xk_ACos(q);
    out[0] = uint8_t(code + (n.x < 0.0f ? 128 : 0) + (n.y < 0.0f ? 64 : 0) + (n.z < 0.0f ? 32 : 0));
    out[1] = uint8_t(XK::xk_ScalarToInt(t * 256.0f + 0.5f));
    out[2] = uint8_t(XK::xk_ScalarToInt(o * 256.0f + 0.5f));
}

void xk_Quant_UnpackNormal(XK::xkV3* out, const uint8_t packed[3])
{
    const float b = std::cos(float(packed[2]) / 256.0f);
    const float c = std::cos(float(packed[1]) / 256.0f);
    const float d = XK::xk_Sqrt(std::fmax(0.0f, 1.0f - b * b));
    const float e = XK::xk_Sqrt(std::fmax(0.0f, 1.0f - c * c));
    const float f = b * c, g = e, h = c * d;
    switch (packed[0] & 0x0F) {
    case 1: SetAxes(out, f, h, g); break;
    case 2: SetAxes(out, h, f, g); break;
    case 3: SetAxes(out, g, f, h); break;
    case 4: SetAxes(out, h, g, f); break;
    case 5: SetAxes(out, g, h, f); break;
    default: SetAxes(out, f, g, h); break;
    }
    if (packed[0] & 0x80)
        out->x = -out->x;
    if (packed[0] & 0x40)
        out->y = -out->y;
    if (packed[0] & 0x20)
        out->z = -out->z;
}

void xk_Quant_PackRotation(const XK::xkM33& matrix, uint16_t out[4])
{
    XK::xkQuat q;
    XK::xk_M33_ToQuat(&q, matrix);
    out[0] = xk_Quant_Range16(q.x, -1.0f, 1.0f);
    out[1] = xk_Quant_Range16(q.y, -1.0f, 1.0f);
    out[2] = xk_Quant_Range16(q.z, -1.0f, 1.0f);
    out[3] = xk_Quant_Range16(q.w, -1.0f, 1.0f);
}

void xk_Quant_UnpackRotation(const uint16_t packed[4], XK::xkM33* out)
{
    auto component = [](uint16_t value) { return float(value) * kInverse65534 * 2.0f - 1.0f; };
    XK::xkQuat q{component(packed[0]), component(packed[1]), component(packed[2]), component(packed[3])};
    XK::xk_Quat_Normalise(&q);
    XK::xk_Quat_ToM33(out, q);
}
