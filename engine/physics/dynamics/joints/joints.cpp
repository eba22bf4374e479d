/*
 * Makes, finds, configures and drops the joints that tie a body to its parent, to a second partner
 * or to the world. A body has one slot for each of these, and a null partner means the world. A
 * joint counts its translational and rotational constraints separately, and the setters here raise
 * or clear those two kinds. Anchors and hinge axes are stored in both bodies' frames, worked out
 * from the poses at the time of the call, so the bodies should be placed first.
 */
#include "engine/physics/dynamics/joints/joints.h"

#include "engine/foundation/core/memory.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dyn_pool.h"
#include "engine/physics/dynamics/joints/joint_limits.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

// The partner's matrix (identity for the world).
const xkM34& PartnerMatrix(Lump* partner) {
  const xkDynObject* p = xk_DynObject_Of(partner);
  return p ? p->dynamicsMatrix : *xk_M34_GetIdentity();
}

// The joint is a child block of the body's record block and must be freed against that same block.
// Zeroed memory means both kinds start at 0.
xkDynJoint* NewJoint(xkDynObject* body) {
  void* parent = xk_DynPool_RecordBlock(body);
  return static_cast<xkDynJoint*>(xk_Mem_Alloc(sizeof(xkDynJoint), MEM_ZERO | MEM_PARENT, &parent));
}

// The body takes over the partner's motion: the velocity of its centre of mass as a point fixed
// to the partner, and the partner's spin in its own axes.
void TakeOverMotion(xkDynObject* body, const xkDynObject& partner) {
  xkV3 spin, own, other, arm, turn, linear, angular;
  xk_M34_RotateVector(&spin, partner.angularVelocity, partner.dynamicsMatrix);
  xk_M34_TransformPoint(&own, body->centreOfMass, body->dynamicsMatrix);
  xk_M34_TransformPoint(&other, partner.centreOfMass, partner.dynamicsMatrix);
  xk_V3_SubtractInto(&arm, own, other);
  xk_V3_Cross(&turn, spin, arm);
  // The velocity of a point on a turning body is v + spin x arm: v = (1,0,0), spin = (0,0,2) and
  // arm = (3,0,0) give (1,6,0).
  linear = {partner.linearVelocity.x + turn.x, partner.linearVelocity.y + turn.y, partner.linearVelocity.z + turn.z};
  xk_M34_InverseRotateVector(&angular, spin, body->dynamicsMatrix);
  xk_DynObject_WriteAttr(body, XK_LUMP_ATTR_LINEAR_VELOCITY, &linear);
  xk_DynObject_WriteAttr(body, XK_LUMP_ATTR_ANGULAR_VELOCITY, &angular);
}

}  // namespace

uint16_t xk_Joint_KindWord(const xkDynJoint& joint) {
  return static_cast<uint16_t>(joint.translationalKind | joint.rotationalKind << 8);
}

xkDynJoint* xk_Joint_AddParent(Lump* lump) {
  xkDynObject* body = xk_DynObject_Of(lump);
  if (!body) return nullptr;
  // A second call returns the existing joint and leaves its kind alone.
  if (!body->parentJoint) {
    body->parentJoint = NewJoint(body);
    if (body->parentJoint) body->parentJoint->translationalKind = XK_JOINT_PARENT_KIND;
  }
  return body->parentJoint;
}

void xk_Joint_DropParent(Lump* lump) {
  xkDynObject* body = xk_DynObject_Of(lump);
  if (!body || !body->parentJoint) return;
  xkDynJoint* joint = body->parentJoint;
  body->parentJoint = nullptr;
  // Kept aside because the flags are cleared on the body before they decide what may be freed.
  const uint32_t owned = body->jointOwnership;
  body->jointOwnership &= ~(XK_JOINT_BORROWED_PARENT | XK_JOINT_BORROWED_PARENT_LIMITS | XK_JOINT_BORROWED_PARENT_WEAKNESS);
  if (owned & XK_JOINT_BORROWED_PARENT) return;
  // A borrowed list is unhooked before the joint is freed, since its limits belong to another
  // joint.
  if (owned & XK_JOINT_BORROWED_PARENT_LIMITS) joint->limits = nullptr;
  // Weakness records come from their own pool, so they are given back separately, unless borrowed.
  if (!(owned & XK_JOINT_BORROWED_PARENT_WEAKNESS)) xk_JointWeakness_Free(joint->weakness);
  xk_Mem_FreeChild(joint, xk_DynPool_RecordBlock(body));
}

int xk_PhysSolver_RowCount(uint16_t kindWord) {
  const int high = kindWord >> 8;
  // The kinds double as row counts, except that rotational kind 4 adds none: 0x0203 gives 5 rows
  // and 0x0403 gives 3.
  return (kindWord & 0xFF) + (high == 4 ? 0 : high);
}

// Only looks, and gives null when the slot is empty. The null partner is tested first, so it
// cannot match a body that has no parent lump.
xkDynJoint* xk_Joint_Find(Lump* lump, Lump* partner) {
  xkDynObject* body = xk_DynObject_Of(lump);
  if (!body) return nullptr;
  if (!partner) return body->worldJoint;
  if (partner == body->parentLump) return body->parentJoint;
  if (partner == body->secondPartner) return body->secondJoint;
  return nullptr;
}

// Returns 1 for the parent joint, 2 for the second and 3 for the world, or 0 with a null result. A
// missing second or world joint is made here, but a missing parent joint is not; that takes
// xk_Joint_AddParent. The partner comes first here and second in xk_Joint_Find, and both have the
// same type, so a swap compiles.
int xk_Joint_Get(Lump* partner, Lump* lump, xkDynJoint** out) {
  xkDynObject* body = xk_DynObject_Of(lump);
  *out = nullptr;
  if (!body) return 0;
  if (partner && partner == body->parentLump) {
    *out = body->parentJoint;
    return *out ? 1 : 0;
  }
  xkDynJoint** slot = partner ? &body->secondJoint : &body->worldJoint;
  if (!*slot) {
    *slot = NewJoint(body);
    if (!*slot) return 0;
    if (partner) body->secondPartner = partner;
    else body->worldAnchor = body->dynamicsMatrix.t;
  }
  *out = *slot;
  return partner ? 2 : 3;
}

void xk_Joint_Lock(Lump* partner, Lump* lump) {
  xkDynJoint* joint;
  if (!xk_Joint_Get(partner, lump, &joint)) return;
  joint->rotationalKind = 3;
  if (partner) {
    xkDynObject* body = xk_DynObject_Of(lump);
    // Records the pose relative to the partner at the moment of locking; a lock to the world
    // leaves relativeMatrix untouched.
    xk_M34_ToLocalFrame(&body->relativeMatrix, PartnerMatrix(partner), body->dynamicsMatrix);
  }
}

void xk_Joint_DefineByPoints(const xkV3& point, Lump* lump, Lump* partner) {
  xkDynJoint* joint;
  if (!xk_Joint_Get(partner, lump, &joint)) return;
  // Each call takes away one more freedom: kind 0 becomes 1, then 2, and a further call locks the
  // rotation.
  if (joint->rotationalKind == 0) {
    joint->angularAxes[0] = point;
    joint->rotationalKind = 1;
  } else if (joint->rotationalKind == 1) {
    joint->angularAxes[1] = point;
    // The hinge is perpendicular to both stored axes, so (1,0,0) and (0,1,0) give (0,0,1).
    // Parallel axes would give no direction.
    xk_V3_Cross(&joint->hingeOnPartner, joint->angularAxes[0], joint->angularAxes[1]);
    xk_V3_Normalise(&joint->hingeOnPartner);
    xkV3 world;
    // The axis goes through world space to reach the body's frame, so both copies describe one
    // line in the present pose.
    xk_M34_RotateVector(&world, joint->hingeOnPartner, PartnerMatrix(partner));
    xk_M34_InverseRotateVector(&joint->hingeOnBody, world, xk_DynObject_Of(lump)->dynamicsMatrix);
    xk_V3_Normalise(&joint->hingeOnBody);
    joint->rotationalKind = 2;
  } else {
    xk_Joint_Lock(partner, lump);
  }
}

void xk_Joint_SetAnchors(const xkV3* bodyPoint, Lump* lump, Lump* partner, const xkV3* partnerPoint) {
  xkDynJoint* joint;
  if (!xk_Joint_Get(partner, lump, &joint)) return;
  xkDynObject* body = xk_DynObject_Of(lump);
  const xkM34& pm = PartnerMatrix(partner);
  xkV3 world;
  if (bodyPoint && partnerPoint) {
    joint->anchorOnBody = *bodyPoint;
    joint->anchorOnPartner = *partnerPoint;
    if (joint->translationalKind == 3 && joint->rotationalKind == 0) {
      xkV3 anchor, turned;
      xk_M34_TransformPoint(&anchor, *partnerPoint, pm);
      xk_M34_RotateVector(&turned, *bodyPoint, body->dynamicsMatrix);
      // Moves the body so that its point lands on the partner's: an anchor at (5,0,0) and a turned
      // body point of (1,0,0) put the origin at (4,0,0). This happens only with three
      // translational constraints and free rotation.
      xk_V3_SubtractInto(&body->dynamicsMatrix.t, anchor, turned);
    }
  } else if (partnerPoint) {
    joint->anchorOnPartner = *partnerPoint;
    xk_M34_TransformPoint(&world, *partnerPoint, pm);
    // With one point given, the other is derived from the present pose, so the two anchors
    // coincide and the body need not move.
    xk_M34_InverseTransformPoint(&joint->anchorOnBody, world, body->dynamicsMatrix);
  } else if (bodyPoint) {
    joint->anchorOnBody = *bodyPoint;
    xk_M34_TransformPoint(&world, *bodyPoint, body->dynamicsMatrix);
    xk_M34_InverseTransformPoint(&joint->anchorOnPartner, world, pm);
  } else {
    // With neither point given, the body's own origin is the anchor.
    joint->anchorOnBody = {};
    xk_M34_InverseTransformPoint(&joint->anchorOnPartner, body->dynamicsMatrix.t, pm);
  }
  if (!partner) body->worldAnchor = joint->anchorOnPartner;
  else if (const xkDynObject* other = xk_DynObject_Of(partner)) TakeOverMotion(body, *other);
}

void xk_Joint_ClearRotation(Lump* lump, Lump* partner) {
  // Goes through xk_Joint_Find, so clearing a joint that does not exist makes none.
  if (xkDynJoint* joint = xk_Joint_Find(lump, partner)) joint->rotationalKind = 0;
}

void xk_Joint_ClearTranslation(Lump* lump, Lump* partner) {
  if (xkDynJoint* joint = xk_Joint_Find(lump, partner)) joint->translationalKind = 0;
}

int xk_Joint_RotationalKind(Lump* lump, Lump* partner) {
  const xkDynJoint* joint = xk_Joint_Find(lump, partner);
  // A result of 0 means either no joint or one with free rotation.
  return joint ? joint->rotationalKind : 0;
}

void xk_Joint_SetTranslationalKind(Lump* lump, Lump* partner, int kind) {
  xkDynJoint* joint;
  // Unlike the clearing calls this may make the joint. The kind is stored in one byte, so it must
  // lie within 0 to 255.
  if (xk_Joint_Get(partner, lump, &joint)) joint->translationalKind = static_cast<uint8_t>(kind);
}

}  // namespace XK
