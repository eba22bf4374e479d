#include "engine/physics/dynamics/joints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/collision_params.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/phys_step.h"
#include "engine/physics/dynamics/sandbox.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

TEST(Joints, ShapingByPointsMakesAHingeThenALock) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* bar = sandbox.AddBox({0.1f, 0.5f, 0.1f}, 1.0f, *xk_M34_GetIdentity());
  xk_Joint_DefineByPoints({1, 0, 0}, bar->lump, nullptr);
  EXPECT_EQ(xk_Joint_RotationalKind(bar->lump, nullptr), 1);
  xk_Joint_DefineByPoints({0, 1, 0}, bar->lump, nullptr);
  EXPECT_EQ(xk_Joint_RotationalKind(bar->lump, nullptr), 2);
  EXPECT_FLOAT_EQ(bar->worldJoint->hingeOnPartner.z, 1.0f);
  xk_Joint_DefineByPoints({0, 0, 1}, bar->lump, nullptr);
  EXPECT_EQ(xk_Joint_RotationalKind(bar->lump, nullptr), 3);
  EXPECT_EQ(xk_PhysSolver_RowCount(0x0203), 5);
  EXPECT_EQ(xk_PhysSolver_RowCount(0x0402), 2);
}

// The angle of the bar's long axis from hanging straight down, about z.
float Angle(const xkDynObject& bar) { return std::atan2(bar.dynamicsMatrix.m[1][0], bar.dynamicsMatrix.m[1][1]); }

TEST(Joints, HingePendulumSwingsWithTheCompoundPendulumsPeriod) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  const xkV3 half = {0.05f, 0.5f, 0.05f};
  const float start = 5.0f;  // degrees
  const xkV3 pivot = {0, 2, 0}, anchor = {0, 0.5f, 0};
  xkM34 pose;
  xk_M34_SetRotationZ(&pose, start);
  xkV3 turned;
  xk_M34_RotateVector(&turned, anchor, pose);
  xk_V3_SubtractInto(&pose.t, pivot, turned);
  xkDynObject* bar = sandbox.AddBox(half, 1.0f, pose);
  bar->physicsFlags |= XK_PHYS_NEVER_REST;
  sandbox.SetGravity(bar, {0, -9.81f, 0});
  xk_Joint_SetTranslationalKind(bar->lump, nullptr, 3);
  xk_Joint_SetAnchors(&anchor, bar->lump, nullptr, &pivot);
  xk_Joint_DefineByPoints({1, 0, 0}, bar->lump, nullptr);
  xk_Joint_DefineByPoints({0, 1, 0}, bar->lump, nullptr);

  // Downward crossings of the angle, interpolated within the tick.
  std::vector<float> crossings;
  float previous = Angle(*bar), lastSwing = 0.0f;
  for (int tick = 1; tick <= 500; ++tick) {
    sandbox.Step(1);
    const float angle = Angle(*bar);
    if (previous > 0.0f && angle <= 0.0f) crossings.push_back((tick - 1 + previous / (previous - angle)) * 0.04f);
    previous = angle;
    if (tick > 450) lastSwing = std::max(lastSwing, std::fabs(angle));
    xkV3 top;
    xk_M34_TransformPoint(&top, anchor, bar->dynamicsMatrix);
    ASSERT_NEAR(top.x, pivot.x, 1e-3f) << tick;
    ASSERT_NEAR(top.y, pivot.y, 1e-3f) << tick;
    ASSERT_NEAR(bar->dynamicsMatrix.m[2][2], 1.0f, 1e-4f) << tick;
  }
  ASSERT_GE(crossings.size(), 5u);
  const float measured = (crossings.back() - crossings.front()) / static_cast<float>(crossings.size() - 1);
  RecordProperty("period_ms", static_cast<int>(measured * 1000.0f));
  // T = 2 pi sqrt(I / (m g d)) about the pivot, d = 0.5.
  const float inertia = (half.x * half.x + half.y * half.y) / 3.0f + 0.25f;
  const float expected = 2.0f * static_cast<float>(M_PI) * std::sqrt(inertia / (9.81f * 0.5f));
  EXPECT_NEAR(measured, expected, 0.02f * expected);
  // The swing neither grows nor dies away.
  EXPECT_NEAR(lastSwing * 57.29578f, start, 0.2f * start);
}

// A double pendulum: the upper bar hangs from the world, the lower from the upper's foot.
TEST(Joints, JointBetweenBodiesKeepsTheirAnchorsTogether) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  const xkV3 half = {0.05f, 0.5f, 0.05f};
  const xkV3 top = {0, 0.5f, 0}, foot = {0, -0.5f, 0}, pivot = {0, 3, 0};
  xkM34 upperPose = *xk_M34_GetIdentity(), lowerPose;
  upperPose.t = {0, 2.5f, 0};
  xk_M34_SetRotationZ(&lowerPose, 60.0f);
  xkV3 turned;
  xk_M34_RotateVector(&turned, top, lowerPose);
  xk_V3_SubtractInto(&lowerPose.t, {0, 2, 0}, turned);
  xkDynObject* upper = sandbox.AddBox(half, 1.0f, upperPose);
  xkDynObject* lower = sandbox.AddBox(half, 1.0f, lowerPose);
  for (xkDynObject* bar : {upper, lower}) {
    bar->physicsFlags |= XK_PHYS_NEVER_REST;
    sandbox.SetGravity(bar, {0, -9.81f, 0});
  }
  xk_Joint_SetTranslationalKind(upper->lump, nullptr, 3);
  xk_Joint_SetAnchors(&top, upper->lump, nullptr, &pivot);
  xk_Joint_SetTranslationalKind(lower->lump, upper->lump, 3);
  xk_Joint_SetAnchors(&top, lower->lump, upper->lump, &foot);
  ASSERT_EQ(lower->secondPartner, upper->lump);
  // The bars overlap at the joint: their groups keep them from colliding.
  SetCollisionParameter(XK_COLL_GROUP, upper->lump, 1);
  SetCollisionParameter(XK_COLL_MASK, lower->lump, ~1u);

  float upperSwing = 0.0f;
  for (int tick = 1; tick <= 200; ++tick) {
    sandbox.Step(1);
    xkV3 a, b;
    xk_M34_TransformPoint(&a, top, lower->dynamicsMatrix);
    xk_M34_TransformPoint(&b, foot, upper->dynamicsMatrix);
    ASSERT_LT(xk_V3_Distance(a, b), 5e-3f) << tick;
    xk_M34_TransformPoint(&a, top, upper->dynamicsMatrix);
    ASSERT_LT(xk_V3_Distance(a, pivot), 5e-3f) << tick;
    upperSwing = std::max(upperSwing, std::fabs(Angle(*upper)));
  }
  // The lower bar's swing drives the upper one.
  EXPECT_GT(upperSwing, 0.1f);
  // Neither bar gains energy: the lower bar's foot never rises above its starting height.
  xkV3 lowest;
  xk_M34_TransformPoint(&lowest, foot, lower->dynamicsMatrix);
  EXPECT_LT(lowest.y, 2.0f);
}

// The pair's kinetic energy and the loaded body's height energy.
float PairEnergy(const xkDynObject& partner, const xkDynObject& child, float gravity) {
  float energy = -child.mass * gravity * child.dynamicsMatrix.t.y;
  for (const xkDynObject* body : {&partner, &child}) {
    const xkV3& w = body->angularVelocity;
    energy += 0.5f * (body->mass * xk_V3_LengthSquared(body->linearVelocity) + body->moments.x * w.x * w.x +
                      body->moments.y * w.y * w.y + body->moments.z * w.z * w.z);
  }
  return energy;
}

// A jointed pair falling through empty space with the load on one body only: the joint carries
// the load into the partner, so the pair gains speed at the load over the pair's mass while the
// bodies turn against each other, the anchors stay together and the pair gains no energy. Held
// as a hinge by joint rows alone or with a pair block, and as a ball joint, whose child turns
// faster (up to 9 rad/s, a third of a radian a tick) and so opens further.
TEST(Joints, AJointedPairInFreeFallKeepsAcceleratingAndStaysTogether) {
  enum Form { kHingeRows, kHingePairBlock, kBall };
  const struct {
    Form form;
    const char* name;
    float largestGap;
  } cases[] = {{kHingeRows, "joint rows", 1e-2f}, {kHingePairBlock, "pair block", 1e-2f}, {kBall, "ball joint", 2e-2f}};
  for (const auto& [form, name, largestGap] : cases) {
    SCOPED_TRACE(name);
    PhysSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    const xkV3 half = {0.1f, 0.3f, 0.1f};
    xkDynObject* partner = sandbox.AddBox(half, 2.0f, xk_Sandbox_Pose(0, 0, 0));
    xkDynObject* child = sandbox.AddBox(half, 1.0f, xk_Sandbox_Pose(0.3f, -0.5f, 0.15f, 30.0f));
    const xkV3 pivot = {0, -0.3f, 0};
    xkV3 onChild, onPartner;
    xk_M34_InverseTransformPoint(&onChild, pivot, child->dynamicsMatrix);
    xk_M34_InverseTransformPoint(&onPartner, pivot, partner->dynamicsMatrix);
    xk_Joint_SetTranslationalKind(child->lump, partner->lump, form == kHingePairBlock ? 2 : 3);
    xk_Joint_SetAnchors(&onChild, child->lump, partner->lump, &onPartner);
    if (form != kBall) {
      xk_Joint_DefineByPoints({1, 0, 0}, child->lump, partner->lump);
      xk_Joint_DefineByPoints({0, 1, 0}, child->lump, partner->lump);
    }
    xkDynJoint& joint = *child->secondJoint;
    if (form == kHingePairBlock) {
      joint.rotationalKind = 4;
      joint.linearAxes[0] = {1, 0, 0};
      joint.linearAxes[1] = {0, 1, 0};
    }
    // The bodies overlap at the joint: their groups keep them from colliding.
    SetCollisionParameter(XK_COLL_GROUP, partner->lump, 1);
    SetCollisionParameter(XK_COLL_MASK, child->lump, ~1u);
    for (xkDynObject* body : {partner, child}) body->physicsFlags |= XK_PHYS_NEVER_REST;
    const xkV3 gravity = {0, -9.81f, 0};
    sandbox.SetGravity(child, gravity);

    const float totalMass = partner->mass + child->mass;
    const float startEnergy = PairEnergy(*partner, *child, gravity.y);
    float turn = 0.0f, gap = 0.0f, gain = 0.0f;
    for (int tick = 1; tick <= 300; ++tick) {
      sandbox.Step(1);
      xkV3 a, b, momentum;
      xk_M34_TransformPoint(&a, joint.anchorOnBody, child->dynamicsMatrix);
      xk_M34_TransformPoint(&b, joint.anchorOnPartner, partner->dynamicsMatrix);
      gap = std::max(gap, xk_V3_Distance(a, b));
      gain = std::max(gain, PairEnergy(*partner, *child, gravity.y) - startEnergy);
      xk_V3_ScaleInto(&momentum, partner->linearVelocity, partner->mass);
      xk_V3_AddScaled(&momentum, child->linearVelocity, child->mass);
      const float expected = gravity.y * child->mass * XK_PHYS_TICK * static_cast<float>(tick);
      ASSERT_NEAR(momentum.y / totalMass, expected / totalMass, 1e-3f * std::fabs(expected / totalMass) + 1e-3f) << tick;
      turn = std::max(turn, xk_V3_Length(child->angularVelocity));
    }
    EXPECT_LT(gap, largestGap);
    EXPECT_LT(gain, 0.1f);
    EXPECT_GT(turn, 1.0f);
  }
}

}  // namespace
}  // namespace XK
