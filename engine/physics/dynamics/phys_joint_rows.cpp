#include "engine/physics/dynamics/phys_joint_rows.h"

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/joints.h"
#include "engine/physics/dynamics/phys_step.h"

namespace XK {

namespace {

constexpr xkV3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

void AddLinear(xkDynObject* body, const xkDynJoint& joint, const xkV3& axis, int group, xkConstraintRow* row) {
  *row = {};
  row->bodyA = body;
  row->kind = XK_ROW_LINEAR_JOINT;
  row->groupSize = group;
  // The lever arm as it stood at the start of the tick, in the frame of the working pose: forces
  // along the committed geometry keep the swing's energy.
  xkV3 arm, armWorld;
  xk_V3_SubtractInto(&arm, joint.anchorOnBody, body->centreOfMass);
  xk_M34_RotateVector(&armWorld, arm, body->dynamicsMatrix);
  xk_M34_InverseRotateVector(&row->armA, armWorld, body->step.workingMatrix);
  xk_M34_InverseRotateVector(&row->directionA, axis, body->step.workingMatrix);
  xk_PhysSolver_RowResponse(*body, row->armA, row->directionA, &row->responseA);
  xkV3 anchor, error;
  xk_M34_TransformPoint(&anchor, joint.anchorOnBody, body->step.workingMatrix);
  xk_V3_SubtractInto(&error, body->worldAnchor, anchor);
  row->depth = xk_V3_Dot(error, axis) / XK_PHYS_TICK;
}

void AddAngular(xkDynObject* body, const xkDynJoint& joint, const xkV3& axis, int group, xkConstraintRow* row) {
  *row = {};
  row->bodyA = body;
  row->kind = XK_ROW_ANGULAR_JOINT;
  row->groupSize = group;
  xk_M34_InverseRotateVector(&row->directionA, axis, body->step.workingMatrix);
  row->responseA = xk_PhysSolver_Scale3(body->inverseMoments, row->directionA);
  if (joint.rotationalKind == 2) {
    xkV3 hinge, turn;
    xk_M34_RotateVector(&hinge, joint.hingeOnBody, body->step.workingMatrix);
    xk_V3_Cross(&turn, hinge, joint.hingeOnPartner);
    row->depth = xk_V3_Dot(turn, axis) / XK_PHYS_TICK;
  }
}

}  // namespace

int xk_PhysForce_BuildRows(xkDynObject* body, xkConstraintRow* rows, int count, int capacity) {
  const xkDynJoint* joint = body->worldJoint;
  if (!joint) return count;
  const int needed = xk_PhysSolver_RowCount(static_cast<uint16_t>(joint->translationalKind | joint->rotationalKind << 8));
  if (count + needed > capacity) return count;
  if (!(body->physicsFlags & XK_PHYS_TRANSLATION_LOCKED)) {
    const int linear = joint->translationalKind;
    for (int i = 0; i < linear; ++i) {
      const xkV3& axis = linear == 3 ? kAxes[i] : joint->linearAxes[linear - 1 - i];
      AddLinear(body, *joint, axis, i == 0 ? linear - 1 : 0, &rows[count++]);
    }
  }
  if (!(body->physicsFlags & XK_PHYS_ROTATION_LOCKED)) {
    const int angular = joint->rotationalKind == 4 ? 0 : joint->rotationalKind;
    for (int i = 0; i < angular; ++i) {
      const xkV3& axis = angular == 3 ? kAxes[i] : joint->angularAxes[angular - 1 - i];
      AddAngular(body, *joint, axis, i == 0 ? angular - 1 : 0, &rows[count++]);
    }
  }
  return count;
}

}  // namespace XK
