/*
 * Steps rigid bodies through a PhysSandbox and checks the motion against closed formulas. A
 * typical test adds a box, writes its state fields or posts an action, runs whole ticks and reads
 * the fields back, while a few call a single function without any tick. The clock and the time to
 * the next tick are set through calls that name no body or world, so tests that use them set them
 * first. The expected numbers rest on a tick of 0.04 s.
 */
#include "engine/physics/dynamics/objects/mechanics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_action.h"
#include "engine/physics/dynamics/objects/dyn_local.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

// Between ticks a drawn object is shown where it was the time left to the next tick ago.
TEST(Mechanics, ExtrapolationMovesTheLumpBackAlongTheVelocities) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 1, 0));
  // The centre lies off the origin so that the turn moves the origin too. In 0.02 s the velocity
  // accounts for 0.04 along x and the turn of 0.06 rad at arm 0.5 for about 0.03 along z. The
  // squared shift is then about 0.0024, above the 0.0016 that the velocity alone could give.
  box->centreOfMass = {0.5f, 0, 0};
  box->linearVelocity = {2, 0, 0};
  box->angularVelocity = {0, 3, 0};
  // Without the notify flag, or with no time left to the next tick, the lump must sit on the
  // dynamics matrix itself.
  const struct {
    uint32_t flags;
    float timeToNextTick;
    bool moved;
  } cases[] = {{XK_MECH_NOTIFY, 0.02f, true}, {0, 0.02f, false}, {XK_MECH_NOTIFY, 0.0f, false}};
  for (const auto& c : cases) {
    box->mechanicsFlags = XK_MECH_SIMULATED | c.flags;
    xk_Mechanics_SetTimeToNextTick(c.timeToNextTick);
    xk_Mechanics_ExtrapolateLump(box);
    xkM34 shown = box->lump->local;
    if (c.moved) {
      // Turning forward about the centre and moving forward again gives the dynamics matrix.
      EXPECT_GT(xk_V3_DistanceSquared(shown.t, box->dynamicsMatrix.t), 0.0016f);
      // The turn is passed in degrees, hence the factor: 3 rad/s over 0.02 s is 0.06 rad, about
      // 3.44 degrees.
      xk_Dyn_TurnAboutCentre(*box, &shown, {0, 1, 0}, 3.0f * c.timeToNextTick * kRadToDeg);
      xk_V3_AddScaled(&shown.t, box->linearVelocity, c.timeToNextTick);
    }
    const xkM34& d = box->dynamicsMatrix;
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(shown.m[r][k], d.m[r][k], 1e-5f) << c.flags << " " << c.timeToNextTick;
    }
    EXPECT_LT(xk_V3_DistanceSquared(shown.t, d.t), 1e-10f) << c.flags << " " << c.timeToNextTick;
  }
  // The last case leaves zero already; setting it again keeps later tests independent of the order
  // of the cases.
  xk_Mechanics_SetTimeToNextTick(0.0f);
}

// The result depends on the order of integration. After 50 ticks, velocity first gives a drop of
// 9.81 x 0.0016 x 1275 = 20.01, position first would give 19.23 and the continuous formula 19.62,
// so the tolerance of 2e-3 tells them apart.
TEST(Mechanics, FreeFallMatchesTheIntegratorsFormula) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 2.0f, xk_Sandbox_Pose(1, 100, -3));
  sandbox.SetGravity(box, {0, -9.81f, 0});
  const int n = 50;
  sandbox.Step(n);
  // Velocity first, then position, each tick: y = y0 - g dt^2 n (n + 1) / 2.
  const float dt = XK_MECHANICS_TICK;
  EXPECT_NEAR(box->linearVelocity.y, -9.81f * dt * n, 1e-3f);
  EXPECT_NEAR(box->dynamicsMatrix.t.y, 100.0f - 9.81f * dt * dt * n * (n + 1) / 2.0f, 2e-3f);
  EXPECT_FLOAT_EQ(box->dynamicsMatrix.t.x, 1.0f);
  // The step also has to carry the new pose over to the lump.
  EXPECT_FLOAT_EQ(box->lump->local.t.y, box->dynamicsMatrix.t.y);
  EXPECT_EQ(box->atRest, 0);
}

// Ten sub-stepped ticks must add up to the exact angle, with the origin staying in place.
TEST(Mechanics, DrivenObjectSpinsAboutItsCentreWithSubSteps) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0, 0));
  xk_DynObject_SetMechanicsFlags(box->lump, XK_MECH_POSITION | XK_MECH_ORIENTATION | XK_MECH_SUBSTEP);
  // A quarter turn about z over 10 ticks.
  box->angularVelocity = {0, 0, static_cast<float>(M_PI / 2) / (10 * XK_MECHANICS_TICK)};
  sandbox.Step(10);
  xkV3 x;
  xk_M34_RotateVector(&x, {1, 0, 0}, box->dynamicsMatrix);
  EXPECT_NEAR(x.x, 0.0f, 1e-4f);
  // The absolute value leaves the sign convention of the rotation open; the test fixes the size of
  // the turn.
  EXPECT_NEAR(std::fabs(x.y), 1.0f, 1e-4f);
  EXPECT_NEAR(box->dynamicsMatrix.t.x, 0.0f, 1e-5f);
}

// A solid box of these proportions has moments in the ratio 1.25 : 1.04 : 0.29, so y is the middle
// axis. The spin may change in the body's frame as it tumbles, but the momentum taken to world
// space must not.
TEST(Mechanics, DrivenSpinOfAnAsymmetricBodyKeepsItsMomentumFixedInTheWorld) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.2f, 0.5f, 1.0f}, 1.0f, xk_Sandbox_Pose(0, 0, 0));
  xk_DynObject_SetMechanicsFlags(box->lump, XK_MECH_ORIENTATION | XK_MECH_SUBSTEP);
  // Mostly about the middle axis, where the spin tumbles: slow enough for one plain turn a tick
  // that carries the momentum, and fast enough for gyroscopic sub-steps.
  for (const xkV3 spin : {xkV3{0.06f, 1.5f, 0.08f}, xkV3{0.3f, 4.0f, 0.4f}}) {
    SCOPED_TRACE(spin.y);
    // Both spins use the same box, so the pose is reset before the starting momentum is measured.
    box->dynamicsMatrix = xk_Sandbox_Pose(0, 0, 0);
    box->angularVelocity = spin;
    // Spin and moments are in the body's frame; the product is rotated by the current pose, so
    // each call reads the state at that moment.
    const auto worldMomentum = [&] {
      const xkV3 local = {box->moments.x * box->angularVelocity.x, box->moments.y * box->angularVelocity.y,
                          box->moments.z * box->angularVelocity.z};
      xkV3 world;
      xk_M34_RotateVector(&world, local, box->dynamicsMatrix);
      return world;
    };
    const xkV3 start = worldMomentum();
    sandbox.Step(200);
    const xkV3 end = worldMomentum();
    xkV3 drift;
    xk_V3_SubtractInto(&drift, end, start);
    // The length of the difference is bounded, not the difference of the lengths, so a momentum
    // that merely changes direction fails as well.
    EXPECT_LT(xk_V3_Length(drift), 0.02f * xk_V3_Length(start));
  }
}

// Past the most sub-steps a tick runs, a spin turns by only that many sub-steps of its length.
TEST(Mechanics, AFastDrivenSpinTurnsByTheSubStepsRun) {
  const struct {
    float spin;
    float turned;  // radians in one tick
  } cases[] = {
      {1000.0f, 40.0f},                   // 230 sub-steps: the whole turn
      {2500.0f, 400.0f * 100.0f / 573.0f},  // 573 sub-steps of 100 / 573 rad, 400 of them run
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spin);
    PhysSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    xkDynObject* cube = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0, 0));
    xk_DynObject_SetMechanicsFlags(cube->lump, XK_MECH_ORIENTATION | XK_MECH_SUBSTEP);
    // A cube has equal moments, so the spin does not precess and the turn stays about z. At 2500
    // rad/s the tick asks for 100 rad, of which 400 / 573 is run, about 69.8 rad.
    cube->angularVelocity = {0, 0, c.spin};
    sandbox.Step(1);
    xkV3 x;
    xk_M34_RotateVector(&x, {1, 0, 0}, cube->dynamicsMatrix);
    EXPECT_NEAR(x.x, std::cos(c.turned), 2e-3f);
    EXPECT_NEAR(std::fabs(x.y), std::fabs(std::sin(c.turned)), 2e-3f);
    // The cap shortens the turn but leaves the spin itself as it was.
    EXPECT_NEAR(cube->angularVelocity.z, c.spin, c.spin * 1e-5f);
  }
}

// Pending actions apply in the order they were posted: a velocity set after an impulse wins.
TEST(Mechanics, PendingActionsApplyInTheOrderPosted) {
  // An impulse of 4 on mass 2 adds 2. Set to 1 and then pushed gives 3; pushed and then set gives
  // 1.
  const struct {
    xkDynActionKind first, second;
    float velocity;
  } cases[] = {
      {xkDynActionKind::SetLinearVelocity, xkDynActionKind::Impulse, 3.0f},
      {xkDynActionKind::Impulse, xkDynActionKind::SetLinearVelocity, 1.0f},
  };
  for (const auto& c : cases) {
    PhysSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 2.0f, xk_Sandbox_Pose(0, 0, 0));
    xk_DynObject_SetMechanicsFlags(box->lump, XK_MECH_POSITION);
    const auto vector = [](xkDynActionKind kind) { return kind == xkDynActionKind::Impulse ? xkV3{4, 0, 0} : xkV3{1, 0, 0}; };
    ASSERT_EQ(xk_DynAction_Post(box->lump, c.first, false, vector(c.first)), 0);
    ASSERT_EQ(xk_DynAction_Post(box->lump, c.second, false, vector(c.second)), 0);
    sandbox.Step(1);
    EXPECT_FLOAT_EQ(box->linearVelocity.x, c.velocity) << static_cast<int>(c.first);
    // One tick uses up both actions and empties the list.
    EXPECT_EQ(box->pendingActions, nullptr);
  }
}

// A pending impulse wakes a frozen body, which the step then moves.
TEST(Mechanics, APendingImpulseWakesAFrozenBody) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 5, 0));
  sandbox.Step(1);
  // Frozen by hand, so the test does not depend on how long a body takes to settle.
  box->atRest = 1;
  ASSERT_EQ(xk_DynAction_Post(box->lump, xkDynActionKind::Impulse, false, {0, 0, 5}), 0);
  sandbox.Step(1);
  EXPECT_EQ(box->atRest, 0);
  EXPECT_NEAR(box->dynamicsMatrix.t.z, 5.0f * XK_MECHANICS_TICK, 1e-4f);
}

// The 0.1 s end inside the third tick, yet that tick still applies in full: the gain is 3.0, not
// 25 x 0.1 = 2.5. The two further ticks show that the action has stopped and was removed.
TEST(Mechanics, ActionWithDurationAppliesOnThreeTicks) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0, 0));
  xk_DynObject_SetMechanicsFlags(box->lump, XK_MECH_POSITION);
  ASSERT_NE(xk_DynAction_AddAcceleration(box->lump, {25, 0, 0}, 0.1f, false), nullptr);
  sandbox.Step(5);
  EXPECT_NEAR(box->linearVelocity.x, 3.0f, 1e-5f);  // 25 x 0.04 on ticks 1, 2 and 3
  EXPECT_EQ(box->actions, nullptr);
}

// Drag is subtracted per component and can neither speed a body up nor reverse it. With drag 1 the
// 3 becomes 2, and with drag 4 it stops at 0 instead of -1. Drag 2 against -1 would give -3, so
// that component is left alone.
TEST(Mechanics, DragReducesTowardsZeroOnly) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0, 0));
  struct Case {
    xkV3 drag;
    xkV3 expected;
  };
  for (const Case& c : {Case{{1, 2, 1}, {2, -1, 0}}, Case{{4, 0, 0}, {0, -1, 0}}}) {
    box->linearVelocity = {3, -1, 0};
    xkDynActionData data = {};
    data.kind = xkDynActionKind::LinearDrag;
    data.vector = c.drag;
    xk_DynAction_Apply(box->lump, data, 1.0f, false);
    EXPECT_FLOAT_EQ(box->linearVelocity.x, c.expected.x);
    EXPECT_FLOAT_EQ(box->linearVelocity.y, c.expected.y);
    EXPECT_FLOAT_EQ(box->linearVelocity.z, c.expected.z);
  }
}

// The impulse comes first in the call and the point after the lump. An impulse of 6 on mass 3
// gives 2 along y, and the arm of 1 gives an angular impulse of 6 about z.
TEST(Mechanics, ImpulseAtAPointTurnsTheBody) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({1, 1, 1}, 3.0f, xk_Sandbox_Pose(0, 0, 0));
  // Up at +x: spins about +z (r x F = x x y = z).
  xk_DynObject_ApplyAtPoint({0, 6, 0}, box->lump, {1, 0, 0}, 1.0f);
  EXPECT_FLOAT_EQ(box->linearVelocity.y, 2.0f);
  EXPECT_FLOAT_EQ(box->angularVelocity.z, 6.0f / box->moments.z);
  EXPECT_FLOAT_EQ(box->angularVelocity.x, 0.0f);
}

// The limit is 5 pi, about 15.7 rad/s, and 10 pi, about 31.4, with the high-spin flag. Each limit
// is tried with one spin below it, which must pass unchanged, and one above.
TEST(Mechanics, FastSpinIsLimited) {
  struct Case {
    float spin;
    uint32_t flags;
    float after;
  };
  const float pi = static_cast<float>(M_PI);
  for (const Case& c : {Case{20.0f, 0, 5 * pi}, Case{15.0f, 0, 15.0f}, Case{30.0f, XK_PHYS_HIGH_SPIN, 30.0f},
                        Case{45.0f, XK_PHYS_HIGH_SPIN, 10 * pi}}) {
    PhysSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    xkDynObject* box = sandbox.AddBox({0.5f, 0.2f, 0.3f}, 1.0f, xk_Sandbox_Pose(0, 10, 0));
    box->physicsFlags |= c.flags;
    // 0.6 and 0.8 form a unit direction, so the length of the spin is exactly the case's value
    // while two axes take part.
    box->angularVelocity = {0, c.spin * 0.6f, c.spin * 0.8f};
    sandbox.Step(1);
    // The spin the limit left, before the tick's turn carried it gyroscopically (an asymmetric
    // box's spin changes length as it precesses).
    EXPECT_NEAR(xk_V3_Length(box->previousAngularVelocity), c.after, 0.05f) << c.spin;
  }
}

// The clock rounds up to a multiple of the 40 ms tick and keeps a value that is one already.
TEST(Mechanics, ClockAndResync) {
  xk_Mechanics_SetClock(81);
  EXPECT_EQ(xk_Mechanics_ClockMs(), 120);
  xk_Mechanics_SetClock(80);
  EXPECT_EQ(xk_Mechanics_ClockMs(), 80);
  // A gap of 600 ms asks for a resync and one of 500 does not; the last argument suppresses it at
  // the same gap.
  EXPECT_TRUE(xk_Mechanics_NeedsResync(1000, 1600, false));
  EXPECT_FALSE(xk_Mechanics_NeedsResync(1000, 1600, true));
  EXPECT_FALSE(xk_Mechanics_NeedsResync(1000, 1500, false));
}

// The second round shows that shutting down releases enough for a fresh start.
TEST(Mechanics, StartAndShutDownTwice) {
  for (int round = 0; round < 2; ++round) {
    PhysSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    EXPECT_NE(xk_Mechanics_DefaultWorld(), nullptr);
    EXPECT_NE(xk_Mechanics_TimerSlot(), nullptr);
  }
  // Checked after the loop, once the last sandbox has been destroyed and has taken the default
  // world with it.
  EXPECT_EQ(xk_Mechanics_DefaultWorld(), nullptr);
}

}  // namespace
}  // namespace XK
