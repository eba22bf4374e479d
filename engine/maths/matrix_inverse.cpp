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

DetTerms Determinant(const xkM33& a) {
  const auto& m = a.m;
  const float terms[6] = {m[0][0] * m[1][1] * m[2][2], m[1][2] * m[0][1] * m[2][0], m[1][0] * m[0][2] * m[2][1],
                          -m[0][2] * m[1][1] * m[2][0], -m[0][1] * m[1][0] * m[2][2], -m[0][0] * m[1][2] * m[2][1]};
  DetTerms d;
  for (float t : terms) {
    if (t > 0.0f) d.positive += t;
    else if (t < 0.0f) d.negative += t;
  }
  return d;
}

// The classical 3x3 inverse: the adjugate times f = 1/det.
xkM33 ScaledAdjugate(const xkM33& a, float f) {
  const auto& m = a.m;
  return {{{(m[1][1] * m[2][2] - m[1][2] * m[2][1]) * f, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * f,
            (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * f},
           {(m[1][2] * m[2][0] - m[1][0] * m[2][2]) * f, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * f,
            (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * f},
           {(m[1][0] * m[2][1] - m[1][1] * m[2][0]) * f, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * f,
            (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * f}}};
}

void ReportSingular(const char* title, int test) {
  XK_FATAL(title, "matrix has no inverse(%d)", test);
}

xkM34 Inverse(const xkM34& src, float det) {
  xkM34 r;
  xk_M33_Copy(&r, ScaledAdjugate(src, 1.0f / det));
  r.t = MapByM33(src.t, r);
  xk_V3_Negate(&r.t);
  return r;
}

}  // namespace

float xk_M34_Determinant(const xkM34& m, bool* singularOut) {
  const DetTerms d = Determinant(m);
  const float det = d.det();
  if (singularOut) *singularOut = std::fabs(det) <= 1e-14f || std::fabs(det) < d.spread() * 1e-14f;
  return det;
}

void xk_M34_Invert(xkM34* dst, const xkM34& src) {
  bool singular;
  const float det = xk_M34_Determinant(src, &singular);
  if (singular) {
    // The report ends the program; it returns only to a test's exit hook.
    ReportSingular("xk_M34_Invert", 1);
    return;
  }
  *dst = Inverse(src, det);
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
  *m = Inverse(*m, det);
}

void xk_M33_Invert(xkM33* dst, const xkM33& src) { *dst = ScaledAdjugate(src, 1.0f / Determinant(src).det()); }

}  // namespace XK
