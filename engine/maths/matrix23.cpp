/*
 * Builds, combines, inverts and applies 2D affine transforms held as six floats. Linear carries a
 * vector through the 2x2 part, and the pivot, local move, product, inverse and point functions
 * build on it and treat the translation separately. In-place products go through a local result,
 * because xk_M23_Mul needs a destination distinct from its operands.
 */
#include "engine/maths/matrix23.h"

#include <cmath>

#include "engine/maths/maths_local.h"

namespace XK {

void xk_M23_SetIdentity(xkM23* m) { *m = {1, 0, 0, 1, 0, 0}; }

const xkM23* xk_M23_GetIdentity() {
  static const xkM23 identity = {1, 0, 0, 1, 0, 0};
  return &identity;
}

void xk_M23_SetTranslation(xkM23* m, float x, float y) { *m = {1, 0, 0, 1, x, y}; }

void xk_M23_SetScale(xkM23* m, float sx, float sy) { *m = {sx, 0, 0, sy, 0, 0}; }

void xk_M23_SetRotationPart(xkM23* m, float degrees) {
  float s, c;
  SinCosDeg(degrees, &s, &c);
  m->m00 = c;
  m->m01 = s;
  m->m10 = -s;
  m->m11 = c;
}

void xk_M23_SetRotation(xkM23* m, float degrees) {
  xk_M23_SetRotationPart(m, degrees);
  m->tx = m->ty = 0.0f;
}

// The order matters: xk_M23_SetRotation zeroes the translation and the pivot step builds on that
// zero. For 180 degrees about (1, 0) the pivot turns to (-1, 0), so tx becomes 0 + 1 + 1 = 2 and
// the pivot maps back to (1, 0).
void xk_M23_SetRotationAbout(xkM23* m, float degrees, const xkV2& p) {
  xk_M23_SetRotation(m, degrees);
  xk_M23_ApplyAboutPoint(m, p);
}

// p through the linear part only.
static xkV2 Linear(const xkV2& p, const xkM23& m) { return {p.x * m.m00 + p.y * m.m10, p.x * m.m01 + p.y * m.m11}; }

void xk_M23_ApplyAboutPoint(xkM23* m, const xkV2& p) {
  const xkV2 l = Linear(p, *m);
  m->tx = m->tx - l.x + p.x;
  m->ty = m->ty - l.y + p.y;
}

void xk_M23_PreScale(xkM23* m, float sx, float sy) {
  m->m00 *= sx;
  m->m01 *= sx;
  m->m10 *= sy;
  m->m11 *= sy;
}

void xk_M23_Translate(xkM23* m, float x, float y) {
  m->tx += x;
  m->ty += y;
}

void xk_M23_TranslateLocal(xkM23* m, float x, float y) {
  const xkV2 l = Linear({x, y}, *m);
  m->tx += l.x;
  m->ty += l.y;
}

void xk_M23_Mul(xkM23* out, const xkM23& a, const xkM23& b) {
  const xkV2 r0 = Linear({a.m00, a.m01}, b);
  const xkV2 r1 = Linear({a.m10, a.m11}, b);
  const xkV2 t = Linear({a.tx, a.ty}, b);
  *out = {r0.x, r0.y, r1.x, r1.y, t.x + b.tx, t.y + b.ty};
}

void xk_M23_PreMul(xkM23* m, const xkM23& a) {
  xkM23 r;
  xk_M23_Mul(&r, a, *m);
  *m = r;
}

void xk_M23_PostMul(xkM23* m, const xkM23& a) {
  xkM23 r;
  xk_M23_Mul(&r, *m, a);
  *m = r;
}

bool xk_M23_Invert(xkM23* dst, const xkM23& src) {
  const float det = src.m00 * src.m11 - src.m10 * src.m01;
  // The limit is absolute, so small scales are refused too: a uniform 0.0003 has a determinant of
  // about 9e-8.
  if (std::fabs(det) < kEpsilon) return true;
  xkM23 r = {src.m11 / det, -src.m01 / det, -src.m10 / det, src.m00 / det, 0, 0};
  // The old translation must be undone through the inverse linear part: with scale 2 and tx = 6, r
  // halves and tx becomes -3.
  const xkV2 t = Linear({src.tx, src.ty}, r);
  r.tx = -t.x;
  r.ty = -t.y;
  *dst = r;
  return false;
}

void xk_M23_TransformPoint(xkV2* out, const xkV2& p, const xkM23& m) {
  const xkV2 l = Linear(p, m);
  *out = {l.x + m.tx, l.y + m.ty};
}

void xk_M23_TransformPointInPlace(xkV2* p, const xkM23& m) { xk_M23_TransformPoint(p, *p, m); }

}  // namespace XK
