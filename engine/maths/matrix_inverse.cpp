// Determinant and general inverses of xkM34 and xkM33.
//
// With SSE the work is done three lanes at a time; every lane performs the same operations
// in the same order as the scalar code, so both give the same bits.

#include <cmath>

#include "engine/foundation/core/fatal.h"
#include "engine/maths/maths_local.h"
#include "engine/maths/matrix.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace XK {

namespace {

// The six products of the 3x3 expansion, summed apart by sign: det = negative + positive.
// Their spread (positive - negative) measures how much cancellation the sum went through.
struct DetTerms {
  float positive = 0.0f;
  float negative = 0.0f;
  float det() const { return negative + positive; }
  float spread() const { return positive - negative; }
};

// Negligible against the sizes of its terms, or below 1e-14.
bool Singular(const DetTerms& d) {
  const float det = std::fabs(d.det());
  return det <= 1e-14f || det < d.spread() * 1e-14f;
}

// The terms come in two triples: a[k] = m[0][k]*m[1][k+1]*m[2][k+2] and
// b[k] = -(m[0][k]*m[1][k+2]*m[2][k+1]) (indices mod 3). Branch-free, since the signs
// follow no pattern: positive = ((a0+ + b0+) + (a1+ + b1+)) + (a2+ + b2+), and the same for
// the negative parts.
float PositivePart(float t) { return t > 0.0f ? t : 0.0f; }
float NegativePart(float t) { return t < 0.0f ? t : 0.0f; }

DetTerms DeterminantScalar(const xkM33& a) {
  const auto& m = a.m;
  float pos[3], neg[3];
  for (int k = 0; k < 3; ++k) {
    const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
    const float ta = m[0][k] * m[1][k1] * m[2][k2];
    const float tb = -(m[0][k] * m[1][k2] * m[2][k1]);
    pos[k] = PositivePart(ta) + PositivePart(tb);
    neg[k] = NegativePart(ta) + NegativePart(tb);
  }
  return {(pos[0] + pos[1]) + pos[2], (neg[0] + neg[1]) + neg[2]};
}

// The classical 3x3 inverse: the adjugate times f = 1/det, element by element.
xkM33 ScaledAdjugate(const xkM33& a, float f) {
  const auto& m = a.m;
  return {{{(m[1][1] * m[2][2] - m[1][2] * m[2][1]) * f, (m[2][1] * m[0][2] - m[2][2] * m[0][1]) * f,
            (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * f},
           {(m[1][2] * m[2][0] - m[1][0] * m[2][2]) * f, (m[2][2] * m[0][0] - m[2][0] * m[0][2]) * f,
            (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * f},
           {(m[1][0] * m[2][1] - m[1][1] * m[2][0]) * f, (m[2][0] * m[0][1] - m[2][1] * m[0][0]) * f,
            (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * f}}};
}

#if defined(__SSE2__)

// Rows of an xkM33 or xkM34 as four floats; the fourth lane (the next float of the record)
// is never used.
struct Rows {
  __m128 r0, r1, r2;
};

Rows LoadRows(const xkM33& m) { return {_mm_loadu_ps(m.m[0]), _mm_loadu_ps(m.m[1]), _mm_loadu_ps(m.m[2])}; }

__m128 Yzx(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1)); }
__m128 Zxy(__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 2)); }

// a x b in lanes 0-2.
__m128 Cross(__m128 a, __m128 b) { return _mm_sub_ps(_mm_mul_ps(Yzx(a), Zxy(b)), _mm_mul_ps(Zxy(a), Yzx(b))); }

DetTerms Determinant(const Rows& r) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 ta = _mm_mul_ps(_mm_mul_ps(r.r0, Yzx(r.r1)), Zxy(r.r2));
  const __m128 tb = _mm_sub_ps(zero, _mm_mul_ps(_mm_mul_ps(r.r0, Zxy(r.r1)), Yzx(r.r2)));
  const __m128 pos = _mm_add_ps(_mm_max_ps(ta, zero), _mm_max_ps(tb, zero));
  const __m128 neg = _mm_add_ps(_mm_min_ps(ta, zero), _mm_min_ps(tb, zero));
  // Lane 0 sums the positive parts and lane 1 the negative ones: (x0 + x1) + x2.
  const __m128 first = _mm_unpacklo_ps(pos, neg);   // p0, n0, p1, n1
  const __m128 third = _mm_unpackhi_ps(pos, neg);   // p2, n2, -, -
  const __m128 sums = _mm_add_ps(_mm_add_ps(first, _mm_movehl_ps(first, first)), third);
  float lanes[4];
  _mm_storeu_ps(lanes, sums);
  return {lanes[0], lanes[1]};
}

DetTerms Determinant(const xkM33& m) { return Determinant(LoadRows(m)); }

// Lanes 0-2 of a, b and c as the rows of a 3x3 matrix, transposed.
void Transpose3(__m128& a, __m128& b, __m128& c) {
  const __m128 xy = _mm_unpacklo_ps(a, b);  // a.x, b.x, a.y, b.y
  const __m128 zw = _mm_unpackhi_ps(a, b);  // a.z, b.z, -, -
  a = _mm_shuffle_ps(xy, c, _MM_SHUFFLE(0, 0, 1, 0));
  b = _mm_shuffle_ps(xy, c, _MM_SHUFFLE(1, 1, 3, 2));
  c = _mm_shuffle_ps(zw, c, _MM_SHUFFLE(2, 2, 1, 0));
}

// dst may be src: everything is read before the first store. Inlined, so that the row turns
// the determinant already made serve the cross products too.
[[gnu::always_inline]] inline void Inverse(xkM34* dst, const xkM34& src, const Rows& r, float det) {
  const __m128 f = _mm_set1_ps(1.0f / det);
  // The adjugate's columns are the cross products of row pairs.
  __m128 c0 = _mm_mul_ps(Cross(r.r1, r.r2), f);
  __m128 c1 = _mm_mul_ps(Cross(r.r2, r.r0), f);
  __m128 c2 = _mm_mul_ps(Cross(r.r0, r.r1), f);
  Transpose3(c0, c1, c2);
  const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(src.t.x), c0), _mm_mul_ps(_mm_set1_ps(src.t.y), c1)),
                                _mm_mul_ps(_mm_set1_ps(src.t.z), c2));
  const __m128 t = _mm_xor_ps(sum, _mm_set1_ps(-0.0f));  // exact negation
  // Rows stored as four floats in order, each fourth float overwritten by the next store; the
  // translation goes as two floats and one, so nothing is written past the record.
  _mm_storeu_ps(dst->m[0], c0);
  _mm_storeu_ps(dst->m[1], c1);
  _mm_storeu_ps(dst->m[2], c2);
  _mm_storel_pi(reinterpret_cast<__m64*>(&dst->t.x), t);
  _mm_store_ss(&dst->t.z, _mm_movehl_ps(t, t));
}

[[gnu::always_inline]] inline void Invert(xkM34* dst, const xkM34& src, const Rows& r, const DetTerms& d) {
  Inverse(dst, src, r, d.det());
}

#else

struct Rows {
  const xkM33* m;
};

Rows LoadRows(const xkM33& m) { return {&m}; }

DetTerms Determinant(const Rows& r) { return DeterminantScalar(*r.m); }

DetTerms Determinant(const xkM33& m) { return DeterminantScalar(m); }

// dst may be src: everything is read before the first store.
void Invert(xkM34* dst, const xkM34& src, const Rows&, const DetTerms& d) {
  const xkM33 r = ScaledAdjugate(src, 1.0f / d.det());
  const xkV3 t = MapByM33(src.t, r);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) dst->m[i][j] = r.m[i][j];
  dst->t = {-t.x, -t.y, -t.z};
}

#endif

void ReportSingular(const char* title, int test) { XK_FATAL(title, "matrix has no inverse(%d)", test); }

}  // namespace

float xk_M34_Determinant(const xkM34& m, bool* singularOut) {
  const DetTerms d = Determinant(m);
  if (singularOut) *singularOut = Singular(d);
  return d.det();
}

void xk_M34_Invert(xkM34* dst, const xkM34& src) {
  const Rows rows = LoadRows(src);
  const DetTerms d = Determinant(rows);
  if (Singular(d)) [[unlikely]] {
    // The report ends the program; it returns only to a test's exit hook.
    ReportSingular("xk_M34_Invert", 1);
    return;
  }
  Invert(dst, src, rows, d);
}

void xk_InverseM34Into(xkM34* m) {
  const Rows rows = LoadRows(*m);
  const DetTerms d = Determinant(rows);
  const float det = d.det();
  if (std::fabs(det) <= kEpsilon) {
    ReportSingular("xk_InverseM34Into", 1);
    return;
  }
  if (std::fabs(det / d.spread()) < kEpsilon) {
    ReportSingular("xk_InverseM34Into", 2);
    return;
  }
  Invert(m, *m, rows, d);
}

void xk_M33_Invert(xkM33* dst, const xkM33& src) {
  *dst = ScaledAdjugate(src, 1.0f / DeterminantScalar(src).det());
}

}  // namespace XK
