/*
 * Adds a translation row to the 3x3 rotations and supplies the rigid-transform operations on the
 * pair. Setters write the 3x3 part through the xk_M33 functions, which leave the translation
 * alone, and then clear it separately. The inverse-mapping functions use the transpose as the
 * inverse, which holds only for orthonormal matrices; xk_M34_RelativePair uses the general
 * xk_M34_Invert instead. Operations applied before the matrix leave its translation unchanged,
 * while those applied after it change the translation too.
 */
#include <cmath>

#include "engine/maths/maths_local.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"

namespace XK {

void xk_M34_SetIdentity(xkM34* m) { *m = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}}; }

const xkM34* xk_M34_GetIdentity() {
  static const xkM34 identity = {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}};
  return &identity;
}

void xk_M34_MulInPlace(xkM34* m, const xkM34& a) {
  xkM34 r;
  xk_M34_Mul(&r, *m, a);
  *m = r;
}

void xk_M34_PreMul(xkM34* m, const xkM34& a) {
  xkM34 r;
  xk_M34_Mul(&r, a, *m);
  *m = r;
}

void xk_M34_TransformPointInPlace(xkV3* p, const xkM34& m) { xk_M34_TransformPoint(p, *p, m); }

static xkV3 Row(const xkM33& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }

// (v.X, v.Y, v.Z): v through the transposed rotation.
static xkV3 MapByTransposed(const xkV3& v, const xkM33& m) {
  return {xk_V3_Dot(v, Row(m, 0)), xk_V3_Dot(v, Row(m, 1)), xk_V3_Dot(v, Row(m, 2))};
}

void xk_M34_InverseRotateVector(xkV3* out, const xkV3& v, const xkM34& m) { *out = MapByTransposed(v, m); }

// The translation comes off before the rotation is undone. If X maps to (0, 1, 0) and t is (1, 0,
// 0), the point (1, 1, 0) becomes (0, 1, 0) and then (1, 0, 0).
void xk_M34_InverseTransformPoint(xkV3* out, const xkV3& p, const xkM34& m) {
  xkV3 d;
  xk_V3_SubtractInto(&d, p, m.t);
  *out = MapByTransposed(d, m);
}

// From q = p*R + t follows p = q*R' - t*R', with R' the transpose; hence the negated translation.
// out must not be m, whose rotation is read again after out's has been written.
void xk_M34_InvertOrthonormal(xkM34* out, const xkM34& m) {
  xk_M33_TransposeInto(out, m);
  out->t = MapByTransposed(m.t, m);
  xk_V3_Negate(&out->t);
}

// Expresses b in the frame of a, that is b followed by the inverse of a, without forming that
// inverse. a must be orthonormal and must not be out, since its rows are read on every pass and
// again for the translation.
void xk_M34_ToLocalFrame(xkM34* out, const xkM34& a, const xkM34& b) {
  for (int i = 0; i < 3; ++i) {
    const xkV3 r = MapByTransposed(Row(b, i), a);
    out->m[i][0] = r.x;
    out->m[i][1] = r.y;
    out->m[i][2] = r.z;
  }
  xkV3 d;
  xk_V3_SubtractInto(&d, b.t, a.t);
  out->t = MapByTransposed(d, a);
}

// out is b relative to a, and a null pointer counts as identity. With pure translations of 1 for a
// and 4 for b along X, out moves by 3 and outInverse by -3. When only a is given, its inverse goes
// to out and a itself already serves as outInverse.
void xk_M34_RelativePair(xkM34* out, xkM34* outInverse, const xkM34* a, const xkM34* b) {
  if (a && b) {
    xkM34 aInverse;
    xk_M34_Invert(&aInverse, *a);
    xk_M34_Mul(out, *b, aInverse);
    xk_M34_Invert(outInverse, *out);
  } else if (b) {
    *out = *b;
    xk_M34_Invert(outInverse, *b);
  } else if (a) {
    xk_M34_Invert(out, *a);
    *outInverse = *a;
  } else {
    xk_M34_SetIdentity(out);
    xk_M34_SetIdentity(outInverse);
  }
}

void xk_M34_SetScale(xkM34* m, float sx, float sy, float sz) { *m = {{{{sx, 0, 0}, {0, sy, 0}, {0, 0, sz}}}, {0, 0, 0}}; }

void xk_M34_PreScale(xkM34* m, float sx, float sy, float sz) { xk_M33_PreScale(m, sx, sy, sz); }

void xk_M34_PreScaleInto(xkM34* dst, const xkM34& src, float sx, float sy, float sz) {
  *dst = src;
  xk_M33_PreScale(dst, sx, sy, sz);
}

void xk_M34_PostScale(xkM34* m, float sx, float sy, float sz) {
  for (int i = 0; i < 3; ++i) {
    m->m[i][0] *= sx;
    m->m[i][1] *= sy;
    m->m[i][2] *= sz;
  }
  m->t.x *= sx;
  m->t.y *= sy;
  m->t.z *= sz;
}

void xk_M34_Translate(xkM34* m, float x, float y, float z) { xk_V3_Add(&m->t, {x, y, z}); }

// The offset goes through m's rows, so any scale in them also scales the move.
void xk_M34_TranslateLocal(xkM34* m, float x, float y, float z) { xk_V3_Add(&m->t, MapByM33({x, y, z}, *m)); }

void xk_M34_SetRotationX(xkM34* m, float degrees) {
  xk_M33_SetRotationX(m, degrees);
  m->t = {0, 0, 0};
}

void xk_M34_SetRotationY(xkM34* m, float degrees) {
  xk_M33_SetRotationY(m, degrees);
  m->t = {0, 0, 0};
}

void xk_M34_SetRotationZ(xkM34* m, float degrees) {
  xk_M33_SetRotationZ(m, degrees);
  m->t = {0, 0, 0};
}

// A rotation applied first leaves the translation row alone.
void xk_M34_PreRotateX(xkM34* m, float degrees) { xk_M33_PreRotateX(m, degrees); }
void xk_M34_PreRotateY(xkM34* m, float degrees) { xk_M33_PreRotateY(m, degrees); }
void xk_M34_PreRotateZ(xkM34* m, float degrees) { xk_M33_PreRotateZ(m, degrees); }

// A rotation applied last also swings the translation about the origin, so this needs the full
// product, unlike the pre-rotations.
void xk_M34_PostRotateY(xkM34* m, float degrees) {
  xkM34 r;
  xk_M34_SetRotationY(&r, degrees);
  xk_M34_MulInPlace(m, r);
}

// The rotation must be set first, since that clears the translation from which the pivot
// correction starts.
void xk_M34_SetAxisRotationAboutPoint(xkM34* m, const xkV3& axis, float degrees, const xkV3& pivot) {
  xk_M34_SetAxisRotation(m, axis, degrees);
  xk_M34_ApplyAboutPoint(m, pivot);
}

void xk_M34_ApplyAboutPoint(xkM34* m, const xkV3& p) {
  xk_V3_Subtract(&m->t, MapByM33(p, *m));
  xk_V3_Add(&m->t, p);
}

void xk_M34_SetAxisRotation(xkM34* m, const xkV3& axis, float degrees) {
  xk_M33_SetAxisRotation(m, axis, degrees);
  m->t = {0, 0, 0};
}

void xk_M34_PreRotateAxis(xkM34* m, const xkV3& axis, float degrees) {
  xkM33 r;
  xk_M33_SetAxisRotation(&r, axis, degrees);
  xk_M33_PreMul(m, r);
}

void xk_M34_SetRotationBetween(xkM34* m, const xkV3& from, const xkV3& to) {
  xk_M33_RotationBetween(m, from, to);
  m->t = {0, 0, 0};
}

void xk_M34_LookAlong(xkM34* m, const xkV3& up, const xkV3& dir, bool clearTranslation) {
  xk_M33_LookAlong(m, up, dir);
  if (clearTranslation) m->t = {0, 0, 0};
}

bool xk_M34_IsIdentity(const xkM34& m) {
  const xkM34& id = *xk_M34_GetIdentity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!(std::fabs(m.m[i][j] - id.m[i][j]) < kEpsilon)) return false;
  return std::fabs(m.t.x) < kEpsilon && std::fabs(m.t.y) < kEpsilon && std::fabs(m.t.z) < kEpsilon;
}

// Keeps the direction of row 0, takes z perpendicular to rows 0 and 1, and rebuilds y from those
// two. Row 2 is never read, so a mirrored source comes out right-handed. Rows (2, 0, 0) and (1, 1,
// 0) give x = (1, 0, 0), z = (0, 0, 1) and y = (0, 1, 0). dst keeps its own translation.
void xk_M34_Orthonormalise(xkM34* dst, const xkM34& src) {
  const xkV3 srcY = Row(src, 1);
  xkV3 x, y, z;
  xk_V3_NormaliseInto(&x, Row(src, 0));
  xk_V3_Cross(&z, x, srcY);
  xk_V3_Cross(&y, z, x);
  xk_V3_NormaliseInto(&y, y);
  xk_V3_NormaliseInto(&z, z);
  xkM33 r = {{{x.x, x.y, x.z}, {y.x, y.y, y.z}, {z.x, z.y, z.z}}};
  xk_M33_Copy(dst, r);
}

void xk_M34_OrthonormaliseInPlace(xkM34* m) { xk_M34_Orthonormalise(m, *m); }

void xk_M34_OrthonormaliseInto(xkM34* dst, const xkM34& src) {
  xk_M34_Orthonormalise(dst, src);
  dst->t = src.t;
}

}  // namespace XK
