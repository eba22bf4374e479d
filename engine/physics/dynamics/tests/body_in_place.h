#pragma once
// A body built in place (no lump) for the motion and spin tests: mass 1 with the given principal
// moments, at the origin in the identity pose, alone in its island, as preparation leaves it.

#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/objects/dyn_object.h"

namespace XK {

inline void xk_Test_InitBody(xkDynObject* body, const xkV3& moments) {
  *body = {};
  body->mass = 1.0f;
  body->inverseMass = 1.0f;
  body->moments = moments;
  body->inverseMoments = {1.0f / moments.x, 1.0f / moments.y, 1.0f / moments.z};
  body->step.inertiaScale = 1.0f;
  xk_M34_SetIdentity(&body->dynamicsMatrix);
  body->step.workingMatrix = body->dynamicsMatrix;
  body->islandRing = body;
}

}  // namespace XK
