/*
 * Implements the vector operations that need a square root, sine and cosine, or shared storage;
 * the simple arithmetic is inline in the header. Each axis rotation is one formula taking a sine
 * and cosine, and the plain and exact forms differ only in which helper supplies them. The
 * in-place forms mostly pass their argument as both input and output, which works because the
 * result is complete before it is stored.
 */
#include "engine/maths/vector.h"

#include <cmath>

#include "engine/maths/maths_local.h"
#include "engine/maths/matrix.h"

namespace XK {

xkV3* xk_V3_GetZero() {
  // Refilled on each call, so a caller's writes to the shared vector do not reach the next caller.
  static xkV3 zero;
  zero = {0.0f, 0.0f, 0.0f};
  return &zero;
}

xkV3* xk_V3_GetUp() {
  static xkV3 up;
  up = {0.0f, 1.0f, 0.0f};
  return &up;
}

float xk_V3_Length(const xkV3& a) { return std::sqrt(xk_V3_Dot(a, a)); }

float xk_V3_Distance(const xkV3& a, const xkV3& b) { return std::sqrt(xk_V3_DistanceSquared(a, b)); }

void xk_V3_Normalise(xkV3* a) {
  const float len = xk_V3_Length(*a);
  if (len < kEpsilon) {
    *a = {0.0f, 0.0f, 1.0f};
    return;
  }
  // Multiplies by the reciprocal where xk_V3_NormaliseInto divides, so the two can differ in the
  // last bit.
  xk_V3_Scale(a, 1.0f / len);
}

void xk_V3_NormaliseInto(xkV3* out, const xkV3& a) {
  const float len = xk_V3_Length(a);
  *out = {a.x / len, a.y / len, a.z / len};
}

static float ReduceComponent(float v, float r) {
  if (v * r < 0.0f) return v;
  const float reduced = v - r;
  // A sign change means the step passed zero. With r = 2, v = 5 gives 3, and v = 0.5 would give
  // -1.5 and so becomes 0.
  return v * reduced <= 0.0f ? 0.0f : reduced;
}

void xk_V3_ReduceTowardsZero(xkV3* v, const xkV3& r) {
  v->x = ReduceComponent(v->x, r.x);
  v->y = ReduceComponent(v->y, r.y);
  v->z = ReduceComponent(v->z, r.z);
}

// Each rotation exists as one formula over (s, c), used by the plain and exact forms.
static xkV3 RotatedX(const xkV3& v, float s, float c) { return {v.x, v.y * c - v.z * s, v.y * s + v.z * c}; }
// A quarter turn takes +Z to +X, hence the minus sign on the x term of z rather than on x.
static xkV3 RotatedY(const xkV3& v, float s, float c) { return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c}; }
static xkV3 RotatedZ(const xkV3& v, float s, float c) { return {v.x * c - v.y * s, v.x * s + v.y * c, v.z}; }

void xk_V3_RotateXInto(xkV3* out, const xkV3& v, float degrees) {
  float s, c;
  SinCosDeg(degrees, &s, &c);
  *out = RotatedX(v, s, c);
}

void xk_V3_RotateYInto(xkV3* out, const xkV3& v, float degrees) {
  float s, c;
  SinCosDeg(degrees, &s, &c);
  *out = RotatedY(v, s, c);
}

void xk_V3_RotateZInto(xkV3* out, const xkV3& v, float degrees) {
  float s, c;
  SinCosDeg(degrees, &s, &c);
  *out = RotatedZ(v, s, c);
}

// Passing *v as both operand and output relies on RotatedX returning a whole new vector; writing
// out component by component would break it.
void xk_V3_RotateX(xkV3* v, float degrees) { xk_V3_RotateXInto(v, *v, degrees); }
void xk_V3_AssignRotatedX(xkV3* v, float degrees) { xk_V3_RotateXInto(v, *v, degrees); }
void xk_V3_RotateY(xkV3* v, float degrees) { xk_V3_RotateYInto(v, *v, degrees); }
void xk_V3_RotateZ(xkV3* v, float degrees) { xk_V3_RotateZInto(v, *v, degrees); }

void xk_V3_RotateXExact(xkV3* v, float degrees) {
  float s, c;
  SinCosDegExact(degrees, &s, &c);
  *v = RotatedX(*v, s, c);
}

void xk_V3_RotateYExact(xkV3* v, float degrees) {
  float s, c;
  SinCosDegExact(degrees, &s, &c);
  *v = RotatedY(*v, s, c);
}

void xk_V3_RotateZExact(xkV3* v, float degrees) {
  float s, c;
  SinCosDegExact(degrees, &s, &c);
  *v = RotatedZ(*v, s, c);
}

// Each turn acts on the result of the one before, about the fixed coordinate axes, so the order of
// the calls changes the outcome.
void xk_V3_RotateEulerXYZExact(xkV3* v, float ax, float ay, float az) {
  xk_V3_RotateXExact(v, ax);
  xk_V3_RotateYExact(v, ay);
  xk_V3_RotateZExact(v, az);
}

void xk_V3_RotateAboutAxisInto(xkV3* out, const xkV3& v, const xkV3& axis, float degrees) {
  xkM33 m;
  xk_M33_SetAxisRotation(&m, axis, degrees);
  *out = MapByM33(v, m);
}

const xkV2* xk_V2_GetHalf() {
  // Const and set once, unlike the zero and up vectors, so it needs no refill.
  static const xkV2 half = {0.5f, 0.5f};
  return &half;
}

float xk_V2_Length(const xkV2& a) { return std::sqrt(xk_V2_Dot(a, a)); }

void xk_V2_NormaliseInto(xkV2* out, const xkV2& a) {
  const float len = xk_V2_Length(a);
  *out = {a.x / len, a.y / len};
}

void xk_V2_Normalise(xkV2* a) { xk_V2_NormaliseInto(a, *a); }

// The same formula as RotatedZ without z, so positive angles turn +X towards +Y.
void xk_V2_RotateInto(xkV2* out, const xkV2& v, float degrees) {
  float s, c;
  SinCosDeg(degrees, &s, &c);
  *out = {v.x * c - v.y * s, v.x * s + v.y * c};
}

void xk_V2_Rotate(xkV2* v, float degrees) { xk_V2_RotateInto(v, *v, degrees); }

}  // namespace XK
