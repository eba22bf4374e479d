/*
 * Compares the scalar approximations with the standard library within small tolerances, and asks
 * for exact results at chosen special inputs. It also fixes what happens at the edges: clamped
 * arguments, conversions out of range, degenerate equations and null outputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/maths/scalar.h"
#include "engine/maths/types.h"

using namespace XK;

TEST(Scalar, ArcFunctionsAtBranchBoundariesAndEnds) {
  struct Case {
    const char* name;
    float (*fn)(float);
    // The double signature selects the double overload of std::acos, std::asin or std::atan, so
    // the reference is more precise than the float result under test.
    double (*reference)(double);
    float x;
  };
  const Case cases[] = {
      {"acos 1", xk_ACos, std::acos, 1.0f},         {"acos -1", xk_ACos, std::acos, -1.0f},
      {"acos 0", xk_ACos, std::acos, 0.0f},         {"acos 0.5", xk_ACos, std::acos, 0.5f},
      {"acos -0.5", xk_ACos, std::acos, -0.5f},     {"asin 1", xk_ASin, std::asin, 1.0f},
      {"asin -1", xk_ASin, std::asin, -1.0f},       {"asin 0.5", xk_ASin, std::asin, 0.5f},
      {"asin -0.5", xk_ASin, std::asin, -0.5f},     {"atan 1", xk_ATan, std::atan, 1.0f},
      {"atan -3", xk_ATan, std::atan, -3.0f},       {"atan tan 22.5", xk_ATan, std::atan, 0.4142135f},
      {"atan 1.74", xk_ATan, std::atan, 1.74f},     {"atan -1.75", xk_ATan, std::atan, -1.75f},
      {"atan 2.414", xk_ATan, std::atan, 2.414f},   {"atan -2.42", xk_ATan, std::atan, -2.42f},
      {"atan 1e6", xk_ATan, std::atan, 1e6f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.fn(c.x), c.reference(c.x), 2e-5);
  }
  // These use EXPECT_EQ because a tolerance would hide a tiny residue at the ends, such as an arc
  // cosine of 1 that is not quite 0.
  EXPECT_EQ(xk_ACos(1.0f), 0.0f);
  EXPECT_EQ(xk_ACos(-1.0f), kPi);
  EXPECT_EQ(xk_ATan(1.0f), kPi / 4);
  // Outside [-1, 1] the input is clamped rather than giving NaN.
  EXPECT_EQ(xk_ACos(1.0001f), 0.0f);
  EXPECT_EQ(xk_ASin(-1.5f), xk_ASin(-1.0f));
}

TEST(Scalar, ArcFunctionsFollowTheLibraryAcrossTheirRange) {
  // The truncated series are least accurate at the top of each reduced range.
  for (int i = -1000; i <= 1000; ++i) {
    // Dividing an integer counter avoids accumulated steps, so -1, 0 and 1 are hit exactly.
    const float x = i / 1000.0f;
    ASSERT_NEAR(xk_ACos(x), std::acos(x), 3e-5f) << x;
    ASSERT_NEAR(xk_ASin(x), std::asin(x), 3e-5f) << x;
  }
  for (int i = -2000; i <= 2000; ++i) {
    const float x = i / 100.0f;
    ASSERT_NEAR(xk_ATan(x), std::atan(x), 3e-5f) << x;
  }
}

// With x = 0 the answer is a quarter turn, positive even for y = 0, where std::atan2 would give 0.
// The pair (-1, -1e-20) must still come out as -pi/2 although x is not exactly zero.
TEST(Scalar, ATan2QuadrantsAndVerticals) {
  struct Case {
    float y, x, expected;
  } const cases[] = {
      {0.0f, -1.0f, kPi},     {1.0f, 0.0f, kHalfPi},  {-1.0f, -1e-20f, -kHalfPi}, {0.0f, 0.0f, kHalfPi},
      {1.0f, -1.0f, 2.3561945f}, {-1.0f, -1.0f, -2.3561945f}, {-1.0f, 1.0f, -0.7853982f}, {3.0f, 4.0f, 0.6435011f},
  };
  for (const auto& c : cases) EXPECT_NEAR(xk_ATan2(c.y, c.x), c.expected, 2e-5f) << c.y << ", " << c.x;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> d(-100.0f, 100.0f);
  for (int i = 0; i < 2000; ++i) {
    const float y = d(rng), x = d(rng);
    ASSERT_NEAR(xk_ATan2(y, x), std::atan2(y, x), 4e-5f) << y << ", " << x;
  }
}

TEST(Scalar, ScalarToIntTruncatesWhateverTheRoundingMode) {
  EXPECT_EQ(xk_ScalarToInt(-2.7f), -2);
  EXPECT_EQ(xk_ScalarToInt(2.7f), 2);
  EXPECT_EQ(xk_ScalarToInt(-0.5f), 0);
  // -2^31 is exactly representable as a float and is a valid result. Values that do not fit and
  // NaN return the same number, so a caller cannot tell them apart by the result.
  EXPECT_EQ(xk_ScalarToInt(-2147483648.0f), INT32_MIN);
  EXPECT_EQ(xk_ScalarToInt(3e9f), INT32_MIN);
  EXPECT_EQ(xk_ScalarToInt(NAN), INT32_MIN);
}

TEST(Scalar, ExpApproxClampsAtZero) {
  // The true value is about 0.05, so the approximation is meant for small arguments; the clamp
  // keeps it from going negative.
  EXPECT_EQ(xk_ExpApprox(-3.0f), 0.0f);
  EXPECT_EQ(xk_ExpApprox(0.0f), 1.0f);
  EXPECT_NEAR(xk_ExpApprox(0.1f), std::exp(0.1f), 1e-5f);
  EXPECT_NEAR(xk_Exp2Approx(0.1f), std::exp2(0.1f), 1e-5f);
}

TEST(Scalar, SolveQuadraticCases) {
  float r1 = 9, r2 = 9;
  // With a = 0 the equation is 2x - 1 = 0, and its single root is written to both outputs.
  ASSERT_TRUE(xk_SolveQuadratic(&r1, &r2, 0.0f, 2.0f, -1.0f));
  EXPECT_EQ(r1, 0.5f);
  EXPECT_EQ(r2, 0.5f);
  EXPECT_FALSE(xk_SolveQuadratic(&r1, &r2, 1.0f, 0.0f, 1.0f));
  EXPECT_FALSE(xk_SolveQuadratic(&r1, &r2, 0.0f, 0.0f, 1.0f));
  ASSERT_TRUE(xk_SolveQuadratic(&r1, &r2, 1.0f, -3.0f, 2.0f));
  EXPECT_EQ(r1, 2.0f);
  EXPECT_EQ(r2, 1.0f);
  ASSERT_TRUE(xk_SolveQuadratic(&r1, &r2, -1.0f, 0.0f, 4.0f));
  // r1 takes the root with the positive square root: (0 + 4) / -2 = -2. A negative a therefore
  // reverses the order.
  EXPECT_EQ(r1, -2.0f);  // the larger root comes first only for a > 0
  EXPECT_EQ(r2, 2.0f);
}

TEST(Scalar, Solve2x2LeavesOutputsOnSingularSystems) {
  float x = 7, y = 8;
  // The determinant is 1 * 4 - 2 * 2 = 0, so the call fails and the 7 and 8 set above must
  // survive.
  EXPECT_FALSE(xk_Solve2x2(1, 2, 3, 2, 4, 5, &x, &y));
  EXPECT_EQ(x, 7.0f);
  EXPECT_EQ(y, 8.0f);
  // Either output may be null. The system 2x + y = 5, x - y = 1 has the solution x = 2, y = 1.
  ASSERT_TRUE(xk_Solve2x2(2, 1, 5, 1, -1, 1, &x, nullptr));
  EXPECT_EQ(x, 2.0f);
  ASSERT_TRUE(xk_Solve2x2(2, 1, 5, 1, -1, 1, nullptr, &y));
  EXPECT_EQ(y, 1.0f);
}
