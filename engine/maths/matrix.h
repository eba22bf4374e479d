#pragma once
// Affine (xkM34) and square (xkM33) 3D matrices. Layout and conventions in
// engine/maths/types.h: rows X, Y, Z then translation t, row vectors, A*B applies A first,
// Pre... puts the new factor first and Post... last, angles in degrees.
//
// Destinations must differ from the operands unless the operation works in place. Every
// operation may be called from any thread; xk_M34_GetIdentity returns a shared record.
//
// Inverses. xk_M34_Invert tests singularity relative to the size of the determinant's
// terms (1e-14), so small but valid scales (a lump scaled by 0.001) invert. The in-place
// xk_InverseM34Into tests against 2^-23, absolutely and relatively, and ends the program on
// such a matrix: callers that may meet scaled geometry (relative lump matrices, picking,
// physics) use xk_M34_Invert; xk_InverseM34Into is kept for callers whose matrices are
// rigid. Both raise the fatal report on a singular matrix. xk_M34_Determinant with its
// singular flag lets a caller test first.

#include "engine/maths/types.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace XK {

// ---- xkM34: products, copies and transforms

void xk_M34_SetIdentity(xkM34* m);
// A shared identity matrix; callers must not change it.
const xkM34* xk_M34_GetIdentity();
inline void xk_M34_Copy(xkM34* dst, const xkM34& src) { *dst = src; }
inline void xk_M34_Assign(xkM34* dst, const xkM34& src) { *dst = src; }
// out = a then b. out must differ from a and b.
inline void xk_M34_Mul(xkM34* out, const xkM34& a, const xkM34& b);
// m <- m then a, through a temporary (a may be m).
void xk_M34_MulInPlace(xkM34* m, const xkM34& a);
// m <- a then m, through a temporary (a may be m).
void xk_M34_PreMul(xkM34* m, const xkM34& a);
inline void xk_M34_TransformPoint(xkV3* out, const xkV3& p, const xkM34& m);
void xk_M34_TransformPointInPlace(xkV3* p, const xkM34& m);
// Local direction to world: v.x*X + v.y*Y + v.z*Z.
inline void xk_M34_RotateVector(xkV3* out, const xkV3& v, const xkM34& m);
// (v.X, v.Y, v.Z): the transposed rotation (world to local for an orthonormal matrix).
void xk_M34_InverseRotateVector(xkV3* out, const xkV3& v, const xkM34& m);
// ((p - t).X, (p - t).Y, (p - t).Z).
void xk_M34_InverseTransformPoint(xkV3* out, const xkV3& p, const xkM34& m);
// Inverse of an orthonormal matrix: rotation transposed, translation -(t * R^T).
void xk_M34_InvertOrthonormal(xkM34* out, const xkM34& m);
// b expressed in the frame of the orthonormal a (b then a^-1).
void xk_M34_ToLocalFrame(xkM34* out, const xkM34& a, const xkM34& b);
// out = b then a^-1 and outInverse its inverse (xk_M34_Invert). A null a or b counts as
// the identity.
void xk_M34_RelativePair(xkM34* out, xkM34* outInverse, const xkM34* a, const xkM34* b);

// ---- xkM34: constructors and modifiers

void xk_M34_SetScale(xkM34* m, float sx, float sy, float sz);
// Rows X, Y, Z times sx, sy, sz (the scale applies first); translation unchanged.
void xk_M34_PreScale(xkM34* m, float sx, float sy, float sz);
void xk_M34_PreScaleInto(xkM34* dst, const xkM34& src, float sx, float sy, float sz);
// Columns of all four rows times sx, sy, sz (the scale applies last).
void xk_M34_PostScale(xkM34* m, float sx, float sy, float sz);
// t += (x, y, z): a move applied after m.
void xk_M34_Translate(xkM34* m, float x, float y, float z);
// t += x*X + y*Y + z*Z: a move in m's own axes, applied before m.
void xk_M34_TranslateLocal(xkM34* m, float x, float y, float z);
void xk_M34_SetRotationX(xkM34* m, float degrees);
void xk_M34_SetRotationY(xkM34* m, float degrees);
void xk_M34_SetRotationZ(xkM34* m, float degrees);
// m <- rotation then m.
void xk_M34_PreRotateX(xkM34* m, float degrees);
void xk_M34_PreRotateY(xkM34* m, float degrees);
void xk_M34_PreRotateZ(xkM34* m, float degrees);
// m <- m then rotation (the translation turns too).
void xk_M34_PostRotateY(xkM34* m, float degrees);
// t <- t - p*R + p: m's rotation now acts about the pivot p.
void xk_M34_ApplyAboutPoint(xkM34* m, const xkV3& p);
void xk_M34_SetAxisRotation(xkM34* m, const xkV3& axis, float degrees);
// The axis rotation about an axis through the pivot (xk_M34_SetAxisRotation, then
// xk_M34_ApplyAboutPoint).
void xk_M34_SetAxisRotationAboutPoint(xkM34* m, const xkV3& axis, float degrees, const xkV3& pivot);
void xk_M34_PreRotateAxis(xkM34* m, const xkV3& axis, float degrees);
void xk_M34_SetRotationBetween(xkM34* m, const xkV3& from, const xkV3& to);
// Rotation part from xk_M33_LookAlong; the translation is zeroed only when asked.
void xk_M34_LookAlong(xkM34* m, const xkV3& up, const xkV3& dir, bool clearTranslation);
// True when every element is within 2^-23 of the identity's.
bool xk_M34_IsIdentity(const xkM34& m);
// Re-orthonormalises the rotation part, keeping X's direction; dst's translation is not
// written. dst may be src.
void xk_M34_Orthonormalise(xkM34* dst, const xkM34& src);
void xk_M34_OrthonormaliseInPlace(xkM34* m);
// The same, copying the translation.
void xk_M34_OrthonormaliseInto(xkM34* dst, const xkM34& src);
// Determinant of the rotation part. When singularOut is given it is set when the
// determinant is negligible against the sum of its terms' sizes (or below 1e-14).
float xk_M34_Determinant(const xkM34& m, bool* singularOut = nullptr);
// General inverse; a singular matrix (see xk_M34_Determinant) raises the fatal report.
void xk_M34_Invert(xkM34* dst, const xkM34& src);
// In-place inverse; a determinant below 2^-23, absolutely or relatively, raises the fatal
// report (see the note at the top).
void xk_InverseM34Into(xkM34* m);

// ---- xkM33 (an xkM34 may be passed wherever an xkM33 is read or changed: its rotation part)

inline void xk_M33_Copy(xkM33* dst, const xkM33& src) { *dst = src; }
void xk_M33_TransposeInto(xkM33* dst, const xkM33& src);
// out = a then b. out must differ from a and b.
void xk_M33_Mul(xkM33* out, const xkM33& a, const xkM33& b);
// m <- a then m.
void xk_M33_PreMul(xkM33* m, const xkM33& a);
void xk_M33_PreScale(xkM33* m, float sx, float sy, float sz);
// Inverse by adjugate; no singularity test (a singular matrix gives non-finite elements).
void xk_M33_Invert(xkM33* dst, const xkM33& src);
void xk_M33_SetRotationX(xkM33* m, float degrees);
void xk_M33_SetRotationY(xkM33* m, float degrees);
void xk_M33_SetRotationZ(xkM33* m, float degrees);
// The same with exact values at 0, 90, 180 and 270 degrees.
void xk_M33_SetRotationXExact(xkM33* m, float degrees);
void xk_M33_SetRotationYExact(xkM33* m, float degrees);
void xk_M33_SetRotationZExact(xkM33* m, float degrees);
void xk_M33_PreRotateX(xkM33* m, float degrees);
void xk_M33_PreRotateY(xkM33* m, float degrees);
void xk_M33_PreRotateZ(xkM33* m, float degrees);
// m <- m then the exact rotation.
void xk_M33_PostRotateYExact(xkM33* m, float degrees);
void xk_M33_PostRotateZExact(xkM33* m, float degrees);
// Rx(ax) then Ry(ay) then Rz(az), all exact.
void xk_M33_FromEulerXYZExact(xkM33* m, float ax, float ay, float az);
// Rotation about an axis (need not be unit; a zero axis gives non-finite elements),
// counter-clockwise when the axis points at the viewer.
void xk_M33_SetAxisRotation(xkM33* m, const xkV3& axis, float degrees);
// The rotation about the unit axis by the angle whose sine and cosine are given.
void xk_M33_SetAxisRotationSinCos(xkM33* m, const xkV3& unitAxis, float s, float c);
// The rotation that turns the direction from into to (about Y for opposite directions).
void xk_M33_RotationBetween(xkM33* out, const xkV3& from, const xkV3& to);
// Maps local +Z onto dir and local +Y towards up; with up parallel to dir the up vector
// is replaced by a perpendicular one.
void xk_M33_LookAlong(xkM33* out, const xkV3& up, const xkV3& dir);
// Looks from 'from' towards 'to' with the world up, then rolls about the local Z axis.
void xk_M33_LookAt(xkM33* out, const xkV3& to, const xkV3& from, float roll);
// A second entry with the same arguments; forwards to xk_M33_LookAt.
void xk_M33_LookAtTarget(xkM33* out, const xkV3& to, const xkV3& from, float roll);

// ---- Scalar determinants

inline float xk_Det2(float a, float b, float c, float d) { return a * d - b * c; }
// Rows (a, b, c), (d, e, f), (g, h, i), expanded down the first column.
float xk_Det3(float a, float b, float c, float d, float e, float f, float g, float h, float i);

// ---- The products and transforms inner loops call, inline so they compile to straight
// vector code. The library's users get the library's no-contraction rule with its headers.

inline void xk_M34_Mul(xkM34* out, const xkM34& a, const xkM34& b) {
  // Every element is formed before the first store (out may not be an operand anyway),
  // and stored in place: copying a freshly built local would stall on store forwarding.
  const auto row = [&b](float x, float y, float z) -> xkV3 {
    return {x * b.m[0][0] + y * b.m[1][0] + z * b.m[2][0], x * b.m[0][1] + y * b.m[1][1] + z * b.m[2][1],
            x * b.m[0][2] + y * b.m[1][2] + z * b.m[2][2]};
  };
  const xkV3 r0 = row(a.m[0][0], a.m[0][1], a.m[0][2]);
  const xkV3 r1 = row(a.m[1][0], a.m[1][1], a.m[1][2]);
  const xkV3 r2 = row(a.m[2][0], a.m[2][1], a.m[2][2]);
  const xkV3 t = row(a.t.x, a.t.y, a.t.z);
  const xkV3 bt = b.t;
  out->m[0][0] = r0.x, out->m[0][1] = r0.y, out->m[0][2] = r0.z;
  out->m[1][0] = r1.x, out->m[1][1] = r1.y, out->m[1][2] = r1.z;
  out->m[2][0] = r2.x, out->m[2][1] = r2.y, out->m[2][2] = r2.z;
  out->t = {t.x + bt.x, t.y + bt.y, t.z + bt.z};
}

inline void xk_M34_RotateVector(xkV3* out, const xkV3& v, const xkM34& m) {
  *out = {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

inline void xk_M34_TransformPoint(xkV3* out, const xkV3& p, const xkM34& m) {
#if defined(__SSE2__)
  // The same sums in the same order, three lanes at a time. Each row is read as four
  // floats (the fourth is the next row's first, or t.x), and t as the four floats ending
  // the record, so every read stays inside it.
  const __m128 tail = _mm_loadu_ps(&m.m[2][2]);  // m[2][2], t.x, t.y, t.z
  const __m128 r = _mm_add_ps(
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(p.x), _mm_loadu_ps(m.m[0])),
                            _mm_mul_ps(_mm_set1_ps(p.y), _mm_loadu_ps(m.m[1]))),
                 _mm_mul_ps(_mm_set1_ps(p.z), _mm_loadu_ps(m.m[2]))),
      _mm_shuffle_ps(tail, tail, _MM_SHUFFLE(0, 3, 2, 1)));
  float lanes[4];
  _mm_storeu_ps(lanes, r);
  *out = {lanes[0], lanes[1], lanes[2]};
#else
  *out = {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.t.x,
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.t.y,
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.t.z};
#endif
}

}  // namespace XK
