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

// What a tick's contact bits tell of work from outside the group: a contact with the world or
// with a body outside the group, a neighbour kept apart. Contacts between the group's own bodies
// do no work from outside: they pass energy between its bodies or take it out (folded chains
// whose links met each other gained up to 60 % in a tick through the friction of contacts
// squeezed against their joints).
constexpr uint8_t kOutsideWork = XK_CONTACT_WORLD | XK_CONTACT_OUTSIDE_GROUP | XK_CONTACT_PROXIMITY;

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

// One group of hierarchies held together by joints between them (a lone hierarchy is a group of
// one).
struct JoinedGroup {
  int roots = 0;
  bool quiet = true;    // every hierarchy moves under gravity alone, none is joined outside
  bool jointed = false;
  bool locked = false;  // a body of the group is locked in place or from turning
  bool anchored = false;  // a body of the group is held by a world joint
  bool held = true;     // every root holds the same ceiling, set for a group of this size
  float energy = 0.0f, kinetic = 0.0f;
};

// The world's roots, a union-find over them and the groups by representative; kept between
// steps so that a warm step allocates nothing.
std::vector<xkDynObject*> g_guardRoots;
std::vector<int> g_link;
std::vector<JoinedGroup> g_groups;
std::vector<uint8_t> g_inside;

int FindGroup(int i) {
  while (g_link[static_cast<size_t>(i)] != i) {
    const int up = g_link[static_cast<size_t>(i)];
    g_link[static_cast<size_t>(i)] = g_link[static_cast<size_t>(up)];
    i = up;
  }
  return i;
}

JoinedGroup& GroupOf(size_t i) { return g_groups[static_cast<size_t>(FindGroup(static_cast<int>(i)))]; }

// The index of the root among the world's roots, -1 when it is not one of them.
int RootIndex(const xkDynObject* root) {
  const auto it = std::find(g_guardRoots.begin(), g_guardRoots.end(), root);
  return it == g_guardRoots.end() ? -1 : static_cast<int>(it - g_guardRoots.begin());
}

// Joins the groups of the roots that a hierarchy's joints reach; false when one reaches a body
// that is not one of the world's roots' (frozen or in another world: work from outside).
bool JoinGroupsOf(size_t i) {
  bool inside = true;
  xkDynObject* root = g_guardRoots[i];
  for (xkDynObject* body = root; body; body = xk_PhysSolver_NextInHierarchy(body, root)) {
    if (!body->secondJoint) continue;
    xkDynObject* partner = xk_DynObject_Of(body->secondPartner);
    const int other = partner ? RootIndex(xk_PhysSolver_TopParent(partner)) : -1;
    if (other < 0) inside = false;
    else g_link[static_cast<size_t>(FindGroup(static_cast<int>(i)))] = FindGroup(other);
  }
  return inside;
}

// A hierarchy moving under gravity alone and touching nothing this tick; the group learns
// whether a joint holds one of its bodies and whether one is locked.
bool Quiet(xkDynObject* root, JoinedGroup* group) {
  if (root->atRest || root->externalMode != 0) return false;
  for (xkDynObject* body = root; body; body = xk_PhysSolver_NextInHierarchy(body, root)) {
    if ((body->step.contactBits & kOutsideWork) || !OnlyGravityAndDrags(*body)) return false;
    group->jointed = group->jointed || body->parentJoint || body->worldJoint || body->secondJoint;
    group->locked = group->locked || (body->physicsFlags & (XK_PHYS_TRANSLATION_LOCKED | XK_PHYS_ROTATION_LOCKED));
    group->anchored = group->anchored || body->worldJoint;
  }
  return true;
}

// Guarded: quiet and jointed. Joined hierarchies are guarded only while a world joint holds
// them, and none is locked: a group moving free keeps its angular momentum, which scaling its
// velocities back would take (a joined pair spinning in empty space lost 10 % of it over 300
// ticks); and two translation-locked boxes joined on the line of their centres, a row neither
// body can answer, ran away (to 2.7e8 J) once their spins had been scaled back by a few per cent.
bool Guarded(const JoinedGroup& group) {
  return group.quiet && group.jointed && (group.roots == 1 || (group.anchored && !group.locked));
}

// Groups the world's roots and measures each guarded group: every hierarchy quiet, one jointed.
void GroupRoots(xkDynWorld* world) {
  g_guardRoots.clear();
  for (xkDynObject* root = world->firstActive; root; root = root->next) g_guardRoots.push_back(root);
  const size_t n = g_guardRoots.size();
  g_link.resize(n);
  for (size_t i = 0; i < n; ++i) g_link[i] = static_cast<int>(i);
  g_groups.assign(n, JoinedGroup{});
  std::vector<uint8_t>& inside = g_inside;
  inside.assign(n, 1);
  for (size_t i = 0; i < n; ++i) inside[i] = JoinGroupsOf(i);
  for (size_t i = 0; i < n; ++i) {
    JoinedGroup& group = GroupOf(i);
    ++group.roots;
    if (!inside[i] || !Quiet(g_guardRoots[i], &group)) group.quiet = false;
  }
  for (size_t i = 0; i < n; ++i) {
    JoinedGroup& group = GroupOf(i);
    if (!Guarded(group)) continue;
    float kinetic = 0.0f;
    group.energy += xk_PhysCore_HierarchyEnergy(g_guardRoots[i], &kinetic);
    group.kinetic += kinetic;
    const xkDynObject* root = g_guardRoots[i];
    const xkDynObject* first = g_guardRoots[static_cast<size_t>(FindGroup(static_cast<int>(i)))];
    if (!root->energyCeilingSet || root->energyGroupRoots != group.roots || root->energyCeiling != first->energyCeiling) {
      group.held = false;
    }
  }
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
  GroupRoots(world);
  for (size_t i = 0; i < g_guardRoots.size(); ++i) {
    xkDynObject* root = g_guardRoots[i];
    const JoinedGroup& group = GroupOf(i);
    if (!Guarded(group) || !std::isfinite(group.energy)) {
      root->energyCeilingSet = 0;
      continue;
    }
    if (!group.held) {
      root->energyCeiling = group.energy;
      root->energyCeilingSet = 1;
      root->energyGroupRoots = static_cast<uint16_t>(std::min(group.roots, 0xFFFF));
      continue;
    }
    const float excess = group.energy - root->energyCeiling;
    if (excess <= 0.0f || group.kinetic <= 0.0f) continue;
    ScaleVelocities(root, excess < group.kinetic ? std::sqrt((group.kinetic - excess) / group.kinetic) : 0.0f);
  }
}

}  // namespace XK

