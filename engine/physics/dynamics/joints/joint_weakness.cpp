/*
 * Checks whether the impulses of a solve overload a joint that has a weakness limit. Each
 * breakable joint group adds its impulses to a running total in the joint's weakness record, and
 * the group that would pass its limit earliest in the solve is chosen. That group's callback
 * decides whether the joint holds or breaks; unless it holds, the impulses of the whole solve are
 * scaled back to the crossing point. The totals carry over between calls until they are cleared.
 */
#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/foundation/core/fatal.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joint_limits.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

namespace {

constexpr float kLeastImpulse = 1.1920929e-7f;         // 2^-23
constexpr float kLeastImpulseSq = 1.4210855e-14f;      // 2^-46

// A joint's row group with a weakness limit: its accumulated impulses and where this solve's
// impulses would take them past the limit.
struct Group {
  int first = -1, size = 0;
  float* accumulated = nullptr;
  xkJointWeaknessCallback callback = nullptr;
  float limit = 0.0f;
  bool angular = false;
  float fraction = 1.0f;
};

bool Weak(const xkConstraintRow* rows, int first, int size, Group* g) {
  const int kind = rows[first].kind & 0xFF;
  // The low byte holds the row kind, and one above a joint kind marks its breakable form.
  if (kind != XK_ROW_LINEAR_JOINT + 1 && kind != XK_ROW_ANGULAR_JOINT + 1) return false;
  const xkDynJoint* joint = xk_PhysSolver_JointToward(*rows[first].bodyA, rows[first].bodyB);
  xkJointWeakness* w = joint ? joint->weakness : nullptr;
  if (!w) return false;
  const bool angular = (rows[first].kind & XK_ROW_ANGULAR) != 0;
  g->first = first;
  g->angular = angular;
  // The record stores three impulses for each of force and torque, so a longer group is cut to
  // fit.
  g->size = std::min(size, 3);
  g->accumulated = angular ? w->torqueImpulses : w->forceImpulses;
  g->callback = angular ? w->torqueCallback : w->forceCallback;
  g->limit = angular ? w->torqueLimit : w->forceLimit;
  return g->callback && g->limit >= 0.0f;
}

// Where along this solve's impulses c the accumulation a0 reaches the length s.
float Crossing(const float* a0, const float* c, int n, float s) {
  float a0Sq = 0.0f, cSq = 0.0f, dot = 0.0f;
  for (int k = 0; k < n; ++k) {
    a0Sq += a0[k] * a0[k];
    cSq += c[k] * c[k];
    dot += a0[k] * c[k];
  }
  if (n == 1) {
    if (std::fabs(c[0]) < kLeastImpulse) return 1.0f;
    if (a0Sq > s * s) return 0.0f;
    // A single row needs no root: the bound has the sign of c, so a0 = 2, c = 6 and s = 5 give
    // 0.5.
    return (std::copysign(s, c[0]) - a0[0]) / c[0];
  }
  if (a0Sq > s * s) return 0.0f;
  if (cSq < kLeastImpulseSq) return 1.0f;
  const float b = 2.0f * dot;
  const float disc = b * b - 4.0f * cSq * (a0Sq - s * s);
  return disc < 0.0f ? -b / (2.0f * cSq) : (-b + std::sqrt(disc)) / (2.0f * cSq);
}

}  // namespace

void xk_PhysCore_ClearWeaknessImpulses(xkJointWeakness* weakness) {
  if (!weakness) return;
  std::fill(std::begin(weakness->forceImpulses), std::end(weakness->forceImpulses), 0.0f);
  std::fill(std::begin(weakness->torqueImpulses), std::end(weakness->torqueImpulses), 0.0f);
}

bool xk_PhysCore_CheckWeakness(float* impulses, const xkConstraintRow* rows, int contactRows, int blockRows, int firstRow,
                               int rowCount, xkDynWorld* world) {
  Group kept;
  // Each group spans at least one row, so this suffices as long as rowCount is no more than
  // XK_ROW_BUFFER_ROWS.
  Group groups[XK_ROW_BUFFER_ROWS];
  int limited = 0;
  for (int i = firstRow, size = 1; i < firstRow + rowCount; i += size) {
    size = std::max(1, static_cast<int>(rows[i].groupSize) + 1);
    Group g;
    if (!Weak(rows, i, size, &g)) continue;
    float before[3];
    for (int k = 0; k < g.size; ++k) {
      before[k] = g.accumulated[k];
      g.accumulated[k] += impulses[i + k];
    }
    float lengthSq = 0.0f;
    for (int k = 0; k < g.size; ++k) lengthSq += g.accumulated[k] * g.accumulated[k];
    // The limit is a force or torque, and times the tick it becomes an impulse comparable with the
    // total.
    const float s = XK_PHYS_TICK * g.limit;
    if (lengthSq > s * s) g.fraction = Crossing(before, impulses + i, g.size, s);
    groups[limited++] = g;
    // The default fraction is 1, so a group within its limit is not kept, and the first of equals
    // wins.
    if (g.fraction < kept.fraction) kept = g;
  }
  if (kept.first < 0) return false;
  const float f = std::max(kept.fraction, 0.0f);
  if (limited > 1) {
    for (int j = 0; j < limited; ++j) {
      // Turns before + impulse into before + f * impulse: 2 + 6 = 8 with f = 0.5 loses 3 and
      // becomes 5.
      for (int k = 0; k < groups[j].size; ++k) groups[j].accumulated[k] += (f - 1.0f) * impulses[groups[j].first + k];
    }
  }
  const xkConstraintRow& row = rows[kept.first];
  xkDynObject* a = row.bodyA;
  // When the partner is the articulation owner of a child body, the callback is given the lump of
  // the body's direct parent instead.
  const bool owned = row.bodyB && row.bodyB == a->step.articulationOwner && a->parent;
  Lump* other = owned ? a->parent->lump : row.bodyB ? row.bodyB->lump : nullptr;
  const int answer = kept.callback(a->lump, other, kept.angular ? 1 : 0, std::sqrt(kept.limit));
  if (answer == XK_WEAKNESS_HOLD) return false;
  for (int k = 0; k < blockRows + contactRows; ++k) impulses[k] *= f;
  if (answer != XK_WEAKNESS_BREAK) {
    XK_FATAL("constraint weakness call back", "Invalid return value");
    return true;
  }
  xkDynObject* top = a;
  while (top->step.articulationOwner) top = top->step.articulationOwner;
  if (top->step.block) top->step.block->state = -1;
  if (world && top->atRest) xk_PhysCore_Wake(top);
  return true;
}

}  // namespace XK
