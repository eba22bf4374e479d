#include "engine/physics/dynamics/solver/phys_joint_rows.h"

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joint_limits.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/solver/phys_joint_local.h"
#include "engine/physics/dynamics/step/phys_motion_local.h"
#include "engine/physics/dynamics/solver/phys_pair_block.h"
#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

namespace {

constexpr xkV3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
constexpr int kPairBlockKind = 4;

struct RowCounts {
  int linear, angular;
};

// A partner-frame vector in world axes at the end of the tick. A world joint's vectors are in
// world axes already, unless the joint gives them in the body's own frame.
xkV3 PartnerToWorld(const xkJointSides& sides, const xkV3& v) {
  const xkDynObject* frame = sides.frame;
  if (!frame && (sides.joint->flags & XK_JOINT_AXES_ON_BODY)) frame = sides.body;
  if (!frame) return v;
  xkV3 out;
  xk_M34_RotateVector(&out, v, frame->step.workingMatrix);
  return out;
}

// The world axis of row i of a joint's `count` linear or angular rows: the joint's second axis
// then its first, or for three rows the partner's own unit axes (for the world its unit axes, or
// the body's when the joint gives its axes on the body).
xkV3 RowAxis(const xkJointSides& sides, const xkV3 (&axes)[2], int count, int i) {
  if (count != 3) return PartnerToWorld(sides, axes[count - 1 - i]);
  if (!sides.partner) return PartnerToWorld(sides, kAxes[i]);
  xkV3 out;
  xk_M34_RotateVector(&out, kAxes[i], sides.partner->step.workingMatrix);
  return out;
}

// The joints of one body in building order: to its parent (unless attached to it), to its
// second partner (when in the same world), to the world. Returns their number.
int BodyJoints(xkDynObject* body, xkJointSides out[3]) {
  int n = 0;
  if (xk_PhysCore_JoinedToParent(*body)) {
    out[n++] = {body, body->step.articulationOwner, body->parent, body->parentJoint};
  }
  xkDynObject* second = body->secondPartner ? xk_DynObject_Of(body->secondPartner) : nullptr;
  if (body->secondJoint && second && second->world == body->world) out[n++] = {body, second, second, body->secondJoint};
  if (body->worldJoint) out[n++] = {body, nullptr, nullptr, body->worldJoint};
  return n;
}

// Kinds beyond 3 take no rows (a hinge's pair block, or a kind the mover reports); a world
// joint takes none in a freedom its body is locked in. A joint between two bodies keeps its rows
// even when both are locked the same way: bodies held in place still turn each other through it.
RowCounts Counts(const xkJointSides& sides) {
  const auto locked = [&](uint32_t flag) { return !sides.partner && (sides.body->physicsFlags & flag); };
  const xkDynJoint& joint = *sides.joint;
  RowCounts c;
  c.linear = locked(XK_PHYS_TRANSLATION_LOCKED) || joint.translationalKind > 3 ? 0 : joint.translationalKind;
  c.angular = locked(XK_PHYS_ROTATION_LOCKED) || joint.rotationalKind > 3 ? 0 : joint.rotationalKind;
  return c;
}

// A hinge between two bodies (kinds 2 and 4) is held by a pair block unless its partner already
// wants one; then it becomes a plain joint of 3 linear and 2 angular rows for good.
void ChoosePairBlock(const xkJointSides& sides) {
  xkDynJoint& joint = *sides.joint;
  if (!sides.partner || joint.translationalKind != 2 || joint.rotationalKind != kPairBlockKind) return;
  if (sides.partner->step.pairBlockMark) {
    joint.translationalKind = 3;
    joint.rotationalKind = 2;
  } else {
    sides.body->step.pairBlockMark = sides.partner->step.pairBlockMark = 1;
  }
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

// The partner's anchor in the partner's own frame.
xkV3 PartnerAnchor(const xkJointSides& sides) {
  const xkV3& anchor = sides.joint->anchorOnPartner;
  if (sides.frame == sides.partner) return anchor;
  xkV3 world, out;
  xk_M34_TransformPoint(&world, anchor, sides.frame->dynamicsMatrix);
  xk_M34_InverseTransformPoint(&out, world, sides.partner->dynamicsMatrix);
  return out;
}

void StartRow(const xkJointSides& sides, int32_t kind, int group, xkConstraintRow* row) {
  *row = {};
  row->bodyA = sides.body;
  row->bodyB = sides.partner;
  row->kind = kind;
  row->groupSize = group;
}

void AddLinear(const xkJointSides& sides, const xkV3& axis, int group, int32_t kind, xkConstraintRow* row) {
  xkDynObject* body = sides.body;
  StartRow(sides, kind, group, row);
  row->armA = CommittedArm(*body, sides.joint->anchorOnBody);
  xk_M34_InverseRotateVector(&row->directionA, axis, body->step.workingMatrix);
  xk_PhysSolver_RowResponse(*body, row->armA, row->directionA, &row->responseA);
  if (xkDynObject* partner = sides.partner) {
    xkV3 reversed;
    xk_V3_NegateInto(&reversed, axis);
    xk_M34_InverseRotateVector(&row->directionB, reversed, partner->step.workingMatrix);
    row->armB = CommittedArm(*partner, PartnerAnchor(sides));
    xk_PhysSolver_RowResponse(*partner, row->armB, row->directionB, &row->responseB);
  }
}

void AddAngular(const xkJointSides& sides, const xkV3& axis, int group, int32_t kind, xkConstraintRow* row) {
  xkDynObject* body = sides.body;
  StartRow(sides, kind, group, row);
  xk_M34_InverseRotateVector(&row->directionA, axis, body->step.workingMatrix);
  row->responseA = xk_PhysSolver_Scale3(body->inverseMoments, row->directionA);
  if (xkDynObject* partner = sides.partner) {
    xkV3 reversed;
    xk_V3_NegateInto(&reversed, axis);
    xk_M34_InverseRotateVector(&row->directionB, reversed, partner->step.workingMatrix);
    row->responseB = xk_PhysSolver_Scale3(partner->inverseMoments, row->directionB);
  }
}

// A hinge held by a pair block takes its block here and solves it once.
void TakePairBlock(const xkJointSides& sides) {
  if (xkPairBlock* block = xk_PhysForce_SetUpPairBlock(sides.body, sides.partner, sides.frame, sides.joint)) {
    xk_PhysForce_SolvePairBlock(block, true);
  }
}

int AddJoint(const xkJointSides& sides, xkConstraintRow* rows, bool* weak) {
  const xkDynJoint& joint = *sides.joint;
  if (sides.partner && joint.translationalKind == 2 && joint.rotationalKind == kPairBlockKind) TakePairBlock(sides);
  const xkJointWeakness* weakness = joint.weakness;
  if (weakness) {
    *weak = true;
    xk_PhysCore_ClearWeaknessImpulses(joint.weakness);
  }
  const RowCounts c = Counts(sides);
  const int32_t linearKind = XK_ROW_LINEAR_JOINT + (weakness && weakness->forceCallback ? 1 : 0);
  const int32_t angularKind = XK_ROW_ANGULAR_JOINT + (weakness && weakness->torqueCallback ? 1 : 0);
  int count = 0;
  for (int i = 0; i < c.linear; ++i) {
    const xkV3 axis = RowAxis(sides, joint.linearAxes, c.linear, i);
    AddLinear(sides, axis, i == 0 ? c.linear - 1 : 0, linearKind, &rows[count++]);
  }
  for (int i = 0; i < c.angular; ++i) {
    const xkV3 axis = RowAxis(sides, joint.angularAxes, c.angular, i);
    AddAngular(sides, axis, i == 0 ? c.angular - 1 : 0, angularKind, &rows[count++]);
  }
  return count;
}

}  // namespace

xkJointSides xk_PhysForce_RowSides(const xkConstraintRow& row) {
  xkDynObject* a = row.bodyA;
  xkDynJoint* joint = xk_PhysSolver_JointToward(*a, row.bodyB);
  const xkDynObject* frame = row.bodyB && joint == a->parentJoint ? a->parent : row.bodyB;
  return {a, row.bodyB, frame, joint};
}

int xk_PhysForce_CountRows(xkDynObject* root, xkDynObject* partner) {
  int rows = 0;
  for (xkDynObject* body = root; body; body = xk_PhysSolver_NextInHierarchy(body, root)) {
    xkDynObject* parent = body->parent;
    if (body == root) body->step.articulationOwner = partner;
    else body->step.articulationOwner = (parent->physicsFlags & XK_PHYS_ATTACHED) ? parent->step.articulationOwner : parent;
    body->step.pairBlockMark = 0;
    xkJointSides joints[3];
    const int n = BodyJoints(body, joints);
    for (int j = 0; j < n; ++j) {
      ChoosePairBlock(joints[j]);
      const RowCounts c = Counts(joints[j]);
      rows += c.linear + c.angular;
    }
  }
  return rows;
}

int xk_PhysForce_BuildRows(xkDynObject* root, xkConstraintRow* rows, bool* weak) {
  int count = 0;
  *weak = false;
  for (xkDynObject* body = root; body; body = xk_PhysSolver_NextInHierarchy(body, root)) {
    xkJointSides joints[3];
    const int n = BodyJoints(body, joints);
    for (int j = 0; j < n; ++j) count += AddJoint(joints[j], rows + count, weak);
  }
  return count;
}

void xk_PhysForce_AlignPartnerSides(xkConstraintRow* rows, int count) {
  for (int i = 0; i < count; ++i) {
    xkConstraintRow& row = rows[i];
    xkDynObject* partner = row.bodyB;
    if (!partner) continue;
    xkV3 reversed;
    xk_M34_RotateVector(&reversed, row.directionA, row.bodyA->step.workingMatrix);
    xk_V3_Negate(&reversed);
    xk_M34_InverseRotateVector(&row.directionB, reversed, partner->step.workingMatrix);
    if (xk_PhysForce_IsAngular(row)) {
      row.responseB = xk_PhysSolver_Scale3(partner->inverseMoments, row.directionB);
      continue;
    }
    const xkJointSides sides = xk_PhysForce_RowSides(row);
    if (sides.joint) {
      row.armA = CommittedArm(*row.bodyA, sides.joint->anchorOnBody);
      row.armB = CommittedArm(*partner, PartnerAnchor(sides));
      xk_PhysSolver_RowResponse(*row.bodyA, row.armA, row.directionA, &row.responseA);
    }
    xk_PhysSolver_RowResponse(*partner, row.armB, row.directionB, &row.responseB);
  }
}

}  // namespace XK
