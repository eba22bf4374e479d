#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/joints.h"
#include "engine/physics/dynamics/phys_joint_local.h"
#include "engine/physics/dynamics/phys_joint_rows.h"
#include "engine/physics/dynamics/phys_step.h"

namespace XK {

namespace {

xkV3 Row(const xkM33& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }

// The small turn (world axes) that brings the body's axes at the end of the tick back to where
// a locked rotation holds them: their directions at the start of the tick for a joint to the
// world, the relative matrix carried by the partner for a joint to a body.
xkV3 LockTurn(const xkJointSides& sides) {
  const xkDynObject& body = *sides.body;
  xkV3 sum = {};
  for (int i = 0; i < 3; ++i) {
    xkV3 held, turn;
    if (sides.frame) xk_M34_RotateVector(&held, Row(body.relativeMatrix, i), sides.frame->step.workingMatrix);
    else held = Row(body.dynamicsMatrix, i);
    xk_V3_Cross(&turn, Row(body.step.workingMatrix, i), held);
    xk_V3_Add(&sum, turn);
  }
  xk_V3_Scale(&sum, 0.5f);
  return sum;
}

// How far the joint is turned out of place at the end of the tick, as a turn in world axes.
xkV3 TurnError(const xkJointSides& sides) {
  if (sides.joint->rotationalKind != 2) return LockTurn(sides);
  xkV3 hinge, turn;
  xk_M34_RotateVector(&hinge, sides.joint->hingeOnBody, sides.body->step.workingMatrix);
  xk_V3_Cross(&turn, hinge, xk_PhysForce_PartnerToWorld(sides, sides.joint->hingeOnPartner));
  return turn;
}

// How far the body's anchor is from the partner's (or the world's) at the end of the tick.
xkV3 AnchorError(const xkJointSides& sides) {
  xkV3 anchor, goal, error;
  xk_M34_TransformPoint(&anchor, sides.joint->anchorOnBody, sides.body->step.workingMatrix);
  if (sides.frame) xk_M34_TransformPoint(&goal, sides.joint->anchorOnPartner, sides.frame->step.workingMatrix);
  else goal = sides.body->worldAnchor;
  xk_V3_SubtractInto(&error, goal, anchor);
  return error;
}

}  // namespace

void xk_PhysForce_JointTargets(float* targets, const xkConstraintRow* rows, int count) {
  for (int i = 0; i < count; ++i) {
    const xkConstraintRow& row = rows[i];
    const xkJointSides sides = xk_PhysForce_RowSides(row);
    if (!sides.joint) {
      targets[i] = 0.0f;
      continue;
    }
    xkV3 axis;
    xk_M34_RotateVector(&axis, row.directionA, row.bodyA->step.workingMatrix);
    const xkV3 error = (row.kind & XK_ROW_ANGULAR) ? TurnError(sides) : AnchorError(sides);
    targets[i] = xk_V3_Dot(error, axis) / XK_PHYS_TICK;
  }
}

}  // namespace XK
