#include "engine/physics/dynamics/joints/joints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/dynamics/objects/sandbox.h"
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

enum PairForm { kHingeRows, kHingePairBlock, kBall };

// A 2 kg partner and a 1 kg child, boxes that overlap at the joint between them (their groups keep
// them from colliding), held as a hinge by joint rows alone or with a pair block, or as a ball
// joint.
struct JointedPair {
  PhysSandbox sandbox;
  xkDynObject* partner = nullptr;
  xkDynObject* child = nullptr;

  explicit JointedPair(PairForm form) {
    const xkV3 half = {0.1f, 0.3f, 0.1f};
    partner = sandbox.AddBox(half, 2.0f, xk_Sandbox_Pose(0, 0, 0));
    child = sandbox.AddBox(half, 1.0f, xk_Sandbox_Pose(0.3f, -0.5f, 0.15f, 30.0f));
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
    if (form == kHingePairBlock) {
      xkDynJoint& joint = *child->secondJoint;
      joint.rotationalKind = 4;
      joint.linearAxes[0] = {1, 0, 0};
      joint.linearAxes[1] = {0, 1, 0};
    }
    SetCollisionParameter(XK_COLL_GROUP, partner->lump, 1);
    SetCollisionParameter(XK_COLL_MASK, child->lump, ~1u);
    for (xkDynObject* body : {partner, child}) body->physicsFlags |= XK_PHYS_NEVER_REST;
  }
};

const struct {
  PairForm form;
  const char* name;
} kPairForms[] = {{kHingeRows, "joint rows"}, {kHingePairBlock, "pair block"}, {kBall, "ball joint"}};

// A jointed pair falling through empty space with the load on one body only: the joint carries
// the load into the partner, so the pair gains speed at the load over the pair's mass while the
// bodies turn against each other, the anchors stay together and the pair gains no energy. The
// ball joint's child turns faster (up to 9 rad/s, a third of a radian a tick) and so opens
// further: its spin turns within the tick, which rows solved at the tick's start do not see.
TEST(Joints, AJointedPairInFreeFallKeepsAcceleratingAndStaysTogether) {
  for (const auto& [form, name] : kPairForms) {
    SCOPED_TRACE(name);
    const float largestGap = form == kBall ? 2e-2f : 3e-3f;
    JointedPair pair(form);
    ASSERT_TRUE(pair.sandbox.ok());
    xkDynObject* partner = pair.partner;
    xkDynObject* child = pair.child;
    const xkDynJoint& joint = *child->secondJoint;
    PhysSandbox& sandbox = pair.sandbox;
    const xkV3 gravity = {0, -9.81f, 0};
    sandbox.SetGravity(child, gravity);

    const float totalMass = partner->mass + child->mass;
    const float startEnergy = PairEnergy(*partner, *child, gravity.y);
    // Each tick moves the bodies with the velocity they end it with, so the pair gets a dt^2 / 2
    // further ahead of the exact fall every tick (a its acceleration) and the child's height
    // energy runs low by m g a dt^2 n / 2 after n ticks: beyond that the pair loses under 1 J.
    const float fall = -gravity.y * child->mass / totalMass;
    const float integratorLoss = 0.5f * child->mass * -gravity.y * fall * XK_PHYS_TICK * XK_PHYS_TICK;
    float turn = 0.0f, gap = 0.0f, gain = 0.0f, lost = 0.0f;
    for (int tick = 1; tick <= 300; ++tick) {
      sandbox.Step(1);
      xkV3 a, b, momentum;
      xk_M34_TransformPoint(&a, joint.anchorOnBody, child->dynamicsMatrix);
      xk_M34_TransformPoint(&b, joint.anchorOnPartner, partner->dynamicsMatrix);
      gap = std::max(gap, xk_V3_Distance(a, b));
      const float change = PairEnergy(*partner, *child, gravity.y) - startEnergy;
      gain = std::max(gain, change);
      lost = std::max(lost, -change - integratorLoss * static_cast<float>(tick));
      xk_V3_ScaleInto(&momentum, partner->linearVelocity, partner->mass);
      xk_V3_AddScaled(&momentum, child->linearVelocity, child->mass);
      const float expected = gravity.y * child->mass * XK_PHYS_TICK * static_cast<float>(tick);
      ASSERT_NEAR(momentum.y / totalMass, expected / totalMass, 1e-3f * std::fabs(expected / totalMass) + 1e-3f) << tick;
      turn = std::max(turn, xk_V3_Length(child->angularVelocity));
    }
    EXPECT_LT(gap, largestGap);
    EXPECT_LT(gain, 0.1f);
    EXPECT_LT(lost, 1.0f);
    EXPECT_GT(turn, 1.0f);
  }
}

// A body's angular momentum about a point, in world axes.
xkV3 AngularMomentum(const xkDynObject& body, const xkV3& about) {
  const xkV3& w = body.angularVelocity;
  const xkV3 own = {body.moments.x * w.x, body.moments.y * w.y, body.moments.z * w.z};
  xkV3 total, centre, arm, momentum, orbit;
  xk_M34_RotateVector(&total, own, body.dynamicsMatrix);
  xk_M34_TransformPoint(&centre, body.centreOfMass, body.dynamicsMatrix);
  xk_V3_SubtractInto(&arm, centre, about);
  xk_V3_ScaleInto(&momentum, body.linearVelocity, body.mass);
  xk_V3_Cross(&orbit, arm, momentum);
  xk_V3_Add(&total, orbit);
  return total;
}

// The bodies' angular momentum about their centre of mass.
xkV3 TotalAngularMomentum(const std::vector<xkDynObject*>& bodies) {
  xkV3 centre = {};
  float mass = 0.0f;
  for (const xkDynObject* body : bodies) {
    xkV3 point;
    xk_M34_TransformPoint(&point, body->centreOfMass, body->dynamicsMatrix);
    xk_V3_AddScaled(&centre, point, body->mass);
    mass += body->mass;
  }
  xk_V3_Scale(&centre, 1.0f / mass);
  xkV3 total = {};
  for (const xkDynObject* body : bodies) xk_V3_Add(&total, AngularMomentum(*body, centre));
  return total;
}

// A jointed pair set spinning in empty space, and the same with a third body hung from the
// partner by a ball joint to its parent: the joints' impulses act between the bodies, so they
// keep their angular momentum (to within what the joints' corrections of their anchors and the
// ticks' turns of the bodies' spins change), whichever hierarchy's joints are solved first.
TEST(Joints, JointedBodiesSpinningInEmptySpaceKeepTheirAngularMomentum) {
  for (const bool carried : {false, true}) {
    for (const auto& [form, name] : kPairForms) {
      SCOPED_TRACE(name);
      SCOPED_TRACE(carried ? "with a jointed child on the partner" : "pair");
      JointedPair pair(form);
      ASSERT_TRUE(pair.sandbox.ok());
      std::vector<xkDynObject*> bodies = {pair.partner, pair.child};
      xkDynJoint childJoint = {};
      if (carried) {
        xkDynObject* hung = pair.sandbox.AddBox({0.1f, 0.3f, 0.1f}, 1.0f, xk_Sandbox_Pose(0, 0.6f, 0, 20.0f));
        ASSERT_EQ(xk_DynObject_RemoveFromWorld(hung->lump), 0);
        ASSERT_EQ(xk_DynObject_AttachChild(pair.partner->lump, hung->lump), 0);
        xk_DynObject_SetMechanicsFlags(hung->lump, XK_MECH_SIMULATED | XK_MECH_DRIVEN);
        hung->parentJoint = &childJoint;
        const xkV3 onHung = {0, -0.3f, 0}, onPartner = {0, 0.3f, 0};
        xk_Joint_SetTranslationalKind(hung->lump, pair.partner->lump, 3);
        xk_Joint_SetAnchors(&onHung, hung->lump, pair.partner->lump, &onPartner);
        bodies.push_back(hung);
        // Kept from meeting each other: only the joints act between them.
        for (xkDynObject* body : bodies) body->physicsFlags |= XK_PHYS_NO_COLLISION | XK_PHYS_NEVER_REST;
        hung->angularVelocity = {0.5f, -1.0f, 1.0f};
      }
      pair.sandbox.Place(pair.partner, pair.partner->dynamicsMatrix, {}, {1.0f, 0.5f, 2.0f});
      pair.sandbox.Place(pair.child, pair.child->dynamicsMatrix, {0.2f, 0, -0.3f}, {-1.0f, 3.0f, 0.5f});
      const xkV3 start = TotalAngularMomentum(bodies);
      float drift = 0.0f;
      for (int tick = 1; tick <= 300; ++tick) {
        pair.sandbox.Step(1);
        drift = std::max(drift, xk_V3_Distance(TotalAngularMomentum(bodies), start));
      }
      EXPECT_LT(drift, 0.1f * xk_V3_Length(start));
    }
  }
}

}  // namespace
}  // namespace XK

namespace XK {
namespace {

// Two boxes held in place (translation locked) with a ball joint between them: the joint turns
// the partner with the spinning child. Off the line of the centres they turn together. On it the
// row along both arms is one neither body can answer, and the joint still holds without a blow-up.
TEST(Joints, BodiesHeldInPlaceTurnEachOtherThroughTheJointBetweenThem) {
  const struct {
    const char* name;
    xkV3 pivot, spin;
    float largestGap;
  } cases[] = {{"off the line of the centres", {0.3f, 0.2f, 0}, {2, 0, 0}, 1e-4f},
               {"on the line of the centres", {0.3f, 0, 0}, {0, 0, 2}, 2e-2f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhysSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    const xkV3 half = {0.1f, 0.1f, 0.1f};
    xkDynObject* partner = sandbox.AddBox(half, 1.0f, xk_Sandbox_Pose(0, 0, 0));
    xkDynObject* child = sandbox.AddBox(half, 1.0f, xk_Sandbox_Pose(0.6f, 0, 0));
    xkV3 onChild, onPartner;
    xk_M34_InverseTransformPoint(&onChild, c.pivot, child->dynamicsMatrix);
    xk_M34_InverseTransformPoint(&onPartner, c.pivot, partner->dynamicsMatrix);
    xk_Joint_SetTranslationalKind(child->lump, partner->lump, 3);
    xk_Joint_SetAnchors(&onChild, child->lump, partner->lump, &onPartner);
    for (xkDynObject* body : {partner, child}) {
      body->physicsFlags |= XK_PHYS_NEVER_REST;
      SetCollisionParameter(XK_COLL_TRANSLATION_LOCKED, body->lump, 1);
    }
    sandbox.Place(child, child->dynamicsMatrix, {0, 0, 0}, c.spin);
    const xkDynJoint& joint = *child->secondJoint;
    float gap = 0.0f, partnerSpin = 0.0f;
    for (int tick = 1; tick <= 200; ++tick) {
      sandbox.Step(1);
      xkV3 a, b;
      xk_M34_TransformPoint(&a, joint.anchorOnBody, child->dynamicsMatrix);
      xk_M34_TransformPoint(&b, joint.anchorOnPartner, partner->dynamicsMatrix);
      ASSERT_TRUE(std::isfinite(child->angularVelocity.x + child->angularVelocity.y + child->angularVelocity.z)) << tick;
      ASSERT_LE(xk_V3_Length(child->angularVelocity), xk_V3_Length(c.spin) + 1e-3f) << tick;
      gap = std::max(gap, xk_V3_Distance(a, b));
      partnerSpin = std::max(partnerSpin, xk_V3_Length(partner->angularVelocity));
    }
    EXPECT_LT(gap, c.largestGap);
    EXPECT_GT(partnerSpin, 0.25f);
  }
}

// A hierarchy that caches its joint targets solves only their change and moves its joined bodies
// freely: a child moving with its root keeps to it, rather than staying where it started.
TEST(Joints, AHierarchyCachingItsJointTargetsMovesOnTogether) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* root = sandbox.AddBox({0.1f, 0.1f, 0.1f}, 1.0f, xk_Sandbox_Pose(0, 0, 0));
  xkDynObject* child = sandbox.AddBox({0.1f, 0.1f, 0.1f}, 1.0f, xk_Sandbox_Pose(0.5f, 0, 0));
  ASSERT_EQ(xk_DynObject_RemoveFromWorld(child->lump), 0);
  ASSERT_EQ(xk_DynObject_AttachChild(root->lump, child->lump), 0);
  xk_DynObject_SetMechanicsFlags(child->lump, XK_MECH_SIMULATED | XK_MECH_DRIVEN);
  ASSERT_NE(child->parentJoint, nullptr);
  root->physicsFlags2 |= XK_PHYS2_WORLD_JOINT_INTEGRATES;
  for (xkDynObject* body : {root, child}) body->physicsFlags |= XK_PHYS_NEVER_REST;
  sandbox.Place(root, root->dynamicsMatrix, {1, 0, 0}, {0, 0, 0});
  child->linearVelocity = {1, 0, 0};
  sandbox.Step(25);
  xkV3 a, b;
  xk_M34_TransformPoint(&a, child->parentJoint->anchorOnBody, child->dynamicsMatrix);
  xk_M34_TransformPoint(&b, child->parentJoint->anchorOnPartner, root->dynamicsMatrix);
  EXPECT_NEAR(root->dynamicsMatrix.t.x, 1.0f, 1e-4f);
  EXPECT_LT(xk_V3_Distance(a, b), 1e-4f);
}

}  // namespace
}  // namespace XK
