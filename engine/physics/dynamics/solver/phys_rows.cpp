/*
 * Helpers that prepare constraint rows around a solve and walk the body hierarchies those rows
 * join. Rows of an earlier pass are filtered against the rows already in the buffer and appended,
 * so a pass starts with what still applies. Other helpers derive a row's response, target speed or
 * side substance from its bodies. The stamping and marking calls write to the bodies' step state,
 * while the solver itself sees only rows and numbers.
 */
#include <algorithm>

#include "engine/materials/material.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/face_list.h"

namespace XK {

namespace {

// For unit directions this is within about 5.7 degrees of exactly opposite.
constexpr float kOpposedJointRows = -0.995f;
// Collision contacts of kinds below this are against the world and name the touched face.
constexpr int32_t kFirstPairKind = 5;

// Bodies must match in the same order, so a row holding the same pair swapped is not recognised as
// opposing.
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

// Any negative dot product counts here, not just near opposition, and the held row's body B is
// ignored.
bool OpposesHeldSpinRow(const xkConstraintRow& row, const xkConstraintRow* buffer, int count) {
  for (int i = 0; i < count; ++i) {
    const xkConstraintRow& held = buffer[i];
    if ((held.kind & 0xFF) == XK_ROW_ANGULAR_JOINT && held.bodyA == row.bodyA &&
        xk_V3_Dot(held.directionA, row.directionA) < 0.0f) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The inverse moments are a diagonal in the body's own frame, so a componentwise product replaces
// a matrix multiply; arm and direction must be in that frame.
void xk_PhysSolver_RowResponse(const xkDynObject& body, const xkV3& arm, const xkV3& direction, xkV3* response) {
  xkV3 torque;
  xk_V3_Cross(&torque, arm, direction);
  *response = xk_PhysSolver_Scale3(body.inverseMoments, torque);
}

// With fraction 0.5, closing spin t = 2 and depth 0, b is 0.55 * 2 + 0.001 = 1.101 and d is 0.001,
// so the target is 1.101. With t = -2, b is -1.099 and the target is a quarter of it reversed,
// about 0.275. When d exceeds a closing b, the two are averaged.
int xk_PhysSolver_AngularContactTarget(const xkConstraintRow& row, float* target) {
  float t = -xk_V3_Dot(row.directionA, row.bodyA->angularVelocity);
  if (row.bodyB) t -= xk_V3_Dot(row.directionB, row.bodyB->angularVelocity);
  const float b = (1.0f - 0.9f * row.fraction) * t + 0.001f;
  const float d = -row.depth / XK_PHYS_TICK + 0.001f;
  if (b < 0.001f) *target = std::max(-0.25f * b, d);
  else *target = d <= b ? b : (b + d) * 0.5f;
  return 1;
}

xkV3 xk_PhysSolver_Scale3(const xkV3& a, const xkV3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

xkDynObject* xk_PhysSolver_TopParent(xkDynObject* body) {
  while (body->parent) body = body->parent;
  return body;
}

xkDynObject* xk_PhysSolver_NextInHierarchy(xkDynObject* body, const xkDynObject* root) {
  if (body->firstChild) return body->firstChild;
  // The root test comes before the sibling test, which keeps the root's own siblings out. The body
  // must lie at or under root, since the climb ends only there.
  for (; body != root; body = body->parent) {
    if (body->next) return body->next;
  }
  return nullptr;
}

void xk_PhysSolver_MarkResolve(xkDynObject* body) { xk_PhysSolver_TopParent(body)->step.resolveMark = 1; }

void xk_PhysSolver_TouchChain(xkDynObject* body) {
  const auto pass = static_cast<int16_t>(xk_PhysCore_PassNumber());
  for (;;) {
    body->step.touchedStamp = pass;
    xkDynObject* parent = body->parent;
    // A stamped parent ends the climb because its own chain was stamped earlier in the pass.
    if (!parent || parent->step.touchedStamp == pass) break;
    body = parent;
  }
  body->step.searchedStamp = 0;
}

xkDynJoint* xk_PhysSolver_JointToward(const xkDynObject& body, const xkDynObject* partner) {
  if (!partner) return body.worldJoint;
  // The second partner is stored as a lump, hence the comparison through the partner's lump.
  if (body.secondPartner && partner->lump == body.secondPartner) return body.secondJoint;
  return body.parentJoint;
}

int32_t xk_PhysSolver_SideSubstance(const xkConstraintRow& row, int side) {
  if (side == 1 && row.bodyB) return row.bodyB->substance;
  const int32_t own = row.bodyA->substance;
  // The face shares storage with the group size and budget, so it may be read only once the row is
  // known to touch a face.
  return side == 1 && xk_PhysSolver_TouchesFace(row) ? xk_PhysSolver_FaceSubstance(row.face, own) : own;
}

// The mask drops the not-carried bit: kind 0x83 still counts as 3.
bool xk_PhysSolver_TouchesFace(const xkConstraintRow& row) { return !row.bodyB && (row.kind & 0x7F) < kFirstPairKind; }

int32_t xk_PhysSolver_FaceSubstance(const void* face, int32_t fallback) {
  const auto* touched = static_cast<const xkDynFace*>(face);
  if (!touched || !touched->material) return fallback;
  return xk_Material_GetSubstance(static_cast<const Material*>(touched->material));
}

int xk_PhysSolver_CarryRows(xkConstraintRow* buffer, int count, const xkConstraintRow* previous, int previousCount) {
  for (int i = 0; i < previousCount && count < XK_ROW_BUFFER_ROWS; ++i) {
    const xkConstraintRow& row = previous[i];
    if (row.kind & XK_ROW_NOT_CARRIED) continue;
    if ((row.kind & 0xFF) == XK_ROW_FRICTION && row.budget <= 1.1920929e-7f) continue;
    // Rows appended by this loop are compared too, so of two opposing previous rows the earlier
    // one wins.
    if (OpposesHeldRow(row, buffer, count)) continue;
    buffer[count++] = row;
  }
  return count;
}

int xk_PhysSolver_CarrySpinRows(xkConstraintRow* buffer, int count, const xkConstraintRow* previous,
                                int previousCount) {
  for (int i = 0; i < previousCount && count < XK_ROW_BUFFER_ROWS; ++i) {
    const xkConstraintRow& row = previous[i];
    // Comparing the whole low byte also rejects rows with the not-carried bit set.
    if ((row.kind & 0xFF) != XK_ROW_ANGULAR_JOINT || row.bodyB || OpposesHeldSpinRow(row, buffer, count)) continue;
    buffer[count++] = row;
  }
  return count;
}

// Each side of a row holds its own body's push, so the movable body's side already faces away
// from the immovable one and moves over unchanged.
void xk_PhysSolver_MakeOneSided(xkConstraintRow* rows, int count) {
  for (int i = 0; i < count; ++i) {
    xkConstraintRow& row = rows[i];
    if (!row.bodyB) continue;
    const bool immovableA = (row.bodyA->physicsFlags & XK_PHYS_IMMOVABLE) != 0;
    const bool immovableB = (row.bodyB->physicsFlags & XK_PHYS_IMMOVABLE) != 0;
    if (!immovableA && !immovableB) continue;
    // If both bodies are immovable nothing is swapped and A stays the row's body.
    if (immovableA && !immovableB) {
      std::swap(row.bodyA, row.bodyB);
      std::swap(row.armA, row.armB);
      std::swap(row.directionA, row.directionB);
      std::swap(row.responseA, row.responseB);
    }
    // Body B stays set, so a second call finds the same row and leaves it unchanged.
    row.kind = XK_ROW_ONE_BODY;
    row.directionB = {};
    row.responseB = {};
  }
}

}  // namespace XK
