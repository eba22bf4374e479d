/*
 * Tracks which region each member object is in and turns that region's medium into gravity and
 * drag actions on the object. The periodic update walks the memberships of each active set that is
 * due and moves each member through the node tree, firing enter, leave and stay callbacks. The
 * default enter and stay callbacks pick the medium and apply it. Memberships sit in two lists, the
 * set's and the object's, and come from one pool. Initialisation must run first, since it makes
 * the pool, the shared media and the global set that joining relies on.
 */
#include "engine/physics/dynamics/media/media.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/maths/collision/form_pair.h"
#include "engine/maths/collision/form_query.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/attributes/behaviours.h"
#include "engine/physics/dynamics/attributes/deferred_links.h"
#include "engine/physics/dynamics/objects/dyn_action.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

constexpr uint32_t kGravityFlag = 0x1;
constexpr uint32_t kDragFlag = 0x2;
constexpr float kDragScale = 0.0005f;
constexpr uint16_t kSetMarker = 42;

xkDynMedium* g_air = nullptr;
xkDynMedium* g_water = nullptr;
// Slot 0 is the global set, because initialisation creates its set while all the slots are empty.
xkDynRegionSet* g_sets[XK_REGION_SETS];
xkV3 g_gravity = {0.0f, -XK_GRAVITY, 0.0f};
xkMediumChangeHook g_changeHook = nullptr;
int g_membershipPool = 0;

template <typename T>
T* Zeroed() {
  return static_cast<T*>(xk_Mem_Alloc(sizeof(T), MEM_ZERO));
}

xkDynMedium* NodeMedium(const xkDynRegion* node) { return node && node->handle ? node->handle->medium : nullptr; }

// Makes the medium the object's current one and applies it; the hook hears of a change when
// asked to tell it.
void UseMedium(Lump* lump, xkDynMedium* medium, bool tell) {
  // A null medium changes nothing, so the object keeps its current medium and actions. A medium
  // that has not changed is still applied again, because drag depends on the present velocity.
  xkDynObject* o = xk_DynObject_Of(lump);
  if (!o || !medium) return;
  auto* old = static_cast<xkDynMedium*>(o->currentMedium);
  o->currentMedium = medium;
  xk_Media_Apply(lump, medium, o->mediumFlags, false, o->mediumMode == 1);
  if (tell && old != medium && g_changeHook) g_changeHook(old, medium);
}

// The node's medium; without a node, the object's default medium.
xkDynMedium* MediumFor(Lump* lump, const xkDynRegion* node) {
  // A node that carries no medium yields null here; the object's default is not used in its place.
  if (node) return NodeMedium(node);
  const xkDynObject* o = xk_DynObject_Of(lump);
  return o ? static_cast<xkDynMedium*>(o->defaultMedium) : nullptr;
}

void DefaultEnter(Lump* lump, xkDynRegion* node, int code) {
  // Code 1 means a child was entered in the same pass. The child has already applied its medium,
  // and applying this node's would overwrite it.
  if (code != 1) UseMedium(lump, MediumFor(lump, node), true);
}
void DefaultLeave(Lump*, xkDynRegion*, int) {}
void DefaultStay(Lump* lump, xkDynRegion* node) { UseMedium(lump, MediumFor(lump, node), false); }

// The member against the node by its test kind: 0 the position, 1 the centre of mass (each a
// point in the node's volume), 2 the object's shape against the volume, 3 the volume against
// the shape. A node with flag bit 2 reports the position in its frame as the member's point.
bool Contains(const xkDynRegion& node, xkDynMembership& m) {
  // The object must exist; the update skips members without one before it starts a test.
  const xkDynObject* o = xk_DynObject_Of(m.lump);
  const xkM34& pose = o->dynamicsMatrix;
  m.point = {};
  if (node.flags & XK_REGION_REPORTS_POINT) xk_M34_InverseTransformPoint(&m.point, pose.t, node.frame);
  if (!node.volume) return true;
  switch (m.testKind) {
    case 2:
      return o->shape && xk_Shape_Intersects(*o->shape, &pose, *node.volume, &node.frame);
    case 3:
      return o->shape && xk_Shape_Intersects(*node.volume, &node.frame, *o->shape, &pose);
    default: {
      xkV3 point = pose.t;
      // The centre of mass is in the object's frame, so it goes to world space first and then,
      // like the position, into the node's frame.
      if (m.testKind == 1) xk_M34_TransformPoint(&point, o->centreOfMass, pose);
      xkV3 local;
      xk_M34_InverseTransformPoint(&local, point, node.frame);
      return xk_Shape_ContainsPoint(*node.volume, local);
    }
  }
}

// The node's own callback takes precedence over the set's, so a node without one must belong to a
// set. Links are polled after the callback and so see the new medium.
void Enter(xkDynRegion* n, Lump* lump, int code) {
  (n->enter ? n->enter : n->set->enter)(lump, n, code);
  xk_Dyn_PollLumpLinks(lump, XK_TRIGGER_REGION_ENTER);
}
void Leave(xkDynRegion* n, Lump* lump, int code) {
  (n->leave ? n->leave : n->set->leave)(lump, n, code);
  // Code 1 means the member only went deeper into a child, so the leave trigger fires just for
  // code 0.
  if (code == 0) xk_Dyn_PollLumpLinks(lump, XK_TRIGGER_REGION_LEAVE);
}
void Stay(xkDynRegion* n, Lump* lump) { (n->stay ? n->stay : n->set->stay)(lump, n); }

// The tree test of a member from node n.
bool Test(xkDynMembership& m, xkDynRegion* n, bool had) {
  while (!Contains(*n, m)) {
    if (!had) return false;
    m.current = nullptr;
    Leave(n, m.lump, 0);
    n = n->parent;
    if (!n) return false;
  }
  // Set before the children are tested, so that a deeper match overwrites it and the innermost
  // node remains.
  m.current = n;
  bool childEntered = false;
  int code = 0;
  for (xkDynRegion* child = n->firstChild; child && !childEntered; child = child->next) {
    if (!Test(m, child, false)) continue;
    childEntered = true;
    if (!(child->flags & XK_REGION_CHILD_KEEPS_PARENT)) {
      Leave(n, m.lump, 1);
      code = 1;
    }
  }
  // A node newly entered hears of it after its children did. A node the member was already in, or
  // climbed back to, gets stay only if no child took the member.
  if (!had) Enter(n, m.lump, code);
  else if (!childEntered) Stay(n, m.lump);
  return true;
}

// Takes the node out of its parent's child list.
void Unlink(xkDynRegion* node) {
  if (node->parent) {
    xkDynRegion** link = &node->parent->firstChild;
    while (*link && *link != node) link = &(*link)->next;
    if (*link) *link = node->next;
  }
  node->parent = node->next = nullptr;
}

void JoinSet(xkDynRegion* node, xkDynRegionSet* set) {
  node->set = set;
  for (xkDynRegion* child = node->firstChild; child; child = child->next) JoinSet(child, set);
}

// True when a membership of any set is in the tree of `top`.
bool TreeInUse(const xkDynRegion* top) {
  for (const xkDynRegionSet* set : g_sets) {
    if (!set) continue;
    for (const xkDynMembership* m = set->memberships; m; m = m->nextInSet) {
      for (const xkDynRegion* node = m->current; node; node = node->parent) {
        if (node == top) return true;
      }
    }
  }
  return false;
}

void FreeNodes(xkDynRegion* node) {
  for (xkDynRegion* child = node->firstChild; child;) {
    // Read before the recursive call frees the child.
    xkDynRegion* next = child->next;
    FreeNodes(child);
    child = next;
  }
  xk_Mem_Free(node->handle);
  xk_Mem_Free(node);
}

// Keeps at most one action in the slot: a zero vector removes it, a nonzero one updates it in
// place or creates it.
void SetDrag(xkDynAction** slot, Lump* lump, const xkV3& vector, bool angular) {
  const bool zero = vector.x == 0.0f && vector.y == 0.0f && vector.z == 0.0f;
  if (zero) {
    if (*slot) xk_DynAction_Remove(*slot, lump);
    *slot = nullptr;
  } else if (*slot) {
    xk_DynAction_SetVector(*slot, vector);
  } else {
    *slot = angular ? xk_DynAction_AddAngularDrag(lump, vector, 0.0f, false) : xk_DynAction_AddLinearDrag(lump, vector, 0.0f, false);
  }
}

}  // namespace

int xk_Media_Initialise() {
  g_membershipPool = xk_Pool_Create(sizeof(xkDynMembership), 16, 1);
  if (!g_membershipPool) return ERR_OUT_OF_MEMORY;
  g_air = Zeroed<xkDynMedium>();
  g_water = Zeroed<xkDynMedium>();
  if (!g_air || !g_water) return ERR_OUT_OF_MEMORY;
  *g_air = {0.0f, 1.0f, 1.0f, nullptr, 0};
  *g_water = {1000.0f, 0.2f, 50.0f, g_air, 3};
  // The slots must be empty before the set is created, or the global set would not land in slot 0.
  for (xkDynRegionSet*& set : g_sets) set = nullptr;
  g_changeHook = nullptr;
  xkDynRegion* root = xk_Region_CreateNode(nullptr, g_air);
  xkDynRegionSet* set = root ? xk_Region_CreateSet(root, 0.0f) : nullptr;
  if (!set) return ERR_OUT_OF_MEMORY;
  // New sets start inactive, and the update skips them until this is set.
  set->active = 1;
  root->enter = DefaultEnter;
  root->leave = DefaultLeave;
  root->stay = DefaultStay;
  xk_Media_SetGravity(XK_GRAVITY);
  return 0;
}

void xk_Media_Shutdown() {
  // Members leave first: a tree in use refuses to be freed, and the memberships must go back
  // before their pool is destroyed.
  for (xkDynRegionSet* set : g_sets) {
    while (set && set->memberships) xk_Region_Leave(set->memberships->lump, set);
  }
  for (xkDynRegionSet*& set : g_sets) {
    if (!set) continue;
    if (set->root) xk_Region_FreeTree(set->root);
    xk_Mem_Free(set);
    set = nullptr;
  }
  xk_Mem_Free(g_air);
  xk_Mem_Free(g_water);
  g_air = g_water = nullptr;
  if (g_membershipPool) xk_Pool_Destroy(g_membershipPool);
  g_membershipPool = 0;
}

xkDynMedium* xk_Media_Air() { return g_air; }
xkDynMedium* xk_Media_Water() { return g_water; }
xkDynRegionSet* xk_Region_GlobalSet() { return g_sets[0]; }
void xk_Media_SetGravity(float size) { g_gravity = {0.0f, -size, 0.0f}; }
float xk_Media_Gravity() { return -g_gravity.y; }

void xk_Media_Apply(Lump* lump, const xkDynMedium* medium, uint32_t mediumFlags, bool withSiblings, bool withChildren) {
  xkDynObject* o = xk_DynObject_Of(lump);
  if (!o || !medium) return;
  // Rest skips only this object's own actions; siblings and children are still visited below.
  if (!o->atRest) {
    float g = medium->gravityFactor, d = medium->dragFactor;
    // A partly immersed object blends the medium with its parent. In water with a fraction of
    // 0.25, gravity becomes 0.2 * 0.25 + 0.75 * 1 = 0.8 and drag 50 * 0.25 + 0.75 * 1 = 13.25.
    if (medium->parent && o->mediumFraction < 1.0f) {
      const float h = o->mediumFraction;
      g = g * h + (1.0f - h) * medium->parent->gravityFactor;
      d = d * h + (1.0f - h) * medium->parent->dragFactor;
    }
    if (mediumFlags & kGravityFlag) {
      xkV3 gravity;
      xk_V3_ScaleInto(&gravity, g_gravity, g);
      const bool same = gravity.x == o->lastGravity.x && gravity.y == o->lastGravity.y && gravity.z == o->lastGravity.z;
      if (gravity.y == 0.0f && gravity.x == 0.0f && gravity.z == 0.0f) {
        if (o->gravityAction) xk_DynAction_Remove(o->gravityAction, lump);
        o->gravityAction = nullptr;
      } else if (!o->gravityAction || !same) {
        if (o->gravityAction) xk_DynAction_Remove(o->gravityAction, lump);
        o->gravityAction = xk_DynAction_AddAcceleration(lump, gravity, 0.0f, false);
      }
      o->lastGravity = gravity;
    }
    if ((mediumFlags & kDragFlag) && o->mass > 0.0f) {
      xkV3 linear, angular;
      // Velocity times its own length makes drag grow with the square of speed. At speed 10, drag
      // factor 1 and mass 2 the vector's length is 10 * 10 * 0.0005 / 2 = 0.025.
      xk_V3_ScaleInto(&linear, o->linearVelocity, xk_V3_Length(o->linearVelocity) * d * kDragScale / o->mass);
      const float spin = xk_V3_Length(o->angularVelocity) * d * kDragScale;
      angular = {o->angularVelocity.x * spin / o->moments.x, o->angularVelocity.y * spin / o->moments.y,
                 o->angularVelocity.z * spin / o->moments.z};
      SetDrag(&o->linearDragAction, lump, linear, false);
      SetDrag(&o->angularDragAction, lump, angular, true);
    }
  }
  if (withSiblings && o->next) xk_Media_Apply(o->next->lump, medium, mediumFlags, true, true);
  if (withChildren) {
    // One call on the first moving child is enough, since it passes the medium on to the siblings
    // after it.
    for (xkDynObject* child = o->firstChild; child; child = child->next) {
      if (!child->atRest) {
        xk_Media_Apply(child->lump, medium, mediumFlags, true, true);
        break;
      }
    }
  }
}

// Takes the first free slot and returns null when all are taken. The set's number is the slot plus
// one.
xkDynRegionSet* xk_Region_CreateSet(xkDynRegion* root, float period) {
  for (int i = 0; i < XK_REGION_SETS; ++i) {
    if (g_sets[i]) continue;
    xkDynRegionSet* set = Zeroed<xkDynRegionSet>();
    if (!set) return nullptr;
    if (!root) {
      root = xk_Region_CreateNode(nullptr, nullptr);
      if (!root) {
        xk_Mem_Free(set);
        return nullptr;
      }
      root->flags |= XK_REGION_SET_ROOT;
    }
    set->root = root;
    set->number = i + 1;
    set->marker = kSetMarker;
    set->period = period;
    set->enter = DefaultEnter;
    set->leave = DefaultLeave;
    set->stay = DefaultStay;
    root->set = set;
    g_sets[i] = set;
    return set;
  }
  return nullptr;
}

xkDynRegion* xk_Region_CreateNode(xkShape* volume, xkDynMedium* medium) {
  xkDynRegion* node = Zeroed<xkDynRegion>();
  xkDynRegionHandle* handle = node ? Zeroed<xkDynRegionHandle>() : nullptr;
  // One check covers both allocations, as the handle stays null when the node could not be made.
  if (!handle) {
    xk_Mem_Free(node);
    return nullptr;
  }
  *handle = {node, medium};
  node->volume = volume;
  // The node sits at the world origin, unrotated, until the caller sets its frame.
  node->frame = *xk_M34_GetIdentity();
  node->handle = handle;
  return node;
}

void xk_Region_AddNode(xkDynRegion* node, xkDynRegionSet* set) {
  if (!set->root) {
    JoinSet(node, set);
    set->root = node;
    return;
  }
  xk_Region_LinkNode(node, set->root);
}

void xk_Region_LinkNode(xkDynRegion* node, xkDynRegion* parent) {
  // Must come before the new links are written, because it clears both parent and next.
  Unlink(node);
  JoinSet(node, parent->set);
  node->parent = parent;
  // The newest child goes in front and is tested first, so it wins where siblings overlap.
  node->next = parent->firstChild;
  parent->firstChild = node;
}

int xk_Region_FreeTree(xkDynRegion* node) {
  if (TreeInUse(node)) return DYN_ERR_REGION_IN_USE;
  Unlink(node);
  // With the root cleared, the update skips the set and the next node added becomes its root.
  if (node->set && node->set->root == node) node->set->root = nullptr;
  FreeNodes(node);
  return 0;
}

void xk_Region_RemoveNode(xkDynRegion* node) {
  Unlink(node);
  if (!node->set) return;
  for (xkDynMembership* m = node->set->memberships; m; m = m->nextInSet) {
    // With no current node, the member is tested from the set's root at the next update.
    if (m->current == node) m->current = nullptr;
  }
}

int xk_Region_Join(Lump* lump, int mode, uint32_t flags, bool withSiblings) {
  xkDynRegionSet* set = xk_Region_GlobalSet();
  if (!xk_DynObject_Of(lump) || !set) return DYN_ERR_NO_ELEMENT;
  for (; lump; lump = withSiblings ? xk_DynObject_Of(lump)->nextObject : nullptr) {
    xkDynObject* o = xk_DynObject_Of(lump);
    if (!o) return DYN_ERR_NO_ELEMENT;
    // The zeroed membership has no current node and test kind 0, so the first update tests the
    // object's position from the root. If a later allocation fails, the objects already joined
    // stay members.
    auto* m = g_membershipPool ? static_cast<xkDynMembership*>(xk_Pool_Alloc(g_membershipPool, MEM_ZERO)) : nullptr;
    if (!m) return ERR_OUT_OF_MEMORY;
    m->set = set;
    m->lump = lump;
    m->nextInSet = set->memberships;
    set->memberships = m;
    m->nextOfObject = static_cast<xkDynMembership*>(o->regionMemberships);
    o->regionMemberships = m;
    o->mediumFlags = flags;
    o->mediumMode = mode;
    // Starting from air means that entering an air region first is no change, and the hook stays
    // silent.
    o->currentMedium = g_air;
    if (mode == 2 && o->firstChildLump) {
      if (const int result = xk_Region_Join(o->firstChildLump, mode, flags, true)) return result;
    }
  }
  return 0;
}

int xk_Region_JoinWithMediumFlags(Lump* lump, int mode, uint32_t flags, bool withSiblings) {
  return xk_Region_Join(lump, mode, flags ? flags : kGravityFlag | kDragFlag, withSiblings);
}

void xk_Media_SetMediumChangeHook(xkMediumChangeHook hook) { g_changeHook = hook; }

int xk_Media_SetMediumFlags(Lump* lump, uint32_t flags) {
  xkDynObject* o = xk_DynObject_Of(lump);
  if (!o) return DYN_ERR_NO_ELEMENT;
  o->mediumFlags = flags;
  return 0;
}

// Only takes the membership out of both lists and returns it to the pool: no leave callback runs,
// and the object's gravity and drag actions stay.
int xk_Region_Leave(Lump* lump, xkDynRegionSet* set) {
  xkDynObject* o = xk_DynObject_Of(lump);
  if (!o) return DYN_ERR_NO_MEMBERSHIP;
  auto** link = reinterpret_cast<xkDynMembership**>(&o->regionMemberships);
  while (*link && (*link)->set != set) link = &(*link)->nextOfObject;
  xkDynMembership* m = *link;
  if (!m) return DYN_ERR_NO_MEMBERSHIP;
  *link = m->nextOfObject;
  // Needs no end check, because joining puts each membership in both lists.
  xkDynMembership** inSet = &set->memberships;
  while (*inSet != m) inSet = &(*inSet)->nextInSet;
  *inSet = m->nextInSet;
  xk_Pool_Free(g_membershipPool, m);
  return 0;
}

void xk_Region_LeaveAll(Lump* lump) {
  const xkDynObject* o = xk_DynObject_Of(lump);
  while (o && o->regionMemberships) xk_Region_Leave(lump, static_cast<xkDynMembership*>(o->regionMemberships)->set);
}

void xk_Region_Update(float now) {
  for (xkDynRegionSet* set : g_sets) {
    if (!set || !set->active || !set->root) continue;
    const bool due = set->period == 0.0f || set->nextDue == 0.0f || now >= set->nextDue;
    if (!due) continue;
    // The next time counts from the last due time, not from now, so late calls do not shift the
    // rhythm. With period 0.5, a first run at 10.0 sets 10.5, and a run at 10.7 then sets 11.0.
    if (set->period != 0.0f) set->nextDue = (set->nextDue == 0.0f ? now : set->nextDue) + set->period;
    // Callbacks and links run inside this walk must not end the current membership, as its next
    // pointer is read afterwards.
    for (xkDynMembership* m = set->memberships; m; m = m->nextInSet) {
      xkDynObject* o = xk_DynObject_Of(m->lump);
      if (!o) continue;
      // A default medium overrides the regions: the tree is not tested, and the member's current
      // node stays as it was.
      if (o->defaultMedium) {
        UseMedium(m->lump, static_cast<xkDynMedium*>(o->defaultMedium), true);
      } else if (m->current) {
        Test(*m, m->current, true);
      } else {
        Test(*m, set->root, false);
      }
    }
  }
}

}  // namespace XK
