#include <algorithm>

#include "engine/foundation/core/memory.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/step/phys_contact_pass.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/solver/phys_solver.h"

namespace XK {

namespace {

// The contact rows as they were before a move onto articulation owners, on the temporary stack
// until they are restored.
struct SavedRows {
  xkConstraintRow* rows;
  int count;
};
SavedRows g_saved = {};

bool Attached(const xkDynObject* body) { return body && body->parent && (body->physicsFlags & XK_PHYS_ATTACHED); }

// The body an attached body's rows act on: its first ancestor not attached to its own parent.
xkDynObject* Owner(xkDynObject* body) {
  xkDynObject* owner = body->parent;
  while (Attached(owner)) owner = owner->parent;
  return owner;
}

// Moves one side of a row (its body, arm, direction and response) from an attached body onto
// its owner: the same point and direction in space, in the owner's frame.
void MoveSide(xkDynObject** body, xkV3* arm, xkV3* direction, xkV3* response, bool angular) {
  if (!Attached(*body)) return;
  const xkDynObject& from = **body;
  xkDynObject* owner = Owner(*body);
  xkV3 point, world;
  xk_V3_AddInto(&point, *arm, from.centreOfMass);
  xk_M34_TransformPoint(&world, point, from.step.workingMatrix);
  xk_M34_InverseTransformPoint(arm, world, owner->step.workingMatrix);
  xk_V3_Subtract(arm, owner->centreOfMass);
  xk_M34_RotateVector(&world, *direction, from.step.workingMatrix);
  xk_M34_InverseRotateVector(direction, world, owner->step.workingMatrix);
  if (angular) *response = xk_PhysSolver_Scale3(owner->inverseMoments, *direction);
  else xk_PhysSolver_RowResponse(*owner, *arm, *direction, response);
  *body = owner;
}

// The velocity of the joint's anchor on the parent, and the anchor on the body, of an attached
// body (without a joint record, its centre of mass serves as the anchor).
void Anchors(const xkDynObject& body, xkV3* onParent, xkV3* onBody) {
  if (const xkDynJoint* joint = body.parentJoint) {
    *onParent = joint->anchorOnPartner;
    *onBody = joint->anchorOnBody;
    return;
  }
  *onBody = body.centreOfMass;
  xk_M34_TransformPoint(onParent, body.centreOfMass, body.relativeMatrix);
}

// Gives an attached body its parent's motion.
void Follow(xkDynObject* body) {
  const xkDynObject& parent = *body->parent;
  xkV3 change, world;
  xk_V3_SubtractInto(&change, parent.angularVelocity, parent.stepStartAngularVelocity);
  xk_M34_RotateVector(&world, change, parent.dynamicsMatrix);
  xk_M34_InverseRotateVector(&change, world, body->dynamicsMatrix);
  xk_V3_AddInto(&body->angularVelocity, body->stepStartAngularVelocity, change);
  xkV3 onParent, onBody, arm, spin;
  Anchors(*body, &onParent, &onBody);
  xk_V3_SubtractInto(&arm, onParent, parent.centreOfMass);
  xk_V3_Cross(&spin, parent.angularVelocity, arm);
  xk_M34_RotateVector(&world, spin, parent.dynamicsMatrix);
  xk_V3_AddInto(&body->linearVelocity, parent.linearVelocity, world);
  xk_V3_SubtractInto(&arm, body->centreOfMass, onBody);
  xk_V3_Cross(&spin, body->angularVelocity, arm);
  xk_M34_RotateVector(&world, spin, body->dynamicsMatrix);
  xk_V3_Add(&body->linearVelocity, world);
  xk_M34_InverseRotateVector(&body->step.bodyLinearVelocity, body->linearVelocity, body->dynamicsMatrix);
}

}  // namespace

void xk_PhysForce_FollowParents(xkDynObject* root) {
  for (xkDynObject* body = root; body; body = xk_PhysSolver_NextInHierarchy(body, root)) {
    if (Attached(body)) Follow(body);
  }
}

int xk_PhysForce_MoveAttachedContacts(int count, xkConstraintRow* rows) {
  if (!xk_PhysCore_PassState().attached || count <= 0 || g_saved.rows) return count;
  const size_t bytes = sizeof(xkConstraintRow) * static_cast<size_t>(count);
  auto* saved = static_cast<xkConstraintRow*>(xk_TempStack_Alloc(MEM_MAIN_STACK, bytes, 0));
  if (!saved) return count;
  std::copy(rows, rows + count, saved);
  g_saved = {saved, count};
  for (int i = 0; i < count; ++i) {
    xkConstraintRow& row = rows[i];
    const bool angular = xk_PhysForce_IsAngular(row);
    MoveSide(&row.bodyA, &row.armA, &row.directionA, &row.responseA, angular);
    if (row.bodyB) MoveSide(&row.bodyB, &row.armB, &row.directionB, &row.responseB, angular);
  }
  return count;
}

int xk_PhysForce_RestoreAttachedContacts(int count, xkConstraintRow* rows) {
  if (!g_saved.rows) return count;
  const int n = count < g_saved.count ? count : g_saved.count;
  for (int i = 0; i < n; ++i) {
    const xkConstraintRow& saved = g_saved.rows[i];
    xkConstraintRow& row = rows[i];
    row.bodyA = saved.bodyA;
    row.armA = saved.armA;
    row.directionA = saved.directionA;
    row.responseA = saved.responseA;
    row.bodyB = saved.bodyB;
    row.armB = saved.armB;
    row.directionB = saved.directionB;
    row.responseB = saved.responseB;
  }
  xk_TempStack_Free(g_saved.rows);
  g_saved = {};
  return count;
}

}  // namespace XK
