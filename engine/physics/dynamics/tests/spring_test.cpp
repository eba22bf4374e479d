/*
 * Checks spring and damper elements on bodies in a TestSandbox, either by stepping the simulation
 * and measuring the resulting motion or by calling xk_Spring_ApplyAll directly and reading the
 * element's state. An element is created for a lump, set up through its fields or creation
 * arguments, and acts on the steps that follow. Elements of different bodies are linked in one
 * common list, which the last test uses to check deletion.
 */
#include "engine/physics/dynamics/joints/springs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/tests/test_sandbox.h"

namespace XK {
namespace {

// Mass 1 on a gain of 40 swings in 2 * pi / sqrt(40), about 0.993 s, so 150 ticks of 0.04 s hold
// about six falling crossings. No gravity is set, so y has to stay at 5.
TEST(Springs, LinearSpringToTheWorldSwingsWithItsPeriod) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* ball = sandbox.AddSphere(0.2f, 1.0f, xk_Sandbox_Pose(0.5f, 5, 0));
  ball->physicsFlags |= XK_PHYS_NEVER_REST;
  xkDynSpring* spring = xk_Spring_Create(ball->lump);
  ASSERT_NE(spring, nullptr);
  spring->kind = XK_SPRING_LINEAR;
  spring->gain = 40.0f;
  spring->point2 = {0, 5, 0};
  std::vector<float> crossings;
  float previous = ball->dynamicsMatrix.t.x;
  for (int tick = 1; tick <= 150; ++tick) {
    sandbox.Step(1);
    const float x = ball->dynamicsMatrix.t.x;
    // Counting only crossings from positive x gives one per period and keeps the divisor above
    // zero. The time is interpolated inside the tick: if tick 7 takes x from 0.1 to -0.3, it is (6
    // + 0.1 / 0.4) * 0.04 = 0.25 s.
    if (previous > 0.0f && x <= 0.0f) crossings.push_back((tick - 1 + previous / (previous - x)) * 0.04f);
    previous = x;
  }
  ASSERT_GE(crossings.size(), 4u);
  // n crossings enclose n - 1 periods; averaging over them spreads the interpolation error of the
  // two end points.
  const float period = (crossings.back() - crossings.front()) / static_cast<float>(crossings.size() - 1);
  EXPECT_NEAR(period, 2.0f * 3.14159265f / std::sqrt(40.0f), 0.01f);
  EXPECT_NEAR(ball->dynamicsMatrix.t.y, 5.0f, 1e-4f);
}

TEST(Springs, DampersSlowTheMotionAndNeverReverseIt) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* wheel = sandbox.AddSphere(0.5f, 1.0f, xk_Sandbox_Pose(0, 5, 0));
  xkDynObject* slider = sandbox.AddSphere(0.5f, 1.0f, xk_Sandbox_Pose(3, 5, 0));
  for (xkDynObject* body : {wheel, slider}) body->physicsFlags |= XK_PHYS_NEVER_REST;
  sandbox.Place(wheel, xk_Sandbox_Pose(0, 5, 0), {}, {0, 0, 4});
  sandbox.Place(slider, xk_Sandbox_Pose(3, 5, 0), {2, 0, 0}, {});
  // A damping far above what stops the spin in one tick is cut to the stopping impulse.
  ASSERT_NE(xk_Spring_CreateAxialDamper(wheel->lump, nullptr, {0, 0, 1}, 1000.0f), nullptr);
  ASSERT_NE(xk_Spring_CreateLinearDamper(slider->lump, nullptr, {1, 0, 0}, 10.0f), nullptr);
  sandbox.Step(1);
  EXPECT_NEAR(wheel->angularVelocity.z, 0.0f, 1e-5f);
  sandbox.Step(10);
  EXPECT_NEAR(wheel->angularVelocity.z, 0.0f, 1e-5f);
  // For mass 1 a damping of 10 over 0.04 s comes to 0.4, below the 1 that would stop the slider
  // within a tick, so it must still be moving forwards, only slower.
  EXPECT_GT(slider->linearVelocity.x, 0.0f);
  EXPECT_LT(slider->linearVelocity.x, 2.0f);
}

TEST(Springs, TorsionSpringCountsWholeTurns) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* body = sandbox.AddSphere(0.5f, 1.0f, xk_Sandbox_Pose(0, 5, 0));
  xkDynSpring* spring = xk_Spring_Create(body->lump);
  spring->kind = XK_SPRING_TORSION;
  spring->axis1 = spring->axis2 = {0, 0, 1};
  spring->factors = {1, 0, 0};
  const xkV3 reference = {std::cos(-3.1f), std::sin(-3.1f), 0};
  // The spring holds a pointer to this vector, not a copy, so the vector must outlive the
  // xk_Spring_ApplyAll call.
  spring->reference2 = &reference;
  spring->previousAngle = 3.1f;
  xk_Spring_ApplyAll();
  // The angle goes from 3.1 to -3.1, a jump of more than pi, which is read as passing the half
  // turn forwards: the total is -3.1 + 2 * pi, about 3.183, and not a swing back by 6.2.
  EXPECT_FLOAT_EQ(spring->revolutions, 1.0f);
  EXPECT_NEAR(spring->previousAngle, -3.1f, 1e-5f);
}

TEST(Springs, ElementsGoWithEitherBodyAndUnknownOnesAreRefused) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* a = sandbox.AddSphere(0.5f, 1.0f, xk_Sandbox_Pose(0, 5, 0));
  xkDynObject* b = sandbox.AddSphere(0.5f, 1.0f, xk_Sandbox_Pose(2, 5, 0));
  xkDynSpring* tie = xk_Spring_Create(a->lump);
  tie->second = b->lump;
  xkDynSpring* own = xk_Spring_Create(b->lump);
  ASSERT_EQ(xk_Spring_First(), tie);
  ASSERT_EQ(tie->next, own);
  // Body b is the second end of tie and the owner of own, so both elements must go, and a, which
  // owned tie, must not keep a pointer to it.
  xk_Spring_DeleteAll(b->lump);
  EXPECT_EQ(xk_Spring_First(), nullptr);
  EXPECT_EQ(a->springs, nullptr);
  xkDynSpring stranger{};
  EXPECT_EQ(xk_Spring_Delete(&stranger), XK_SPRING_UNKNOWN);
}

}  // namespace
}  // namespace XK
