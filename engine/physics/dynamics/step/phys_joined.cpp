#include "engine/physics/dynamics/step/phys_joined.h"

#include <algorithm>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_contact_pass.h"
#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

namespace {

// The step's joined bodies, and the hierarchies placed so far by a placement; kept between steps
// so that a warm step allocates nothing.
std::vector<xkDynObject*> g_joined;
std::vector<xkDynObject*> g_placed;
std::vector<xkV3> g_shifts;  // how far each placed hierarchy was shifted
std::vector<xkDynObject*> g_toPlace;
std::vector<xkDynObject*> g_reached;  // the hierarchies a group search has reached

xkDynObject* JoinedRoot(xkDynObject* body) {
  while (body->parent && body->parentJoint) body = body->parent;
  return body;
}

bool InIsland(xkDynObject* ring, xkDynObject* body) {
  const xkDynObject* root = JoinedRoot(body);
  return root == ring || (ring->step.islandNumber != 0 && root->step.islandNumber == ring->step.islandNumber);
}

xkDynObject* PartnerOf(const xkDynObject& body) { return xk_DynObject_Of(body.secondPartner); }

// A joint holding its anchors together all three ways (a hinge of rotational kind 4 does, its
// pair block holding the third).
bool HoldsAnchor(const xkDynJoint& joint) { return joint.translationalKind == 3 || joint.rotationalKind == 4; }

// A hierarchy that placement leaves where it is: held by the world, locked or resting.
bool HeldInPlace(xkDynObject* root) {
  if (root->atRest || root->externalMode != 0) return true;
  for (xkDynObject* body = root; body; body = xk_PhysSolver_NextInHierarchy(body, root)) {
    if (body->worldJoint || (body->physicsFlags & XK_PHYS_TRANSLATION_LOCKED)) return true;
  }
  return false;
}

bool Placed(const xkDynObject* root) { return std::find(g_placed.begin(), g_placed.end(), root) != g_placed.end(); }

void MarkPlaced(xkDynObject* root, const xkV3& shift) {
  g_placed.push_back(root);
  g_shifts.push_back(shift);
}

void Shift(xkDynObject* root, const xkV3& by) {
  for (xkDynObject* body = root; body; body = xk_PhysSolver_NextInHierarchy(body, root)) {
    xk_V3_Add(&body->step.workingMatrix.t, by);
    xk_V3_Add(&body->step.worldCentreOfMass, by);
  }
  xk_PhysCore_SweptBounds(root, root, nullptr);
}

// Shifts the unplaced side of a joint onto the placed one; false when neither side is placed yet.
bool PlaceAcross(xkDynObject* body) {
  xkDynObject* partner = PartnerOf(*body);
  xkDynObject* bodyRoot = xk_PhysSolver_TopParent(body);
  xkDynObject* partnerRoot = xk_PhysSolver_TopParent(partner);
  const bool bodyPlaced = Placed(bodyRoot), partnerPlaced = Placed(partnerRoot);
  if (bodyPlaced == partnerPlaced) return bodyPlaced;
  xkV3 onBody, onPartner, by;
  xk_M34_TransformPoint(&onBody, body->secondJoint->anchorOnBody, body->step.workingMatrix);
  xk_M34_TransformPoint(&onPartner, body->secondJoint->anchorOnPartner, partner->step.workingMatrix);
  if (bodyPlaced) {
    xk_V3_SubtractInto(&by, onBody, onPartner);
    Shift(partnerRoot, by);
    MarkPlaced(partnerRoot, by);
  } else {
    xk_V3_SubtractInto(&by, onPartner, onBody);
    Shift(bodyRoot, by);
    MarkPlaced(bodyRoot, by);
  }
  return true;
}

// The hierarchies placed from `from` on form a group held by nothing, placed out from the first:
// shifted back together so that the group's centre of mass stays where the move put it (the
// shifts then keep its momentum and, to the joints' own turn, its angular momentum).
void KeepCentreOfMass(size_t from) {
  xkV3 sum = {};
  float mass = 0.0f;
  for (size_t i = from; i < g_placed.size(); ++i) {
    for (xkDynObject* body = g_placed[i]; body; body = xk_PhysSolver_NextInHierarchy(body, g_placed[i])) {
      xkV3 weighted;
      xk_V3_ScaleInto(&weighted, g_shifts[i], body->mass);
      xk_V3_Add(&sum, weighted);
      mass += body->mass;
    }
  }
  if (mass <= 0.0f) return;
  xk_V3_Scale(&sum, -1.0f / mass);
  for (size_t i = from; i < g_placed.size(); ++i) Shift(g_placed[i], sum);
}

}  // namespace

void xk_PhysCore_ListJoinedBodies(xkDynWorld* world) {
  g_joined.clear();
  for (xkDynObject* root = world->firstActive; root; root = root->next) {
    for (xkDynObject* body = root; body; body = xk_PhysSolver_NextInHierarchy(body, root)) {
      xkDynObject* partner = body->secondJoint ? PartnerOf(*body) : nullptr;
      if (partner && partner->world == world && xk_PhysSolver_TopParent(partner) != root) g_joined.push_back(body);
    }
  }
}

void xk_PhysCore_ForgetJoinedBodies() { g_joined.clear(); }

bool xk_PhysCore_SameJoinedGroup(xkDynObject* a, xkDynObject* b) {
  xkDynObject* from = xk_PhysSolver_TopParent(a);
  xkDynObject* to = xk_PhysSolver_TopParent(b);
  if (from == to) return true;
  // Out from A's hierarchy joint by joint, either way, until B's is reached.
  g_reached.assign(1, from);
  for (size_t next = 0; next < g_reached.size(); ++next) {
    for (xkDynObject* body : g_joined) {
      xkDynObject* ends[2] = {xk_PhysSolver_TopParent(body), xk_PhysSolver_TopParent(PartnerOf(*body))};
      for (int side = 0; side < 2; ++side) {
        if (ends[side] != g_reached[next]) continue;
        xkDynObject* other = ends[1 - side];
        if (other == to) return true;
        if (std::find(g_reached.begin(), g_reached.end(), other) == g_reached.end()) g_reached.push_back(other);
      }
    }
  }
  return false;
}

bool xk_PhysCore_IsJoinedRoot(const xkDynObject* root) {
  for (xkDynObject* body : g_joined) {
    if (xk_PhysSolver_TopParent(body) == root || xk_PhysSolver_TopParent(PartnerOf(*body)) == root) return true;
  }
  return false;
}

// Taking in only the partners of the island's own blocks left a joined chain in islands of two
// links, each solving its joints against a neighbour that the island before had already moved.
void xk_PhysCore_JoinPartners(xkDynObject* ring) {
  for (bool merged = true; merged;) {
    merged = false;
    for (xkDynObject* body : g_joined) {
      xkDynObject* partner = PartnerOf(*body);
      const bool bodyIn = InIsland(ring, body);
      if (bodyIn == InIsland(ring, partner)) continue;
      xkDynObject* outside = bodyIn ? partner : body;
      if (outside->atRest) xk_PhysCore_Wake(outside);
      xk_PhysCore_MergeIslands(ring, outside);
      merged = true;
    }
  }
}

void xk_PhysCore_PlaceJoinedBodies(xkDynObject* ring) {
  g_toPlace.clear();
  g_placed.clear();
  g_shifts.clear();
  for (xkDynObject* body : g_joined) {
    if (!HoldsAnchor(*body->secondJoint) || !InIsland(ring, body) || !InIsland(ring, PartnerOf(*body))) continue;
    g_toPlace.push_back(body);
    for (xkDynObject* root : {xk_PhysSolver_TopParent(body), xk_PhysSolver_TopParent(PartnerOf(*body))}) {
      if (HeldInPlace(root) && !Placed(root)) MarkPlaced(root, {});
    }
  }
  // Out from the held hierarchies joint by joint; a group held by nothing starts from its first
  // joint's body.
  constexpr size_t kNone = ~size_t{0};
  size_t freeFrom = kNone;
  while (!g_toPlace.empty()) {
    bool progress = false;
    for (size_t i = 0; i < g_toPlace.size();) {
      if (PlaceAcross(g_toPlace[i])) {
        g_toPlace[i] = g_toPlace.back();
        g_toPlace.pop_back();
        progress = true;
      } else {
        ++i;
      }
    }
    if (progress) continue;
    if (freeFrom != kNone) KeepCentreOfMass(freeFrom);
    freeFrom = g_placed.size();
    MarkPlaced(xk_PhysSolver_TopParent(g_toPlace.front()), {});
  }
  if (freeFrom != kNone) KeepCentreOfMass(freeFrom);
}

}  // namespace XK
