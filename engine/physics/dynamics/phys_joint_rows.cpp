#include "engine/physics/dynamics/phys_joint_rows.h"

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/joints.h"
#include "engine/physics/dynamics/phys_step.h"

namespace XK {

namespace {

constexpr xkV3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// A joint between a body and its partner (null: the world).
struct JointSides {
  xkDynObject* body;
  xkDynObject* partner;
  const xkDynJoint* joint;
};

// A partner-frame vector in world axes at the end of the tick.
xkV3 PartnerToWorld(const JointSides& sides, const xkV3& v) {
  if (!sides.partner) return v;
  xkV3 out;
  xk_M34_RotateVector(&out, v, sides.partner->step.workingMatrix);
  return out;
}

// The lever arm from the centre of mass to the anchor as it stood at the start of the tick,
// in the frame of the working pose: forces along the committed geometry keep a swing's energy.
xkV3 CommittedArm(const xkDynObject& body, const xkV3& anchor) {
  xkV3 arm, armWorld, out;
  xk_V3_SubtractInto(&arm, anchor, body.centreOfMass);
  xk_M34_RotateVector(&armWorld, arm, body.dynamicsMatrix);
  xk_M34_InverseRotateVector(&out, armWorld, body.step.workingMatrix);
  return out;
}

xkV3 Row(const xkM33& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }

// The small turn (world axes) that brings the body's axes at the end of the tick back to where
// a locked rotation holds them: their directions at the start of the tick for a joint to the
// world, the relative matrix carried by the partner for a joint to a body.
xkV3 LockTurn(const JointSides& sides) {
  const xkDynObject& body = *sides.body;
  xkV3 sum = {};
  for (int i = 0; i < 3; ++i) {
    xkV3 held, turn;
    if (sides.partner) xk_M34_RotateVector(&held, Row(body.relativeMatrix, i), sides.partner->step.workingMatrix);
    else held = Row(body.dynamicsMatrix, i);
    xk_V3_Cross(&turn, Row(body.step.workingMatrix, i), held);
    xk_V3_Add(&sum, turn);
  }
  xk_V3_Scale(&sum, 0.5f);
  return sum;
}

void SideB(const JointSides& sides, const xkV3& axis, bool angular, xkConstraintRow* row) {
  if (!sides.partner) return;
  xkDynObject* partner = sides.partner;
  row->bodyB = partner;
  xkV3 reversed;
  xk_V3_NegateInto(&reversed, axis);
  xk_M34_InverseRotateVector(&row->directionB, reversed, partner->step.workingMatrix);
  if (angular) {
    row->responseB = xk_PhysSolver_Scale3(partner->inverseMoments, row->directionB);
  } else {
    row->armB = CommittedArm(*partner, sides.joint->anchorOnPartner);
    xk_PhysSolver_RowResponse(*partner, row->armB, row->directionB, &row->responseB);
  }
}

void AddLinear(const JointSides& sides, const xkV3& axis, int group, xkConstraintRow* row) {
  xkDynObject* body = sides.body;
  *row = {};
  row->bodyA = body;
  row->kind = XK_ROW_LINEAR_JOINT;
  row->groupSize = group;
  row->armA = CommittedArm(*body, sides.joint->anchorOnBody);
  xk_M34_InverseRotateVector(&row->directionA, axis, body->step.workingMatrix);
  xk_PhysSolver_RowResponse(*body, row->armA, row->directionA, &row->responseA);
  SideB(sides, axis, false, row);
  xkV3 anchor, target, error;
  xk_M34_TransformPoint(&anchor, sides.joint->anchorOnBody, body->step.workingMatrix);
  if (sides.partner) xk_M34_TransformPoint(&target, sides.joint->anchorOnPartner, sides.partner->step.workingMatrix);
  else target = body->worldAnchor;
  xk_V3_SubtractInto(&error, target, anchor);
  row->depth = xk_V3_Dot(error, axis) / XK_PHYS_TICK;
}

void AddAngular(const JointSides& sides, const xkV3& axis, int group, xkConstraintRow* row) {
  xkDynObject* body = sides.body;
  *row = {};
  row->bodyA = body;
  row->kind = XK_ROW_ANGULAR_JOINT;
  row->groupSize = group;
  xk_M34_InverseRotateVector(&row->directionA, axis, body->step.workingMatrix);
  row->responseA = xk_PhysSolver_Scale3(body->inverseMoments, row->directionA);
  SideB(sides, axis, true, row);
  if (sides.joint->rotationalKind == 2) {
    xkV3 hinge, turn;
    xk_M34_RotateVector(&hinge, sides.joint->hingeOnBody, body->step.workingMatrix);
    xk_V3_Cross(&turn, hinge, PartnerToWorld(sides, sides.joint->hingeOnPartner));
    row->depth = xk_V3_Dot(turn, axis) / XK_PHYS_TICK;
  } else {
    row->depth = xk_V3_Dot(LockTurn(sides), axis) / XK_PHYS_TICK;
  }
}

int AddJoint(const JointSides& sides, xkConstraintRow* rows, int count, int capacity) {
  const xkDynJoint& joint = *sides.joint;
  const int needed = xk_PhysSolver_RowCount(static_cast<uint16_t>(joint.translationalKind | joint.rotationalKind << 8));
  if (count + needed > capacity) return count;
  xk_PhysCore_ClearWeaknessImpulses(joint.weakness);
  const bool bothLocked = [&](uint32_t flag) {
    return (sides.body->physicsFlags & flag) && (!sides.partner || (sides.partner->physicsFlags & flag));
  }(XK_PHYS_TRANSLATION_LOCKED);
  if (!bothLocked) {
    const int linear = joint.translationalKind;
    for (int i = 0; i < linear; ++i) {
      const xkV3& axis = linear == 3 ? kAxes[i] : PartnerToWorld(sides, joint.linearAxes[linear - 1 - i]);
      AddLinear(sides, axis, i == 0 ? linear - 1 : 0, &rows[count++]);
    }
  }
  const bool rotationLocked = (sides.body->physicsFlags & XK_PHYS_ROTATION_LOCKED) &&
                              (!sides.partner || (sides.partner->physicsFlags & XK_PHYS_ROTATION_LOCKED));
  if (!rotationLocked) {
    const int angular = joint.rotationalKind == 4 ? 0 : joint.rotationalKind;
    for (int i = 0; i < angular; ++i) {
      const xkV3 axis = angular == 3 ? kAxes[i] : PartnerToWorld(sides, joint.angularAxes[angular - 1 - i]);
      AddAngular(sides, axis, i == 0 ? angular - 1 : 0, &rows[count++]);
    }
  }
  return count;
}

}  // namespace

int xk_PhysForce_BuildRows(xkDynObject* body, xkConstraintRow* rows, int count, int capacity) {
  if (body->worldJoint) count = AddJoint({body, nullptr, body->worldJoint}, rows, count, capacity);
  xkDynObject* partner = body->secondPartner ? xk_DynObject_Of(body->secondPartner) : nullptr;
  if (body->secondJoint && partner && partner->world == body->world) {
    count = AddJoint({body, partner, body->secondJoint}, rows, count, capacity);
  }
  return count;
}

}  // namespace XK
