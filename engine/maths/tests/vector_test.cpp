/*
 * Checks the vector helpers: the memory layout of the composite records, normalising, reduction
 * towards zero, and the rotations. Same is used where a result must come out without rounding
 * residue, Near or EXPECT_NEAR where a small error is expected.
 */
#include <gtest/gtest.h>

#include "engine/maths/tests/maths_test_util.h"
#include "engine/maths/vector.h"

using namespace XK;
using XK::Test::Near;
using XK::Test::Same;

TEST(Vector, RecordLayouts) {
  xkM34 m;
  // The nine floats of the 3x3 part take 36 bytes and the translation follows without padding; in
  // xkQuatPos it follows the quaternion's 16 bytes.
  EXPECT_EQ(reinterpret_cast<const char*>(&m.t) - reinterpret_cast<const char*>(&m), 36);
  EXPECT_EQ(static_cast<void*>(&m.m[0][0]), static_cast<void*>(&m));
  xkQuatPos qp;
  EXPECT_EQ(reinterpret_cast<const char*>(&qp.t) - reinterpret_cast<const char*>(&qp), 16);
}

// A length of 1e-8 counts as zero, so the result is a unit vector even when the input has no
// usable direction.
TEST(Vector, NormaliseFallsBackToZAxisForTinyVectors) {
  struct Case {
    xkV3 in, out;
  } const cases[] = {
      {{0, 0, 0}, {0, 0, 1}},
      {{1e-8f, 0, 0}, {0, 0, 1}},
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
      {{0, -2, 0}, {0, -1, 0}},
  };
  for (const auto& c : cases) {
    xkV3 v = c.in;
    xk_V3_Normalise(&v);
    EXPECT_TRUE(Near(v, c.out, 1e-7f));
  }
}

TEST(Vector, ReduceTowardsZeroStopsAtZeroAndSkipsOppositeSigns) {
  xkV3 v = {1, -1, 0.5f};
  // Each component is handled alone: 1 drops to 0.7, -1 is left because the reduction has the
  // opposite sign, and 0.5 stops at 0 instead of becoming -0.5.
  xk_V3_ReduceTowardsZero(&v, {0.3f, 0.3f, 1});
  EXPECT_TRUE(Same(v, {0.7f, -1, 0}));
  xkV3 w = {-1, 0, 2};
  xk_V3_ReduceTowardsZero(&w, {-0.25f, 5, 0});
  EXPECT_TRUE(Same(w, {-0.75f, 0, 2}));
}

TEST(Vector, ExactQuarterTurnsKeepExactZeros) {
  xkV3 v = {1, 0, 0};
  xk_V3_RotateZExact(&v, 90);
  EXPECT_TRUE(Same(v, {0, 1, 0}));
  xkV3 plain = {1, 0, 0};
  xk_V3_RotateZ(&plain, 90);
  // The float cosine of 90 degrees is about -4e-8, not 0. The exact variants exist to avoid this
  // residue.
  EXPECT_NE(plain.x, 0.0f);
  EXPECT_NEAR(plain.x, 0.0f, 1e-7f);

  xkV3 e = {0, 1, 0};
  // X turns Y onto Z, and the turn about Z then leaves it there.
  xk_V3_RotateEulerXYZExact(&e, 90, 0, 90);
  EXPECT_TRUE(Same(e, {0, 0, 1}));

  struct Case {
    void (*rotate)(xkV3*, float);
    float degrees;
    xkV3 in, out;
  } const exact[] = {
      {xk_V3_RotateXExact, 180, {1, 2, 3}, {1, -2, -3}},
      {xk_V3_RotateYExact, 270, {1, 2, 3}, {-3, 2, 1}},
      {xk_V3_RotateYExact, 90, {1, 0, 0}, {0, 0, -1}},
      {xk_V3_RotateZExact, 0, {1, 2, 3}, {1, 2, 3}},
  };
  for (const auto& c : exact) {
    xkV3 r = c.in;
    c.rotate(&r, c.degrees);
    EXPECT_TRUE(Same(r, c.out)) << c.degrees;
  }
  // -90 is not one of the exact angles.
  xkV3 m = {1, 0, 0};
  // This is the same turn as 270, but it takes the ordinary path and leaves a residue in x.
  xk_V3_RotateZExact(&m, -90);
  EXPECT_NE(m.x, 0.0f);
}

TEST(Vector, RotationsAgreeWithTheAxisRotation) {
  const xkV3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  void (*rotations[])(xkV3*, const xkV3&, float) = {xk_V3_RotateXInto, xk_V3_RotateYInto, xk_V3_RotateZInto};
  const xkV3 v = {0.3f, -1.2f, 2.5f};
  for (int a = 0; a < 3; ++a) {
    // A quarter turn alone could hide an error in the cosine terms, so a general angle and a
    // negative obtuse one are included.
    for (float deg : {17.0f, 90.0f, -130.0f}) {
      xkV3 byAxis, direct;
      xk_V3_RotateAboutAxisInto(&byAxis, v, axes[a], deg);
      rotations[a](&direct, v, deg);
      EXPECT_TRUE(Near(byAxis, direct, 1e-5f)) << a << " " << deg;
    }
  }
  xkV2 p = {1, 0};
  xk_V2_Rotate(&p, 90);
  EXPECT_NEAR(p.x, 0.0f, 1e-7f);
  EXPECT_NEAR(p.y, 1.0f, 1e-7f);
}

TEST(Vector, SharedScratchValuesAreResetOnEachCall) {
  xkV3* up = xk_V3_GetUp();
  up->x = 5;
  // A write through the returned pointer must not affect what the next call yields, so callers
  // should copy the value if they need to keep it.
  EXPECT_TRUE(Same(*xk_V3_GetUp(), {0, 1, 0}));
  xkV3* zero = xk_V3_GetZero();
  zero->z = 2;
  EXPECT_TRUE(Same(*xk_V3_GetZero(), {0, 0, 0}));
  EXPECT_EQ(xk_V2_GetHalf()->x, 0.5f);
}
