/*
 * Rotates vectors by quaternions, composes, blends and converts them, and builds rigid transforms
 * and Euler conversion on top. Composition goes through Hamilton, whose right operand applies
 * first, so the callers that take (first, second) swap their arguments. Matrix slerp converts both
 * ends to quaternions, interpolates and converts back. The matrices hold the images of the axes as
 * rows, and the conversions in both directions depend on that layout.
 */
#include "engine/maths/quat.h"

#include <cmath>

#include "engine/maths/maths_local.h"
#include "engine/maths/scalar.h"
#include "engine/maths/vector.h"

namespace XK {

// Two quaternion products written out. Every component of v is read before out is written, so out
// may be v.
void xk_Quat_RotateVector(xkV3* out, const xkV3& v, const xkQuat& q) {
  // p = q (x) (v, 0), whose scalar part is -l; then out = p (x) q*.
  const float px = q.w * v.x + q.y * v.z - q.z * v.y;
  const float py = q.w * v.y + q.z * v.x - q.x * v.z;
  const float pz = q.w * v.z + q.x * v.y - q.y * v.x;
  const float l = q.x * v.x + q.y * v.y + q.z * v.z;
  *out = {q.w * px + q.x * l - q.z * py + q.y * pz,
          q.w * py + q.y * l - q.x * pz + q.z * px,
          q.w * pz + q.z * l - q.y * px + q.x * py};
}

void xk_Quat_InverseRotateVector(xkV3* out, const xkV3& v, const xkQuat& q) {
  // -q is the same rotation as q*, so negating the scalar part inverts the rotation.
  xk_Quat_RotateVector(out, v, {q.x, q.y, q.z, -q.w});
}

void xk_Quat_Conjugate(xkQuat* q) { xk_Quat_ConjugateInto(q, *q); }

void xk_Quat_ConjugateInto(xkQuat* out, const xkQuat& q) { *out = {-q.x, -q.y, -q.z, q.w}; }

// The Hamilton product a (x) b: rotates by b first, then by a.
static xkQuat Hamilton(const xkQuat& a, const xkQuat& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

void xk_Quat_Mul(xkQuat* out, const xkQuat& first, const xkQuat& second) { *out = Hamilton(second, first); }

void xk_Quat_LeftMul(xkQuat* q, const xkQuat& a) { *q = Hamilton(a, *q); }

void xk_Quat_RightMul(xkQuat* q, const xkQuat& a) { *q = Hamilton(*q, a); }

static float Dot4(const xkQuat& a, const xkQuat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

void xk_Quat_Normalise(xkQuat* q) {
  const float len = std::sqrt(Dot4(*q, *q));
  // Only an exactly zero length is caught here; it would otherwise divide by zero.
  if (len == 0.0f) {
    *q = {0.0f, 0.0f, 0.0f, 1.0f};
    return;
  }
  *q = {q->x / len, q->y / len, q->z / len, q->w / len};
}

static xkQuat Blend(const xkQuat& a, float wa, const xkQuat& b, float wb) {
  return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

void xk_Quat_Nlerp(xkQuat* out, const xkQuat& a, const xkQuat& b, float t) {
  // b and -b are the same rotation, so a negative dot product flips the sign of b's weight to take
  // the shorter way. With t = 0.25 the blend is then 0.75a - 0.25b.
  const float s = Dot4(a, b) < 0.0f ? -t : t;
  *out = Blend(a, 1.0f - t, b, s);
  xk_Quat_Normalise(out);
}

void xk_Quat_Slerp(xkQuat* out, const xkQuat& a, const xkQuat& b, float t, int16_t halfTurns) {
  float c = Dot4(a, b);
  xkQuat end = b;
  if (c < 0.0f) {
    c = -c;
    end = {-b.x, -b.y, -b.z, -b.w};
  }
  float wa, wb;
  // Close to c = 1 the sine below nears zero, so plain linear weights take over and halfTurns
  // plays no part. A c rounded slightly above 1 also lands there, which keeps it away from the arc
  // cosine.
  if (1.0f - c > 0.00001f) {
    const float theta = xk_ACos(c) * kRadToDeg;
    // theta is the angle between the quaternions, half the angle between the rotations. With theta
    // = 60, t = 1 and halfTurns = 1, phi is 240, so wa = 0 and wb = -1: the result is -end, the
    // same rotation as end.
    const float phi = t * (static_cast<float>(halfTurns) * 180.0f + theta);
    const float sinTheta = xk_SinDeg(theta);
    wa = xk_SinDeg(theta - phi) / sinTheta;
    wb = xk_SinDeg(phi) / sinTheta;
  } else {
    wa = 1.0f - c * t;
    wb = t;
  }
  *out = Blend(a, wa, end, wb);
}

void xk_Quat_ToM33(xkM33* out, const xkQuat& q) {
  const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
  const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  *out = {{{1.0f - (yy + zz), xy + wz, xz - wy},
           {xy - wz, 1.0f - (xx + zz), yz + wx},
           {xz + wy, yz - wx, 1.0f - (xx + yy)}}};
}

void xk_Quat_ToM34(xkM34* out, const xkQuat& q) {
  xk_Quat_ToM33(out, q);
  out->t = {0.0f, 0.0f, 0.0f};
}

void xk_M33_ToQuat(xkQuat* dst, const xkM33& m) {
  const float tr = m.m[0][0] + m.m[1][1] + m.m[2][2];
  if (tr >= 0.0f) {
    // For a rotation the trace is 4w*w - 1, so r is 2w. It is at least 1 in this branch, so the
    // division is sound.
    const float r = std::sqrt(tr + 1.0f);
    const float f = 0.5f / r;
    *dst = {(m.m[1][2] - m.m[2][1]) * f, (m.m[2][0] - m.m[0][2]) * f, (m.m[0][1] - m.m[1][0]) * f, r * 0.5f};
    return;
  }
  static const int kNext[3] = {1, 2, 0};
  // With a negative trace w is small, so the largest diagonal element picks the largest of x, y
  // and z to divide by. A half turn about x has the diagonal (1, -1, -1): i = 0, r = 2, and the
  // result is (1, 0, 0, 0).
  int i = 0;
  if (m.m[0][0] < m.m[1][1]) i = 1;
  if (m.m[2][2] > m.m[i][i]) i = 2;
  // j and k follow i cyclically, which keeps the sign of the w term right for each choice of i.
  const int j = kNext[i];
  const int k = kNext[j];
  const float r = std::sqrt(m.m[i][i] - (m.m[k][k] + m.m[j][j]) + 1.0f);
  const float f = 0.5f / r;
  float q[3];
  q[i] = r * 0.5f;
  q[j] = (m.m[j][i] + m.m[i][j]) * f;
  q[k] = (m.m[k][i] + m.m[i][k]) * f;
  *dst = {q[0], q[1], q[2], (m.m[j][k] - m.m[k][j]) * f};
}

void xk_Quat_FromM33(xkQuat* dst, const xkM33& m) { xk_M33_ToQuat(dst, m); }

void xk_M33_Slerp(xkM33* out, const xkM33& a, const xkM33& b, float t, int16_t halfTurns) {
  xkQuat qa, qb, q;
  xk_M33_ToQuat(&qa, a);
  xk_M33_ToQuat(&qb, b);
  xk_Quat_Slerp(&q, qa, qb, t, halfTurns);
  xk_Quat_ToM33(out, q);
}

void xk_QuatPos_TransformPoint(xkV3* out, const xkV3& p, const xkQuatPos& tr) {
  xk_Quat_RotateVector(out, p, tr.q);
  xk_V3_Add(out, tr.t);
}

void xk_QuatPos_InverseTransformPoint(xkV3* out, const xkV3& p, const xkQuatPos& tr) {
  xkV3 d;
  xk_V3_SubtractInto(&d, p, tr.t);
  xk_Quat_InverseRotateVector(out, d, tr.q);
}

void xk_QuatPos_Invert(xkQuatPos* out, const xkQuatPos& tr) {
  xkQuatPos r;
  xk_Quat_ConjugateInto(&r.q, tr.q);
  // Undoing p -> R(p) + t gives R^-1(p) - R^-1(t), so the translation is turned by the conjugate
  // and then negated.
  xk_Quat_RotateVector(&r.t, tr.t, r.q);
  xk_V3_Negate(&r.t);
  *out = r;
}

void xk_QuatPos_Mul(xkQuatPos* out, const xkQuatPos& first, const xkQuatPos& second) {
  xkQuatPos r;
  r.q = Hamilton(second.q, first.q);
  // second also acts on first's translation, so that is rotated before second.t is added. The
  // local r lets out be either operand.
  xk_Quat_RotateVector(&r.t, first.t, second.q);
  xk_V3_Add(&r.t, second.t);
  *out = r;
}

void xk_QuatPos_ToM34(xkM34* out, const xkQuatPos& tr) {
  xk_Quat_ToM33(out, tr.q);
  out->t = tr.t;
}

void xk_M34_ToQuatPos(xkQuatPos* out, const xkM34& m) {
  xk_M33_ToQuat(&out->q, m);
  out->t = m.t;
}

void xk_Euler_ToQuat(xkQuat* out, const xkEulerAngles& e) {
  // Component indices (i, j, k) by the first axis and the parity bit.
  static const int kAxes[8][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 0, 0},
                                  {0, 2, 1}, {1, 0, 2}, {2, 1, 0}, {0, 0, 0}};
  // Rows 3 and 7 are fillers, since an axis code of 3 names no axis.
  const int* axes = kAxes[e.order & 7];
  const int i = axes[0], j = axes[1], k = axes[2];
  const bool odd = (e.order & 4) != 0;
  const bool repeat = (e.order & 8) != 0;
  const bool rotating = (e.order & 16) != 0;

  // A rotating frame gives the same rotation as a fixed frame with the first and last angles
  // exchanged.
  const float ti = (rotating ? e.a2 : e.a0) * 0.5f;
  float tj = e.a1 * 0.5f;
  const float th = (rotating ? e.a0 : e.a2) * 0.5f;
  // An odd axis order is left-handed, so the middle angle is negated here and component j is
  // negated back at the end.
  if (odd) tj = -tj;
  float ci, si, cj, sj, ch, sh;
  SinCosDeg(ti, &si, &ci);
  SinCosDeg(tj, &sj, &cj);
  SinCosDeg(th, &sh, &ch);
  const float cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;

  float q[3] = {0.0f, 0.0f, 0.0f};
  float w;
  if (repeat) {
    // The first and last turns share axis i, so with no middle angle they add up: 30 and 60
    // degrees give q[i] = sin 45, a turn of 90.
    q[i] = cj * (cs + sc);
    q[j] = sj * (cc + ss);
    q[k] = sj * (cs - sc);
    w = cj * (cc - ss);
  } else {
    q[i] = cj * sc - sj * cs;
    q[j] = cj * ss + sj * cc;
    q[k] = cj * cs - sj * sc;
    w = cj * cc + sj * ss;
  }
  if (odd) q[j] = -q[j];
  *out = {q[0], q[1], q[2], w};
}

}  // namespace XK
