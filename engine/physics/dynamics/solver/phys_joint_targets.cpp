#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/solver/phys_joint_local.h"
#include "engine/physics/dynamics/solver/phys_joint_rows.h"
#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

namespace {

xkV3 Row(const xkM33& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }

// A vector of the partner's frame in world axes at the start of the tick (world vectors as they
// are).
xkV3 PartnerAtStart(const xkJointSides& sides, const xkV3& v) {
  if (!sides.frame) return v;
  xkV3 out;
  xk_M34_RotateVector(&out, v, sides.frame->dynamicsMatrix);
  return out;
}

// How far the joint was turned out of place at the start of the tick, as a turn in world axes:
// a hinge's axes apart, or a locked body's axes away from where its partner holds them (a body
// locked to the world is held where the tick starts).
xkV3 TurnError(const xkJointSides& sides) {
  const xkDynObject& body = *sides.body;
  xkV3 sum = {};
  if (sides.joint->rotationalKind == 2) {
    xkV3 hinge;
    xk_M34_RotateVector(&hinge, sides.joint->hingeOnBody, body.dynamicsMatrix);
    xk_V3_Cross(&sum, hinge, PartnerAtStart(sides, sides.joint->hingeOnPartner));
    return sum;
  }
  if (!sides.frame) return sum;
  for (int i = 0; i < 3; ++i) {
    xkV3 held, turn;
    xk_M34_RotateVector(&held, Row(body.relativeMatrix, i), sides.frame->dynamicsMatrix);
    xk_V3_Cross(&turn, Row(body.dynamicsMatrix, i), held);
    xk_V3_Add(&sum, turn);
  }
  xk_V3_Scale(&sum, 0.5f);
  return sum;
}

// How far the body's anchor was from the partner's (or the world's) at the start of the tick.
xkV3 AnchorError(const xkJointSides& sides) {
  xkV3 anchor, goal, error;
  xk_M34_TransformPoint(&anchor, sides.joint->anchorOnBody, sides.body->dynamicsMatrix);
  if (sides.frame) xk_M34_TransformPoint(&goal, sides.joint->anchorOnPartner, sides.frame->dynamicsMatrix);
  else goal = sides.body->worldAnchor;
  xk_V3_SubtractInto(&error, goal, anchor);
  return error;
}

// How fast body A moves along the row relative to body B over the tick at their present
// velocities (angular rows: how fast it turns about it). A linear row's points travel on the
// bodies' turn as well: their mean speed over the tick takes in half the tick's turn of the
// point velocity (the centripetal term), so a swinging joint stays together to second order.
float RowSpeed(const xkConstraintRow& row) {
  const bool angular = (row.kind & XK_ROW_ANGULAR) != 0;
  const auto side = [&](const xkDynObject* body, const xkV3& arm, const xkV3& direction) {
    if (!body) return 0.0f;
    if (angular) return xk_V3_Dot(direction, body->angularVelocity);
    xkV3 spin, inward;
    xk_V3_Cross(&spin, body->angularVelocity, arm);
    xk_V3_Cross(&inward, body->angularVelocity, spin);
    return xk_V3_Dot(direction, xk_PhysForce_LocalPointVelocity(*body, arm)) +
           0.5f * XK_PHYS_TICK * xk_V3_Dot(direction, inward);
  };
  return side(row.bodyA, row.armA, row.directionA) + side(row.bodyB, row.armB, row.directionB);
}

}  // namespace

// A row held at zero speed alone keeps whatever a tick's moves left of the joint's error, and the
// error grows tick by tick: a jointed pair falling freely opens by 0.37 m over 300 ticks (a ball
// joint 0.56 m) and loses 2.7 J. So each target also closes the error the joint had at the
// start of the tick.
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
    targets[i] = xk_V3_Dot(error, axis) / XK_PHYS_TICK - RowSpeed(row);
  }
}

}  // namespace XK
