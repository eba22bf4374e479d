/*
 * Checks the solvers that return the roots of quadratics, cubics and quartics between 0 and 1, and
 * the refinement step that narrows a bracket to one root. Polynomials are mostly built from chosen
 * roots, so the expected answers are known beforehand. ExpectRoots compares by index, which makes
 * ascending order part of the contract.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/maths/roots.h"

using namespace XK;

namespace {

struct Expected {
  const char* name;
  std::vector<float> roots;
};

void ExpectRoots(int count, const float* out, const std::vector<float>& roots, float tol) {
  // A wrong count leaves this helper at once, before the loop can read past the roots written or
  // expected; the calling test carries on.
  ASSERT_EQ(count, static_cast<int>(roots.size()));
  for (int i = 0; i < count; ++i) EXPECT_NEAR(out[i], roots[i], tol) << "root " << i;
}

}  // namespace

TEST(Roots, QuadraticInUnit) {
  // The interval includes its ends: (t - 1)(t - 2) yields 1 and drops 2. In the nearly linear case
  // the second root lies near -100000, while the first stays within 1e-5 of 0.5.
  struct Case {
    const char* name;
    float a, b, c;
    std::vector<float> roots;
  } const cases[] = {
      {"two inside", 1, -1, 0.1875f, {0.25f, 0.75f}},
      {"one at the end", 1, -3, 2, {1.0f}},
      {"no real roots", 1, 0, 1, {}},
      {"linear", 0, 2, -1, {0.5f}},
      {"constant", 0, 0, 1, {}},
      {"root at zero", 1, -0.5f, 0, {0.0f, 0.5f}},
      {"vertex outside, same signs", 1, -3, 2.5f, {}},
      {"opening downwards", -1, 1, -0.1875f, {0.25f, 0.75f}},
      {"nearly linear", 1e-5f, 1, -0.5f, {0.5f}},
      // A vertex that only touches zero is rejected with the pairs that do not cross.
      {"double root", 4, -4, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float out[2];
    ExpectRoots(xk_Quadratic_RootsInUnit(out, c.a, c.b, c.c), out, c.roots, 1e-5f);
  }
}

TEST(Roots, CubicAndQuarticOfKnownRoots) {
  float out[4];
  ExpectRoots(xk_Cubic_RootsInUnit(1, 0, 0, 0, out), out, {0.0f}, 0.0f);
  // (t - 0.2)(t - 0.5)(t - 0.9)
  ExpectRoots(xk_Cubic_RootsInUnit(1, -1.6f, 0.73f, -0.09f, out), out, {0.2f, 0.5f, 0.9f}, 1e-5f);
  // (t - 0.25)(t - 1)(t - 3): a root exactly at the end of the interval.
  ExpectRoots(xk_Cubic_RootsInUnit(1, -4.25f, 4, -0.75f, out), out, {0.25f, 1.0f}, 1e-5f);
  // t^3 + t + 1 starts at 1 and only rises over the interval, so it has no root there.
  ExpectRoots(xk_Cubic_RootsInUnit(1, 0, 1, 1, out), out, {}, 0.0f);
  // (t - 0.1)(t - 0.3)(t - 0.6)(t - 0.95)
  const float r[4] = {0.1f, 0.3f, 0.6f, 0.95f};
  // e2 and e3 are the sums of the roots' products in pairs and in threes, here 1.22 and 0.2745.
  // The signs of the coefficients alternate: 1, -1.95, 1.22, -0.2745, 0.0171.
  const float e2 = r[0] * r[1] + r[0] * r[2] + r[0] * r[3] + r[1] * r[2] + r[1] * r[3] + r[2] * r[3];
  const float e3 = r[0] * r[1] * r[2] + r[0] * r[1] * r[3] + r[0] * r[2] * r[3] + r[1] * r[2] * r[3];
  ExpectRoots(xk_Quartic_RootsInUnit(1, -(r[0] + r[1] + r[2] + r[3]), e2, -e3, r[0] * r[1] * r[2] * r[3], out), out,
              {0.1f, 0.3f, 0.6f, 0.95f}, 1e-4f);
  ExpectRoots(xk_Quartic_RootsInUnit(2, 0, 0, 0, 0, out), out, {}, 0.0f);
  // (t^2 + 1)(t - 0.5)^2 touches zero without a sign change: no bracket holds it.
  ExpectRoots(xk_Quartic_RootsInUnit(1, -1, 1.25f, -1, 0.25f, out), out, {0.5f}, 1e-3f);
}

TEST(Roots, RandomCubicsFindEveryRootInOrder) {
  std::mt19937 rng(43);
  // Staying 0.02 away from both ends keeps rounding of the coefficients from moving a root out of
  // the interval.
  std::uniform_real_distribution<float> d(0.02f, 0.98f);
  for (int i = 0; i < 2000; ++i) {
    float r[3] = {d(rng), d(rng), d(rng)};
    std::sort(r, r + 3);
    // Roots closer than this are skipped, as rounded float coefficients can shift or merge them.
    if (r[1] - r[0] < 0.02f || r[2] - r[1] < 0.02f) continue;
    const float b = -(r[0] + r[1] + r[2]), c = r[0] * r[1] + r[0] * r[2] + r[1] * r[2], e = -r[0] * r[1] * r[2];
    float out[3];
    ASSERT_EQ(xk_Cubic_RootsInUnit(1, b, c, e, out), 3) << i;
    for (int k = 0; k < 3; ++k) ASSERT_NEAR(out[k], r[k], 1e-3f) << i;
  }
}

// The last four arguments are the bracket's ends and the polynomial's values there. False position
// starts at 0.001, where the slope is only 0.000003, so a Newton step would land near 333. The
// quartic does the same from 0.0001.
TEST(Roots, RefinementFallsBackToBisectionInsideTheBracket) {
  // t^3 - 0.001 near its flat inflection: Newton from the false-position point jumps out.
  const float root = xk_Cubic_RefineRoot(1, 0, 0, -0.001f, 0.0f, 1.0f, -0.001f, 0.999f);
  EXPECT_GE(root, 0.0f);
  EXPECT_LE(root, 1.0f);
  EXPECT_NEAR(root, 0.1f, 1e-3f);
  const float quartic = xk_Quartic_RefineRoot(1, 0, 0, 0, -0.0001f, 0.0f, 1.0f, -0.0001f, 0.9999f);
  EXPECT_NEAR(quartic, 0.1f, 1e-3f);
}
