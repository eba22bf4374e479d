#pragma once
// Joint and world limits, joint weakness records and the weakness check.
//
// A limit record hangs in its joint's list and keeps a body's orientation or position inside a
// permitted region: once per resolution pass every limit whose measure crossed its bound during
// the tick becomes a contact row (kind XK_ROW_LINEAR_JOINT or XK_ROW_ANGULAR_JOINT, one more
// when the limit is breakable). After a solve with breakable rows the weakness check asks each
// breakable limit's callback what to do with a row that carries more impulse than its
// threshold: hold (XK_WEAKNESS_HOLD), weaken (XK_WEAKNESS_WEAKEN: every impulse of the solve is
// scaled down to the threshold) or break (XK_WEAKNESS_BREAK: as weaken, and the hierarchy's
// articulation block is rebuilt).
//
// Limit kinds on a joint between two bodies: 1 cone, 2 twist, 11 slide, 14 distance; on a
// joint to the world: 1 cone, 11 slide along a world axis, 13 box, 14 distance, 15 slide along a
// body axis. Any other kind is physics error 8. Main thread.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

class Lump;
struct xkDynObject;
struct xkDynJoint;
struct xkConstraintRow;
struct xkJointLimit;

enum : int { XK_WEAKNESS_HOLD = 9, XK_WEAKNESS_WEAKEN = 10, XK_WEAKNESS_BREAK = 11 };

enum : int32_t {
  XK_LIMIT_NONE = 0,
  XK_LIMIT_CONE = 1,
  XK_LIMIT_TWIST = 2,
  XK_LIMIT_SLIDE = 11,
  XK_LIMIT_BOX = 13,
  XK_LIMIT_DISTANCE = 14,
  XK_LIMIT_BODY_SLIDE = 15,
};

// (body's lump, partner's lump or null, limit, threshold, impulse): a weakness code.
using xkLimitWeaknessCallback = int (*)(Lump* body, Lump* partner, xkJointLimit* limit, float threshold,
                                        float impulse);
// (body's lump, null, limit, side): a world limit was reached (side 0 cone, 1 lower, 2 upper).
using xkLimitHitCallback = void (*)(Lump* body, Lump* partner, xkJointLimit* limit, int side);
// (body's lump, partner's lump or null, 1 for the torque weakness else 0, the square root of the
// weakness limit): a joint weakness record's callback, answering hold or break.
using xkJointWeaknessCallback = int (*)(Lump* body, Lump* partner, int angular, float rootLimit);

struct xkJointLimit {
  int32_t kind;  // -1 once removed
  xkJointLimit* next;
  float value1;  // the bound: a cosine (cone, twist), the lower offset (slides), the distance
  float value2;  // the upper offset (slides); the squared distance below which a distance limit rests
  xkLimitWeaknessCallback weakness;
  xkLimitHitCallback hit;
  xkV3 vector1, vector2;  // the limit's axes or points
  float threshold;
  xkV3 vector3, vector4;  // the twist references
  xkDynJoint* joint;
};

struct xkJointWeakness {
  float forceLimit;  // negative: off
  xkJointWeaknessCallback forceCallback;
  float forceImpulses[3];
  float torqueLimit;  // negative: off
  xkJointWeaknessCallback torqueCallback;
  xkJointWeaknessCallback savedTorqueCallback;
  float torqueImpulses[3];
};

// The weakness records' pool (24 a bunch): made at start-up, destroyed at shut-down.
int xk_JointWeakness_Initialise();
void xk_JointWeakness_Shutdown();
// Gives a weakness record back to the pool (null does nothing).
void xk_JointWeakness_Free(xkJointWeakness* weakness);

// A new limit of the kind at the head of the joint's list (a child block of the joint), or null
// without memory.
xkJointLimit* xk_Joint_AddLimit(xkDynJoint* joint, int32_t kind);
// Unlinks the limit from its joint's list and frees it; a limit its joint does not list is the
// fatal report "Unable to remove limit".
void xk_Joint_RemoveLimit(xkJointLimit* limit);
// Removes every limit of the lump's world joint (a borrowed list is only let go; a borrowed
// joint is left alone).
void xk_Joint_RemoveWorldLimits(Lump* lump);
// Saves and clears the torque callback of the joint (lump, partner); the world joint's saved
// callback is restored by the enable. Both make the weakness record when missing.
void xk_Joint_DisableTorqueWeakness(Lump* lump, Lump* partner);
void xk_Joint_EnableTorqueWeakness(Lump* lump);

// Limit contacts: each appends rows at `next` while it is below `capacity` and returns the next
// free index.
int xk_PhysForce_JointLimitContact(xkDynJoint* joint, xkDynObject* body, xkDynObject* partner, xkJointLimit* limit,
                                   xkConstraintRow* buffer, int next, int capacity);
int xk_PhysForce_BodyLimitContacts(xkDynObject* body, xkConstraintRow* buffer, int next, int capacity);
int xk_PhysForce_HierarchyLimitContacts(xkDynObject* first, xkConstraintRow* buffer, int next, int capacity);
// The limits of every body of the island ring and its children, up to XK_ROW_BUFFER_ROWS rows.
int xk_PhysForce_GroupLimitContacts(int next, xkConstraintRow* buffer, xkDynObject* ring);
// Whether a breakable limit row was made since the last weakness check.
bool xk_PhysForce_HasBreakableRows();
// The weakness check of the solved impulses of rows [firstRow, rowCount); true when it scaled
// the impulses.
bool xk_PhysForce_CheckWeakness(float* impulses, const xkConstraintRow* rows, int rowCount, int firstRow);

// The named constraint callbacks (registered at start-up by their names), in the shape of a
// joint weakness record's callback; they read only the two lumps. The two torque callbacks
// unlock the joint's rotation and leave a re-lock link on the body's lump (none when the lump has
// no element to hold it): the plain one runs at the next tick's start, the no-twist one (which
// keeps the twist about the body's Y axis and disables the torque weakness meanwhile) just after
// the physics step.
int xk_Joint_TorqueWeaknessCallback(Lump* body, Lump* partner, int angular, float rootLimit);
int xk_Joint_TorqueWeaknessNoTwistCallback(Lump* body, Lump* partner, int angular, float rootLimit);
int xk_Joint_BreakJoint(Lump* body, Lump* partner, int angular, float rootLimit);
// The re-lock: nothing for a pool-bound lump marked broken; otherwise the body's world joint is
// locked again (a body without one gets none), a body alone in its island stops, and the world
// joint's torque weakness is enabled again.
void xk_Joint_Relock(Lump* body);
// Registers the four callbacks in the named-value list; the first failing code.
int xk_Joint_RegisterCallbacks();

}  // namespace XK
