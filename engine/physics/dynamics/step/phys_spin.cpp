#include <cmath>

#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/solver/phys_articulation.h"
#include "engine/physics/dynamics/step/phys_contact_pass.h"
#include "engine/physics/dynamics/step/phys_joined.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kSpinLimit = 6.25f * kPi;
constexpr float kHighSpinLimit = 12.5f * kPi;
constexpr float kCappedSpin = 3.125f * kPi;

// An angular row of the body alone along `direction` (its frame) with target `target`.
void AngularRow(xkDynObject* body, const xkV3& direction, float target, xkConstraintRow* row) {
  *row = {};
  row->bodyA = body;
  row->kind = XK_ROW_ANGULAR_JOINT;
  row->directionA = direction;
  row->responseA = xk_PhysSolver_Scale3(body->inverseMoments, direction);
  row->depth = target;
  body->step.contactBits |= XK_CONTACT_SPEED_LIMIT;
}

// The target that brings a spin of `speed` down to 5 pi (10 pi when high spin is allowed), or
// a negative value when the spin is within its limit.
float Excess(const xkDynObject& body, float speed) {
  const bool high = (body.physicsFlags & XK_PHYS_HIGH_SPIN) != 0;
  if (speed <= kSpinLimit || (high && speed <= kHighSpinLimit)) return -1.0f;
  return speed - (high ? 10.0f : 5.0f) * kPi;
}

// A hinged body is limited about its hinge only.
bool HingeRow(xkDynObject* body, xkConstraintRow* row) {
  xkV3 axis = body->parentJoint->hingeOnBody;
  xk_V3_Normalise(&axis);
  const float s = xk_V3_Dot(body->previousAngularVelocity, axis);
  const float target = Excess(*body, std::fabs(s));
  if (target < 0.0f) return false;
  if (s > 0.0f) xk_V3_Scale(&axis, -1.0f);
  AngularRow(body, axis, target, row);
  return true;
}

// A body whose spin is capped by its inertia takes no row: its spin and inverse moments shrink
// to a spin of 3.125 pi, and its hierarchy is moved over the tick again from the committed pose.
void CapByInertia(xkDynObject* body, float speed) {
  const float m = kCappedSpin / speed;
  xk_V3_Scale(&body->previousAngularVelocity, m);
  xk_V3_Scale(&body->inverseMoments, m);
  body->step.inertiaScale /= m;
  xkDynObject* top = xk_PhysSolver_TopParent(body);
  xk_PhysCore_ResetSpins(top);
  top->step.workingMatrix = top->dynamicsMatrix;
  xk_PhysCore_Touch(top);
  xk_PhysCore_SolveArticulation(top, XK_PHYS_TICK);
  xk_PhysCore_PassState().spinCapped = true;
}

// The hierarchy of a body whose joints its own block holds alone: jointed, and joined to no
// other hierarchy through a second joint (a joined group is solved in the passes, its partners
// with it). Null for any other body.
xkDynObject* OwnJointedHierarchy(xkDynObject* body) {
  xkDynObject* top = xk_PhysSolver_TopParent(body);
  return top->step.block && top->step.blockRowCount > 0 && !xk_PhysCore_IsJoinedRoot(top) ? top : nullptr;
}

void ScaleWithSpinsTakenBack(xkDynObject* body, float factor) {
  xk_V3_Scale(&body->previousAngularVelocity, factor);
  body->angularVelocity = body->previousAngularVelocity;
  xk_V3_Scale(&body->linearVelocity, factor);
  xk_V3_Scale(&body->step.bodyLinearVelocity, factor);
  for (xkDynObject* child = body->firstChild; child; child = child->next) ScaleWithSpinsTakenBack(child, factor);
}

// A body of a hierarchy of its own spinning too fast takes no row: the whole hierarchy is slowed
// alike, so that the body spins at its limit, and moved over the tick again from the committed
// poses. Every velocity scaled by one factor keeps the joints as solved and only takes energy.
// Solved as rows with the hierarchy's joint rows, the limit gave a whipping chain energy instead
// (a three-link chain's 20 J became 64 J in the first round, 2e20 J by the fifth) and longer
// chains ran to non-finite poses.
void BrakeHierarchy(xkDynObject* body, xkDynObject* top, float speed, float target) {
  ScaleWithSpinsTakenBack(top, (speed - target) / speed);
  top->step.workingMatrix = top->dynamicsMatrix;
  xk_PhysSolver_TouchChain(top);
  xk_PhysCore_MoveHierarchy(top, XK_PHYS_TICK);
  body->step.contactBits |= XK_CONTACT_SPEED_LIMIT;
  xk_PhysCore_PassState().spinCapped = true;
}

// The speed-limit row of a body spinning too fast (by the spin it had before its last rotation
// integration), if it needs one.
bool SpinRow(xkDynObject* body, xkConstraintRow* row) {
  const xkDynJoint* joint = body->parentJoint;
  if (joint && (joint->rotationalKind == 2 || joint->rotationalKind == 4)) return HingeRow(body, row);
  const xkV3& w = body->previousAngularVelocity;
  if (xk_V3_LengthSquared(w) <= kSpinLimit * kSpinLimit) return false;
  const float speed = xk_V3_Length(w);
  if (body->physicsFlags & XK_PHYS_SPIN_CAPPED) {
    CapByInertia(body, speed);
    return false;
  }
  const float target = Excess(*body, speed);
  if (target < 0.0f) return false;
  if (xkDynObject* top = OwnJointedHierarchy(body)) {
    BrakeHierarchy(body, top, speed, target);
    return false;
  }
  xkV3 direction;
  xk_V3_ScaleInto(&direction, w, -1.0f / speed);
  AngularRow(body, direction, target, row);
  return true;
}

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

void RestoreSpins(xkDynObject* body) {
  body->angularVelocity = body->step.movedSpin;
  for (xkDynObject* child = body->firstChild; child; child = child->next) RestoreSpins(child);
}

}  // namespace

int xk_PhysCore_SpeedLimitRows(xkDynObject* body, xkConstraintRow* rows, int count, int capacity) {
  if (count < capacity && !(body->physicsFlags & (XK_PHYS_ATTACHED | XK_PHYS_ROTATION_LOCKED)) &&
      SpinRow(body, &rows[count])) {
    ++count;
  }
  for (xkDynObject* child = body->firstChild; child; child = child->next) {
    count = xk_PhysCore_SpeedLimitRows(child, rows, count, capacity);
  }
  return count;
}

int xk_PhysCore_IslandSpeedLimitRows(xkDynObject* body, xkConstraintRow* rows, int capacity) {
  int count = 0;
  xk_DynObject_EachInIsland(body, [&](xkDynObject* member) {
    count = xk_PhysCore_SpeedLimitRows(member, rows, count, capacity);
  });
  return count;
}

void xk_PhysCore_ResetSpins(xkDynObject* body) {
  body->step.movedSpin = body->angularVelocity;
  body->angularVelocity = body->previousAngularVelocity;
  for (xkDynObject* child = body->firstChild; child; child = child->next) xk_PhysCore_ResetSpins(child);
}

void xk_PhysCore_ResetIslandSpins(xkDynObject* ring) {
  xk_DynObject_EachInIsland(ring, xk_PhysCore_ResetSpins);
}

void xk_PhysCore_RestoreIslandSpins(xkDynObject* ring) {
  xk_DynObject_EachInIsland(ring, RestoreSpins);
}

float xk_PhysCore_IslandEnergy(xkDynObject* body) {
  float energy = 0.0f, mass = 0.0f;
  xk_DynObject_EachInIsland(body, [&](xkDynObject* member) { energy += EnergyOf(*member, &mass); });
  return mass > 0.0f ? energy / mass : 0.0f;
}

void xk_PhysCore_ScaleIslandVelocities(xkDynObject* body, float factor) {
  xk_DynObject_EachInIsland(body, [&](xkDynObject* member) { ScaleHierarchy(member, factor); });
}

float xk_PhysCore_GuardEnergy(xkDynObject* body, float reference) {
  const float energy = xk_PhysCore_IslandEnergy(body);
  if (energy > 1.25f * reference + 0.03f) xk_PhysCore_ScaleIslandVelocities(body, std::sqrt(reference / energy));
  return energy;
}

}  // namespace XK
