#pragma once
// Two 1 kg boxes of half extent 0.25 in a sandbox, A at the origin's height 0.25 and B resting
// on it, prepared for a step (working poses at their committed poses), and contact rows
// between them (at the top of A, normal up from B's side) or of A on the world (at its bottom).

#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/phys_contacts.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/dynamics/objects/sandbox.h"

namespace XK {

struct ContactRowsFixture {
  PhysSandbox sandbox;
  xkDynObject* a;
  xkDynObject* b;
  ContactRowsFixture() {
    a = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 0.25f, 0));
    b = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 0.75f, 0));
    for (xkDynObject* body : {a, b}) {
      xk_PhysCore_PrepareBody(body);
      body->step.workingMatrix = body->dynamicsMatrix;
    }
  }
  // Body B on top of A: A is pushed down (from B towards A), B up.
  xkConstraintRow Row(bool world, int32_t kind, float fraction = 1.05f) const {
    xkConstraintRow row = {};
    row.fraction = fraction;
    row.bodyA = a;
    row.bodyB = world ? nullptr : b;
    row.kind = kind;
    const xkV3 point = {0, world ? 0.0f : 0.5f, 0};
    const xkV3 towardsA = {0, world ? 1.0f : -1.0f, 0};
    xk_PhysContact_FillSide(a, point, towardsA, &row.armA, &row.directionA, &row.responseA);
    if (!world) {
      const xkV3 towardsB = {0, 1.0f, 0};
      xk_PhysContact_FillSide(b, point, towardsB, &row.armB, &row.directionB, &row.responseB);
    }
    return row;
  }
};

}  // namespace XK
