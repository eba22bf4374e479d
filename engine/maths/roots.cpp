/*
 * Finds roots in [0, 1] by working down through derivatives: a quartic asks the cubic solver for
 * its turning points, the cubic asks the quadratic one, and the quadratic is solved in closed
 * form. The turning points split the interval into monotonic pieces, where a sign change between
 * the two ends marks a root that Refine then closes in on. Coefficients run from the highest power
 * down, and the array behind a Poly must outlive it because it holds a bare pointer.
 */
#include "engine/maths/roots.h"

#include <cmath>

#include "engine/maths/types.h"

namespace XK {

namespace {

// A polynomial by its coefficients, highest power first.
struct Poly {
  const float* k;
  int degree;

  float Value(float t) const {
    float r = k[0];
    for (int i = 1; i <= degree; ++i) r = r * t + k[i];
    return r;
  }

  // Horner's scheme on the derivative, whose coefficients k[i] * (degree - i) are formed on the
  // way: 2t^3 + t^2 gives 6, 2, 0.
  float Slope(float t) const {
    float r = k[0] * static_cast<float>(degree);
    for (int i = 1; i < degree; ++i) r = r * t + k[i] * static_cast<float>(degree - i);
    return r;
  }
};

bool InUnit(float t) { return t >= 0.0f && t <= 1.0f; }

float Refine(const Poly& f, float lo, float hi, float fLo, float fHi) {
  // On [0, 1] |f| cannot exceed the sum of the coefficients' magnitudes, so the tolerance scales
  // with the polynomial.
  float tol = 0.0f;
  for (int i = 0; i <= f.degree; ++i) tol += std::fabs(f.k[i]);
  tol *= 1e-7f;
  float x = (fLo * hi - fHi * lo) / (fLo - fHi);
  float p = x;  // the last bisection point
  float lastStep = kFloatMax;
  for (;;) {
    const float value = f.Value(x);
    if (std::fabs(value) < tol) return x;
    const float slope = f.Slope(x);
    // A flat slope gives -1, which lies outside a bracket within [0, 1] and so leads to bisection.
    float next = slope == 0.0f ? -1.0f : x - value / slope;
    float step;
    if (next < lo || next > hi) {
      // The bracket shrinks at p, not at the Newton point: the half whose ends differ in sign is
      // kept.
      const float fp = f.Value(p);
      if (fp * fLo <= 0.0f) {
        hi = p;
        fHi = fp;
      } else if (fp * fHi <= 0.0f) {
        lo = p;
        fLo = fp;
      }
      const float previous = p;
      next = p = (lo + hi) * 0.5f;
      step = std::fabs(next - previous);
    } else {
      step = std::fabs(next - x);
    }
    if (!(step < lastStep)) return next;
    lastStep = step;
    x = next;
  }
}

// Roots of f in [0, 1] from the roots of its derivative (the turning points inside the
// interval): f is monotonic between them, so each bracket holds at most one root.
int RootsBetweenTurningPoints(const Poly& f, const float* turning, int turningCount, float* out) {
  float t[6];
  float v[6];
  const int last = turningCount + 1;
  t[0] = 0.0f;
  v[0] = f.k[f.degree];
  for (int i = 0; i < turningCount; ++i) {
    t[i + 1] = turning[i];
    v[i + 1] = f.Value(turning[i]);
  }
  t[last] = 1.0f;
  v[last] = 0.0f;
  for (int i = 0; i <= f.degree; ++i) v[last] += f.k[i];

  int count = 0;
  int j = 0;
  // f leaves zero monotonically, so the first bracket holds no further root and is skipped.
  if (v[0] == 0.0f) {
    out[count++] = 0.0f;
    j = 1;
  }
  for (; j < last; ++j) {
    if (v[j + 1] == 0.0f) {
      out[count++] = t[j + 1];
      ++j;  // the next bracket starts at this root
    } else if (v[j] * v[j + 1] < 0.0f) {
      out[count++] = Refine(f, t[j], t[j + 1], v[j], v[j + 1]);
    }
  }
  return count;
}

}  // namespace

int xk_Quadratic_RootsInUnit(float* out, float a, float b, float c) {
  if (c * (a + b + c) > 0.0f) {
    // f(0) and f(1) share a sign: roots come in a pair around a vertex inside [0, 1].
    if (a > 0.0f) {
      if (-b < 0.0f || 2.0f * a < -b) return 0;
    } else if (b < 0.0f || -b < 2.0f * a) {
      return 0;
    }
    // Past the vertex tests, two distinct roots exist when a*c > 0 and b*b > 4*a*c, which makes
    // this product negative. A double root gives zero and is dropped; in a derivative it marks no
    // change of direction.
    if (c * a * (a * c - b * b * 0.25f) >= 0.0f) return 0;
  }
  const float h = b * b;
  const float l = 4.0f * a * c;
  if (h - l < 0.0f) return 0;
  int count = 0;
  if (std::fabs(l) <= 0.001f * h) {
    // Nearly linear: a series for the small root, the sum of the roots for the other.
    if (b == 0.0f) return 0;
    const float t1 = 4.0f * a * c * c / (3.0f * b * b * b) - c / b;
    if (InUnit(t1)) out[count++] = t1;
    if (a != 0.0f) {
      const float t2 = -b / a - t1;
      if (InUnit(t2)) out[count++] = t2;
    }
    return count;
  }
  // a is nonzero here, since a zero a makes l zero and takes the branch above. For 4t^2 - 4t +
  // 0.75, half is 2/8 = 0.25 and mid 0.5, giving 0.25 and 0.75.
  const float half = std::sqrt(h - l) / (2.0f * a);
  const float mid = -b / (2.0f * a);
  const float lowRoot = std::fmin(mid - half, mid + half);
  const float highRoot = std::fmax(mid - half, mid + half);
  if (InUnit(lowRoot)) out[count++] = lowRoot;
  if (InUnit(highRoot)) out[count++] = highRoot;
  return count;
}

int xk_Cubic_RootsInUnit(float a, float b, float c, float d, float* out) {
  float turning[2];
  const int n = xk_Quadratic_RootsInUnit(turning, 3.0f * a, 2.0f * b, c);
  const float k[4] = {a, b, c, d};
  return RootsBetweenTurningPoints({k, 3}, turning, n, out);
}

int xk_Quartic_RootsInUnit(float a, float b, float c, float d, float e, float* out) {
  float turning[3];
  const int n = xk_Cubic_RootsInUnit(4.0f * a, 3.0f * b, 2.0f * c, d, turning);
  const float k[5] = {a, b, c, d, e};
  const int count = RootsBetweenTurningPoints({k, 4}, turning, n, out);
  if (count > 0 && b == 0.0f && c == 0.0f && d == 0.0f && e == 0.0f) return 0;
  return count;
}

float xk_Cubic_RefineRoot(float a, float b, float c, float d, float lo, float hi, float fLo, float fHi) {
  const float k[4] = {a, b, c, d};
  return Refine({k, 3}, lo, hi, fLo, fHi);
}

float xk_Quartic_RefineRoot(float a, float b, float c, float d, float e, float lo, float hi, float fLo, float fHi) {
  const float k[5] = {a, b, c, d, e};
  return Refine({k, 4}, lo, hi, fLo, fHi);
}

}  // namespace XK
