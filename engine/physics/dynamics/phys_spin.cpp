#include "engine/maths/vector.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/phys_solver.h"
#include "engine/physics/dynamics/phys_step.h"

namespace XK {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kSpinLimitSq = (6.25f * kPi) * (6.25f * kPi);
constexpr float kHighSpinLimitSq = (12.5f * kPi) * (12.5f * kPi);
constexpr uint8_t kSpeedLimitBit = 0x8;
constexpr int kIterations = 5;

// The speed-limit row of a body spinning too fast, if it needs one.
bool SpinRow(xkDynObject* body, xkConstraintRow* row) {
  const xkV3& w = body->angularVelocity;
  const float speedSq = xk_V3_LengthSquared(w);
  const bool high = (body->physicsFlags & XK_PHYS_HIGH_SPIN) != 0;
  if (speedSq <= (high ? kHighSpinLimitSq : kSpinLimitSq)) return false;
  const float speed = xk_V3_Length(w);
  *row = {};
  row->bodyA = body;
  row->kind = XK_ROW_ANGULAR_JOINT;
  xk_V3_ScaleInto(&row->directionA, w, -1.0f / speed);
  row->responseA = xk_PhysSolver_Scale3(body->inverseMoments, row->directionA);
  row->depth = speed - (high ? 10.0f : 5.0f) * kPi;
  return true;
}

}  // namespace

void xk_PhysCore_LimitSpin(xkDynWorld* world) {
  for (xkDynObject* body = world->firstActive; body; body = body->next) {
    if (body->atRest || (body->physicsFlags & XK_PHYS_ROTATION_LOCKED)) continue;
    for (int i = 0; i < kIterations; ++i) {
      xkConstraintRow row;
      if (!SpinRow(body, &row)) break;
      float a = xk_V3_Dot(row.directionA, row.responseA), b = row.depth, x = 0.0f;
      uint8_t inactive = 0;
      int inactiveCount = 0;
      xk_PhysSolver_Solve(&inactive, &b, &a, &x, 1, &inactiveCount, 0, nullptr, 0, nullptr);
      if (x <= 0.0f) break;
      xk_V3_AddScaled(&body->angularVelocity, row.responseA, x);
      body->step.contactBits |= kSpeedLimitBit;
      xk_PhysCore_MoveBody(body, XK_PHYS_TICK);
    }
  }
}

}  // namespace XK
