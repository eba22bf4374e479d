#include "engine/physics/dynamics/solver/phys_pair_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/foundation/core/engine_state.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/solver/phys_joint_rows.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/physics/dynamics/tests/phys_errors_fixture.h"
#include "engine/physics/phys_error.h"

namespace XK {
namespace {

const xkV3 kHalf = {0.1f, 0.3f, 0.1f};

// A hinge about Z from `child` to `partner` at the world point `pivot`, solved through a pair
// block: translational kind 2 along X and Y, the two constrained turns about the same axes.
void Hinge(xkDynObject* child, xkDynObject* partner, const xkV3& pivot) {
  xkV3 onChild, onPartner;
  xk_M34_InverseTransformPoint(&onChild, pivot, child->dynamicsMatrix);
  xk_M34_InverseTransformPoint(&onPartner, pivot, partner->dynamicsMatrix);
  xk_Joint_SetTranslationalKind(child->lump, partner->lump, 2);
  xk_Joint_SetAnchors(&onChild, child->lump, partner->lump, &onPartner);
  xk_Joint_DefineByPoints({1, 0, 0}, child->lump, partner->lump);
  xk_Joint_DefineByPoints({0, 1, 0}, child->lump, partner->lump);
  xkDynJoint* joint = child->secondJoint;
  joint->rotationalKind = 4;
  joint->linearAxes[0] = {1, 0, 0};
  joint->linearAxes[1] = {0, 1, 0};
  // The bodies overlap at the hinge: their groups keep them from colliding.
  SetCollisionParameter(XK_COLL_GROUP, partner->lump, 1);
  SetCollisionParameter(XK_COLL_MASK, child->lump, ~1u);
}

// A 1 kg child hinged below a 2 kg partner, the two at rest.
struct HangingPair {
  PhysSandbox sandbox;
  xkDynObject* partner = sandbox.AddBox(kHalf, 2.0f, xk_Sandbox_Pose(0, 0, 0));
  xkDynObject* child = sandbox.AddBox(kHalf, 1.0f, xk_Sandbox_Pose(0, -0.6f, 0));
  HangingPair() { Hinge(child, partner, {0, -0.3f, 0}); }
};

xkV3 Axis(const xkM34& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }

int Kinds(const xkDynJoint& joint) { return joint.translationalKind | joint.rotationalKind << 8; }

// The hinge's three block constraints as rates (world axes): the anchors' relative speed along
// the hinge axis and the relative spin about each linear axis.
xkV3 BlockRates(const xkDynObject& child, const xkDynObject& partner) {
  const xkDynJoint& joint = *child.secondJoint;
  auto anchorSpeed = [](const xkDynObject& body, const xkV3& anchor) {
    xkV3 arm, spin, world;
    xk_V3_SubtractInto(&arm, anchor, body.centreOfMass);
    xk_V3_Cross(&spin, body.angularVelocity, arm);
    xk_M34_RotateVector(&world, spin, body.step.workingMatrix);
    xk_V3_Add(&world, body.linearVelocity);
    return world;
  };
  xkV3 relative, spin, childSpin, hinge, axis, out;
  xk_V3_SubtractInto(&relative, anchorSpeed(child, joint.anchorOnBody), anchorSpeed(partner, joint.anchorOnPartner));
  xk_M34_RotateVector(&childSpin, child.angularVelocity, child.step.workingMatrix);
  xk_M34_RotateVector(&spin, partner.angularVelocity, partner.step.workingMatrix);
  xk_V3_SubtractFrom(&spin, childSpin);
  xk_M34_RotateVector(&hinge, joint.hingeOnPartner, partner.step.workingMatrix);
  out.x = xk_V3_Dot(relative, hinge);
  xk_M34_RotateVector(&axis, joint.linearAxes[0], partner.step.workingMatrix);
  out.y = xk_V3_Dot(spin, axis);
  xk_M34_RotateVector(&axis, joint.linearAxes[1], partner.step.workingMatrix);
  out.z = xk_V3_Dot(spin, axis);
  return out;
}

TEST(PairBlocks, AHingeNeedsTwoRowsAndASecondHingeOnTheSamePartnerFive) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* partner = sandbox.AddBox(kHalf, 2.0f, xk_Sandbox_Pose(0, 0, 0));
  xkDynObject* first = sandbox.AddBox(kHalf, 1.0f, xk_Sandbox_Pose(0, -0.6f, 0));
  xkDynObject* second = sandbox.AddBox(kHalf, 1.0f, xk_Sandbox_Pose(0, 0.6f, 0));
  Hinge(first, partner, {0, -0.3f, 0});
  Hinge(second, partner, {0, 0.3f, 0});
  for (xkDynObject* body : sandbox.bodies()) xk_PhysCore_PrepareBody(body);

  xkConstraintRow rows[XK_ROW_BUFFER_ROWS];
  bool weak = false;
  EXPECT_EQ(xk_PhysForce_CountRows(first, nullptr), 2);
  EXPECT_EQ(xk_PhysForce_BuildRows(first, rows, &weak), 2);
  ASSERT_NE(first->step.pairBlock, nullptr);
  EXPECT_EQ(partner->step.pairBlock, first->step.pairBlock->other);
  EXPECT_EQ(first->step.pairBlock->partner, partner);

  // The partner already holds a block: the second hinge becomes three linear and two angular rows.
  EXPECT_EQ(xk_PhysForce_CountRows(second, nullptr), 5);
  EXPECT_EQ(Kinds(*second->secondJoint), 0x203);
  EXPECT_EQ(xk_PhysForce_BuildRows(second, rows, &weak), 5);
  EXPECT_EQ(second->step.pairBlock, nullptr);
  EXPECT_EQ(Kinds(*first->secondJoint), 0x402);
}

// The bodies start where the hinge holds and move along its constraints: one local solve stops
// that motion and leaves the turn about the hinge axis alone.
TEST(PairBlocks, TheLocalSolveLeavesNoClosingSpeedAlongTheHingeConstraints) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* partner = sandbox.AddBox(kHalf, 2.0f, xk_Sandbox_Pose(0, 0, 0, 10.0f));
  xkDynObject* child = sandbox.AddBox(kHalf, 1.0f, xk_Sandbox_Pose(0.1f, -0.55f, 0, 30.0f));
  Hinge(child, partner, {0.05f, -0.3f, 0.05f});
  for (xkDynObject* body : sandbox.bodies()) xk_PhysCore_PrepareBody(body);
  partner->linearVelocity = {0.3f, -0.2f, 0.5f};
  partner->angularVelocity = {0.4f, -0.3f, 0.2f};
  child->linearVelocity = {-0.4f, 0.1f, -0.6f};
  child->angularVelocity = {-0.5f, 0.6f, 1.0f};
  ASSERT_GT(xk_V3_Length(BlockRates(*child, *partner)), 0.5f);
  const float freeTurn = child->angularVelocity.z - partner->angularVelocity.z;

  xkPairBlock* block = xk_PhysForce_SetUpPairBlock(child, partner, partner, child->secondJoint);
  ASSERT_NE(block, nullptr);
  xk_PhysForce_SolvePairBlock(block, true);
  const xkV3 after = BlockRates(*child, *partner);
  EXPECT_NEAR(after.x, 0.0f, 1e-5f);
  EXPECT_NEAR(after.y, 0.0f, 1e-5f);
  EXPECT_NEAR(after.z, 0.0f, 1e-5f);
  EXPECT_NEAR(child->angularVelocity.z - partner->angularVelocity.z, freeTurn, 0.2f * std::fabs(freeTurn));
}

// A load on one body of a free hinged pair: gravity pulls the child alone, with its centre of
// mass off the hinge along the hinge axis, so the hinge must turn the partner with it and keep
// the child from tilting about the linear axes while it swings.
TEST(PairBlocks, AHingeBetweenFreeBodiesHoldsItsAxisUnderALoad) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* partner = sandbox.AddBox(kHalf, 8.0f, xk_Sandbox_Pose(0, 0, 0));
  xkDynObject* child = sandbox.AddBox(kHalf, 1.0f, xk_Sandbox_Pose(0.3f, -0.5f, 0.15f, 30.0f));
  const xkV3 pivot = {0, -0.3f, 0};
  Hinge(child, partner, pivot);
  for (xkDynObject* body : {partner, child}) body->physicsFlags |= XK_PHYS_NEVER_REST;
  sandbox.SetGravity(child, {0, -9.81f, 0});

  const xkDynJoint& joint = *child->secondJoint;
  float swing = 0.0f;
  for (int tick = 1; tick <= 100; ++tick) {
    sandbox.Step(1);
    // The block lives for the step: neither body keeps a pointer into the memory it gave back.
    ASSERT_EQ(child->step.pairBlock, nullptr) << tick;
    ASSERT_EQ(partner->step.pairBlock, nullptr) << tick;
    xkV3 a, b, hinge, partnerHinge;
    xk_M34_TransformPoint(&a, joint.anchorOnBody, child->dynamicsMatrix);
    xk_M34_TransformPoint(&b, joint.anchorOnPartner, partner->dynamicsMatrix);
    xk_M34_RotateVector(&hinge, joint.hingeOnBody, child->dynamicsMatrix);
    xk_M34_RotateVector(&partnerHinge, joint.hingeOnPartner, partner->dynamicsMatrix);
    // The block's constraints: the anchors together along the hinge axis, the axes parallel.
    xkV3 gap;
    xk_V3_SubtractInto(&gap, a, b);
    ASSERT_LT(std::fabs(xk_V3_Dot(gap, partnerHinge)), 5e-3f) << tick;
    ASSERT_GT(xk_V3_Dot(hinge, partnerHinge), 0.9996f) << tick;  // within 1.6 degrees
    const xkV3 x = Axis(child->dynamicsMatrix, 0);
    const float relative = std::atan2(xk_V3_Dot(x, Axis(partner->dynamicsMatrix, 1)), xk_V3_Dot(x, Axis(partner->dynamicsMatrix, 0)));
    swing = std::max(swing, std::fabs(relative));
  }
  // The child swings about the hinge relative to the partner.
  EXPECT_GT(swing, 0.5f);
}

// A contact pushing either body of a hinge off its centre: the block's reaction carries the
// push into the partner so that the block's constraints keep holding, and the row's effective
// mass in the matrix is the speed the applied unit impulse gives the row.
TEST(PairBlocks, ARowOnAHingedBodyMovesThePartnerAndKeepsTheBlocksConstraints) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* partner = sandbox.AddBox(kHalf, 2.0f, xk_Sandbox_Pose(0, 0, 0, 10.0f));
  xkDynObject* child = sandbox.AddBox(kHalf, 1.0f, xk_Sandbox_Pose(0.1f, -0.55f, 0, 30.0f));
  Hinge(child, partner, {0.05f, -0.3f, 0.05f});
  for (xkDynObject* body : sandbox.bodies()) xk_PhysCore_PrepareBody(body);
  xkPairBlock* block = xk_PhysForce_SetUpPairBlock(child, partner, partner, child->secondJoint);
  ASSERT_NE(block, nullptr);
  xk_PhysForce_SolvePairBlock(block, true);

  for (xkDynObject* pushed : {child, partner}) {
    SCOPED_TRACE(pushed == child ? "child" : "partner");
    for (xkDynObject* body : {child, partner}) body->linearVelocity = body->angularVelocity = {};
    xkConstraintRow row = {};
    row.bodyA = pushed;
    row.armA = {0.08f, 0.2f, -0.1f};
    row.directionA = {0.36f, 0.48f, 0.8f};
    xk_PhysSolver_RowResponse(*pushed, row.armA, row.directionA, &row.responseA);
    float mass = 0.0f;
    xk_PhysForce_BuildMatrix(0, &mass, &row, 1);
    xk_PhysForce_ApplyContactImpulse(row, 1.0f);

    EXPECT_GT(xk_V3_Length(partner == pushed ? child->linearVelocity : partner->linearVelocity), 0.05f);
    const xkV3 rates = BlockRates(*child, *partner);
    EXPECT_NEAR(rates.x, 0.0f, 1e-5f);
    EXPECT_NEAR(rates.y, 0.0f, 1e-5f);
    EXPECT_NEAR(rates.z, 0.0f, 1e-5f);
    xkV3 local, spin;
    xk_M34_InverseRotateVector(&local, pushed->linearVelocity, pushed->step.workingMatrix);
    xk_V3_Cross(&spin, pushed->angularVelocity, row.armA);
    xk_V3_Add(&local, spin);
    EXPECT_NEAR(xk_V3_Dot(row.directionA, local), mass, 1e-5f);
    // The block makes the pushed body heavier than it is alone.
    EXPECT_LT(mass, pushed->inverseMass + xk_V3_Dot(row.responseA, [&] {
                      xkV3 torque;
                      xk_V3_Cross(&torque, row.armA, row.directionA);
                      return torque;
                    }()));
  }
}

// Two bodies that can neither move nor turn make the block's matrix singular: the block then
// does nothing instead of filling the velocities with infinities.
TEST(PairBlocks, ABlockBetweenBodiesHeldFastDoesNothing) {
  HangingPair pair;
  ASSERT_TRUE(pair.sandbox.ok());
  xkDynObject* partner = pair.partner;
  xkDynObject* child = pair.child;
  for (xkDynObject* body : {partner, child}) {
    body->physicsFlags |= XK_PHYS_ROTATION_LOCKED | XK_PHYS_TRANSLATION_LOCKED;
    xk_PhysCore_PrepareBody(body);
    body->linearVelocity = {1, 0, 0};
  }
  xkPairBlock* block = xk_PhysForce_SetUpPairBlock(child, partner, partner, child->secondJoint);
  ASSERT_NE(block, nullptr);
  xk_PhysForce_SolvePairBlock(block, true);
  for (xkDynObject* body : {partner, child}) {
    EXPECT_EQ(body->linearVelocity.x, 1.0f);
    EXPECT_EQ(xk_V3_Length(body->angularVelocity), 0.0f);
  }
}

TEST(PairBlocks, FullTemporaryMemoryIsPhysicsErrorSixAndLeavesNoBlock) {
  HangingPair pair;
  ASSERT_TRUE(pair.sandbox.ok());
  xkDynObject* partner = pair.partner;
  xkDynObject* child = pair.child;
  for (xkDynObject* body : pair.sandbox.bodies()) xk_PhysCore_PrepareBody(body);

  const PhysErrors errors;
  unsigned char small[sizeof(xkPairBlock)];
  xk_PhysMem_Provide(small, sizeof small);
  const xkV3 spin = child->angularVelocity;

  xkConstraintRow rows[XK_ROW_BUFFER_ROWS];
  bool weak = false;
  ASSERT_EQ(xk_PhysForce_CountRows(child, nullptr), 2);
  EXPECT_EQ(xk_PhysForce_BuildRows(child, rows, &weak), 2);
  EXPECT_EQ(PhysErrors::codes, std::vector<int>{PHYS_ERR_TEMP_MEMORY});
  EXPECT_EQ(child->step.pairBlock, nullptr);
  EXPECT_EQ(partner->step.pairBlock, nullptr);
  EXPECT_EQ(xk_PhysMem_Used(), 0u);
  EXPECT_EQ(child->angularVelocity.z, spin.z);

  xk_PhysMem_Provide(nullptr, 0);
  xk_MainThread_Forget();
}

}  // namespace
}  // namespace XK
