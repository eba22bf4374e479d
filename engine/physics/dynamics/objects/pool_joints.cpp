/*
 * Lends a template's world joint to a pooled record and takes it back later. The jointOwnership
 * bits say which parts, the whole joint, its limits or its weakness, belong to the template, and
 * the code consults them before it drops or edits anything. A record without a joint of its own
 * points at the template's; one with its own joint keeps that object and receives a copy of the
 * contents.
 */
#include "engine/physics/dynamics/objects/pool_joints.h"

#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dyn_pool.h"
#include "engine/physics/dynamics/joints/joint_limits.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

constexpr uint32_t kTopPhysicsFlag = 0x80000000u;
constexpr uint32_t kTemplateFlags2 = 0x1;

// The record's own world joint copied from the template's, keeping its own weakness record.
void CopyWorldJoint(xkDynObject* record, const xkDynJoint& from, uint32_t options) {
  xkDynJoint* own = record->worldJoint;
  // The assignment below overwrites every field, so the record's own weakness pointer is saved and
  // put back. The limits pointer does come from the template, hence the borrowed bit.
  xkJointWeakness* weakness = own->weakness;
  *own = from;
  own->weakness = weakness;
  record->jointOwnership |= XK_JOINT_BORROWED_WORLD_LIMITS;
  if (!(options & XK_KIND_COPY_WEAKNESS)) return;
  // With the copy option set there are three cases: a template without weakness silences the
  // record's callbacks, two weakness records are copied by value, and a record lacking one borrows
  // the template's.
  if (!from.weakness) {
    if (weakness) weakness->forceCallback = weakness->torqueCallback = nullptr;
  } else if (weakness) {
    *weakness = *from.weakness;
  } else {
    own->weakness = from.weakness;
    record->jointOwnership |= XK_JOINT_BORROWED_WORLD_WEAKNESS;
  }
}

void ClearWorldJoint(xkDynObject* record) {
  xkDynJoint* joint = record->worldJoint;
  if (!joint) return;
  // A joint borrowed whole is only unlinked, since writing to it would change the template.
  if (record->jointOwnership & XK_JOINT_BORROWED_WORLD) {
    record->worldJoint = nullptr;
    record->jointOwnership &= ~XK_JOINT_BORROWED_WORLD;
    return;
  }
  joint->translationalKind = joint->rotationalKind = 0;
  // Borrowed limits are detached, but the record's own stay linked with kind 0 for later use.
  if (record->jointOwnership & XK_JOINT_BORROWED_WORLD_LIMITS) {
    joint->limits = nullptr;
  } else {
    for (xkJointLimit* limit = joint->limits; limit; limit = limit->next) limit->kind = 0;
  }
  if (record->jointOwnership & XK_JOINT_BORROWED_WORLD_WEAKNESS) joint->weakness = nullptr;
  record->jointOwnership &= ~(XK_JOINT_BORROWED_WORLD_LIMITS | XK_JOINT_BORROWED_WORLD_WEAKNESS);
}

}  // namespace

void xk_DynPool_TakeWorldJoint(xkDynObject* record, const xkDynObject& source, const xkDynPoolKind& kind, Lump* lump) {
  if (source.worldJoint && !xk_DynPool_IsBroken(lump)) {
    // A joint already borrowed whole counts as having none, so the pointer is simply replaced.
    if (!record->worldJoint || (record->jointOwnership & XK_JOINT_BORROWED_WORLD)) {
      record->worldJoint = source.worldJoint;
      record->jointOwnership |= XK_JOINT_BORROWED_WORLD;
    } else {
      CopyWorldJoint(record, *source.worldJoint, kind.options);
    }
    // The kind may have no matrix function, or the function may return null; both fall back to the
    // lump's local matrix.
    const xkM34* anchor = kind.matrix ? kind.matrix(lump) : nullptr;
    xk_M34_TransformPoint(&record->worldAnchor, record->worldJoint->anchorOnBody, anchor ? *anchor : lump->local);
  } else {
    ClearWorldJoint(record);
  }
  record->physicsFlags = (record->physicsFlags & ~kTopPhysicsFlag) | (source.physicsFlags & kTopPhysicsFlag);
  record->physicsFlags2 = (record->physicsFlags2 & ~kTemplateFlags2) | (source.physicsFlags2 & kTemplateFlags2);
}

void xk_DynPool_GiveBackJoints(xkDynObject* record) {
  const uint32_t owned = record->jointOwnership;
  if (owned & XK_JOINT_BORROWED_WORLD) {
    record->worldJoint = nullptr;
  } else if (xkDynJoint* joint = record->worldJoint) {
    // Borrowed limits must be detached before the removal loop, which would otherwise remove the
    // template's. The loop then sees just the record's own limits and takes the head until none is
    // left.
    if (owned & XK_JOINT_BORROWED_WORLD_WEAKNESS) joint->weakness = nullptr;
    if (owned & XK_JOINT_BORROWED_WORLD_LIMITS) joint->limits = nullptr;
    if (owned & XK_JOINT_REMOVE_WORLD_LIMITS) {
      while (joint->limits) xk_Joint_RemoveLimit(joint->limits);
    }
  }
  if (owned & XK_JOINT_BORROWED_PARENT) {
    record->parentJoint = nullptr;
  } else if (xkDynJoint* joint = record->parentJoint) {
    if (owned & XK_JOINT_BORROWED_PARENT_WEAKNESS) joint->weakness = nullptr;
    if (owned & XK_JOINT_BORROWED_PARENT_LIMITS) joint->limits = nullptr;
  }
  // Clearing the bits makes a second call harmless and ends the request to remove world limits.
  record->jointOwnership &= ~(XK_JOINT_BORROWED_WORLD | XK_JOINT_BORROWED_WORLD_WEAKNESS | XK_JOINT_BORROWED_WORLD_LIMITS |
                              XK_JOINT_REMOVE_WORLD_LIMITS | XK_JOINT_BORROWED_PARENT | XK_JOINT_BORROWED_PARENT_WEAKNESS |
                              XK_JOINT_BORROWED_PARENT_LIMITS);
}

}  // namespace XK
