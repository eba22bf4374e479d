/*
 * Covers the spin clamp, the bounce records and surface bumps. `Rebound` and `Hop` run whole
 * simulations with a registered substance shared by the ground and the moving body, and return a
 * height for the tests to bound. The record tests instead call `xk_PhysForce_RecordBounce` on
 * hand-filled bodies and rows, and one goes on to replay the record with
 * `xk_PhysForce_ApplyBounces`. A substance is registered before its index is given to bodies and
 * is freed after the last step or call that uses it.
 */
#include "engine/physics/dynamics/solver/phys_restitution.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/step/phys_contact_pass.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/tests/test_sandbox.h"
#include "engine/physics/substance.h"

namespace XK {
namespace {

TEST(Restitution, SpinClampHoldsATurnPerTickBelowAQuarterTurn) {
  struct Case {
    float spin, expected;
  };
  // At 0.04 s a tick, 40 rad/s turns 1.6 rad, past a quarter turn (1.571), and is cut to 19.625,
  // about an eighth of a turn per tick rather than the limit itself. 39 rad/s turns 1.56 and is
  // left alone. The sign survives the cut.
  for (const Case& c : {Case{40.0f, 19.625f}, Case{39.0f, 39.0f}, Case{-80.0f, -19.625f}}) {
    xkDynObject body{};
    body.angularVelocity = {0, c.spin, 0};
    xk_PhysForce_ClampSpin(&body);
    EXPECT_NEAR(body.angularVelocity.y, c.expected, 1e-3f) << c.spin;
  }
}

// The highest the ball climbs after it first touches the ground.
float Rebound(float bounce) {
  TestSandbox sandbox;
  EXPECT_TRUE(sandbox.ok());
  xkSubstanceSource source{};
  source.density = 1000.0f;
  source.friction = source.slipFriction = 0.5f;
  source.bounce = bounce;
  const int32_t substance = xk_Substance_Register(&source);
  xkDynObject* ground = sandbox.AddGround(0.0f);
  xkM34 pose = *xk_M34_GetIdentity();
  pose.t = {0, 2.0f, 0};
  xkDynObject* ball = sandbox.AddSphere(0.25f, 1.0f, pose);
  ground->substance = ball->substance = substance;
  sandbox.SetGravity(ball, {0, -9.81f, 0});
  bool touched = false;
  float highest = 0.0f;
  // 100 ticks are 4 s, while the fall of 1.75 m takes about 0.6 s, which leaves ample time for the
  // first rebound to peak.
  for (int tick = 0; tick < 100; ++tick) {
    sandbox.Step(1);
    const float y = ball->dynamicsMatrix.t.y;
    // The ball's centre is at 0.25 when it touches, so 0.3 allows a 5 cm margin. Heights before
    // that are ignored, or the starting height of 2 would win.
    if (!touched && y < 0.3f) touched = true;
    if (touched) highest = std::max(highest, y);
  }
  xk_Substance_Free(substance);
  return highest;
}

TEST(Restitution, ABouncySubstanceReboundsAndADeadOneDoesNot) {
  const float dead = Rebound(0.0f);
  const float bouncy = Rebound(0.8f);
  EXPECT_LT(dead, 0.3f);
  // From 1.75 m of fall, four fifths of the speed gives back about 64% of the height.
  EXPECT_GT(bouncy, 0.25f + 0.3f * 1.75f);
  // A rebound must stay below the height the ball was dropped from.
  EXPECT_LT(bouncy, 2.0f);
}

TEST(Restitution, ABodyKeepsAtMostTenBouncingPairs) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkSubstanceSource source{};
  source.bounce = 0.5f;
  const int32_t bouncy = xk_Substance_Register(&source);
  xkM34 pose = *xk_M34_GetIdentity();
  xkDynObject* light = sandbox.AddSphere(0.1f, 1.0f, pose);
  light->substance = bouncy;
  light->step.workingMatrix = pose;
  light->inverseMass = 1.0f;
  // Twelve pairs share the light body, two more than it can keep. The calls past the limit still
  // return true, but the count stays at `XK_BOUNCE_RECORDS`.
  for (int i = 0; i < 12; ++i) {
    xkDynObject* heavy = sandbox.AddSphere(0.1f, 5.0f, pose);
    heavy->substance = bouncy;
    // Matches the mass of 5 given above, as 1 / 5 = 0.2.
    heavy->inverseMass = 0.2f;
    xkConstraintRow row{};
    row.bodyA = light;
    row.bodyB = heavy;
    row.directionA = {0, 1, 0};
    EXPECT_TRUE(xk_PhysForce_RecordBounce(light, heavy, row, 1.0f));
  }
  EXPECT_EQ(light->step.bounceRecords, XK_BOUNCE_RECORDS);
  // A pair that does not bounce records nothing.
  xkDynObject* dull = sandbox.AddSphere(0.1f, 5.0f, pose);
  xkConstraintRow row{};
  row.bodyA = dull;
  row.bodyB = nullptr;
  EXPECT_FALSE(xk_PhysForce_RecordBounce(dull, nullptr, row, 1.0f));
  EXPECT_EQ(dull->step.bounceRecords, 0);
  xk_Substance_Free(bouncy);
}

// A body that took a speed-limit row last tick gets no spin back from its bounce records.
TEST(Restitution, ASpeedLimitedBodyBouncesWithoutSpin) {
  struct Case {
    const char* name;
    uint8_t bitsA, bitsB;
    float spinA, spinB;
  } const cases[] = {{"neither limited", 0, 0, 1.0f, 2.0f},
                     {"A limited", XK_CONTACT_SPEED_LIMIT, 0, 0.0f, 2.0f},
                     {"B limited", XK_CONTACT_WORLD, XK_CONTACT_SPEED_LIMIT, 1.0f, 0.0f}};
  xkSubstanceSource source{};
  source.bounce = 0.5f;
  const int32_t bouncy = xk_Substance_Register(&source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    const xkM34 pose = *xk_M34_GetIdentity();
    xkDynObject* a = sandbox.AddSphere(0.1f, 1.0f, pose);
    xkDynObject* b = sandbox.AddSphere(0.1f, 1.0f, pose);
    a->step.contactBits = c.bitsA;
    b->step.contactBits = c.bitsB;
    // Starting from no spin, whatever is read at the end came from the bounce.
    a->angularVelocity = b->angularVelocity = {};
    a->substance = b->substance = bouncy;
    xkConstraintRow row{};
    row.bodyA = a;
    row.bodyB = b;
    ASSERT_TRUE(xk_PhysForce_RecordBounce(a, b, row, 0.0f));
    // The masses are equal, so the test looks up which body took the record instead of assuming
    // it.
    xkDynObject* keeper = a->step.bounceRecords ? a : b;
    xkBounceRecord& r = keeper->bounces[0];
    r.threshold = 0.0f;
    // Overwriting the record makes the result exact: a factor of 1 returns the stored spins whole,
    // 1 about X for A and 2 about Y for B. With A limited, A stays at 0 and B still gets its 2.
    r.factor = 1.0f;
    r.previousImpulse = {0, 0.1f, 0};
    r.previousAngularA = {1, 0, 0};
    r.previousAngularB = {0, 2, 0};
    xk_PhysForce_ApplyBounces(keeper);
    EXPECT_FLOAT_EQ(a->angularVelocity.x, c.spinA);
    EXPECT_FLOAT_EQ(b->angularVelocity.y, c.spinB);
  }
  xk_Substance_Free(bouncy);
}

// The highest a box sliding at 2 m/s over the ground climbs above its resting height.
float Hop(float bumpSize) {
  TestSandbox sandbox;
  EXPECT_TRUE(sandbox.ok());
  xkSubstanceSource source{};
  source.density = 1000.0f;
  source.friction = source.slipFriction = 0.2f;
  source.bumpSize = bumpSize;
  source.bumpSpacing = 0.001f;
  const int32_t substance = xk_Substance_Register(&source);
  xkDynObject* ground = sandbox.AddGround(0.0f);
  xkDynObject* box = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 0.25f, 0));
  ground->substance = box->substance = substance;
  sandbox.SetGravity(box, {0, -9.81f, 0});
  sandbox.Place(box, xk_Sandbox_Pose(0, 0.25f, 0), {2.0f, 0, 0}, {});
  sandbox.Step(1);
  const float resting = box->dynamicsMatrix.t.y;
  // Starting from the resting height keeps the result at zero or above, even if the box only
  // sinks.
  float highest = resting;
  for (int tick = 0; tick < 10; ++tick) {
    sandbox.Step(1);
    highest = std::max(highest, box->dynamicsMatrix.t.y);
  }
  xk_Substance_Free(substance);
  return highest - resting;
}

TEST(Restitution, SurfaceBumpsMakeASlidingBodyHop) {
  // A push of 0.5 m/s against gravity's 0.39 m/s a tick: the box leaves the ground by a few
  // millimetres.
  EXPECT_LT(Hop(0.0f), 0.001f);
  // The push leaves about 0.11 m/s after a tick of gravity, which over 0.04 s lifts the box some 4
  // mm, just over the 3 mm asked for. The flat substance above is the control.
  EXPECT_GT(Hop(0.02f), 0.003f);
}

}  // namespace
}  // namespace XK
