#include "engine/physics/dynamics/solver/phys_push.h"

#include <algorithm>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/solver/phys_solver.h"

namespace XK {

namespace {

// How fast the row's sides move apart along it (negative: closing).
float SeparatingSpeed(const xkConstraintRow& row) {
  float speed = xk_V3_Dot(row.directionA, xk_PhysForce_LocalPointVelocity(*row.bodyA, row.armA));
  if (row.bodyB && (row.kind & 0x7F) != XK_ROW_ONE_BODY) {
    speed += xk_V3_Dot(row.directionB, xk_PhysForce_LocalPointVelocity(*row.bodyB, row.armB));
  }
  return speed;
}

}  // namespace

bool xk_PhysForce_Pushable(const xkDynObject& body) {
  return !body.parent && !body.firstChild && !body.worldJoint && !body.secondJoint && !body.step.block &&
         body.externalMode == 0;
}

float xk_PhysForce_PushTarget(const xkConstraintRow& row, float full) {
  if (!(full > 0.0f)) return 0.0f;
  // An impact's way out stays in the velocities, as a bounce: pushing it too kept the boxes of a
  // settling pile pressed together, in larger islands, and doubled the pile's cost a tick.
  const float closing = -SeparatingSpeed(row);
  if (closing > XK_PUSH_ABOVE) return 0.0f;
  const float wanted = full - std::clamp(closing, 0.0f, full);
  return wanted < XK_PUSH_ABOVE ? 0.0f : wanted;
}

}  // namespace XK
