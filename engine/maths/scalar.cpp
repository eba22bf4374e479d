/*
 * Wraps the standard square root and trigonometry, and builds the arc functions from two truncated
 * series. The series are accurate near zero, so the arc functions first map a larger argument into
 * that range with a half-angle, double-angle or reciprocal identity and undo the mapping on the
 * result. xk_FPUPrecisionFlag is the one piece of shared state, read here by xk_FPU_ApplyPrecision
 * alone.
 */
#include "engine/maths/scalar.h"

#include <cfenv>
#include <cmath>

#include "engine/maths/types.h"

namespace XK {

bool xk_FPUPrecisionFlag = true;

float xk_Sqrt(float x) { return std::sqrt(x); }

float xk_SinDeg(float degrees) { return std::sin(degrees * kDegToRad); }

float xk_CosDeg(float degrees) { return std::cos(degrees * kDegToRad); }

// -2147483904 is the next float below -2^31, so -2^31 itself still passes the range test, while
// NaN fails both comparisons.
int32_t xk_ScalarToInt(float x) {
  // The conversion instruction truncates on its own; only its out-of-range result needs
  // to be spelled out, since the language leaves it undefined.
  if (!(x > -2147483904.0f && x < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(x);
}

float xk_IntToScalar(int32_t n) { return static_cast<float>(n); }

float xk_ExpApprox(float x) {
  // The cubic turns negative for x below about -1.6 (at -2 it gives -1/3), hence the floor at
  // zero.
  const float r = 1.0f + x * (1.0f + (x * 0.5f) * (1.0f + x * 0.33333334f));
  return r > 0.0f ? r : 0.0f;
}

float xk_Exp2Approx(float x) { return xk_ExpApprox(x * 0.6931472f); }

float xk_ASinSeries(float x) {
  const float b = x * x;
  return x * (1.0f +
              b * (0.16666667f +
                   b * (0.075f +
                        b * (0.044642858f +
                             b * (0.030381944f + b * (0.022372158f + b * (0.017352764f + b * 0.013964844f)))))));
}

float xk_ATanSeries(float x) {
  const float b = x * x;
  return x * (1.0f -
              b * (0.33333334f -
                   b * (0.2f -
                        b * (0.14285715f -
                             b * (0.11111111f - b * (0.09090909f - b * (0.07692308f - b * 0.06666667f)))))));
}

// Outside [-1, 1] the reduced branches would take the root of a negative number.
static float ClampUnit(float x) { return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x); }

float xk_ACos(float x) {
  x = ClampUnit(x);
  if (std::fabs(x) < 0.5f) return kHalfPi - xk_ASinSeries(x);
  // acos(x) = 2*asin(sqrt((1 - x)/2)) brings the argument down to 0.5 or less: x = 0.5 gives
  // sqrt(0.25) = 0.5.
  if (x > 0.0f) return 2.0f * xk_ASinSeries(std::sqrt((1.0f - x) * 0.5f));
  return 2.0f * (kHalfPi - xk_ASinSeries(std::sqrt((x + 1.0f) * 0.5f)));
}

float xk_ASin(float x) {
  x = ClampUnit(x);
  if (std::fabs(x) < 0.5f) return xk_ASinSeries(x);
  if (x > 0.0f) return kHalfPi - 2.0f * xk_ASinSeries(std::sqrt((1.0f - x) * 0.5f));
  return kHalfPi - 2.0f * (kHalfPi - xk_ASinSeries(std::sqrt((x + 1.0f) * 0.5f)));
}

float xk_ATan(float x) {
  const float a = std::fabs(x);
  if (a < 0.4142135f) return xk_ATanSeries(x);
  if (a < 1.0f) return 2.0f * xk_ATanSeries((std::sqrt(x * x + 1.0f) - 1.0f) / x);
  if (a > 2.414f) {
    const float s = xk_ATanSeries(1.0f / x);
    return x > 0.0f ? -s + kHalfPi : -s - kHalfPi;
  }
  if (a > 1.74f) {
    // Double-angle reduction: |e| lands between about 1 and 1.72, the last branch.
    const float e = 2.0f * x / (1.0f - x * x);
    return x >= 0.0f ? (xk_ATan(e) + kPi) * 0.5f : (xk_ATan(e) - kPi) * 0.5f;
  }
  // (1 - x^2)/(2x) is the cotangent of twice the angle and stays within about 0.58 here; x = 1
  // gives 0 and so pi/4.
  const float s = xk_ATanSeries((1.0f - x * x) / (2.0f * x));
  return x > 0.0f ? (-s + kHalfPi) * 0.5f : (-s - kHalfPi) * 0.5f;
}

float xk_ATan2(float y, float x) {
  // The strict comparison sends x = 0 to the last line, so y / x is not formed with a zero
  // divisor.
  if (std::fabs(y) * kEpsilonSquared < std::fabs(x)) {
    const float r = xk_ATan(y / x);
    // xk_ATan covers the right half-plane, so a negative x needs half a turn: y = 1, x = -1 gives
    // -pi/4, then 3*pi/4.
    if (x < 0.0f) return r > 0.0f ? r - kPi : r + kPi;
    return r;
  }
  return y >= 0.0f ? kHalfPi : -kHalfPi;
}

bool xk_SolveQuadratic(float* r1, float* r2, float a, float b, float c) {
  if (std::fabs(a) < kEpsilon) {
    if (std::fabs(b) < kEpsilon) return false;
    *r1 = *r2 = -c / b;
    return true;
  }
  const float disc = b * b - 4.0f * a * c;
  if (disc < 0.0f) return false;
  const float s = std::sqrt(disc);
  *r1 = (s - b) / (2.0f * a);
  *r2 = (-b - s) / (2.0f * a);
  return true;
}

bool xk_Solve2x2(float a, float b, float c, float d, float e, float f, float* xOut, float* yOut) {
  const float det = a * e - b * d;
  if (std::fabs(det) < kEpsilon) return false;
  if (xOut) *xOut = (c * e - b * f) / det;
  if (yOut) *yOut = (a * f - c * d) / det;
  return true;
}

void xk_FPU_ApplyPrecision() {
  // The rounding mode belongs to the calling thread, so other threads keep theirs.
  if (xk_FPUPrecisionFlag) std::fesetround(FE_TONEAREST);
}

}  // namespace XK
