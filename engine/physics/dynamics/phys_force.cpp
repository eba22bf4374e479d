/*
 * Applies solved impulses to body velocities and builds the coupling matrix the solver works on.
 * Directions, arms and angular responses are kept in each body's own frame, so only linear pushes
 * have to be turned into world axes. Contact impulses also feed the friction list and the bounce
 * records. Responses must match the current directions before the matrix or the impulses use them.
 */
#include "engine/physics/dynamics/phys_force.h"

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/phys_friction.h"
#include "engine/physics/dynamics/phys_restitution.h"
#include "engine/physics/dynamics/phys_solver.h"
#include "engine/physics/dynamics/phys_step.h"

namespace XK {

namespace {

constexpr float kImpulseEpsilon = 1e-7f;

void ApplyToBody(xkDynObject* body, const xkV3& direction, const xkV3& response, float impulse, bool angular) {
  // A body whose stamp already equals the pass number is not touched again.
  if (body->step.touchedStamp != xk_PhysCore_PassNumber()) xk_PhysCore_Touch(body);
  if (!angular) {
    xkV3 world;
    xk_M34_RotateVector(&world, direction, body->step.workingMatrix);
    xk_V3_AddScaled(&body->linearVelocity, world, impulse * body->inverseMass);
  }
  xk_V3_AddScaled(&body->angularVelocity, response, impulse);
}

}  // namespace

bool xk_PhysForce_IsAngular(const xkConstraintRow& row) { return (row.kind & XK_ROW_ANGULAR) != 0; }

// Gives the velocity change along row i per unit impulse on row j, summed over the bodies they
// share; rows with no common body give 0. Two linear rows along the same unit direction through
// the centre of a body with inverse mass 0.5 have no torque and give 0.5.
float xk_PhysForce_RowCoupling(const xkConstraintRow& i, const xkConstraintRow& j) {
  float sum = 0.0f;
  auto side = [&](const xkDynObject* body, const xkV3& dirI, const xkV3& armI) {
    if (!body) return;
    const bool onA = j.bodyA == body, onB = j.bodyB == body;
    if (!onA && !onB) return;
    const xkV3& dirJ = onA ? j.directionA : j.directionB;
    const xkV3& respJ = onA ? j.responseA : j.responseB;
    if (xk_PhysForce_IsAngular(i)) {
      sum += xk_V3_Dot(dirI, respJ);
      return;
    }
    xkV3 torque;
    xk_V3_Cross(&torque, armI, dirI);
    sum += xk_V3_Dot(torque, respJ);
    if (!xk_PhysForce_IsAngular(j)) sum += body->inverseMass * xk_V3_Dot(dirI, dirJ);
  };
  side(i.bodyA, i.directionA, i.armA);
  side(i.bodyB, i.directionB, i.armB);
  return sum;
}

// Writes only the lower triangle, and only from row first on, so earlier entries stay as they were
// when rows are appended: first 2 and count 4 write three entries, then four.
void xk_PhysForce_BuildMatrix(int first, float* matrix, const xkConstraintRow* rows, int count) {
  for (int a = first; a < count; ++a) {
    for (int i = 0; i <= a; ++i) matrix[xk_PhysSolver_Packed(a, i)] = xk_PhysForce_RowCoupling(rows[a], rows[i]);
  }
}

void xk_PhysForce_LimitToSolverSides(xkConstraintRow* row) {
  // Reversing side A makes its stored response stale, so the responses are worked out again; side
  // B keeps its direction.
  xk_V3_Negate(&row->directionA);
  auto fill = [&](const xkDynObject& body, const xkV3& arm, const xkV3& direction, xkV3* response) {
    if (xk_PhysForce_IsAngular(*row)) *response = xk_PhysSolver_Scale3(body.inverseMoments, direction);
    else xk_PhysSolver_RowResponse(body, arm, direction, response);
  };
  fill(*row->bodyA, row->armA, row->directionA, &row->responseA);
  if (row->bodyB) fill(*row->bodyB, row->armB, row->directionB, &row->responseB);
}

void xk_PhysForce_ApplyContactImpulse(const xkConstraintRow& row, float impulse) {
  const bool angular = xk_PhysForce_IsAngular(row);
  ApplyToBody(row.bodyA, row.directionA, row.responseA, impulse, angular);
  if (row.bodyB && (row.kind & 0x7F) != XK_ROW_ONE_BODY) {
    ApplyToBody(row.bodyB, row.directionB, row.responseB, impulse, angular);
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
    // Contacts only push, so a tiny, zero or negative impulse is not applied, and the mark makes
    // CarryRows drop the row.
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

int xk_PhysForce_MoveAttachedContacts(int count, xkConstraintRow*) { return count; }
int xk_PhysForce_RestoreAttachedContacts(int count, xkConstraintRow*) { return count; }

}  // namespace XK
