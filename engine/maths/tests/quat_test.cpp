/*
 * Checks the quaternion, rigid transform and Euler routines against each other and against values
 * worked out by hand. AxisAngle and RandomUnit build unit inputs, and the generators have fixed
 * seeds, so a failing iteration can be run again. Results are compared by Near where the sign of
 * the quaternion matters and by SameRotation where either sign will do. The composition tests rely
 * on one convention: in a product the first operand is the rotation applied first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/maths/matrix.h"
#include "engine/maths/quat.h"
#include "engine/maths/scalar.h"
#include "engine/maths/tests/maths_test_util.h"
#include "engine/maths/vector.h"

using namespace XK;
using XK::Test::Near;

namespace {

// Sine and cosine of 45 degrees, the half angle of a quarter turn, so {0, 0, kS45, kC45} turns 90
// degrees about Z.
const float kS45 = std::sin(0.7853982f);
const float kC45 = std::cos(0.7853982f);

// The axis arrives by value, so normalising it leaves the caller's vector alone and lets tests
// pass axes such as {1, 1, 0}. The components use half the angle: 90 degrees about X gives x = sin
// 45 and w = cos 45.
xkQuat AxisAngle(xkV3 axis, float degrees) {
  xk_V3_Normalise(&axis);
  const float s = xk_SinDeg(degrees * 0.5f);
  return {axis.x * s, axis.y * s, axis.z * s, xk_CosDeg(degrees * 0.5f)};
}

// Braced initialisers are evaluated left to right, so the four draws go to x, y, z and w in a
// fixed order for a given seed.
xkQuat RandomUnit(std::mt19937& rng) {
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  xkQuat q = {d(rng), d(rng), d(rng), d(rng)};
  xk_Quat_Normalise(&q);
  return q;
}

// q and -q are the same rotation.
::testing::AssertionResult SameRotation(const xkQuat& a, const xkQuat& b, float tol) {
  if (Near(a, b, tol)) return ::testing::AssertionSuccess();
  return Near(a, {-b.x, -b.y, -b.z, -b.w}, tol);
}

}  // namespace

// The quarter turn pins the direction of rotation, X to Y, by hand. The random loop then needs
// only agreement between the quaternion and matrix paths, plus a return to v through the inverse.
TEST(Quat, RotateVectorAndMatrixAgree) {
  xkV3 out;
  xk_Quat_RotateVector(&out, {1, 0, 0}, {0, 0, kS45, kC45});
  EXPECT_TRUE(Near(out, {0, 1, 0}, 1e-6f));
  std::mt19937 rng(3);
  for (int i = 0; i < 500; ++i) {
    const xkQuat q = RandomUnit(rng);
    xkM34 m;
    xk_Quat_ToM34(&m, q);
    const xkV3 v = {1.0f, -2.0f, 0.5f};
    xkV3 byQuat, byMatrix, back;
    xk_Quat_RotateVector(&byQuat, v, q);
    xk_M34_TransformPoint(&byMatrix, v, m);
    ASSERT_TRUE(Near(byQuat, byMatrix, 1e-5f));
    xk_Quat_InverseRotateVector(&back, byQuat, q);
    ASSERT_TRUE(Near(back, v, 1e-5f));
  }
}

TEST(Quat, MatrixQuaternionRoundTrip) {
  std::mt19937 rng(17);
  for (int i = 0; i < 4000; ++i) {
    const xkQuat q = RandomUnit(rng);
    xkM33 m;
    xk_Quat_ToM33(&m, q);
    xkQuat back;
    xk_M33_ToQuat(&back, m);
    // A rotation matrix is quadratic in the quaternion's components, so q and -q give the same
    // matrix and the sign cannot be recovered.
    ASSERT_TRUE(SameRotation(back, q, 2e-5f)) << i;
  }
}

// The trace is 3 for the identity but -1 for a half turn, where w is 0 and cannot serve as a
// divisor. Each half turn has its +1 on a different diagonal entry, so x, y and z each get to be
// the dominant component. Near, not SameRotation, also fixes the sign of the result.
TEST(Quat, MatrixToQuatBranches) {
  struct Case {
    const char* name;
    xkM33 m;
    xkQuat q;
  } const cases[] = {
      {"identity", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0, 1}},
      {"half turn about X", {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {1, 0, 0, 0}},
      {"half turn about Y", {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 1, 0, 0}},
      {"half turn about Z", {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0, 0, 1, 0}},
      {"quarter turn about Z", {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, {0, 0, kS45, kC45}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xkQuat q;
    xk_M33_ToQuat(&q, c.m);
    EXPECT_TRUE(Near(q, c.q, 1e-6f));
  }
}

TEST(Quat, ProductOrderMatchesMatrixOrder) {
  const xkQuat a = AxisAngle({1, 0, 0}, 90), b = AxisAngle({0, 0, 1}, 90);
  xkQuat ab;
  xk_Quat_Mul(&ab, a, b);
  // Turning a first takes Y to Z, which b then leaves alone. The opposite order would give -X, so
  // this vector tells the two orders apart.
  xkV3 v = {0, 1, 0}, viaProduct, viaSteps;
  xk_Quat_RotateVector(&viaProduct, v, ab);
  xk_Quat_RotateVector(&viaSteps, v, a);
  xk_Quat_RotateVector(&viaSteps, viaSteps, b);
  EXPECT_TRUE(Near(viaProduct, viaSteps, 1e-6f));
  EXPECT_TRUE(Near(viaProduct, {0, 0, 1}, 1e-6f));
  xkQuat left = a;
  // LeftMul appends b after the rotation already held, while RightMul below puts a before it. Both
  // must reproduce ab with zero tolerance.
  xk_Quat_LeftMul(&left, b);
  EXPECT_TRUE(Near(left, ab, 0.0f));
  xkQuat right = b;
  xk_Quat_RightMul(&right, a);
  EXPECT_TRUE(Near(right, ab, 0.0f));
}

TEST(Quat, SlerpEndsHalfTurnsAndNearbyInputs) {
  const xkQuat id = {0, 0, 0, 1};
  const xkQuat quarter = AxisAngle({0, 0, 1}, 90);
  xkQuat out;
  xk_Quat_Slerp(&out, id, quarter, 0.0f, 0);
  EXPECT_TRUE(Near(out, id, 1e-6f));
  xk_Quat_Slerp(&out, id, quarter, 1.0f, 0);
  EXPECT_TRUE(Near(out, quarter, 1e-6f));
  xk_Quat_Slerp(&out, id, quarter, 0.5f, 0);
  EXPECT_TRUE(Near(out, AxisAngle({0, 0, 1}, 45), 1e-5f));
  // One extra half turn ends on -b: the same rotation after 180 more degrees of spin.
  xk_Quat_Slerp(&out, id, quarter, 1.0f, 1);
  // The arc between the quaternions grows from 45 to 45 + 180 = 225 degrees. A rotation turns
  // through twice its quaternion's arc, so half of it, 112.5 degrees, is the 225 degree rotation
  // expected next.
  EXPECT_TRUE(Near(out, {-quarter.x, -quarter.y, -quarter.z, -quarter.w}, 1e-5f));
  // Half way along that path the spin has reached 225 degrees.
  xk_Quat_Slerp(&out, id, quarter, 0.5f, 1);
  EXPECT_TRUE(SameRotation(out, AxisAngle({0, 0, 1}, 225), 1e-5f));
  // The shorter arc: b on the far hemisphere is negated first.
  xk_Quat_Slerp(&out, id, {-quarter.x, -quarter.y, -quarter.z, -quarter.w}, 0.5f, 0);
  EXPECT_TRUE(Near(out, AxisAngle({0, 0, 1}, 45), 1e-5f));
  // Equal and opposite inputs take the linear branch.
  xk_Quat_Slerp(&out, quarter, quarter, 0.3f, 0);
  EXPECT_TRUE(Near(out, quarter, 1e-6f));
  xk_Quat_Slerp(&out, quarter, {-quarter.x, -quarter.y, -quarter.z, -quarter.w}, 0.3f, 0);
  EXPECT_TRUE(Near(out, quarter, 1e-6f));
  // A half turn between the inputs.
  xk_Quat_Slerp(&out, id, {0, 1, 0, 0}, 0.5f, 0);
  // The dot product of these inputs is 0, so neither sign of b is nearer; the expected value shows
  // that b is used as given.
  EXPECT_TRUE(Near(out, AxisAngle({0, 1, 0}, 90), 1e-5f));
}

TEST(Quat, NlerpTakesTheShorterWayAndZeroNormalises) {
  const xkQuat q = AxisAngle({1, 1, 0}, 60);
  xkQuat out;
  // Blending q with -q half way without a sign change would cancel to zero, and normalising that
  // gives the identity, as the end of this test shows, not q.
  xk_Quat_Nlerp(&out, q, {-q.x, -q.y, -q.z, -q.w}, 0.5f);
  EXPECT_TRUE(Near(out, q, 1e-6f));
  xkQuat zero = {0, 0, 0, 0};
  xk_Quat_Normalise(&zero);
  EXPECT_TRUE(Near(zero, {0, 0, 0, 1}, 0.0f));
}

TEST(Quat, RigidTransforms) {
  std::mt19937 rng(23);
  for (int i = 0; i < 200; ++i) {
    const xkQuatPos a = {RandomUnit(rng), {1, 2, 3}}, b = {RandomUnit(rng), {-4, 0.5f, 2}};
    xkQuatPos ab, inv;
    // The product applies a, then b, the same order as xk_Quat_Mul; the two separate steps below
    // confirm it.
    xk_QuatPos_Mul(&ab, a, b);
    const xkV3 p = {0.3f, -0.7f, 5};
    xkV3 viaProduct, viaSteps, back;
    xk_QuatPos_TransformPoint(&viaProduct, p, ab);
    xk_QuatPos_TransformPoint(&viaSteps, p, a);
    xk_QuatPos_TransformPoint(&viaSteps, viaSteps, b);
    ASSERT_TRUE(Near(viaProduct, viaSteps, 1e-4f));
    xk_QuatPos_Invert(&inv, ab);
    xk_QuatPos_TransformPoint(&back, viaProduct, inv);
    ASSERT_TRUE(Near(back, p, 1e-4f));
    // Inverting ab and then transforming must give the same point as the direct inverse transform,
    // so both are held to p.
    xk_QuatPos_InverseTransformPoint(&back, viaProduct, ab);
    ASSERT_TRUE(Near(back, p, 1e-4f));
    xkM34 m;
    xk_QuatPos_ToM34(&m, ab);
    xk_M34_TransformPoint(&back, p, m);
    ASSERT_TRUE(Near(back, viaProduct, 1e-4f));
    xkQuatPos fromMatrix;
    xk_M34_ToQuatPos(&fromMatrix, m);
    ASSERT_TRUE(SameRotation(fromMatrix.q, ab.q, 2e-5f));
  }
}

TEST(Quat, EulerOrderCodes) {
  xkQuat q;
  // The fourth component is the order code and the first three are angles in degrees, taken in the
  // order in which the code names its axes.
  xk_Euler_ToQuat(&q, {90, 0, 0, 0});
  EXPECT_TRUE(Near(q, {kS45, 0, 0, kC45}, 1e-6f));
  // Static XYZ: X applies first, then Y, then Z.
  const float ax = 30, ay = -50, az = 120;
  xk_Euler_ToQuat(&q, {ax, ay, az, 0});
  // Each LeftMul adds a turn about a fixed axis after those already made, so the expected value is
  // built in the order the turns happen. Three different angles make a swapped pair show up.
  xkQuat steps = AxisAngle({1, 0, 0}, ax);
  xk_Quat_LeftMul(&steps, AxisAngle({0, 1, 0}, ay));
  xk_Quat_LeftMul(&steps, AxisAngle({0, 0, 1}, az));
  EXPECT_TRUE(SameRotation(q, steps, 1e-5f));
  // The rotating frame swaps the first and third angles: ZYX rotating equals XYZ static.
  xkQuat rotating;
  xk_Euler_ToQuat(&rotating, {az, ay, ax, 16});
  EXPECT_TRUE(SameRotation(rotating, q, 1e-5f));
  // Odd parity from Z (code 6: Z, Y, X static) applies Z first.
  xk_Euler_ToQuat(&q, {az, ay, ax, 6});
  steps = AxisAngle({0, 0, 1}, az);
  xk_Quat_LeftMul(&steps, AxisAngle({0, 1, 0}, ay));
  xk_Quat_LeftMul(&steps, AxisAngle({1, 0, 0}, ax));
  EXPECT_TRUE(SameRotation(q, steps, 1e-5f));
  // Repetition (XYX static).
  xk_Euler_ToQuat(&q, {ax, ay, az, 8});
  // The third angle goes to X again: 30 about X, -50 about Y, then 120 about X.
  steps = AxisAngle({1, 0, 0}, ax);
  xk_Quat_LeftMul(&steps, AxisAngle({0, 1, 0}, ay));
  xk_Quat_LeftMul(&steps, AxisAngle({1, 0, 0}, az));
  EXPECT_TRUE(SameRotation(q, steps, 1e-5f));
}
