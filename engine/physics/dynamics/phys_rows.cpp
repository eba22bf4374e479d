/*
 * Works out the spin a unit impulse causes and carries rows from one solve into the next. Carried
 * rows are appended after those already held, and filtered so that spent or conflicting ones do
 * not come back.
 */
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/phys_solver.h"

namespace XK {

namespace {

constexpr float kOpposedJointRows = -0.995f;

// Only joint rows of the same kind, on the same bodies in the same order, are compared. For unit
// directions, -0.995 means within about 6 degrees of opposite.
bool OpposesHeldRow(const xkConstraintRow& row, const xkConstraintRow* buffer, int count) {
  const int kind = row.kind & 0xFF;
  if (kind != XK_ROW_LINEAR_JOINT && kind != XK_ROW_ANGULAR_JOINT) return false;
  for (int i = 0; i < count; ++i) {
    const xkConstraintRow& held = buffer[i];
    if ((held.kind & 0xFF) == kind && held.bodyA == row.bodyA && held.bodyB == row.bodyB &&
        xk_V3_Dot(held.directionA, row.directionA) < kOpposedJointRows) {
      return true;
    }
  }
  return false;
}

}  // namespace

void xk_PhysSolver_RowResponse(const xkDynObject& body, const xkV3& arm, const xkV3& direction, xkV3* response) {
  xkV3 torque;
  xk_V3_Cross(&torque, arm, direction);
  *response = xk_PhysSolver_Scale3(body.inverseMoments, torque);
}

xkV3 xk_PhysSolver_Scale3(const xkV3& a, const xkV3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

xkDynObject* xk_PhysSolver_TopParent(xkDynObject* body) {
  while (body->parent) body = body->parent;
  return body;
}

int xk_PhysSolver_CarryRows(xkConstraintRow* buffer, int count, const xkConstraintRow* previous, int previousCount) {
  for (int i = 0; i < previousCount && count < XK_ROW_BUFFER_ROWS; ++i) {
    const xkConstraintRow& row = previous[i];
    if (row.kind & XK_ROW_NOT_CARRIED) continue;
    if ((row.kind & 0xFF) == XK_ROW_FRICTION && row.budget <= 1.1920929e-7f) continue;
    // The count includes rows just copied, so two opposed joint rows in previous cannot both be
    // carried.
    if (OpposesHeldRow(row, buffer, count)) continue;
    buffer[count++] = row;
  }
  return count;
}

}  // namespace XK
