/*
 * Keeps the list of limits on each joint and the pooled weakness records that say when a joint
 * gives way. Limits are child blocks of their joint, while weakness records come from one shared
 * pool that must exist before a record can be made. The torque weakness is switched off and on by
 * moving its callback to a saved slot and back.
 */
#include "engine/physics/dynamics/joints/joint_limits.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/fatal.h"
#include "engine/foundation/core/memory.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joints.h"

namespace XK {

namespace {

constexpr unsigned kWeaknessPerBunch = 24;
int g_weaknessPool = 0;

// The joint's weakness record, made (limits off) when missing; null without memory.
xkJointWeakness* WeaknessOf(xkDynJoint* joint) {
  if (!joint) return nullptr;
  if (!joint->weakness && g_weaknessPool) {
    joint->weakness = static_cast<xkJointWeakness*>(xk_Pool_Alloc(g_weaknessPool, MEM_ZERO));
    // The zeroed record would otherwise carry a limit of 0, which the weakness check takes as
    // active because it tests for limit >= 0.
    if (joint->weakness) joint->weakness->forceLimit = joint->weakness->torqueLimit = -1.0f;
  }
  return joint->weakness;
}

// Looks the joint up from the lump's side and, when there is none, asks xk_Joint_Get, which may
// make one. Callers can therefore create a joint just by asking.
xkDynJoint* AnyJoint(Lump* lump, Lump* partner) {
  xkDynJoint* joint = nullptr;
  if (!xk_Joint_Find(lump, partner)) xk_Joint_Get(partner, lump, &joint);
  return joint ? joint : xk_Joint_Find(lump, partner);
}

}  // namespace

int xk_JointWeakness_Initialise() {
  // The test makes a repeated call keep the existing pool.
  if (!g_weaknessPool) g_weaknessPool = xk_Pool_Create(sizeof(xkJointWeakness), kWeaknessPerBunch, 1);
  return g_weaknessPool ? 0 : ERR_OUT_OF_MEMORY;
}

void xk_JointWeakness_Shutdown() {
  if (g_weaknessPool) xk_Pool_Destroy(g_weaknessPool);
  g_weaknessPool = 0;
}

void xk_JointWeakness_Free(xkJointWeakness* weakness) {
  if (weakness && g_weaknessPool) xk_Pool_Free(g_weaknessPool, weakness);
}

xkJointLimit* xk_Joint_AddLimit(xkDynJoint* joint, int32_t kind) {
  void* parent = joint;
  auto* limit = static_cast<xkJointLimit*>(xk_Mem_Alloc(sizeof(xkJointLimit), MEM_ZERO | MEM_PARENT, &parent));
  if (!limit) return nullptr;
  limit->kind = kind;
  limit->joint = joint;
  limit->next = joint->limits;
  joint->limits = limit;
  return limit;
}

void xk_Joint_RemoveLimit(xkJointLimit* limit) {
  // Walks the links rather than the records, so removing the head needs no special case: in A, B,
  // C, removing B stops at A's next field and points it at C.
  xkJointLimit** link = limit->joint ? &limit->joint->limits : nullptr;
  while (link && *link && *link != limit) link = &(*link)->next;
  if (!link || !*link) {
    XK_FATAL("dynamics Limits", "Unable to remove limit");
    return;
  }
  *link = limit->next;
  limit->kind = -1;
  xk_Mem_FreeChild(limit, limit->joint);
}

void xk_Joint_RemoveWorldLimits(Lump* lump) {
  xkDynObject* body = xk_DynObject_Of(lump);
  xkDynJoint* joint = body ? body->worldJoint : nullptr;
  // A borrowed joint's limits are its owner's.
  if (!joint || (body->jointOwnership & XK_JOINT_BORROWED_WORLD)) return;
  if (body->jointOwnership & XK_JOINT_BORROWED_WORLD_LIMITS) {
    joint->limits = nullptr;
    return;
  }
  while (joint->limits) xk_Joint_RemoveLimit(joint->limits);
}

void xk_Joint_DisableTorqueWeakness(Lump* lump, Lump* partner) {
  if (xkJointWeakness* weakness = WeaknessOf(AnyJoint(lump, partner))) {
    weakness->savedTorqueCallback = weakness->torqueCallback;
    // A null callback makes the weakness check skip the torque group, while the torque limit
    // itself stays as set.
    weakness->torqueCallback = nullptr;
  }
}

void xk_Joint_EnableTorqueWeakness(Lump* lump) {
  xkJointWeakness* weakness = WeaknessOf(AnyJoint(lump, nullptr));
  // With nothing saved, the current callback is left as it is, so a second enable changes nothing.
  if (!weakness || !weakness->savedTorqueCallback) return;
  weakness->torqueCallback = weakness->savedTorqueCallback;
  weakness->savedTorqueCallback = nullptr;
}

}  // namespace XK
