/*
 * Builds and combines 3x3 rotations for row vectors. A product a*b applies a first, so the Pre
 * functions act in the matrix's own axes and the Post ones in the outer axes. Single-axis
 * rotations pair a layout setter with a sine and cosine routine through Rotation. The look-at
 * functions end in xk_M33_LookAlong, which makes an orthonormal basis from a direction and an up
 * vector and has fallbacks for degenerate input.
 */
#include <cmath>

// Assignments through an xkM33* write only the nine rotation floats, so an xkM34 passed
// here keeps its translation.

#include "engine/maths/maths_local.h"
#include "engine/maths/matrix.h"
#include "engine/maths/scalar.h"
#include "engine/maths/vector.h"

namespace XK {

// dst must not be src: element [0][1] would be overwritten before it is read for [1][0].
void xk_M33_TransposeInto(xkM33* dst, const xkM33& src) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) dst->m[i][j] = src.m[j][i];
}

void xk_M33_Mul(xkM33* out, const xkM33& a, const xkM33& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      out->m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
}

void xk_M33_PreMul(xkM33* m, const xkM33& a) {
  // xk_M33_Mul writes its output while still reading both operands, so the product is formed in a
  // local first.
  xkM33 r;
  xk_M33_Mul(&r, a, *m);
  *m = r;
}

void xk_M33_PreScale(xkM33* m, float sx, float sy, float sz) {
  const float s[3] = {sx, sy, sz};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m->m[i][j] *= s[i];
}

// Row i of each setter is the image of axis i. A positive turn carries Y towards Z here, Z towards
// X in SetRotY and X towards Y in SetRotZ.
static void SetRotX(xkM33* m, float s, float c) { *m = {{{1, 0, 0}, {0, c, s}, {0, -s, c}}}; }
static void SetRotY(xkM33* m, float s, float c) { *m = {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}}; }
static void SetRotZ(xkM33* m, float s, float c) { *m = {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}}; }

using RotationSetter = void (*)(xkM33*, float, float);
using SinCos = void (*)(float, float*, float*);

static xkM33 Rotation(RotationSetter set, SinCos sinCos, float degrees) {
  float s, c;
  sinCos(degrees, &s, &c);
  xkM33 r;
  set(&r, s, c);
  return r;
}

void xk_M33_SetRotationX(xkM33* m, float degrees) { *m = Rotation(SetRotX, SinCosDeg, degrees); }
void xk_M33_SetRotationY(xkM33* m, float degrees) { *m = Rotation(SetRotY, SinCosDeg, degrees); }
void xk_M33_SetRotationZ(xkM33* m, float degrees) { *m = Rotation(SetRotZ, SinCosDeg, degrees); }
void xk_M33_SetRotationXExact(xkM33* m, float degrees) { *m = Rotation(SetRotX, SinCosDegExact, degrees); }
void xk_M33_SetRotationYExact(xkM33* m, float degrees) { *m = Rotation(SetRotY, SinCosDegExact, degrees); }
void xk_M33_SetRotationZExact(xkM33* m, float degrees) { *m = Rotation(SetRotZ, SinCosDegExact, degrees); }

void xk_M33_PreRotateX(xkM33* m, float degrees) { xk_M33_PreMul(m, Rotation(SetRotX, SinCosDeg, degrees)); }
void xk_M33_PreRotateY(xkM33* m, float degrees) { xk_M33_PreMul(m, Rotation(SetRotY, SinCosDeg, degrees)); }
void xk_M33_PreRotateZ(xkM33* m, float degrees) { xk_M33_PreMul(m, Rotation(SetRotZ, SinCosDeg, degrees)); }

static void PostMul33(xkM33* m, const xkM33& a) {
  xkM33 r;
  xk_M33_Mul(&r, *m, a);
  *m = r;
}

void xk_M33_PostRotateYExact(xkM33* m, float degrees) { PostMul33(m, Rotation(SetRotY, SinCosDegExact, degrees)); }
void xk_M33_PostRotateZExact(xkM33* m, float degrees) { PostMul33(m, Rotation(SetRotZ, SinCosDegExact, degrees)); }

// The result is Rx*Ry*Rz: a vector turns about the fixed X axis first, then Y, then Z. The first
// call overwrites m, and reordering the other two changes the rotation.
void xk_M33_FromEulerXYZExact(xkM33* m, float ax, float ay, float az) {
  xk_M33_SetRotationXExact(m, ax);
  xk_M33_PostRotateYExact(m, ay);
  xk_M33_PostRotateZExact(m, az);
}

void xk_M33_SetAxisRotation(xkM33* m, const xkV3& axis, float degrees) {
  xkV3 n;
  xk_V3_NormaliseInto(&n, axis);
  float s, c;
  SinCosDeg(degrees, &s, &c);
  xk_M33_SetAxisRotationSinCos(m, n, s, c);
}

// n must be a unit vector, and s and c must belong to one angle, or the result is no rotation.
// With n = (0, 0, 1) the first row is (c, s, 0), as in SetRotZ.
void xk_M33_SetAxisRotationSinCos(xkM33* m, const xkV3& n, float s, float c) {
  const float t = 1.0f - c;
  *m = {{{c + t * n.x * n.x, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y},
         {t * n.x * n.y - s * n.z, c + t * n.y * n.y, t * n.y * n.z + s * n.x},
         {t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, c + t * n.z * n.z}}};
}

void xk_M33_RotationBetween(xkM33* out, const xkV3& from, const xkV3& to) {
  xkV3 a;
  xk_V3_Cross(&a, from, to);
  const float len = xk_V3_Length(a);
  const float dot = xk_V3_Dot(from, to);
  xkV3 axis = {0.0f, 1.0f, 0.0f};
  if (len >= kEpsilon) xk_V3_ScaleInto(&axis, a, 1.0f / len);
  // len and dot both carry the factor |from|*|to|, which cancels in the arctangent, so the inputs
  // need not be unit vectors. When they point the same way the angle is near zero and the default
  // axis hardly matters.
  xk_M33_SetAxisRotation(out, axis, xk_ATan2(len, dot) * kRadToDeg);
}

// The part of w perpendicular to the unit z.
static xkV3 Perpendicular(const xkV3& w, const xkV3& z) {
  xkV3 r;
  xk_V3_AddScaledInto(&r, w, z, -xk_V3_Dot(w, z));
  return r;
}

void xk_M33_LookAlong(xkM33* out, const xkV3& up, const xkV3& dir) {
  // X is the direction used when dir is too short to normalise, as when xk_M33_LookAt gets equal
  // points.
  xkV3 z = {1.0f, 0.0f, 0.0f};
  if (xk_V3_LengthSquared(dir) > kEpsilonSquared) xk_V3_NormaliseInto(&z, dir);
  xkV3 y = Perpendicular(up, z);
  // This compares a squared length, so with a unit up the fallback starts when the perpendicular
  // part is shorter than about 0.00035.
  if (xk_V3_LengthSquared(y) < kEpsilon) {
    // Up is parallel to the view: take z turned a quarter about X instead. That is z itself
    // when z lies along X, and then the world up is perpendicular.
    xkV3 w;
    xk_V3_RotateXInto(&w, z, 90.0f);
    y = Perpendicular(w, z);
    if (xk_V3_LengthSquared(y) < kEpsilon) y = Perpendicular({0.0f, 1.0f, 0.0f}, z);
  }
  xk_V3_NormaliseInto(&y, y);
  xkV3 x;
  // y and z are already perpendicular unit vectors, so x needs no normalising, and this operand
  // order keeps the determinant at +1.
  xk_V3_Cross(&x, y, z);
  *out = {{{x.x, x.y, x.z}, {y.x, y.y, y.z}, {z.x, z.y, z.z}}};
}

void xk_M33_LookAt(xkM33* out, const xkV3& to, const xkV3& from, float roll) {
  xkV3 dir;
  xk_V3_SubtractInto(&dir, to, from);
  xk_M33_LookAlong(out, *xk_V3_GetUp(), dir);
  // Applied first, the roll turns the basis about its own Z row, so the viewing direction stays
  // put.
  if (roll != 0.0f) xk_M33_PreRotateZ(out, roll);
}

void xk_M33_LookAtTarget(xkM33* out, const xkV3& to, const xkV3& from, float roll) { xk_M33_LookAt(out, to, from, roll); }

// Expands along the first column (a, d, g) of the rows (a, b, c), (d, e, f), (g, h, i). A diagonal
// of 2, 3, 4 gives 2 * (3 * 4) = 24.
float xk_Det3(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  return a * (e * i - f * h) - d * (b * i - c * h) + g * (b * f - c * e);
}

}  // namespace XK
