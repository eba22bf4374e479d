/*
 * Tests how a body attached to a parent takes part in the solver through that parent. A contact
 * row touching such a body is moved to the owner at the top of the chain, compared in space with
 * the row it came from, and then given its old sides back byte for byte. The other test changes
 * the owner's velocities and checks that one call on the owner carries them down the tree. Both
 * tests build the same small tree of bodies; the contact test also depends on a global flag in the
 * pass state, which its fixture clears again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/foundation/core/memory.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/step/phys_contact_pass.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/solver/phys_solver.h"

namespace XK {
namespace {

xkM34 Pose(float degreesX, float degreesZ, const xkV3& at) {
  xkM34 x, z, out;
  xk_M34_SetRotationX(&x, degreesX);
  xk_M34_SetRotationZ(&z, degreesZ);
  xk_M34_Mul(&out, x, z);
  out.t = at;
  return out;
}

// An owner with an attached child, which has an attached child of its own, and a free body.
struct Hierarchy {
  // The parent and child links set up below point at these members, so a copied Hierarchy would
  // still refer to the bodies of the first one.
  xkDynObject owner{}, child{}, grandchild{}, other{};

  Hierarchy() {
    Place(&owner, Pose(0, 30, {1, 2, 3}), {0.1f, 0, 0}, {1.0f, 2.0f, 0.5f});
    Place(&child, Pose(50, 0, {1.5f, 2, 3}), {0, 0.05f, 0}, {3.0f, 1.0f, 2.0f});
    Place(&grandchild, Pose(-20, 70, {1.5f, 2.6f, 3.2f}), {0, 0, 0.02f}, {4.0f, 4.0f, 1.0f});
    Place(&other, Pose(10, 10, {0, 2, 3}), {}, {1, 1, 1});
    owner.firstChild = &child;
    child.parent = &owner;
    child.firstChild = &grandchild;
    grandchild.parent = &child;
    // The owner isn't given this flag, which makes it the body where the climb from child or
    // grandchild ends.
    child.physicsFlags = grandchild.physicsFlags = XK_PHYS_ATTACHED;
    xk_M34_ToLocalFrame(&child.relativeMatrix, owner.dynamicsMatrix, child.dynamicsMatrix);
    xk_M34_ToLocalFrame(&grandchild.relativeMatrix, child.dynamicsMatrix, grandchild.dynamicsMatrix);
  }
  static void Place(xkDynObject* body, const xkM34& pose, const xkV3& centre, const xkV3& inverseMoments) {
    body->dynamicsMatrix = body->step.workingMatrix = pose;
    body->centreOfMass = centre;
    body->inverseMoments = inverseMoments;
    body->inverseMass = 0.5f;
  }
};

// The directions are unit vectors (0.36 + 0.64 = 1). An angular row has zero arms and its response
// comes from the inverse moments and the direction alone; a linear row's response also depends on
// the arm. With no second body, side B stays zero from the initialiser.
xkConstraintRow Row(xkDynObject* a, xkDynObject* b, const xkV3& armA, const xkV3& armB, bool angular) {
  xkConstraintRow row = {};
  row.kind = angular ? XK_ROW_ANGULAR_JOINT : 0;
  row.bodyA = a;
  row.bodyB = b;
  row.armA = angular ? xkV3{} : armA;
  row.directionA = {0.6f, 0.0f, 0.8f};
  if (angular) row.responseA = xk_PhysSolver_Scale3(a->inverseMoments, row.directionA);
  else xk_PhysSolver_RowResponse(*a, row.armA, row.directionA, &row.responseA);
  if (b) {
    row.armB = angular ? xkV3{} : armB;
    row.directionB = {0.0f, -0.8f, 0.6f};
    if (angular) row.responseB = xk_PhysSolver_Scale3(b->inverseMoments, row.directionB);
    else xk_PhysSolver_RowResponse(*b, row.armB, row.directionB, &row.responseB);
  }
  return row;
}

// A side's point and direction in space.
void InSpace(const xkDynObject& body, const xkV3& arm, const xkV3& direction, xkV3* point, xkV3* turned) {
  // Arms are measured from the centre of mass in body axes, so the centre is added before the
  // transform. A direction is only rotated, as translation means nothing to it.
  xkV3 local;
  xk_V3_AddInto(&local, arm, body.centreOfMass);
  xk_M34_TransformPoint(point, local, body.step.workingMatrix);
  xk_M34_RotateVector(turned, direction, body.step.workingMatrix);
}

void ExpectNear(const xkV3& a, const xkV3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Compares bytes, so a side recomputed with rounding differences would fail. Each memcmp spans
// three consecutive vectors from the arm on, which covers arm, direction and response only while
// they lie next to each other in the row.
bool SameSides(const xkConstraintRow& a, const xkConstraintRow& b) {
  return a.bodyA == b.bodyA && a.bodyB == b.bodyB && std::memcmp(&a.armA, &b.armA, 3 * sizeof(xkV3)) == 0 &&
         std::memcmp(&a.armB, &b.armB, 3 * sizeof(xkV3)) == 0;
}

class AttachedContacts : public ::testing::Test {
 protected:
  void SetUp() override { xk_Mem_EnsureInit(); }
  // The flag is global and outlives the test; GoogleTest runs this even after a failed assertion,
  // so the next test starts outside attached mode.
  void TearDown() override { xk_PhysCore_PassState().attached = false; }
};

TEST_F(AttachedContacts, AContactOnAnAttachedChildMovesOntoItsOwnerAndBackUnchanged) {
  Hierarchy h;
  std::vector<xkConstraintRow> rows = {
      Row(&h.child, &h.other, {0.1f, -0.2f, 0.05f}, {0.3f, 0, 0}, false),
      Row(&h.other, &h.grandchild, {0.2f, 0.1f, 0}, {0, 0.1f, -0.1f}, false),
      Row(&h.child, nullptr, {}, {}, true),
  };
  const std::vector<xkConstraintRow> before = rows;

  // Outside attached mode nothing moves.
  EXPECT_EQ(xk_PhysForce_MoveAttachedContacts(3, rows.data()), 3);
  EXPECT_EQ(std::memcmp(rows.data(), before.data(), sizeof(xkConstraintRow) * rows.size()), 0);
  EXPECT_EQ(xk_PhysForce_RestoreAttachedContacts(3, rows.data()), 3);

  xk_PhysCore_PassState().attached = true;
  EXPECT_EQ(xk_PhysForce_MoveAttachedContacts(3, rows.data()), 3);
  EXPECT_EQ(rows[0].bodyA, &h.owner);
  EXPECT_EQ(rows[0].bodyB, &h.other);
  EXPECT_EQ(rows[1].bodyA, &h.other);
  EXPECT_EQ(rows[1].bodyB, &h.owner);  // through the attached child to the owner
  EXPECT_EQ(rows[2].bodyA, &h.owner);
  // Each moved side keeps its point and direction in space and takes the owner's response.
  struct Side {
    const xkDynObject* from;
    xkV3 arm, direction;
    // These point into the live rows, so they must be read before the restore puts the old sides
    // back.
    const xkV3 *movedArm, *movedDirection, *movedResponse;
    bool angular;
  };
  const Side sides[] = {
      {&h.child, before[0].armA, before[0].directionA, &rows[0].armA, &rows[0].directionA, &rows[0].responseA, false},
      {&h.grandchild, before[1].armB, before[1].directionB, &rows[1].armB, &rows[1].directionB, &rows[1].responseB, false},
      {&h.child, before[2].armA, before[2].directionA, &rows[2].armA, &rows[2].directionA, &rows[2].responseA, true},
  };
  for (const Side& side : sides) {
    xkV3 point, direction, movedPoint, movedDirection, response;
    InSpace(*side.from, side.arm, side.direction, &point, &direction);
    InSpace(h.owner, *side.movedArm, *side.movedDirection, &movedPoint, &movedDirection);
    // An angular row has no arm, so there is no point to compare.
    if (!side.angular) ExpectNear(movedPoint, point);
    ExpectNear(movedDirection, direction);
    if (side.angular) response = xk_PhysSolver_Scale3(h.owner.inverseMoments, *side.movedDirection);
    else xk_PhysSolver_RowResponse(h.owner, *side.movedArm, *side.movedDirection, &response);
    ExpectNear(*side.movedResponse, response);
  }
  // The free body's sides are untouched.
  EXPECT_EQ(std::memcmp(&rows[0].armB, &before[0].armB, 3 * sizeof(xkV3)), 0);

  // A mark made while moved (a row without impulse) stays; the sides come back exactly.
  rows[1].kind |= XK_ROW_NOT_CARRIED;
  EXPECT_EQ(xk_PhysForce_RestoreAttachedContacts(3, rows.data()), 3);
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_TRUE(SameSides(rows[i], before[i])) << i;
  EXPECT_EQ(rows[1].kind, before[1].kind | XK_ROW_NOT_CARRIED);
  // Nothing is left to restore.
  rows[0].bodyA = &h.other;
  // If a saved side were still held, this second call would write the child back over the body
  // just set by hand.
  EXPECT_EQ(xk_PhysForce_RestoreAttachedContacts(3, rows.data()), 3);
  EXPECT_EQ(rows[0].bodyA, &h.other);
}

// The velocity (world) of a point of a body, from its motion.
xkV3 PointVelocity(const xkDynObject& body, const xkV3& point) {
  // Linear velocity is in world axes but angular velocity is in body axes, so the arm is turned
  // into the body, crossed with the spin, and turned back: v + R(w x R^-1(p - c)).
  xkV3 centre, arm, local, spin, world, out;
  xk_M34_TransformPoint(&centre, body.centreOfMass, body.dynamicsMatrix);
  xk_V3_SubtractInto(&arm, point, centre);
  xk_M34_InverseRotateVector(&local, arm, body.dynamicsMatrix);
  xk_V3_Cross(&spin, body.angularVelocity, local);
  xk_M34_RotateVector(&world, spin, body.dynamicsMatrix);
  xk_V3_AddInto(&out, body.linearVelocity, world);
  return out;
}

// Bodies with different poses store the same spin as different numbers, so they are compared in
// world axes.
xkV3 WorldSpin(const xkDynObject& body) {
  xkV3 out;
  xk_M34_RotateVector(&out, body.angularVelocity, body.dynamicsMatrix);
  return out;
}

// Attached bodies, with a joint record giving their anchors or without one, move rigidly with
// their owner after it changed its motion.
TEST(AttachedBodies, FollowParentsGivesEveryAttachedBodyItsParentsMotion) {
  for (bool jointed : {false, true}) {
    SCOPED_TRACE(jointed ? "anchored by a joint" : "no joint record");
    Hierarchy h;
    xkDynJoint joints[2] = {};
    if (jointed) {
      for (int i = 0; i < 2; ++i) {
        xkDynObject* body = i == 0 ? &h.child : &h.grandchild;
        joints[i].anchorOnBody = {0.05f, -0.1f, 0.2f};
        // The partner anchor is the same point seen from the parent, so both anchors coincide in
        // space and the jointed case must give the same motion as the one without a joint.
        xk_M34_TransformPoint(&joints[i].anchorOnPartner, joints[i].anchorOnBody, body->relativeMatrix);
        body->parentJoint = &joints[i];
      }
    }
    // All three turned together at the start of the step; the owner's spin and speed changed since.
    const xkV3 startSpin = {0.3f, -0.2f, 0.4f};
    for (xkDynObject* body : {&h.owner, &h.child, &h.grandchild}) {
      // One world spin is expressed in each body's own axes, so no body turns relative to its
      // parent at the start of the step.
      xk_M34_InverseRotateVector(&body->stepStartAngularVelocity, startSpin, body->dynamicsMatrix);
      body->angularVelocity = body->stepStartAngularVelocity;
    }
    h.owner.angularVelocity = {1.0f, 0.5f, -2.0f};
    h.owner.linearVelocity = {0.4f, -1.0f, 0.2f};

    xk_PhysForce_FollowParents(&h.owner);

    for (const xkDynObject* body : {&h.child, &h.grandchild}) {
      ExpectNear(WorldSpin(*body), WorldSpin(h.owner));
      xkV3 centre;
      xk_M34_TransformPoint(&centre, body->centreOfMass, body->dynamicsMatrix);
      // At the body's own centre the arm is zero, so the left side is just its linear velocity;
      // the right side is the velocity the owner's motion gives to that place.
      ExpectNear(PointVelocity(*body, centre), PointVelocity(h.owner, centre));
      xkV3 local;
      xk_M34_InverseRotateVector(&local, body->linearVelocity, body->dynamicsMatrix);
      ExpectNear(body->step.bodyLinearVelocity, local);
    }
  }
}

}  // namespace
}  // namespace XK
