#include "engine/physics/dynamics/solver/phys_force.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/solver/phys_friction.h"
#include "engine/physics/dynamics/solver/phys_pair_block.h"
#include "engine/physics/dynamics/step/phys_pass_checks.h"
#include "engine/physics/dynamics/solver/phys_restitution.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

namespace {

constexpr float kImpulseEpsilon = 1e-7f;

// What a unit impulse along a row does to one body: its linear velocity (its frame) gains
// direction x scale, its angular velocity `angular`.
struct BodyChange {
  xkDynObject* body;
  xkV3 direction;
  float scale;
  xkV3 angular;
};

// The bodies a row moves, a pair block's partner among them: each side of the row, and for a
// side whose body holds a pair block, the block's reaction on that body and on its partner.
struct RowChanges {
  int count;
  BodyChange bodies[6];
};

void AddSide(RowChanges* out, xkDynObject* body, const xkV3& direction, const xkV3& response, bool angular) {
  const float scale = angular ? 0.0f : body->inverseMass;
  out->bodies[out->count++] = {body, direction, scale, response};
  const xkPairBlock* half = body->step.pairBlock;
  if (!half || !half->valid || !half->other->valid) return;
  xkV3 linear;
  xk_V3_ScaleInto(&linear, direction, scale);
  const xkPairReaction reaction = xk_PhysForce_PairBlockReaction(*half, linear, response);
  out->bodies[out->count++] = {body, half->axes[0], reaction.hingeImpulse * body->inverseMass, reaction.angular};
  xkDynObject* partner = half->partner;
  out->bodies[out->count++] = {partner, half->other->axes[0], -reaction.hingeImpulse * partner->inverseMass,
                               reaction.partnerAngular};
}

// When exactly one of a row's two bodies carries bit 0x8 of its second flag word, the other
// counts as immovable for that row: its side neither moves nor is measured.
const xkDynObject* HeldStill(const xkConstraintRow& row) {
  if (!row.bodyB) return nullptr;
  const bool a = (row.bodyA->physicsFlags2 & XK_PHYS2_DROP_DEPENDENT) != 0;
  const bool b = (row.bodyB->physicsFlags2 & XK_PHYS2_DROP_DEPENDENT) != 0;
  return a == b ? nullptr : a ? row.bodyB : row.bodyA;
}

RowChanges ChangesOf(const xkConstraintRow& row) {
  RowChanges out;
  out.count = 0;
  const bool angular = xk_PhysForce_IsAngular(row);
  const xkDynObject* still = HeldStill(row);
  if (row.bodyA != still) AddSide(&out, row.bodyA, row.directionA, row.responseA, angular);
  if (row.bodyB && row.bodyB != still && (row.kind & 0x7F) != XK_ROW_ONE_BODY)
    AddSide(&out, row.bodyB, row.directionB, row.responseB, angular);
  return out;
}

// What a row measures on its bodies: for each side, the body, the direction and the turning
// arm (arm x direction) its speed is taken along.
struct RowSides {
  struct Side {
    const xkDynObject* body;
    xkV3 direction;
    xkV3 torque;
  };
  bool angular;
  Side sides[2];
};

RowSides SidesOf(const xkConstraintRow& row) {
  RowSides out;
  out.angular = xk_PhysForce_IsAngular(row);
  const xkDynObject* still = HeldStill(row);
  out.sides[0] = {row.bodyA != still ? row.bodyA : nullptr, row.directionA, {}};
  out.sides[1] = {row.bodyB != still ? row.bodyB : nullptr, row.directionB, {}};
  if (!out.angular) {
    xk_V3_Cross(&out.sides[0].torque, row.armA, row.directionA);
    xk_V3_Cross(&out.sides[1].torque, row.armB, row.directionB);
  }
  return out;
}

// The change of a row's measured speed that `changes` make.
float Measure(const RowSides& row, const RowChanges& changes) {
  float sum = 0.0f;
  for (const RowSides::Side& side : row.sides) {
    if (!side.body) continue;
    for (int k = 0; k < changes.count; ++k) {
      const BodyChange& change = changes.bodies[k];
      if (change.body != side.body) continue;
      if (row.angular) {
        sum += xk_V3_Dot(side.direction, change.angular);
        continue;
      }
      sum += xk_V3_Dot(side.torque, change.angular);
      sum += change.scale * xk_V3_Dot(side.direction, change.direction);
    }
  }
  return sum;
}

void Apply(const xkConstraintRow& row, float impulse) {
  const RowChanges changes = ChangesOf(row);
  for (int k = 0; k < changes.count; ++k) {
    const BodyChange& change = changes.bodies[k];
    xk_PhysForce_ApplyToBody(change.body, change.direction, change.scale, change.angular, impulse);
  }
}

}  // namespace

bool xk_PhysForce_IsAngular(const xkConstraintRow& row) { return (row.kind & XK_ROW_ANGULAR) != 0; }

void xk_PhysForce_ApplyToBody(xkDynObject* body, const xkV3& direction, float linearScale, const xkV3& angular,
                              float impulse) {
  if (body->step.touchedStamp != xk_PhysCore_PassNumber()) xk_PhysCore_Touch(body);
  if (linearScale != 0.0f) {
    xkV3 world;
    xk_M34_RotateVector(&world, direction, body->step.workingMatrix);
    xk_V3_AddScaled(&body->linearVelocity, world, impulse * linearScale);
    xk_M34_InverseRotateVector(&body->step.bodyLinearVelocity, body->linearVelocity, body->dynamicsMatrix);
  }
  xk_V3_AddScaled(&body->angularVelocity, angular, impulse);
}

float xk_PhysForce_RowCoupling(const xkConstraintRow& i, const xkConstraintRow& j) { return Measure(SidesOf(i), ChangesOf(j)); }

// Entry (a, i) is taken as what row i's impulse does to row a's speed, the same number by
// symmetry: each row's changes are worked out once. Only rows whose impulses move one of row
// a's bodies change its speed; every other entry is 0. The rows are listed by the bodies they
// move, so that each row meets only those.
void xk_PhysForce_BuildMatrix(int first, float* matrix, const xkConstraintRow* rows, int count) {
  struct BodyRow {
    const xkDynObject* body;
    int row;
    bool operator<(const BodyRow& o) const {
      return body != o.body ? std::less<const xkDynObject*>()(body, o.body) : row < o.row;
    }
  };
  static std::vector<RowChanges> changes;
  static std::vector<BodyRow> byBody;
  static std::vector<int> measuredFor;
  changes.resize(static_cast<size_t>(count));
  byBody.clear();
  for (int i = 0; i < count; ++i) {
    changes[i] = ChangesOf(rows[i]);
    for (int k = 0; k < changes[i].count; ++k) byBody.push_back({changes[i].bodies[k].body, i});
  }
  std::sort(byBody.begin(), byBody.end());
  measuredFor.assign(static_cast<size_t>(count), -1);
  for (int a = first; a < count; ++a) {
    const RowSides sides = SidesOf(rows[a]);
    float* entries = matrix + xk_PhysSolver_Packed(a, 0);
    std::fill(entries, entries + a + 1, 0.0f);
    for (const xkDynObject* body : {rows[a].bodyA, rows[a].bodyB}) {
      if (!body) continue;
      // The body's rows up to row a, in order.
      for (auto it = std::lower_bound(byBody.begin(), byBody.end(), BodyRow{body, 0});
           it != byBody.end() && it->body == body && it->row <= a; ++it) {
        const int i = it->row;
        if (measuredFor[i] == a) continue;
        measuredFor[i] = a;
        entries[i] = Measure(sides, changes[i]);
      }
    }
  }
}

void xk_PhysForce_LimitToSolverSides(xkConstraintRow* row) {
  xk_V3_Negate(&row->directionA);
  auto fill = [&](const xkDynObject& body, const xkV3& arm, const xkV3& direction, xkV3* response) {
    if (xk_PhysForce_IsAngular(*row)) *response = xk_PhysSolver_Scale3(body.inverseMoments, direction);
    else xk_PhysSolver_RowResponse(body, arm, direction, response);
  };
  fill(*row->bodyA, row->armA, row->directionA, &row->responseA);
  if (row->bodyB) fill(*row->bodyB, row->armB, row->directionB, &row->responseB);
}

void xk_PhysForce_ApplyContactImpulse(const xkConstraintRow& row, float impulse) { Apply(row, impulse); }

void xk_PhysForce_MoveIntoPushes(const float* impulses, int count, const xkConstraintRow* rows) {
  for (int i = 0; i < count; ++i) {
    if (impulses[i] <= kImpulseEpsilon) continue;
    const RowChanges changes = ChangesOf(rows[i]);
    for (int k = 0; k < changes.count; ++k) {
      const BodyChange& change = changes.bodies[k];
      xkDynObject* body = change.body;
      const float moved = impulses[i];
      xk_PhysForce_ApplyToBody(body, change.direction, change.scale, change.angular, -moved);
      xkV3 world;
      xk_M34_RotateVector(&world, change.direction, body->step.workingMatrix);
      xk_V3_AddScaled(&body->step.pushLinear, world, moved * change.scale);
      xk_V3_AddScaled(&body->step.pushSpin, change.angular, moved);
    }
  }
}

void xk_PhysForce_ApplyRows(const float* impulses, int count, const xkConstraintRow* rows) {
  for (int i = 0; i < count; ++i) {
    if (impulses[i] != 0.0f) xk_PhysForce_ApplyContactImpulse(rows[i], impulses[i]);
  }
}

void xk_PhysForce_ApplyContactImpulses(xkConstraintRow* rows, const float* impulses, int count) {
  for (int i = 0; i < count; ++i) {
    xkConstraintRow& row = rows[i];
    if (impulses[i] <= kImpulseEpsilon) {
      row.kind |= XK_ROW_NOT_CARRIED;
      continue;
    }
    xk_PhysForce_ApplyContactImpulse(row, impulses[i]);
    if (xk_PhysForce_IsAngular(row) || (row.kind & 0x7F) == XK_ROW_FIXED_TARGET) continue;
    xk_PhysForce_ListFriction(row, impulses[i]);
    xk_PhysForce_RecordBounce(row.bodyA, row.bodyB, row, impulses[i]);
  }
}

}  // namespace XK
