/*
 * Binds rigid-body records to scene lumps and moves them into and out of worlds and parent
 * hierarchies. Two structures are kept side by side: the lump chains, which hold an object from
 * when it joins a world or parent, and the active hierarchy, which it enters when
 * XK_MECH_SIMULATED is newly set. Adding, attaching, detaching and removing edit the lump chains
 * themselves but leave the active links to xk_DynObject_SetMechanicsFlags, which acts on the
 * difference between old and new flags. An object's world and parent lump must therefore be set
 * before its flags, because linking reads both.
 */
#include "engine/physics/dynamics/objects/dyn_object.h"

#include <cmath>

#include "engine/foundation/core/memory.h"
#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/objects/dyn_action.h"
#include "engine/physics/dynamics/attributes/attributes.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/dynamics/objects/dyn_net_states.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/physics/dynamics/objects/mechanics_replay.h"
#include "engine/physics/dynamics/media/media.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/dynamics/joints/springs.h"
#include "engine/physics/phys_error.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

void LinkTopLevel(xkDynWorld* world, Lump* lump, xkDynObject* object) {
  object->nextObject = world->firstObject;
  if (world->firstObject) xk_DynObject_Of(world->firstObject)->previousLink = &object->nextObject;
  world->firstObject = lump;
  object->previousLink = &world->firstObject;
}

// previousLink holds the address of whatever points at this lump, be it a list head or a
// neighbour's nextObject, so one routine serves both world and child lists. Both links end up
// null, which makes a second call harmless.
void UnlinkLump(xkDynObject* object) {
  if (object->previousLink) *object->previousLink = object->nextObject;
  if (object->nextObject) xk_DynObject_Of(object->nextObject)->previousLink = object->previousLink;
  object->nextObject = nullptr;
  object->previousLink = nullptr;
}

// The lump's world matrix: its local matrices up to the nearest ancestor with a dynamics object,
// whose dynamics matrix places them, or up to the root or the first lump in world space.
xkM34 WorldMatrix(const Lump& lump) {
  xkM34 world = lump.local;
  for (const Lump* above = lump.parent; above; above = above->parent) {
    const xkDynObject* object = xk_DynObject_Of(above);
    const xkM34 here = world;
    // The copy keeps the input apart from the matrix being written. A dynamics matrix already
    // places its lump in the world, so the climb must stop there or the higher ancestors would be
    // applied twice.
    xk_M34_Mul(&world, here, object ? object->dynamicsMatrix : above->local);
    if (object || (above->flags & XK_LUMP_FLAG_WORLD_SPACE)) break;
  }
  return world;
}

void SetWorldOfTree(xkDynObject* object, xkDynWorld* world) {
  for (Lump* child = object->firstChildLump; child; child = xk_DynObject_Of(child)->nextObject) {
    xkDynObject* c = xk_DynObject_Of(child);
    c->world = world;
    SetWorldOfTree(c, world);
  }
}

// Links the object into the active hierarchy: under its parent's object, else at the head of
// its world's active list.
void LinkActive(xkDynObject* object) {
  xkDynObject* parent = object->parentLump ? xk_DynObject_Of(object->parentLump) : nullptr;
  xkDynObject** head = parent ? &parent->firstChild : &object->world->firstActive;
  object->parent = parent;
  object->next = *head;
  if (*head) (*head)->previous = &object->next;
  *head = object;
  object->previous = head;
  object->islandRing = object;
  xk_CollisionParam_ApplyDefaults(object->lump);
  // A body under a parent is handed to the solver only when the topmost parent is itself
  // simulated; a body without a parent needs only the solver memory to exist.
  if (object->world && xk_PhysMem_Exists() &&
      (!parent || (xk_PhysSolver_TopParent(parent)->mechanicsFlags & XK_MECH_SIMULATED))) {
    xk_PhysCore_AddBody(object->world, object);
  }
}

// Takes the whole active subtree apart, deepest bodies first. Each recursive call moves firstChild
// on to the next sibling, which is what ends the loop.
void UnlinkActive(xkDynObject* object) {
  while (object->firstChild) UnlinkActive(object->firstChild);
  // Island rings are singly linked circles, so the predecessor is found by walking round. Taking B
  // out of A, B, C starts at B, passes C, stops at A and points A at C.
  if (!object->parent && object->islandRing && object->islandRing != object) {
    xkDynObject* before = object->islandRing;
    while (before->islandRing != object) before = before->islandRing;
    before->islandRing = object->islandRing;
  }
  object->islandRing = object;
  if (object->previous) *object->previous = object->next;
  if (object->next) object->next->previous = object->previous;
  object->next = nullptr;
  object->previous = nullptr;
  object->parent = nullptr;
}

}  // namespace

xkDynObject* xk_DynObject_Of(const Lump* lump) { return lump ? static_cast<xkDynObject*>(lump->dynObject) : nullptr; }

// Moments 1, 1 and 2 pass, since 2 is within 1.001 * (1 + 1) = 2.002, while 1, 1 and 2.5 fail.
// NaN, infinity, zero and negative values are refused before the sums are compared.
bool xk_DynObject_MassPropertiesPossible(float mass, const xkV3& moments) {
  constexpr float kRounding = 1.001f;  // a flat plate's largest moment is the sum of the others
  const float a = moments.x, b = moments.y, c = moments.z;
  const auto positive = [](float v) { return std::isfinite(v) && v > 0.0f; };
  if (!positive(mass) || !positive(a) || !positive(b) || !positive(c)) return false;
  return a <= kRounding * (b + c) && b <= kRounding * (a + c) && c <= kRounding * (a + b);
}

Lump* xk_DynObject_AttachToLump(Lump* lump, xkDynObject* record, xkShape* shape) {
  // A record passed in keeps its own shape and the shape argument is ignored. When allocation
  // fails, the lump has not been touched yet.
  if (!record) {
    record = static_cast<xkDynObject*>(xk_Mem_Alloc(sizeof(xkDynObject), MEM_ZERO));
    if (!record) return nullptr;
    record->shape = shape;
  }
  record->lump = lump;
  record->lumpMatrix = &lump->local;
  record->islandRing = record;
  lump->dynObject = record;
  xk_DynElement_CreateForLump(lump);
  xk_DynObject_WriteAttr(record, XK_LUMP_ATTR_DYNAMICS_MATRIX, &lump->local);
  return lump;
}

int xk_DynObject_AddToWorld(xkDynWorld* world, Lump* lump, const xkV3* position, const xkV3* offset, uint32_t flags) {
  xkDynObject* object = xk_DynObject_Of(lump);
  // Every refusal comes before the first change, so an error code leaves object and world as they
  // were.
  if (!object) return DYN_ERR_NO_ELEMENT;
  if (object->world) return DYN_ERR_IN_WORLD;
  if ((flags & XK_MECH_SIMULATED) && (!object->shape || !object->shape->forms)) return DYN_ERR_NO_FORM;
  object->world = world;
  LinkTopLevel(world, lump, object);
  // The flags first: they may carry the lump into world space, where the position is meant.
  xk_DynObject_SetMechanicsFlags(lump, flags | world->defaultMechanicsFlags);
  if (position || offset) {
    // Position 5 with offset 1 gives 4 on an axis; an offset of 1 alone moves an object from 10 to
    // 9. Only the translation is replaced, in the dynamics and local matrices separately, so each
    // keeps its rotation.
    xkV3 p = position ? *position : object->dynamicsMatrix.t;
    if (offset) p = {p.x - offset->x, p.y - offset->y, p.z - offset->z};
    xkM34 m = object->dynamicsMatrix;
    m.t = p;
    xk_DynObject_WriteAttr(object, XK_LUMP_ATTR_DYNAMICS_MATRIX, &m);
    m = lump->local;
    m.t = p;
    xk_DynObject_WriteAttr(object, XK_LUMP_ATTR_LOCAL_MATRIX, &m);
  }
  SetWorldOfTree(object, world);
  return 0;
}

int xk_DynObject_AttachChild(Lump* parent, Lump* child) {
  xkDynObject* c = xk_DynObject_Of(child);
  xkDynObject* p = xk_DynObject_Of(parent);
  if (!c || !p) return DYN_ERR_NO_ELEMENT;
  // The child's list links are overwritten without being undone, so it must not be in any world's
  // or parent's list when it arrives.
  c->parentLump = parent;
  c->nextObject = p->firstChildLump;
  if (p->firstChildLump) xk_DynObject_Of(p->firstChildLump)->previousLink = &c->nextObject;
  p->firstChildLump = child;
  c->previousLink = &p->firstChildLump;
  c->world = p->world;
  c->mediumFlags = p->mediumFlags;
  // The child's flags are replaced by the world's defaults, not merged with them. parentLump is
  // already set, so a simulated child is linked beneath its parent's object.
  if (p->world) xk_DynObject_SetMechanicsFlags(child, p->world->defaultMechanicsFlags);
  // A borrowed parent joint comes with its template's anchors.
  if (!(c->jointOwnership & XK_JOINT_BORROWED_PARENT) && xk_Joint_AddParent(child)) {
    xk_Joint_SetAnchors(nullptr, child, parent, nullptr);
  }
  return 0;
}

int xk_DynObject_DetachFromParent(Lump* lump) {
  xkDynObject* object = xk_DynObject_Of(lump);
  if (!object) return DYN_ERR_NO_ELEMENT;
  const uint32_t flags = object->mechanicsFlags;
  // Takes the body and its active descendants out of the hierarchy while the old parent links
  // still stand.
  xk_DynObject_SetMechanicsFlags(lump, flags & ~XK_MECH_SIMULATED);
  UnlinkLump(object);
  object->parentLump = nullptr;
  xk_Joint_DropParent(lump);
  xkDynWorld* world = object->world;
  if (!world) return 0;
  // xk_DynObject_AddToWorld refuses an object that has a world, and the zeroed flags make each
  // restored flag count as newly set, so a simulated body is linked again at top level. Default
  // flags are masked out because adding puts them back: 0x8800 with default 0x800 passes 0x8000
  // and ends as 0x8800.
  object->world = nullptr;
  object->mechanicsFlags = 0;
  return xk_DynObject_AddToWorld(world, lump, nullptr, nullptr, flags & ~world->defaultMechanicsFlags);
}

int xk_DynObject_RemoveFromWorld(Lump* lump) {
  xkDynObject* object = xk_DynObject_Of(lump);
  if (!object) return DYN_ERR_NO_ELEMENT;
  // Regions and actions are dropped even when the object turns out to be in no world and 215 is
  // returned.
  xk_Region_LeaveAll(lump);
  xk_DynAction_RemoveAll(lump);
  xk_DynAction_FreePending(lump);
  if (!object->world) return DYN_ERR_NOT_IN_WORLD;
  // Clearing the flags unlinks the active subtree before the lump chain changes. The children
  // detached below still have their world set, so they survive as top-level objects in it.
  xk_DynObject_SetMechanicsFlags(lump, 0);
  UnlinkLump(object);
  while (object->firstChildLump) xk_DynObject_DetachFromParent(object->firstChildLump);
  object->parentLump = nullptr;
  object->world = nullptr;
  return 0;
}

void xk_DynObject_RemoveTree(Lump* lump) {
  while (lump) {
    xkDynObject* object = xk_DynObject_Of(lump);
    if (!object) return;
    if (object->firstChildLump) xk_DynObject_RemoveTree(object->firstChildLump);
    // Read before the removal, which clears nextObject. The loop follows siblings, so starting at
    // a top-level lump also removes the objects after it in the world's list.
    Lump* next = object->nextObject;
    xk_DynObject_RemoveFromWorld(lump);
    lump = next;
  }
}

int xk_DynObject_Remove(Lump* lump, bool free) {
  xkDynObject* object = xk_DynObject_Of(lump);
  if (!object) return DYN_ERR_NO_ELEMENT;
  while (object->firstChildLump) xk_DynObject_DetachFromParent(object->firstChildLump);
  if (object->parentLump) {
    xkDynWorld* world = object->world;
    // Hiding the world makes the detach stop before it would put the object back at top level. It
    // is restored so that the normal removal below runs.
    object->world = nullptr;
    xk_DynObject_DetachFromParent(lump);
    object->world = world;
  }
  if (object->world) xk_DynObject_RemoveFromWorld(lump);
  else {
    xk_Region_LeaveAll(lump);
    xk_DynAction_RemoveAll(lump);
    xk_DynAction_FreePending(lump);
  }
  xk_Spring_DeleteAll(lump);
  xk_DynElement_Destroy(&lump->element);
  lump->dynObject = nullptr;
  if (free) {
    if (object->world) return DYN_ERR_STILL_IN_WORLD;
    if (object->parentLump) return DYN_ERR_UNDER_PARENT;
    // With this flag the face cache is shared with the parent, so it must outlive this record.
    if (!(object->physicsFlags & XK_PHYS_SHARE_PARENT_CACHE)) xk_DynFaceCache_Free(object->faceCache);
    xk_NetStates_Free(object);
    xk_Mem_Free(object);
  } else {
    object->lump = nullptr;
  }
  return 0;
}

uint32_t xk_DynObject_SetMechanicsFlags(Lump* lump, uint32_t flags) {
  xkDynObject* object = xk_DynObject_Of(lump);
  if (!object) return flags;
  const uint32_t old = object->mechanicsFlags;
  if (flags) {
    object->lumpMatrix = &lump->local;
    // Any non-zero flags bring the lump into world space. It returns to local space only when the
    // flags become zero, it has no collision flag and its dynamicsWord is 0.
    if (!(lump->flags & XK_LUMP_FLAG_WORLD_SPACE)) xk_Mechanics_MakeLumpWorld(lump, WorldMatrix(*lump));
    xk_DynObject_WriteAttr(object, XK_LUMP_ATTR_DYNAMICS_MATRIX, &lump->local);
  }
  else if ((lump->flags & XK_LUMP_FLAG_WORLD_SPACE) && !(lump->flags & XK_LUMP_FLAG_HAS_COLLISION) &&
           lump->dynamicsWord == 0) {
    xk_Mechanics_MakeLumpLocal(lump);
  }
  // Going from 0x8800 to 0x40800 gives set 0x40000 and cleared 0x8000: recording starts, and the
  // simulated bit, present in both, causes no relinking.
  const uint32_t set = flags & ~old;
  const uint32_t cleared = old & ~flags;
  if ((set & XK_MECH_SIMULATED) && object->world) LinkActive(object);
  if (cleared & XK_MECH_SIMULATED) UnlinkActive(object);
  if (set & XK_MECH_RECORDING) xk_DynElement_StartRecording(&lump->element);
  if (cleared & XK_MECH_RECORDING) xk_DynElement_StopRecording(&lump->element);
  object->mechanicsFlags = flags;
  // Done after the matrices are written, so the history is filled with the pose the object has
  // now. Without a current history nothing is filled.
  if (set & XK_MECH_NET_HISTORY) {
    if (xkNetHistory* history = xk_NetStates_Current()) xk_NetStates_Fill(history, object);
  }
  return flags;
}

}  // namespace XK
