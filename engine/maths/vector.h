#pragma once
// Vector operations over xkV2, xkV3 and xkV4 (conventions in engine/maths/types.h).
// In-place operations change their first argument; the ...Into forms write to out, which
// must not be an operand. Rotations take degrees. No operation allocates; every function
// may be called from any thread, except that the shared scratch values returned by
// xk_V3_GetZero and xk_V3_GetUp are reset on each call.

#include "engine/maths/types.h"

namespace XK {

// ---- xkV3

inline void xk_V3_Set(xkV3* v, float x, float y, float z) { *v = {x, y, z}; }
inline void xk_V3_Copy(xkV3* out, const xkV3& a) { *out = a; }

// A shared vector set to (0, 0, 0) on every call; valid until the next call.
xkV3* xk_V3_GetZero();
// A shared vector set to the world up direction (0, 1, 0) on every call.
xkV3* xk_V3_GetUp();

inline void xk_V3_Add(xkV3* a, const xkV3& b) { a->x += b.x; a->y += b.y; a->z += b.z; }
inline void xk_V3_Subtract(xkV3* a, const xkV3& b) { a->x -= b.x; a->y -= b.y; a->z -= b.z; }
// a = b - a.
inline void xk_V3_SubtractFrom(xkV3* a, const xkV3& b) { *a = {b.x - a->x, b.y - a->y, b.z - a->z}; }
inline void xk_V3_AddInto(xkV3* out, const xkV3& a, const xkV3& b) { *out = {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline void xk_V3_SubtractInto(xkV3* out, const xkV3& a, const xkV3& b) { *out = {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline void xk_V3_Negate(xkV3* a) { *a = {-a->x, -a->y, -a->z}; }
inline void xk_V3_NegateInto(xkV3* out, const xkV3& a) { *out = {-a.x, -a.y, -a.z}; }
inline void xk_V3_Scale(xkV3* a, float s) { a->x *= s; a->y *= s; a->z *= s; }
inline void xk_V3_ScaleInto(xkV3* out, const xkV3& a, float s) { *out = {a.x * s, a.y * s, a.z * s}; }
// a = a + s*b.
inline void xk_V3_AddScaled(xkV3* a, const xkV3& b, float s) { a->x += s * b.x; a->y += s * b.y; a->z += s * b.z; }
// out = a + s*b.
inline void xk_V3_AddScaledInto(xkV3* out, const xkV3& a, const xkV3& b, float s) {
  *out = {a.x + s * b.x, a.y + s * b.y, a.z + s * b.z};
}
inline float xk_V3_Dot(const xkV3& a, const xkV3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline void xk_V3_Cross(xkV3* out, const xkV3& a, const xkV3& b) {
  *out = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float xk_V3_LengthSquared(const xkV3& a) { return xk_V3_Dot(a, a); }
float xk_V3_Length(const xkV3& a);
inline float xk_V3_DistanceSquared(const xkV3& a, const xkV3& b) {
  const xkV3 d = {a.x - b.x, a.y - b.y, a.z - b.z};
  return xk_V3_Dot(d, d);
}
float xk_V3_Distance(const xkV3& a, const xkV3& b);

// In place a/|a|; a vector shorter than 2^-23 becomes (0, 0, 1).
void xk_V3_Normalise(xkV3* a);
// out = a/|a| without a zero test (a zero vector gives non-finite components).
void xk_V3_NormaliseInto(xkV3* out, const xkV3& a);

// Per component: steps v towards zero by r when they have the same sign, stopping at zero;
// a component whose step has the opposite sign is left alone.
void xk_V3_ReduceTowardsZero(xkV3* v, const xkV3& r);

// Rotations about the coordinate axes (counter-clockwise looking down the axis).
void xk_V3_RotateX(xkV3* v, float degrees);
void xk_V3_AssignRotatedX(xkV3* v, float degrees);
void xk_V3_RotateY(xkV3* v, float degrees);
void xk_V3_RotateZ(xkV3* v, float degrees);
void xk_V3_RotateXInto(xkV3* out, const xkV3& v, float degrees);
void xk_V3_RotateYInto(xkV3* out, const xkV3& v, float degrees);
void xk_V3_RotateZInto(xkV3* out, const xkV3& v, float degrees);
// The same with exact values at exactly 0, 90, 180 and 270 degrees.
void xk_V3_RotateXExact(xkV3* v, float degrees);
void xk_V3_RotateYExact(xkV3* v, float degrees);
void xk_V3_RotateZExact(xkV3* v, float degrees);
// Exact X rotation by ax, then Y by ay, then Z by az.
void xk_V3_RotateEulerXYZExact(xkV3* v, float ax, float ay, float az);
// out = v rotated about axis (need not be unit) by degrees.
void xk_V3_RotateAboutAxisInto(xkV3* out, const xkV3& v, const xkV3& axis, float degrees);

// ---- xkV2

inline void xk_V2_Set(xkV2* v, float x, float y) { *v = {x, y}; }
inline void xk_V2_SetZero(xkV2* v) { *v = {0.0f, 0.0f}; }
inline void xk_V2_Copy(xkV2* out, const xkV2& a) { *out = a; }
// A shared constant (0.5, 0.5).
const xkV2* xk_V2_GetHalf();
inline void xk_V2_Add(xkV2* a, const xkV2& b) { a->x += b.x; a->y += b.y; }
inline void xk_V2_Subtract(xkV2* a, const xkV2& b) { a->x -= b.x; a->y -= b.y; }
inline void xk_V2_AddInto(xkV2* out, const xkV2& a, const xkV2& b) { *out = {a.x + b.x, a.y + b.y}; }
inline void xk_V2_SubtractInto(xkV2* out, const xkV2& a, const xkV2& b) { *out = {a.x - b.x, a.y - b.y}; }
inline void xk_V2_Scale(xkV2* a, float s) { a->x *= s; a->y *= s; }
inline void xk_V2_ScaleInto(xkV2* out, const xkV2& a, float s) { *out = {a.x * s, a.y * s}; }
inline void xk_V2_AddScaled(xkV2* a, const xkV2& b, float s) { a->x += s * b.x; a->y += s * b.y; }
inline float xk_V2_Dot(const xkV2& a, const xkV2& b) { return a.x * b.x + a.y * b.y; }
inline float xk_V2_LengthSquared(const xkV2& a) { return xk_V2_Dot(a, a); }
float xk_V2_Length(const xkV2& a);
// a/|a| without a zero test (a zero vector gives non-finite components).
void xk_V2_Normalise(xkV2* a);
void xk_V2_NormaliseInto(xkV2* out, const xkV2& a);
void xk_V2_Rotate(xkV2* v, float degrees);
void xk_V2_RotateInto(xkV2* out, const xkV2& v, float degrees);

// ---- xkV4 (also copies xkQuat and xkPlane, which share its layout)

inline void xk_V4_Set(xkV4* v, float x, float y, float z, float w) { *v = {x, y, z, w}; }
inline void xk_V4_SetV3W(xkV4* v, const xkV3& a, float w) { *v = {a.x, a.y, a.z, w}; }
inline void xk_V4_Copy(xkV4* out, const xkV4& a) { *out = a; }
inline void xk_V4_Scale(xkV4* a, float s) { a->x *= s; a->y *= s; a->z *= s; a->w *= s; }

}  // namespace XK
