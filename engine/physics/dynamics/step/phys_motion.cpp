#include "engine/foundation/bits/quantise.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/mechanics_sync.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/step/phys_joined.h"
#include "engine/physics/dynamics/step/phys_motion_local.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/phys_error.h"

namespace XK {

namespace {

constexpr int kWorldHinge = 2;
constexpr int kWorldFixed = 3;
constexpr uint16_t kHingeOnSlider = 0x402;

xkDynObject* RootOf(xkDynObject* body) {
  while (body->parent) body = body->parent;
  return body;
}

uint16_t CodeOf(const xkDynJoint& joint) { return static_cast<uint16_t>(joint.rotationalKind << 8 | joint.translationalKind); }

// Every move starts from the committed poses, except a placement from outside.
void RestartHierarchy(xkDynObject* body) {
  if (body->externalMode != 2) xk_PhysCore_RestartWorking(body);
  for (xkDynObject* child = body->firstChild; child; child = child->next) RestartHierarchy(child);
}

// The point where a body meets its parent, on the body and on the parent (each in its own
// frame): the joint's anchors, or for a body attached without a joint its centre of mass.
void MeetingPoints(const xkDynObject& body, xkV3* onBody, xkV3* onParent) {
  if (body.parentJoint) {
    *onBody = body.parentJoint->anchorOnBody;
    *onParent = body.parentJoint->anchorOnPartner;
  } else {
    *onBody = body.centreOfMass;
    xk_M34_TransformPoint(onParent, body.centreOfMass, body.relativeMatrix);
  }
}

// A body attached to its parent rides on it: its pose is the relative matrix on the parent's,
// and its velocities are the parent's at the meeting point plus its own start-of-tick spin.
void MoveAttached(xkDynObject* body) {
  const xkDynObject& parent = *body->parent;
  xk_M34_Mul(&body->step.workingMatrix, body->relativeMatrix, parent.step.workingMatrix);
  xkV3 parentTurn, world;
  xk_V3_SubtractInto(&parentTurn, parent.previousAngularVelocity, parent.stepStartAngularVelocity);
  xk_M34_RotateVector(&world, parentTurn, parent.dynamicsMatrix);
  xk_M34_InverseRotateVector(&body->angularVelocity, world, body->dynamicsMatrix);
  xk_V3_Add(&body->angularVelocity, body->stepStartAngularVelocity);
  body->previousAngularVelocity = body->angularVelocity;
  xkV3 onBody, onParent, anchor, parentCentre, bodyCentre, bodyAnchor, parentSpin, bodySpin;
  MeetingPoints(*body, &onBody, &onParent);
  xk_M34_TransformPoint(&anchor, onParent, parent.step.workingMatrix);
  xk_M34_TransformPoint(&parentCentre, parent.centreOfMass, parent.step.workingMatrix);
  xk_M34_TransformPoint(&bodyAnchor, onBody, body->step.workingMatrix);
  xk_M34_TransformPoint(&bodyCentre, body->centreOfMass, body->step.workingMatrix);
  xk_M34_RotateVector(&parentSpin, parent.previousAngularVelocity, parent.step.workingMatrix);
  xk_M34_RotateVector(&bodySpin, body->angularVelocity, body->step.workingMatrix);
  xkV3 arm, turn;
  body->linearVelocity = parent.linearVelocity;
  xk_V3_SubtractInto(&arm, anchor, parentCentre);
  xk_V3_Cross(&turn, parentSpin, arm);
  xk_V3_Add(&body->linearVelocity, turn);
  xk_V3_SubtractInto(&arm, bodyCentre, bodyAnchor);
  xk_V3_Cross(&turn, bodySpin, arm);
  xk_V3_Add(&body->linearVelocity, turn);
  xk_M34_InverseRotateVector(&body->step.bodyLinearVelocity, body->linearVelocity, body->dynamicsMatrix);
}

// A body without a joint to a parent: free, or held by its world joint.
void MoveUnjoined(xkDynObject* body, float time) {
  const xkDynJoint* joint = body->worldJoint;
  if (!joint) {
    xk_PhysCore_IntegratePosition(body, time);
    xk_PhysCore_IntegrateRotation(body, time);
    xk_PhysCore_IntegratePush(body, time);
    return;
  }
  if (body->physicsFlags2 & XK_PHYS2_WORLD_JOINT_INTEGRATES) {
    xk_PhysCore_IntegrateRotation(body, time);
  } else if (joint->rotationalKind > kWorldFixed) {
    xk_Phys_ReportError("", PHYS_ERR_PARENT_JOINT);
  } else if (joint->rotationalKind == kWorldFixed) {
    body->previousAngularVelocity = {};
  } else {
    xk_PhysCore_IntegrateRotation(body, time);
    if (joint->rotationalKind == kWorldHinge) {
      xkV3 pivot;
      xk_M34_TransformPoint(&pivot, joint->anchorOnBody, body->step.workingMatrix);
      xk_PhysCore_AlignHinge(body, joint->hingeOnBody, joint->hingeOnPartner, pivot);
    }
  }
  PositionWorldJointedObject(body, time);
}

// Shifts the child's parent so that the point where they meet is where the child has it.
void ShiftParentOnto(xkDynObject* child) {
  xkV3 onChild, onParent, childPoint, parentPoint;
  MeetingPoints(*child, &onChild, &onParent);
  xk_M34_TransformPoint(&childPoint, onChild, child->step.workingMatrix);
  xk_M34_TransformPoint(&parentPoint, onParent, child->parent->step.workingMatrix);
  xk_V3_Add(&child->parent->step.workingMatrix.t, childPoint);
  xk_V3_Subtract(&child->parent->step.workingMatrix.t, parentPoint);
}

// A body joined to its parent that is also held by the world: the world joint places it, and the
// parents it carries are shifted after it so that their joints' anchors meet.
void Reseat(xkDynObject* body, float time) {
  body->step.workingMatrix.t = body->dynamicsMatrix.t;
  PositionWorldJointedObject(body, time);
  for (xkDynObject* child = body; child->parent; child = child->parent) {
    const bool carries = (child->physicsFlags & XK_PHYS_ATTACHED) ||
                         (child->parentJoint && CodeOf(*child->parentJoint) == kHingeOnSlider);
    if (!carries) break;
    ShiftParentOnto(child);
  }
}

}  // namespace

bool xk_PhysCore_JoinedToParent(const xkDynObject& body) {
  return body.parent && body.parentJoint && !(body.physicsFlags & XK_PHYS_ATTACHED);
}

bool xk_PhysCore_HeldFromTurning(const xkDynObject& body) {
  const xkDynJoint* joint = body.worldJoint;
  return !xk_PhysCore_JoinedToParent(body) && joint && joint->rotationalKind == kWorldFixed &&
         !(body.physicsFlags2 & XK_PHYS2_WORLD_JOINT_INTEGRATES);
}

bool xk_PhysCore_HeldByWorldJoint(const xkDynObject& body) {
  const xkDynJoint* joint = body.worldJoint;
  return joint && joint->translationalKind == kWorldFixed && joint->rotationalKind == kWorldFixed &&
         !(body.physicsFlags2 & XK_PHYS2_WORLD_JOINT_INTEGRATES);
}

void xk_PhysCore_RestartWorking(xkDynObject* body) {
  xk_M34_OrthonormaliseInPlace(&body->dynamicsMatrix);
  body->step.workingMatrix = body->dynamicsMatrix;
}

bool xk_PhysCore_MoveIsland(xkDynObject* body) {
  bool more = false;
  xk_DynObject_EachInIsland(body, [&more](xkDynObject* member) {
    if (member->atRest) return;
    xk_PhysCore_MoveHierarchy(member, XK_PHYS_TICK);
    xkDynObject* root = RootOf(member);
    xk_PhysCore_SweptBounds(member, root, member == root ? nullptr : &member->parent->step.hierarchyBox);
    if (member->postMoveCallback && member->postMoveCallback(member) != 0) more = true;
  });
  xk_PhysCore_PlaceJoinedBodies(body);
  return more;
}

void xk_PhysCore_MoveHierarchy(xkDynObject* body, float time) {
  // A block holding cached targets solves only their change: its joined bodies move freely.
  const xkJointBlock* block = RootOf(body)->step.block;
  const int mode = block && block->cachedTargets ? XK_MOVE_FREE : XK_MOVE_JOINTS;
  RestartHierarchy(body);
  xkDynObject* reported = nullptr;
  xk_PhysCore_MoveBody(body, time, &reported, mode);
  if (!reported || !reported->step.articulationOwner) return;
  // A body of an articulation held by the world carries its chain of parents onto its joints.
  for (xkDynObject* child = reported; child->parent; child = child->parent) ShiftParentOnto(child);
  xk_PhysCore_CorrectJoints(RootOf(reported));
}

void xk_PhysCore_MoveBody(xkDynObject* body, float time, xkDynObject** report, int mode) {
  const bool joined = xk_PhysCore_JoinedToParent(*body);
  if (body->parent && (body->physicsFlags & XK_PHYS_ATTACHED)) {
    MoveAttached(body);
  } else if (joined) {
    xk_PhysCore_MoveJoined(body, time, mode);
  } else {
    MoveUnjoined(body, time);
  }
  if (joined && body->worldJoint && CodeOf(*body->worldJoint) != 0) Reseat(body, time);
  if (body->worldJoint) *report = body;
  // In a network session every machine holds the rotation its packed state gives.
  if (xk_Mechanics_Sync().inSession()) {
    uint16_t packed[4];
    xk_Quant_PackRotation(body->step.workingMatrix, packed);
    xk_Quant_UnpackRotation(packed, &body->step.workingMatrix);
  }
  xk_M34_TransformPoint(&body->step.worldCentreOfMass, body->centreOfMass, body->step.workingMatrix);
  for (xkDynObject* child = body->firstChild; child; child = child->next) xk_PhysCore_MoveBody(child, time, report, mode);
}

}  // namespace XK
