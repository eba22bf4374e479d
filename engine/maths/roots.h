#pragma once
// Real roots of quadratics, cubics and quartics inside the closed interval [0, 1], in
// increasing order (motion is parametrised over one step, so only that interval matters).
// Pure functions; no allocation; any thread.

namespace XK {

// Roots of a*t^2 + b*t + c in [0, 1] written to out (room for 2); returns their count.
int xk_Quadratic_RootsInUnit(float* out, float a, float b, float c);
// Roots of a*t^3 + b*t^2 + c*t + d in [0, 1] written to out (room for 3).
int xk_Cubic_RootsInUnit(float a, float b, float c, float d, float* out);
// Roots of a*t^4 + b*t^3 + c*t^2 + d*t + e in [0, 1] written to out (room for 4). The pure
// quartic a*t^4 reports no root.
int xk_Quartic_RootsInUnit(float a, float b, float c, float d, float e, float* out);
// A root inside [lo, hi] given fLo = f(lo) and fHi = f(hi) of opposite signs: safeguarded
// Newton iteration that falls back to bisection; it stops at the first step that does not
// shrink, so it always ends.
float xk_Cubic_RefineRoot(float a, float b, float c, float d, float lo, float hi, float fLo, float fHi);
float xk_Quartic_RefineRoot(float a, float b, float c, float d, float e, float lo, float hi, float fLo, float fHi);

}  // namespace XK
