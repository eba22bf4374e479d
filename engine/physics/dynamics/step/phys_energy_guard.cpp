#include "engine/physics/dynamics/step/phys_energy_guard.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_action.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_contact_pass.h"

namespace XK {

namespace {

// What a tick's contact bits tell of work from outside the joints: a contact, a neighbour kept
// apart, a speed limit.
constexpr uint8_t kOutsideWork = XK_CONTACT_WORLD | XK_CONTACT_BODY | XK_CONTACT_PROXIMITY | XK_CONTACT_SPEED_LIMIT;

const xkV3* Gravity(const xkDynObject& body) {
  return body.gravityAction && body.gravityAction->data ? &body.gravityAction->data->vector : nullptr;
}

// Only the body's own gravity and drags act on it this tick.
bool OnlyGravityAndDrags(const xkDynObject& body) {
  if (body.pendingActions || body.springs) return false;
  for (const xkDynAction* action = body.actions; action; action = action->next) {
    if (action != body.gravityAction && action != body.linearDragAction && action != body.angularDragAction) {
      return false;
    }
  }
  return true;
}

// The roots of the hierarchies that another hierarchy's joint reaches into; kept between steps so
// that a warm step allocates nothing.
std::vector<const xkDynObject*> g_joinedRoots;

void FindJoinedRoots(xkDynWorld* world) {
  g_joinedRoots.clear();
  for (xkDynObject* root = world->firstActive; root; root = root->next) {
    for (xkDynObject* body = root; body; body = xk_PhysSolver_NextInHierarchy(body, root)) {
      xkDynObject* partner = body->secondJoint ? xk_DynObject_Of(body->secondPartner) : nullptr;
      if (partner) g_joinedRoots.push_back(xk_PhysSolver_TopParent(partner));
    }
  }
}

// A hierarchy held by joints of its own (at least one) and by nothing from outside, moving under
// gravity alone, touching nothing this tick.
bool Guarded(xkDynObject* root) {
  if (root->atRest || root->externalMode != 0 ||
      std::find(g_joinedRoots.begin(), g_joinedRoots.end(), root) != g_joinedRoots.end()) {
    return false;
  }
  bool jointed = false;
  for (xkDynObject* body = root; body; body = xk_PhysSolver_NextInHierarchy(body, root)) {
    if (body->secondJoint || (body->step.contactBits & kOutsideWork) ||
        !OnlyGravityAndDrags(*body)) {
      return false;
    }
    jointed = jointed || body->parentJoint || body->worldJoint;
  }
  return jointed;
}

void ScaleVelocities(xkDynObject* root, float factor) {
  for (xkDynObject* body = root; body; body = xk_PhysSolver_NextInHierarchy(body, root)) {
    xk_V3_Scale(&body->linearVelocity, factor);
    xk_V3_Scale(&body->angularVelocity, factor);
    xk_V3_Scale(&body->step.bodyLinearVelocity, factor);
  }
}

}  // namespace

float xk_PhysCore_HierarchyEnergy(const xkDynObject* root, float* kinetic) {
  float moving = 0.0f, height = 0.0f;
  auto* top = const_cast<xkDynObject*>(root);
  for (xkDynObject* body = top; body; body = xk_PhysSolver_NextInHierarchy(body, top)) {
    const xkV3& w = body->angularVelocity;
    moving += 0.5f * (body->mass * xk_V3_LengthSquared(body->linearVelocity) + body->moments.x * w.x * w.x +
                      body->moments.y * w.y * w.y + body->moments.z * w.z * w.z);
    if (const xkV3* g = Gravity(*body)) {
      xkV3 centre;
      xk_M34_TransformPoint(&centre, body->centreOfMass, body->step.workingMatrix);
      height -= body->mass * xk_V3_Dot(*g, centre);
    }
  }
  *kinetic = moving;
  return moving + height;
}

void xk_PhysCore_GuardJointEnergy(xkDynWorld* world) {
  FindJoinedRoots(world);
  for (xkDynObject* root = world->firstActive; root; root = root->next) {
    if (!Guarded(root)) {
      root->energyCeilingSet = 0;
      continue;
    }
    float kinetic = 0.0f;
    const float energy = xk_PhysCore_HierarchyEnergy(root, &kinetic);
    if (!std::isfinite(energy)) continue;
    if (!root->energyCeilingSet) {
      root->energyCeiling = energy;
      root->energyCeilingSet = 1;
      continue;
    }
    const float excess = energy - root->energyCeiling;
    if (excess <= 0.0f || kinetic <= 0.0f) continue;
    ScaleVelocities(root, excess < kinetic ? std::sqrt((kinetic - excess) / kinetic) : 0.0f);
  }
}

}  // namespace XK
