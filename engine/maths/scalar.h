#pragma once
// Scalar functions of the maths library: sine and cosine of degrees, truncating conversion
// to integer, the engine's own arc functions (truncated Taylor series with range reduction;
// they return radians), a cheap exponential and small equation solvers.
// All functions are pure and may be called from any thread.

#include <cstdint>

namespace XK {

// Square root of a float (the standard one).
float xk_Sqrt(float x);

// Sine and cosine of an angle in degrees (converted with the single-precision 0.017453292).
float xk_SinDeg(float degrees);
float xk_CosDeg(float degrees);

// x truncated toward zero, whatever the current rounding mode. NaN and values outside the
// 32-bit range give INT32_MIN, the processor's "integer indefinite".
int32_t xk_ScalarToInt(float x);
float xk_IntToScalar(int32_t n);

// max(0, 1 + x + x^2/2 + x^3/6): smooth fall-offs and weights, accurate only for small |x|.
float xk_ExpApprox(float x);
// xk_ExpApprox(x * ln 2).
float xk_Exp2Approx(float x);

// The arc sine series to x^15 (used for |x| <= 0.5) and the arc tangent series to x^15
// (used for |x| below about 0.58).
float xk_ASinSeries(float x);
float xk_ATanSeries(float x);

// Arc cosine and arc sine in radians. Inputs are clamped to [-1, 1].
float xk_ACos(float x);
float xk_ASin(float x);
// Arc tangent in radians.
float xk_ATan(float x);
// Angle of (x, y) in (-pi, pi]; (0, 0) gives pi/2.
float xk_ATan2(float y, float x);

// Real roots of a*t^2 + b*t + c: true with r1 >= r2 when a > 0 (a double root is returned
// twice; a linear equation gives its root twice); false when there is none.
bool xk_SolveQuadratic(float* r1, float* r2, float a, float b, float c);

// Solves a*x + b*y = c, d*x + e*y = f. False when singular (|det| < 2^-23), with the
// outputs untouched; otherwise writes the outputs that are given and returns true.
bool xk_Solve2x2(float a, float b, float c, float d, float e, float f, float* xOut, float* yOut);

// The engine's floating-point setting: on unless the application asks to keep the
// processor's own mode. Engine start-up sets it before the first frame.
extern bool xk_FPUPrecisionFlag;

// Reapplies the engine's floating-point mode (round to nearest) while the flag is on.
// Float arithmetic is always single precision on this platform.
void xk_FPU_ApplyPrecision();

}  // namespace XK
