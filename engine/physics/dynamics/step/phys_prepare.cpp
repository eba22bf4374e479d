#include <cstring>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_action.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/physics/dynamics/step/phys_motion_local.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/phys_error.h"

namespace XK {

void xk_PhysCore_PrepareBody(xkDynObject* body) {
  if (body->mass == 0.0f) xk_Phys_ReportError("", PHYS_ERR_NO_MASS);
  body->physicsFlags &= ~(XK_PHYS_UNRESOLVED_NOW | 0x8000u | XK_PHYS_NOT_ROTATING);
  body->step.inertiaScale = 1.0f;
  body->step.islandNumber = 0;
  body->step.contactBits = 0;
  body->step.stuckAgainstWorld = 0;
  body->step.touchingBody = nullptr;
  body->step.pairBlock = nullptr;
  body->islandRing = body;
  body->step.touchedStamp = body->step.searchedStamp = 0;
  if (body->physicsFlags & XK_PHYS_ROTATION_LOCKED) {
    body->inverseMoments = {};
    const xkV3 zero = {};
    xk_DynObject_WriteAttr(body, XK_LUMP_ATTR_ANGULAR_VELOCITY, &zero);
  } else {
    body->inverseMoments = {1.0f / body->moments.x, 1.0f / body->moments.y, 1.0f / body->moments.z};
  }
  if (body->physicsFlags & XK_PHYS_TRANSLATION_LOCKED) {
    body->inverseMass = 0.0f;
    const xkV3 zero = {};
    xk_DynObject_WriteAttr(body, XK_LUMP_ATTR_LINEAR_VELOCITY, &zero);
  } else {
    body->inverseMass = 1.0f / body->mass;
  }
  body->step.frozenAtStart = body->atRest;
  body->step.pushLinear = body->step.pushSpin = {};
  xk_M34_InverseRotateVector(&body->step.bodyLinearVelocity, body->linearVelocity, body->dynamicsMatrix);
  xk_DynObject_WriteAttr(body, XK_LUMP_ATTR_STEP_START_LINEAR, &body->linearVelocity);
  body->stepStartAngularVelocity = body->angularVelocity;
  if (body->parent) body->atRest = body->parent->atRest;
  if (body->externalMode == 2) {
    // Placed from outside: the placement is the working pose; moved, the body wakes.
    if (std::memcmp(&body->step.workingMatrix, &body->dynamicsMatrix, sizeof(xkM34)) != 0) body->atRest = 0;
  } else if (body->atRest) {
    body->step.workingMatrix = body->dynamicsMatrix;
    body->previousAngularVelocity = body->angularVelocity;
  } else {
    body->changedAttributes |= XK_DYN_CHANGED_MATRIX;
    xk_PhysCore_RestartWorking(body);
  }
  xk_M34_TransformPoint(&body->step.worldCentreOfMass, body->centreOfMass, body->step.workingMatrix);
  for (xkDynObject* child = body->firstChild; child; child = child->next) xk_PhysCore_PrepareBody(child);
  if (body->parent) return;
  // A moving root moves over the tick; a hierarchy with joints is solved and moved again once every
  // body is prepared (a joint's partner may come later in the list), its rows built at the poses
  // it is heading for.
  if (!body->atRest && body->externalMode != 2) xk_PhysCore_MoveHierarchy(body, XK_PHYS_TICK);
  xk_PhysCore_SweptBounds(body, body, nullptr);
}

}  // namespace XK
