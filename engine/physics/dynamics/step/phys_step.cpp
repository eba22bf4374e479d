#include "engine/physics/dynamics/step/phys_step.h"

#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/solver/phys_articulation.h"
#include "engine/physics/dynamics/step/phys_contact_pass.h"
#include "engine/physics/dynamics/step/phys_energy_guard.h"
#include "engine/physics/dynamics/step/phys_joined.h"
#include "engine/physics/dynamics/step/phys_motion_local.h"
#include "engine/physics/dynamics/solver/phys_friction.h"
#include "engine/physics/dynamics/solver/phys_restitution.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/phys_error.h"

namespace XK {

namespace {

bool g_stepping = false;
std::vector<xkDynObject*> g_added;
xkPhysContactCallback g_contactCallback = nullptr;

// Orders by X, then Z, then Y of the committed translation.

// Gives a hierarchy's bodies back the spins they were last moved with: a move that turns a body
// keeps its spin from before the turn.
void TakeBackSpins(xkDynObject* body) {
  if (!xk_PhysCore_HeldFromTurning(*body)) body->angularVelocity = body->previousAngularVelocity;
  for (xkDynObject* child = body->firstChild; child; child = child->next) TakeBackSpins(child);
}

// Calls f with the root of each moving body that a second joint of the hierarchy reaches
// outside it: the joint's rows act on that body too.
template <class F>
void ForEachPartnerRoot(xkDynObject* root, F f) {
  for (xkDynObject* body = root; body; body = xk_PhysSolver_NextInHierarchy(body, root)) {
    xkDynObject* partner = body->secondJoint ? xk_DynObject_Of(body->secondPartner) : nullptr;
    if (!partner || partner->world != body->world) continue;
    xkDynObject* top = xk_PhysSolver_TopParent(partner);
    if (top != root && !top->atRest && top->externalMode != 2) f(top);
  }
}

// Solves the joints of an unfrozen prepared root's hierarchy from the spins it was moved with
// (its start-of-tick spins, with what another hierarchy's solve gave it since) and moves it
// again, with the partners outside it whose velocities the solve changed; a hierarchy
// without joints was moved when prepared (a move that, for a jointed one, only showed its rows
// where it is heading).
void SolveJoints(xkDynObject* root) {
  if (root->atRest || root->externalMode == 2) return;
  for (xkDynObject* body = root; body; body = xk_PhysSolver_NextInHierarchy(body, root)) {
    if (body->parentJoint || body->secondJoint || body->worldJoint) {
      TakeBackSpins(root);
      ForEachPartnerRoot(root, TakeBackSpins);
      xk_PhysCore_SolveArticulation(root, XK_PHYS_TICK);
      xk_PhysCore_SweptBounds(root, root, nullptr);
      ForEachPartnerRoot(root, [](xkDynObject* top) {
        xk_PhysCore_MoveHierarchy(top, XK_PHYS_TICK);
        xk_PhysCore_SweptBounds(top, top, nullptr);
      });
      return;
    }
  }
}

void Unlink(xkDynObject* body) {
  *body->previous = body->next;
  if (body->next) body->next->previous = body->previous;
}

void InsertAfter(xkDynObject** link, xkDynObject* body) {
  body->next = *link;
  if (*link) (*link)->previous = &body->next;
  *link = body;
  body->previous = link;
}

}  // namespace

bool xk_PhysCore_IsStepping() { return g_stepping; }
void xk_PhysCore_SetContactCallback(xkPhysContactCallback callback) { g_contactCallback = callback; }
xkPhysContactCallback xk_PhysCore_ContactCallback() { return g_contactCallback; }

bool xk_PhysCore_ListedBefore(const xkDynObject* a, const xkDynObject* b) {
  const xkV3& p = a->dynamicsMatrix.t;
  const xkV3& q = b->dynamicsMatrix.t;
  if (p.x != q.x) return p.x < q.x;
  if (p.z != q.z) return p.z < q.z;
  return p.y < q.y;
}

xkDynObject* xk_PhysCore_PreviousInList(xkDynWorld* world, xkDynObject* body) {
  if (body->previous == &world->firstActive) return nullptr;
  const auto linkOffset = reinterpret_cast<char*>(&body->next) - reinterpret_cast<char*>(body);
  return reinterpret_cast<xkDynObject*>(reinterpret_cast<char*>(body->previous) - linkOffset);
}

// Insertion sort, each body going back from where it stands: the list sorted at the last step
// is nearly sorted, so most bodies stay and the others move a few places.
void xk_PhysCore_SortWorldList(xkDynWorld* world) {
  xkDynObject* body = world->firstActive ? world->firstActive->next : nullptr;
  while (body) {
    xkDynObject* next = body->next;
    xkDynObject* const stay = xk_PhysCore_PreviousInList(world, body);
    xkDynObject* before = stay;
    while (before && !xk_PhysCore_ListedBefore(before, body)) before = xk_PhysCore_PreviousInList(world, before);
    if (before != stay) {
      Unlink(body);
      InsertAfter(before ? &before->next : &world->firstActive, body);
    }
    body = next;
  }
}

void xk_PhysCore_AddBody(xkDynWorld* world, xkDynObject* body) {
  if (!g_stepping) return;
  xk_PhysCore_PrepareBody(body);
  g_added.push_back(body);
  xk_PhysCore_Touch(body);
  if (!body->parent) {
    SolveJoints(body);
    Unlink(body);
    xkDynObject** link = &world->firstActive;
    while (*link && xk_PhysCore_ListedBefore(*link, body)) link = &(*link)->next;
    InsertAfter(link, body);
  }
  if (xk_PhysCore_IsWaking() && body->externalMode == 0) xk_PhysCore_Wake(body);
}

const std::vector<xkDynObject*>& xk_PhysCore_BodiesAddedDuringStep() { return g_added; }

void xk_PhysCore_Step(xkDynWorld* world) {
  xk_PhysForce_ApplyBouncesAll(world->firstActive);
  xk_PhysCore_ClearExtents();
  world->boundlessCount = 0;
  g_added.clear();
  g_stepping = true;
  xk_PhysMem_Reset();
  xk_PhysCore_BeginPasses();
  xk_CollisionParam_EnsureWorldStore(world);
  for (xkDynObject* body = world->firstActive; body; body = body->next) xk_PhysCore_PrepareBody(body);
  // Joints are solved once every body is prepared: a joint's partner may come later in the list.
  for (xkDynObject* body = world->firstActive; body; body = body->next) SolveJoints(body);
  xk_PhysCore_SortWorldList(world);
  xk_PhysCore_ListJoinedBodies(world);
  xkConstraintRow first[XK_ROW_BUFFER_ROWS];
  xkConstraintRow second[XK_ROW_BUFFER_ROWS];
  xk_PhysCore_LimitSpin(world->firstActive, first);
  xk_PhysCore_ResolveIslands(world, first, second);
  xk_PhysForce_ApplyFrictionList();
  xk_PhysCore_GuardJointEnergy(world);
  xk_PhysCore_ForgetJoinedBodies();
  xk_PhysCore_CommitAndTestRest(world);
  xk_PhysCore_FreezeRestingIslands(world);
  xk_PhysMem_Reset();
  xk_PhysCore_PassState().passNumber = 0;  // bodies touched between steps carry pass 0
  g_stepping = false;
}

}  // namespace XK
