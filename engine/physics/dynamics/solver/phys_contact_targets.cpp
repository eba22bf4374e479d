#include <algorithm>
#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

namespace {

constexpr float kEmbedded = 10.0f;
constexpr float kFastTarget = 0.25f;
constexpr float kSlowSq = 0.0625f;
constexpr float kScaledAbove = 0.1f;
constexpr float kEarlyLift = 0.25f;
constexpr float kRestingLift = 0.083333336f;
constexpr float kLeastTarget = 0.025f;
constexpr float kWorldLift = 0.01f;
constexpr float kFirstBoost = 0.25f;
constexpr float kLargestBoost = 2.0f;

// The pair that kept the earliest contact of the last pass without closing, and its boost.
const xkDynObject* g_boostA = nullptr;
const xkDynObject* g_boostB = nullptr;
float g_boost = 0.0f;

float Fraction(const xkConstraintRow& row) { return row.fraction > kEmbedded ? row.fraction - kEmbedded : row.fraction; }

// A's contact point carried into B's frame with both bodies at the given poses.
xkV3 PointInB(const xkConstraintRow& row, const xkM34& a, const xkM34& b) {
  xkV3 local, world, inB;
  xk_V3_AddInto(&local, row.bodyA->centreOfMass, row.armA);
  xk_M34_TransformPoint(&world, local, a);
  xk_M34_InverseTransformPoint(&inB, world, b);
  return inB;
}

// The target from how far the contact point moves towards the other side over the tick.
float MovementTarget(const xkConstraintRow& row) {
  const xkDynObject& a = *row.bodyA;
  if (!row.bodyB) {
    xkV3 local, world, moved, shift;
    xk_V3_AddInto(&local, a.centreOfMass, row.armA);
    xk_M34_TransformPoint(&world, local, a.dynamicsMatrix);
    xk_M34_InverseTransformPoint(&moved, world, a.step.workingMatrix);
    xk_V3_SubtractInto(&shift, moved, local);
    // The start point seen from the end pose lies ahead of the body by its approach.
    return kWorldLift + xk_V3_Dot(shift, row.directionA) / XK_PHYS_TICK;
  }
  const xkDynObject& b = *row.bodyB;
  xkV3 shift;
  xk_V3_SubtractInto(&shift, PointInB(row, a.step.workingMatrix, b.step.workingMatrix),
                     PointInB(row, a.dynamicsMatrix, b.dynamicsMatrix));
  // Body B's side pushes along directionB, the normal towards A reversed.
  float target = xk_V3_Dot(shift, row.directionB) / XK_PHYS_TICK;
  if ((row.kind & 0x7F) == 5 || ((a.physicsFlags | b.physicsFlags) & XK_PHYS_HIGH_SPIN)) {
    xkV3 world, turned;
    xk_M34_RotateVector(&world, row.directionB, b.step.workingMatrix);
    xk_M34_InverseRotateVector(&turned, world, b.dynamicsMatrix);
    target = std::max(target, xk_V3_Dot(shift, turned) / XK_PHYS_TICK);
  }
  return target;
}

// One linear contact's target; false when it no longer counts as closing.
bool Target(xkConstraintRow& row, float* out) {
  const float fraction = Fraction(row);
  if ((row.kind & 0x7F) == XK_ROW_FIXED_TARGET) {
    *out = row.depth;
    return row.depth != 0.0f;
  }
  const xkV3 uA = xk_PhysForce_LocalPointVelocity(*row.bodyA, row.armA);
  float target = -xk_V3_Dot(row.directionA, uA);
  // How fast the contact's points move, together (their sum, as a world contact's alone): a
  // pair moving fast is measured by how the point moves between them over the tick.
  xkV3 sum = uA;
  if (row.bodyB) {
    const xkV3 uB = xk_PhysForce_LocalPointVelocity(*row.bodyB, row.armB);
    target -= xk_V3_Dot(row.directionB, uB);
    xkV3 world, inA;
    xk_M34_RotateVector(&world, uB, row.bodyB->step.workingMatrix);
    xk_M34_InverseRotateVector(&inA, world, row.bodyA->step.workingMatrix);
    xk_V3_Add(&sum, inA);
  } else {
    row.armB = uA;
  }
  bool closing = true;
  bool measured = false;
  float h = 0.0f;
  if (target < kFastTarget) {
    measured = true;
    h = xk_V3_LengthSquared(sum);
    if (h <= kSlowSq) {
      if (target < 0.0f || fraction < 1.0f) closing = false;
    } else {
      target = MovementTarget(row);
      if (target < kFastTarget) closing = false;
    }
  }
  if (target > kScaledAbove) target = kScaledAbove + (target - kScaledAbove) * std::clamp(1.0f - fraction, 0.1f, 1.0f);
  target = std::max(target, 0.0f) + (fraction < 1.0f ? kEarlyLift : kRestingLift);
  if (measured && h < target * target) target = std::max(std::sqrt(h), kLeastTarget);
  *out = target;
  return closing;
}

}  // namespace

bool xk_PhysForce_ContactTargets(int firstClear, int endClear, float* targets, xkConstraintRow* rows, int count) {
  for (int i = firstClear; i < endClear; ++i) targets[i] = 0.0f;
  bool closing = false;
  int earliest = -1;
  for (int i = 0; i < count; ++i) {
    xkConstraintRow& row = rows[i];
    if (earliest < 0 || Fraction(row) < Fraction(rows[earliest])) earliest = i;
    const bool rowClosing = xk_PhysForce_IsAngular(row) ? xk_PhysSolver_AngularContactTarget(row, &targets[i]) != 0
                                                         : Target(row, &targets[i]);
    if (rowClosing) closing = true;
  }
  if (closing) {
    g_boost = 0.0f;
    return false;
  }
  if (earliest < 0) return true;
  const xkConstraintRow& first = rows[earliest];
  if (g_boost != 0.0f && first.bodyA == g_boostA && first.bodyB == g_boostB) {
    g_boost = std::min(g_boost * 2.0f, kLargestBoost);
    targets[earliest] = g_boost;
  } else {
    g_boostA = first.bodyA;
    g_boostB = first.bodyB;
    g_boost = kFirstBoost;
  }
  return true;
}

xkV3 xk_PhysForce_LocalPointVelocity(const xkDynObject& body, const xkV3& arm) {
  xkV3 v, spin;
  xk_M34_InverseRotateVector(&v, body.linearVelocity, body.step.workingMatrix);
  xk_V3_Cross(&spin, body.angularVelocity, arm);
  xk_V3_Add(&v, spin);
  return v;
}

}  // namespace XK
