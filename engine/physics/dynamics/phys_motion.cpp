/*
 * Places bodies where their velocities take them by the end of the tick. Each move starts again
 * from the committed pose, so repeated passes replace the earlier result instead of adding to it.
 */
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/dyn_local.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/phys_step.h"

namespace XK {

namespace {

constexpr float kDegrees = 57.29578f;

}  // namespace

// The ring must be closed; a lone body points to itself. The walk goes on to the end even after a
// callback has asked for more.
bool xk_PhysCore_MoveIsland(xkDynObject* body) {
  bool more = false;
  xkDynObject* member = body;
  do {
    if (!member->atRest) {
      xk_PhysCore_MoveHierarchy(member, XK_PHYS_TICK);
      if (member->postMoveCallback && member->postMoveCallback(member) != 0) more = true;
    }
    member = member->islandRing;
  } while (member != body);
  return more;
}

void xk_PhysCore_MoveHierarchy(xkDynObject* body, float time) { xk_PhysCore_MoveBody(body, time); }

void xk_PhysCore_MoveBody(xkDynObject* body, float t) {
  xkM34& working = body->step.workingMatrix;
  working = body->dynamicsMatrix;
  xk_V3_AddScaled(&working.t, body->linearVelocity, t);
  body->previousAngularVelocity = body->angularVelocity;
  const float length = xk_V3_Length(body->angularVelocity);
  const float angle = length * t;
  // Also keeps a zero length out of the division below.
  if (angle >= 0.0001f) {
    xkV3 axis;
    xk_V3_ScaleInto(&axis, body->angularVelocity, 1.0f / length);
    xk_Dyn_TurnAboutCentre(*body, &working, axis, angle * kDegrees);
  }
  xk_M34_TransformPoint(&body->step.worldCentreOfMass, body->centreOfMass, working);
  if (!body->parent) xk_PhysCore_SweptBounds(body, body, nullptr);
}

}  // namespace XK
