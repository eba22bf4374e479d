#include <algorithm>
#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/step/phys_motion_local.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/phys_error.h"

namespace XK {

namespace {

constexpr float kDegrees = 57.29578f;
constexpr float kAxisEpsilon = 1.1920929e-7f;  // 2^-23
constexpr int kHighestJointCode = 0x4FF;

xkV3 PointOn(const xkDynObject& body, const xkV3& local) {
  xkV3 out;
  xk_M34_TransformPoint(&out, local, body.step.workingMatrix);
  return out;
}

xkV3 AxisOf(const xkDynObject& body, const xkV3& local) {
  xkV3 out;
  xk_M34_RotateVector(&out, local, body.step.workingMatrix);
  return out;
}

// Moves the body along the unit axis by the error's part along it; the same amount leaves the
// error, which is what is still to be corrected afterwards. (Adding it to the error instead
// would undo part of the move along a second axis that is not square to the first: with the axes
// 45 degrees apart an anchor 0.1 m off along the first axis stays 0.1 m off.)
void CorrectAlong(xkDynObject* body, const xkV3& axis, xkV3* error) {
  xkV3 step;
  xk_V3_ScaleInto(&step, axis, xk_V3_Dot(axis, *error));
  xk_V3_Add(&body->step.workingMatrix.t, step);
  xk_V3_Subtract(error, step);
}

// The translational correction of a joint whose kind holds the anchor on 1 or 2 axes (a1, then
// a2 before a1) or all three. Returns false for a kind it does not know.
bool CorrectAnchor(xkDynObject* body, int kind, const xkV3& a1, const xkV3& a2, xkV3 error) {
  switch (kind) {
    case 0:
      return true;
    case 3:
      xk_V3_Add(&body->step.workingMatrix.t, error);
      return true;
    case 2:
      CorrectAlong(body, a2, &error);
      [[fallthrough]];
    case 1:
      CorrectAlong(body, a1, &error);
      return true;
    default:
      return false;
  }
}

// The joint's translational kind as the moves and the corrections use it: rotational kind 4
// holds the anchor fully (its pair block holds it along the hinge axis, the rows along the two
// linear axes). Corrected by its own kind 2 after a parent shifted, such a hinge would keep the
// shift's part along its axis as a gap in the pose the tick ends with.
int TranslationalKind(const xkDynJoint& joint) { return joint.rotationalKind == 4 ? 3 : joint.translationalKind; }

void RotateIntoBody(xkV3* out, const xkV3& v, const xkDynObject& from, const xkDynObject& to) {
  xkV3 world;
  xk_M34_RotateVector(&world, v, from.step.workingMatrix);
  xk_M34_InverseRotateVector(out, world, to.step.workingMatrix);
}

// A body fixed to its parent: it turns with it, its centre of mass staying where it was.
void HoldFixed(xkDynObject* body, const xkDynObject& parent) {
  xkM34& working = body->step.workingMatrix;
  xkV3 centre;
  xk_M34_TransformPoint(&centre, body->centreOfMass, body->dynamicsMatrix);
  xkM34 rotation = body->relativeMatrix;
  rotation.t = {};
  xk_M34_Mul(&working, rotation, parent.step.workingMatrix);
  xkV3 turned;
  xk_M34_RotateVector(&turned, body->centreOfMass, working);
  xk_V3_SubtractInto(&working.t, centre, turned);
  body->previousAngularVelocity = body->angularVelocity;
  RotateIntoBody(&body->angularVelocity, parent.angularVelocity, parent, *body);
}

}  // namespace

// The turn is about the joint's anchor. Turning the matrix with its translation about the world's
// origin would throw a body off by the angle times its distance from the turn's axis through the
// origin (2.8 m for a body 50 m out turned back by 0.13 rad), and turning about the body's own
// origin would move the anchor (0.16 m for an anchor 1.4 m from it). Only a joint whose
// translational kind leaves the anchor free sees this: the others put the anchor back afterwards.
void xk_PhysCore_AlignHinge(xkDynObject* body, const xkV3& hingeOnBody, const xkV3& target, const xkV3& pivot) {
  const xkV3 axis = AxisOf(*body, hingeOnBody);
  xkV3 u;
  xk_V3_Cross(&u, axis, target);
  const float length = xk_V3_Length(u);
  if (length <= kAxisEpsilon) return;
  xk_V3_Scale(&u, 1.0f / length);
  float angle = std::asin(std::clamp(length, -1.0f, 1.0f));
  if (xk_V3_Dot(axis, target) < 0.0f) angle = kPi - angle;
  xkM34 turn;
  xk_M34_SetAxisRotationAboutPoint(&turn, u, angle * kDegrees, pivot);
  xk_M34_MulInPlace(&body->step.workingMatrix, turn);
}

void xk_PhysCore_MoveJoined(xkDynObject* body, float time, int mode) {
  xkDynObject& parent = *body->parent;
  const xkDynJoint& joint = *body->parentJoint;
  // Cached joint targets leave the joints to their rows: the body moves freely, translation
  // included, as a world-jointed body under the same flag does. Turning it alone would leave it
  // where the tick started while its root moves on (at 1 m/s the joint opens 4 cm a tick), and
  // nothing would bring it back: the rows change velocities, never the position.
  if (mode == XK_MOVE_FREE) {
    xk_PhysCore_IntegrateRotation(body, time);
    xk_PhysCore_IntegratePosition(body, time);
    return;
  }
  if ((joint.rotationalKind << 8 | joint.translationalKind) > kHighestJointCode) {
    xk_Phys_ReportError("", PHYS_ERR_PARENT_JOINT);
  }
  if (joint.rotationalKind == 3) {
    HoldFixed(body, parent);
  } else {
    xk_PhysCore_IntegrateRotation(body, time);
    if (joint.rotationalKind == 2 || joint.rotationalKind == 4) {
      xk_PhysCore_AlignHinge(body, joint.hingeOnBody, AxisOf(parent, joint.hingeOnPartner),
                             PointOn(*body, joint.anchorOnBody));
    }
  }
  const int kind = TranslationalKind(joint);
  xkV3 error;
  xk_V3_SubtractInto(&error, PointOn(parent, joint.anchorOnPartner), PointOn(*body, joint.anchorOnBody));
  if (kind != 3) xk_PhysCore_IntegratePosition(body, time);
  if (!CorrectAnchor(body, kind, AxisOf(parent, joint.linearAxes[0]), AxisOf(parent, joint.linearAxes[1]), error)) {
    xk_Phys_ReportError("Linear joint unknown", PHYS_ERR_JOINT_KIND);
  }
}

void PositionWorldJointedObject(xkDynObject* body, float time) {
  if (body->physicsFlags2 & XK_PHYS2_WORLD_JOINT_INTEGRATES) {
    xk_PhysCore_IntegratePosition(body, time);
    return;
  }
  const xkDynJoint& joint = *body->worldJoint;
  xkV3 error;
  xk_V3_SubtractInto(&error, body->worldAnchor, PointOn(*body, joint.anchorOnBody));
  const int kind = joint.translationalKind;
  if (kind != 3) xk_PhysCore_IntegratePosition(body, time);
  if (!CorrectAnchor(body, kind, joint.linearAxes[0], joint.linearAxes[1], error)) {
    xk_Phys_ReportError("in PositionWorldJointedObject", PHYS_ERR_JOINT_KIND);
    return;
  }
  if (kind == 2 && (body->physicsFlags & XK_PHYS_ROTATION_LOCKED)) {
    xkV3 slide;
    xk_V3_Cross(&slide, joint.linearAxes[0], joint.linearAxes[1]);
    xk_V3_Normalise(&slide);
    xk_V3_ScaleInto(&body->linearVelocity, slide, xk_V3_Dot(slide, body->linearVelocity));
  }
}

void xk_PhysCore_CorrectJoints(xkDynObject* body) {
  for (xkDynObject* child = body->firstChild; child; child = child->next) {
    if (child->physicsFlags & XK_PHYS_ATTACHED) {
      xk_M34_Mul(&child->step.workingMatrix, child->relativeMatrix, body->step.workingMatrix);
    } else if (const xkDynJoint* joint = child->parentJoint) {
      xkV3 error;
      xk_V3_SubtractInto(&error, PointOn(*body, joint->anchorOnPartner), PointOn(*child, joint->anchorOnBody));
      if (!CorrectAnchor(child, TranslationalKind(*joint), AxisOf(*body, joint->linearAxes[0]),
                         AxisOf(*body, joint->linearAxes[1]), error)) {
        xk_Phys_ReportError("Linear joint unknown", PHYS_ERR_JOINT_KIND);
      }
    }
    xk_PhysCore_CorrectJoints(child);
  }
}

}  // namespace XK
