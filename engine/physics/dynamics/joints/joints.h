#pragma once
// Joints: hard constraints the solver enforces between a body and the world (its world joint).
// A joint has a translational kind (1 to 3 linear rows; 3 holds the anchors together) and a
// rotational kind (1 to 3 angular rows; 2 is a hinge about the cross product of its two
// angular axes, 3 locks the rotation). Joint records are child blocks of the body's record.
// Main thread.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

class Lump;
struct xkDynObject;
struct xkJointLimit;
struct xkJointWeakness;

// Joint ownership bits of a body. A borrowed joint or joint part belongs to a pool kind's
// template: the body only points at it, gives it back on unbind and never frees it.
inline constexpr uint32_t XK_JOINT_BORROWED_PARENT = 0x2;
inline constexpr uint32_t XK_JOINT_BORROWED_WORLD = 0x4;
inline constexpr uint32_t XK_JOINT_BORROWED_PARENT_LIMITS = 0x10;
inline constexpr uint32_t XK_JOINT_BORROWED_WORLD_LIMITS = 0x20;
inline constexpr uint32_t XK_JOINT_REMOVE_WORLD_LIMITS = 0x40;  // on unbind
inline constexpr uint32_t XK_JOINT_BORROWED_PARENT_WEAKNESS = 0x100;
inline constexpr uint32_t XK_JOINT_BORROWED_WORLD_WEAKNESS = 0x200;

// The kind word of a new parent joint: anchors held together, rotation free.
inline constexpr uint16_t XK_JOINT_PARENT_KIND = 3;

// A world joint whose axes are given in the body's own frame (not in world axes).
inline constexpr uint8_t XK_JOINT_AXES_ON_BODY = 0x1;

struct xkDynJoint {
  uint8_t translationalKind;
  uint8_t rotationalKind;
  uint8_t flags;
  xkJointLimit* limits;
  xkJointWeakness* weakness;
  xkV3 anchorOnBody;     // body frame
  xkV3 anchorOnPartner;  // partner frame (world space for a world joint)
  xkV3 linearAxes[2];
  xkV3 angularAxes[2];   // partner frame (world space for a world joint)
  xkV3 hingeOnPartner;
  xkV3 hingeOnBody;
};

// The joint between the lump and the partner: the parent joint when the partner is the lump's
// parent, the second joint for the second partner, the world joint for a null partner.
xkDynJoint* xk_Joint_Find(Lump* lump, Lump* partner);
// As xk_Joint_Find, creating a missing world or second joint (a new world joint anchors the
// body where it is). Returns 1, 2 or 3 for the parent, second and world joint; 0 without object
// or memory.
int xk_Joint_Get(Lump* partner, Lump* lump, xkDynJoint** out);
// Shapes the joint by successive points (partner frame): first angular axis, second angular
// axis (making a hinge about their cross product), then a lock.
void xk_Joint_DefineByPoints(const xkV3& point, Lump* lump, Lump* partner);
void xk_Joint_Lock(Lump* partner, Lump* lump);
// The joint's kind word: translational kind in the low byte, rotational in the high.
uint16_t xk_Joint_KindWord(const xkDynJoint& joint);
// Gives the attached child a parent joint of kind word XK_JOINT_PARENT_KIND when it has none;
// null without object or memory.
xkDynJoint* xk_Joint_AddParent(Lump* lump);
// Lets go of the lump's parent joint: a borrowed one is only dropped (with its ownership bit),
// an own one is freed with its limits and weakness record, keeping borrowed parts.
void xk_Joint_DropParent(Lump* lump);
// The anchors of the joint (either point may be null; see the joint rules). With a partner the
// body also takes over the partner's motion, as if fixed to it.
void xk_Joint_SetAnchors(const xkV3* bodyPoint, Lump* lump, Lump* partner, const xkV3* partnerPoint);
void xk_Joint_ClearRotation(Lump* lump, Lump* partner);
void xk_Joint_ClearTranslation(Lump* lump, Lump* partner);
int xk_Joint_RotationalKind(Lump* lump, Lump* partner);
void xk_Joint_SetTranslationalKind(Lump* lump, Lump* partner, int kind);

// The solver rows a joint needs: the translational count plus the rotational count.
int xk_PhysSolver_RowCount(uint16_t kindWord);

}  // namespace XK
