/*
 * Keeps spin and energy within bounds. A body over its spin threshold gets an angular row that
 * brakes it, either solved on the spot for a single body or handed out for a whole island. The
 * energy guard compares an island with a reference and scales its velocities down when it has
 * gained too much. Islands are walked through closed rings.
 */
#include <cmath>

#include "engine/maths/vector.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/phys_solver.h"
#include "engine/physics/dynamics/phys_step.h"

namespace XK {

namespace {

constexpr float kPi = 3.14159265f;
// Braking starts at 6.25 pi (about 19.6 rad/s) but aims for 5 pi (about 15.7), so a body just
// slowed does not trigger again at once; high-spin bodies use twice both figures.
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
  // Points against the spin, so a positive impulse slows the body. At 22 rad/s the normal limit
  // gives a depth of about 6.3.
  xk_V3_ScaleInto(&row->directionA, w, -1.0f / speed);
  row->responseA = xk_PhysSolver_Scale3(body->inverseMoments, row->directionA);
  row->depth = speed - (high ? 10.0f : 5.0f) * kPi;
  return true;
}

// Appends the speed-limit rows of a body and its descendants (bodies attached to their parent
// have none of their own).
int HierarchyRows(xkDynObject* body, xkConstraintRow* rows, int count, int capacity) {
  if (count < capacity && !(body->physicsFlags & (XK_PHYS_ATTACHED | XK_PHYS_ROTATION_LOCKED)) &&
      SpinRow(body, &rows[count])) {
    body->step.contactBits |= kSpeedLimitBit;
    ++count;
  }
  for (xkDynObject* child = body->firstChild; child; child = child->next) count = HierarchyRows(child, rows, count, capacity);
  return count;
}

// Sums twice the kinetic energy, as the half is left out; attached bodies add neither energy nor
// mass, but their children are still visited.
float EnergyOf(const xkDynObject& body, float* mass) {
  float energy = 0.0f;
  if (!(body.physicsFlags & XK_PHYS_ATTACHED)) {
    const xkV3& w = body.angularVelocity;
    energy = body.mass * xk_V3_LengthSquared(body.linearVelocity) + body.moments.x * w.x * w.x +
             body.moments.y * w.y * w.y + body.moments.z * w.z * w.z;
    *mass += body.mass;
  }
  for (const xkDynObject* child = body.firstChild; child; child = child->next) energy += EnergyOf(*child, mass);
  return energy;
}

void ScaleHierarchy(xkDynObject* body, float factor) {
  xk_V3_ScaleInto(&body->linearVelocity, body->linearVelocity, factor);
  xk_V3_ScaleInto(&body->step.bodyLinearVelocity, body->step.bodyLinearVelocity, factor);
  xk_V3_ScaleInto(&body->angularVelocity, body->angularVelocity, factor);
  xk_PhysCore_Touch(body);
  for (xkDynObject* child = body->firstChild; child; child = child->next) ScaleHierarchy(child, factor);
}

}  // namespace

int xk_PhysCore_IslandSpeedLimitRows(xkDynObject* body, xkConstraintRow* rows, int capacity) {
  int count = 0;
  xkDynObject* member = body;
  do {
    count = HierarchyRows(member, rows, count, capacity);
    member = member->islandRing;
  } while (member != body);
  return count;
}

float xk_PhysCore_IslandEnergy(xkDynObject* body) {
  float energy = 0.0f, mass = 0.0f;
  xkDynObject* member = body;
  do {
    energy += EnergyOf(*member, &mass);
    member = member->islandRing;
  } while (member != body);
  return mass > 0.0f ? energy / mass : 0.0f;
}

void xk_PhysCore_ScaleIslandVelocities(xkDynObject* body, float factor) {
  xkDynObject* member = body;
  do {
    ScaleHierarchy(member, factor);
    member = member->islandRing;
  } while (member != body);
}

// Energy grows with the square of speed, hence the root: reference 4 and energy 9 exceed the
// allowed 5.03, and scaling by 2/3 brings the energy back to 4. The value returned is the one
// before scaling. A zero reference stops the island once its energy passes 0.03.
float xk_PhysCore_GuardEnergy(xkDynObject* body, float reference) {
  const float energy = xk_PhysCore_IslandEnergy(body);
  if (energy > 1.25f * reference + 0.03f) xk_PhysCore_ScaleIslandVelocities(body, std::sqrt(reference / energy));
  return energy;
}

void xk_PhysCore_LimitSpin(xkDynWorld* world) {
  for (xkDynObject* body = world->firstActive; body; body = body->next) {
    if (body->atRest || (body->physicsFlags & XK_PHYS_ROTATION_LOCKED)) continue;
    // With unequal moments the response may not be parallel to the spin, so one impulse can leave
    // the speed over the threshold; it is tested again, up to five times.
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
      // Rebuilds the working pose, which was made with the faster spin.
      xk_PhysCore_MoveIsland(body);
    }
  }
}

}  // namespace XK
