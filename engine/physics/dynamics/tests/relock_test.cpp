#include <gtest/gtest.h>

#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/attributes/attributes.h"
#include "engine/physics/dynamics/attributes/behaviours.h"
#include "engine/physics/dynamics/objects/dyn_action.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dyn_pool.h"
#include "engine/physics/dynamics/joints/joint_limits.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/physics/dynamics/tests/contact_callback_scope.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

// Gives the body's lump an element (what holds its links) when it has none.
void GiveElement(xkDynObject* body) {
  if (!body->lump->element) {
    ASSERT_EQ(xk_DynElement_Create(xk_DynClass_CreateRoot(xk_DynClassMeta_Create()), &body->lump->element), 0);
  }
}

// A box held to the world where it stands, its rotation locked, with torque weakness answered by `torque`.
xkDynObject* HeldBox(PhysSandbox& sandbox, const xkM34& pose, xkJointWeaknessCallback torque) {
  xkDynObject* body = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, pose);
  GiveElement(body);
  xk_Joint_SetTranslationalKind(body->lump, nullptr, 3);
  xk_Joint_Lock(nullptr, body->lump);
  xk_Joint_DisableTorqueWeakness(body->lump, nullptr);  // makes the weakness record
  body->worldJoint->weakness->torqueCallback = torque;
  return body;
}

bool LinksWaiting(int trigger) { return xk_Behaviours_Trigger(trigger)->links != nullptr; }

TEST(Relock, ATrippedJointSpinsFreeUntilTheNextTickRelocksIt) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  // Stopping a spin of 2 rad/s takes an angular impulse of 1/3: past a torque limit of 1 (0.04 a
  // tick), well within one of 100.
  xkDynObject* body = HeldBox(sandbox, xk_Sandbox_Pose(0, 5, 0), xk_Joint_TorqueWeaknessCallback);
  xkDynObject* strong = HeldBox(sandbox, xk_Sandbox_Pose(5, 5, 0), xk_Joint_TorqueWeaknessCallback);
  body->worldJoint->weakness->torqueLimit = 1.0f;
  strong->worldJoint->weakness->torqueLimit = 100.0f;
  sandbox.Place(body, body->dynamicsMatrix, {}, {0, 0, 2.0f});
  sandbox.Place(strong, strong->dynamicsMatrix, {}, {0, 0, 2.0f});
  sandbox.Step(1);
  EXPECT_EQ(xk_Joint_RotationalKind(body->lump, nullptr), 0);
  EXPECT_TRUE(LinksWaiting(XK_TRIGGER_TICK_START));
  EXPECT_GT(body->angularVelocity.z, 1.5f);
  EXPECT_EQ(xk_Joint_RotationalKind(strong->lump, nullptr), 3);
  EXPECT_NEAR(strong->angularVelocity.z, 0.0f, 1e-3f);
  sandbox.Step(1);
  EXPECT_EQ(xk_Joint_RotationalKind(body->lump, nullptr), 3);
  EXPECT_FALSE(LinksWaiting(XK_TRIGGER_TICK_START));
  EXPECT_EQ(xk_V3_LengthSquared(body->angularVelocity), 0.0f);
  EXPECT_EQ(body->worldJoint->weakness->torqueCallback, xk_Joint_TorqueWeaknessCallback);
  // Locked again: it keeps its pose.
  const xkM34 relocked = body->dynamicsMatrix;
  sandbox.Step(3);
  EXPECT_NEAR(body->dynamicsMatrix.m[0][0], relocked.m[0][0], 1e-5f);
  EXPECT_NEAR(body->dynamicsMatrix.m[0][1], relocked.m[0][1], 1e-5f);
}

TEST(Relock, NoTwistKeepsOnlyTheTwistAboutTheBodysYAxisUntilAfterTheStep) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  const xkM34 pose = xk_Sandbox_Pose(0, 5, 0, 30.0f);
  // One body spins about its own Y axis (the twist), the other about its X axis (a swing).
  xkDynObject* twist = HeldBox(sandbox, pose, xk_Joint_TorqueWeaknessNoTwistCallback);
  xkDynObject* swing = HeldBox(sandbox, xk_Sandbox_Pose(5, 5, 0, 30.0f), xk_Joint_TorqueWeaknessNoTwistCallback);
  sandbox.Place(twist, twist->dynamicsMatrix, {}, {0, 3.0f, 0});
  sandbox.Place(swing, swing->dynamicsMatrix, {}, {3.0f, 0, 0});
  for (xkDynObject* body : {twist, swing}) {
    EXPECT_EQ(xk_Joint_TorqueWeaknessNoTwistCallback(body->lump, nullptr, 1, 2.0f), XK_WEAKNESS_BREAK);
    const xkDynJoint& joint = *body->worldJoint;
    EXPECT_EQ(joint.rotationalKind, 1);
    EXPECT_FLOAT_EQ(joint.angularAxes[0].x, pose.m[1][0]);
    EXPECT_FLOAT_EQ(joint.angularAxes[0].y, pose.m[1][1]);
    EXPECT_EQ(joint.weakness->torqueCallback, nullptr);
    EXPECT_EQ(joint.weakness->savedTorqueCallback, xk_Joint_TorqueWeaknessNoTwistCallback);
    // Already down to the twist: the joint holds.
    EXPECT_EQ(xk_Joint_TorqueWeaknessNoTwistCallback(body->lump, nullptr, 1, 2.0f), XK_WEAKNESS_HOLD);
  }
  const xkM34 before = swing->dynamicsMatrix;
  sandbox.Step(1);
  // The twist was held, the swing turned freely by 3 rad/s over the tick.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(twist->dynamicsMatrix.m[r][c], pose.m[r][c], 1e-4f) << r << c;
  }
  const float turned = std::acos(std::fmin(1.0f, xk_V3_Dot(xkV3{before.m[1][0], before.m[1][1], before.m[1][2]},
                                                          xkV3{swing->dynamicsMatrix.m[1][0], swing->dynamicsMatrix.m[1][1],
                                                               swing->dynamicsMatrix.m[1][2]})));
  EXPECT_NEAR(turned, 0.12f, 0.01f);
  // Re-locked after the step with the weakness back and the bodies stopped.
  EXPECT_FALSE(LinksWaiting(XK_TRIGGER_TICK_AFTER_PHYSICS));
  for (xkDynObject* body : {twist, swing}) {
    EXPECT_EQ(body->worldJoint->rotationalKind, 3);
    EXPECT_EQ(body->worldJoint->weakness->torqueCallback, xk_Joint_TorqueWeaknessNoTwistCallback);
    EXPECT_EQ(body->worldJoint->weakness->savedTorqueCallback, nullptr);
    EXPECT_EQ(xk_V3_LengthSquared(body->angularVelocity), 0.0f);
  }
}

TEST(Relock, ABrokenLumpHoldsOrEndsItsLinkAtOnce) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* body = HeldBox(sandbox, xk_Sandbox_Pose(0, 5, 0), xk_Joint_TorqueWeaknessCallback);
  EXPECT_EQ(xk_Joint_TorqueWeaknessCallback(body->lump, nullptr, 1, 2.0f), XK_WEAKNESS_BREAK);
  ASSERT_TRUE(LinksWaiting(XK_TRIGGER_TICK_START));
  xk_DynPool_SetBroken(body->lump);
  sandbox.Step(1);
  EXPECT_FALSE(LinksWaiting(XK_TRIGGER_TICK_START));
  EXPECT_EQ(body->worldJoint->rotationalKind, 0);
  // A broken lump's joint holds: no unlock, no link.
  xk_Joint_Lock(nullptr, body->lump);
  EXPECT_EQ(xk_Joint_TorqueWeaknessCallback(body->lump, nullptr, 1, 2.0f), XK_WEAKNESS_HOLD);
  EXPECT_EQ(xk_Joint_TorqueWeaknessNoTwistCallback(body->lump, nullptr, 1, 2.0f), XK_WEAKNESS_HOLD);
  EXPECT_EQ(body->worldJoint->rotationalKind, 3);
  EXPECT_FALSE(LinksWaiting(XK_TRIGGER_TICK_START));
  EXPECT_FALSE(LinksWaiting(XK_TRIGGER_TICK_AFTER_PHYSICS));
}

// Wakes a frozen body from inside the physics step.
struct WakeInStep {
  static inline xkDynObject* body = nullptr;
  static inline bool frozenInStep = false;
  static void Callback(const xkConstraintRow*, int) {
    if (!body) return;
    xk_DynObject_Wake(body->lump);
    frozenInStep = body->atRest != 0;
    body = nullptr;
  }
  const ContactCallbackScope scope{Callback};
  explicit WakeInStep(xkDynObject* woken) { body = woken; }
};

TEST(DeferredWake, AWakeAskedForDuringTheStepHappensJustAfterIt) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  sandbox.AddGround(0.0f);
  xkDynObject* sleeper = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0.5f, 0));
  sandbox.SetGravity(sleeper, {0, -9.81f, 0});
  GiveElement(sleeper);
  sandbox.Step(100);
  ASSERT_TRUE(sleeper->atRest);
  xkDynObject* faller = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(10, 0.4f, 0));
  sandbox.SetGravity(faller, {0, -9.81f, 0});
  {
    const WakeInStep wake(sleeper);
    sandbox.Step(1);
    ASSERT_EQ(WakeInStep::body, nullptr);
  }
  EXPECT_TRUE(WakeInStep::frozenInStep);
  EXPECT_FALSE(sleeper->atRest);
  EXPECT_FALSE(LinksWaiting(XK_TRIGGER_TICK_AFTER_PHYSICS));
  // Outside a step the wake is immediate.
  sandbox.Step(100);
  ASSERT_TRUE(sleeper->atRest);
  xk_DynObject_Wake(sleeper->lump);
  EXPECT_FALSE(sleeper->atRest);
  EXPECT_FALSE(LinksWaiting(XK_TRIGGER_TICK_AFTER_PHYSICS));
}

}  // namespace
}  // namespace XK
