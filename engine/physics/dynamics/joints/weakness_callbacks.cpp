/*
 * Handles joints whose torque or force load has passed its limit. The torque callbacks clear the
 * joint's rotation and queue a deferred call that locks the body again at a later trigger, while
 * the break callback releases the joint for good. The pool's broken mark ties them together: once
 * it is set, the torque callbacks hold and a relock still in the queue does nothing. Registration
 * publishes the callbacks by name.
 */
#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/attributes/deferred_links.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dyn_pool.h"
#include "engine/physics/dynamics/objects/dynamics.h"
#include "engine/physics/dynamics/joints/joint_limits.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"

namespace XK {

namespace {

constexpr int kNoCollisionParameter = 11;

// A re-lock link: runs once, at the trigger type's next poll.
void AddRelockLink(Lump* body, int trigger) {
  xk_Dyn_DeferCall(body, trigger, [](xkDynHandle holder, xkAttrTriggerType*) {
    xk_Joint_Relock(xk_Lump_OfElementHandle(holder));
    return true;
  });
}

}  // namespace

// Runs from the deferred link, so the state is checked again here: the body may have lost its
// world joint or been broken since the link was queued.
void xk_Joint_Relock(Lump* body) {
  xkDynObject* object = xk_DynObject_Of(body);
  if (!object || !object->worldJoint || xk_DynPool_IsBroken(body)) return;
  xk_Joint_Lock(nullptr, body);
  // Velocities are cleared only when the ring pointer is null or leads back to the object itself.
  if (object->islandRing == object || !object->islandRing) xk_DynObject_ClearVelocities(object);
  xk_Joint_EnableTorqueWeakness(body);
}

int xk_Joint_TorqueWeaknessCallback(Lump* body, Lump* partner, int, float) {
  if (xk_DynPool_IsBroken(body)) return XK_WEAKNESS_HOLD;
  xk_Joint_ClearRotation(body, partner);
  AddRelockLink(body, XK_TRIGGER_TICK_START);
  return XK_WEAKNESS_BREAK;
}

int xk_Joint_TorqueWeaknessNoTwistCallback(Lump* body, Lump* partner, int, float) {
  // A joint whose rotational kind is already 1 is held, so it is not redefined and no second
  // relock is queued.
  if (xk_DynPool_IsBroken(body) || xk_Joint_RotationalKind(body, partner) == 1) return XK_WEAKNESS_HOLD;
  xk_Joint_ClearRotation(body, partner);
  if (const xkDynObject* object = xk_DynObject_Of(body)) {
    const xkV3 yAxis = {object->dynamicsMatrix.m[1][0], object->dynamicsMatrix.m[1][1], object->dynamicsMatrix.m[1][2]};
    xk_Joint_DefineByPoints(yAxis, body, partner);
  }
  // Torque weakness stays off until the relock, which turns it on again.
  xk_Joint_DisableTorqueWeakness(body, partner);
  AddRelockLink(body, XK_TRIGGER_TICK_AFTER_PHYSICS);
  return XK_WEAKNESS_BREAK;
}

int xk_Joint_BreakJoint(Lump* body, Lump* partner, int, float) {
  xkDynObject* object = xk_DynObject_Of(body);
  if (!object) return XK_WEAKNESS_BREAK;
  // A borrowed world joint is only detached: its kinds are not touched, and the body gets neither
  // the collision override nor the broken mark.
  if (!partner && (object->jointOwnership & XK_JOINT_BORROWED_WORLD)) {
    object->worldJoint = nullptr;
    object->jointOwnership &= ~XK_JOINT_BORROWED_WORLD;
    return XK_WEAKNESS_BREAK;
  }
  if (object->worldJoint) {
    object->worldJoint->translationalKind = 0;
    object->worldJoint->rotationalKind = 0;
  }
  xk_CollisionParam_SetOverride(body, kNoCollisionParameter, 1);
  xk_Joint_RemoveWorldLimits(body);
  // Only bodies with a nonzero kind index are marked broken.
  if (xk_DynPool_KindIndex(body)) xk_DynPool_SetBroken(body);
  return XK_WEAKNESS_BREAK;
}

int xk_Joint_RegisterCallbacks() {
  struct Named {
    const char* name;
    xkJointWeaknessCallback callback;
  };
  static constexpr Named kCallbacks[] = {
      {"ConstraintTorqueWeaknessCallBack", xk_Joint_TorqueWeaknessCallback},
      {"ConstraintTorqueWeaknessNoTwistCallBack", xk_Joint_TorqueWeaknessNoTwistCallback},
      {"ConstraintForceWeaknessCallBack", xk_Joint_BreakJoint},
      {"BreakJoint", xk_Joint_BreakJoint},
  };
  for (const Named& n : kCallbacks) {
    // Stops at the first failure and returns its code; names registered before it stay registered.
    if (int code = xk_NamedValue_Register(n.name, reinterpret_cast<void*>(n.callback))) return code;
  }
  return 0;
}

}  // namespace XK
