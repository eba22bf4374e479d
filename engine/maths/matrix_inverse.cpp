// Determinant and general inverses of xkM34 and xkM33.

#include <cmath>

#include "engine/foundation/core/fatal.h"
#include "engine/maths/maths_local.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"

namespace XK {

namespace {

// The six products of the 3x3 expansion, summed apart by sign: det = positive + negative.
// Their spread (positive - negative) measures how much cancellation the sum went through.
struct DetTerms {
  float positive = 0.0f;
  float negative = 0.0f;
  float det() const { return negative + positive; }
  float spread() const { return positive - negative; }
};

[[gnu::always_inline]] inline DetTerms Determinant(const xkM33& a) {
  const auto& m = a.m;
  const float t0 = m[0][0] * m[1][1] * m[2][2], t1 = m[1][2] * m[0][1] * m[2][0], t2 = m[1][0] * m[0][2] * m[2][1];
  const float t3 = -m[0][2] * m[1][1] * m[2][0], t4 = -m[0][1] * m[1][0] * m[2][2], t5 = -m[0][0] * m[1][2] * m[2][1];
  // Branch-free (the signs follow no pattern) and summed in pairs to keep the chain of
  // dependent additions short.
  const auto pos = [](float t) { return t > 0.0f ? t : 0.0f; };
  const auto neg = [](float t) { return t < 0.0f ? t : 0.0f; };
  return {(pos(t0) + pos(t1)) + (pos(t2) + (pos(t3) + (pos(t4) + pos(t5)))),
          (neg(t0) + neg(t1)) + (neg(t2) + (neg(t3) + (neg(t4) + neg(t5))))};
}

// The classical 3x3 inverse: the adjugate times f = 1/det.
[[gnu::always_inline]] inline xkM33 ScaledAdjugate(const xkM33& a, float f) {
  const auto& m = a.m;
  return {{{(m[1][1] * m[2][2] - m[1][2] * m[2][1]) * f, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * f,
            (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * f},
           {(m[1][2] * m[2][0] - m[1][0] * m[2][2]) * f, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * f,
            (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * f},
           {(m[1][0] * m[2][1] - m[1][1] * m[2][0]) * f, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * f,
            (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * f}}};
}

// Negligible against the sizes of its terms, or below 1e-14.
[[gnu::always_inline]] inline bool Singular(const DetTerms& d) {
  const float det = std::fabs(d.det());
  return det <= 1e-14f || det < d.spread() * 1e-14f;
}

void ReportSingular(const char* title, int test) {
  XK_FATAL(title, "matrix has no inverse(%d)", test);
}

// dst may be src: everything is read before the first store.
[[gnu::always_inline]] inline void Inverse(xkM34* dst, const xkM34& src, float det) {
  const xkM33 r = ScaledAdjugate(src, 1.0f / det);
  const xkV3 t = MapByM33(src.t, r);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) dst->m[i][j] = r.m[i][j];
  dst->t = {-t.x, -t.y, -t.z};
}

}  // namespace

float xk_M34_Determinant(const xkM34& m, bool* singularOut) {
  const DetTerms d = Determinant(m);
  const float det = d.det();
  if (singularOut) *singularOut = Singular(d);
  return det;
}

void xk_M34_Invert(xkM34* dst, const xkM34& src) {
  const DetTerms d = Determinant(src);
  if (Singular(d)) [[unlikely]] {
    // The report ends the program; it returns only to a test's exit hook.
    ReportSingular("xk_M34_Invert", 1);
    return;
  }
  Inverse(dst, src, d.det());
}

void xk_InverseM34Into(xkM34* m) {
  const DetTerms d = Determinant(*m);
  const float det = d.det();
  if (std::fabs(det) <= kEpsilon) {
    ReportSingular("xk_InverseM34Into", 1);
    return;
  }
  if (std::fabs(det / d.spread()) < kEpsilon) {
    ReportSingular("xk_InverseM34Into", 2);
    return;
  }
  Inverse(m, *m, det);
}

void xk_M33_Invert(xkM33* dst, const xkM33& src) { *dst = ScaledAdjugate(src, 1.0f / Determinant(src).det()); }

}  // namespace XK
