#pragma once
// Actions: the forces, impulses, accelerations, drags and velocity commands that push a body,
// persistent (applied every tick, optionally for a limited time) or pending (applied once at
// the next tick); the integration that driven objects get every tick; waking.
//
// Action records come from two pools the dynamics start-up creates (64 per bunch). Main thread.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

class Lump;

enum class xkDynActionKind : int32_t {
  Force = 0,
  Impulse = 1,
  ForceAtPoint = 2,
  ImpulseAtPoint = 3,
  Acceleration = 4,
  LinearDrag = 5,
  SetLinearVelocity = 6,
  AngularAcceleration = 7,
  AngularDrag = 8,
  SetAngularVelocity = 9,
  Stop = 10,
};

struct xkDynActionData {
  xkDynActionKind kind;
  uint8_t propagate;
  xkDynActionData* next;  // pending list
  xkV3 vector;
  xkV3 point;             // in the object's own frame
};

struct xkDynAction {
  Lump* lump;
  xkDynActionData* data;
  float duration;         // seconds left; 0 is permanent
  xkDynAction* next;
  xkDynAction** previousLink;
};

// The change bits of the pose and velocity attributes.
inline constexpr uint32_t XK_DYN_CHANGED_MATRIX = 1u << 1;
inline constexpr uint32_t XK_DYN_CHANGED_LINEAR = 1u << 2;
inline constexpr uint32_t XK_DYN_CHANGED_ANGULAR = 1u << 3;

// Creates and destroys the two action pools (start-up and shut-down). 0 or 14.
int xk_DynAction_Initialise();
void xk_DynAction_Shutdown();

// A persistent action with zeroed data; wakes the object unless the kind is a drag. Null when
// the lump has no object or the pools are out of memory.
xkDynAction* xk_DynAction_Add(Lump* lump, xkDynActionKind kind, float duration, bool propagate);
xkDynAction* xk_DynAction_AddAcceleration(Lump* lump, const xkV3& acceleration, float duration, bool propagate);
xkDynAction* xk_DynAction_AddLinearDrag(Lump* lump, const xkV3& drag, float duration, bool propagate);
xkDynAction* xk_DynAction_AddAngularDrag(Lump* lump, const xkV3& drag, float duration, bool propagate);
xkDynAction* xk_DynAction_AddCopy(Lump* lump, const xkDynActionData& data, float duration);
void xk_DynAction_SetVector(xkDynAction* action, const xkV3& vector);
void xk_DynAction_Remove(xkDynAction* action, Lump* lump);
void xk_DynAction_RemoveAll(Lump* lump);
void xk_DynAction_RemoveAllButMedia(Lump* lump);
void xk_DynAction_CopyFrom(Lump* templateLump, Lump* lump);
// Appends pending action data, applied in the order posted and freed at the next integration.
// 0, 212 or 14.
int xk_DynAction_Post(Lump* lump, xkDynActionKind kind, bool propagate, const xkV3& vector);
int xk_DynAction_PostLinearVelocity(Lump* lump, const xkV3& velocity);
int xk_DynAction_PostAngularVelocity(Lump* lump, const xkV3& velocity);
void xk_DynAction_Stop(bool propagate, Lump* lump);
void xk_DynAction_FreePending(Lump* lump);
void xk_DynAction_FreeData(xkDynActionData* data);
// Applies one action for dt seconds; withSiblings also applies it to the object's next
// siblings; a propagating action continues into the simulated children.
void xk_DynAction_Apply(Lump* lump, const xkDynActionData& data, float dt, bool withSiblings);
// Force or impulse `vector` (world axes) at `point` (object frame), scaled by `scale`. Like
// every action but the drags, it wakes an object at rest.
void xk_DynObject_ApplyAtPoint(const xkV3& vector, Lump* lump, const xkV3& point, float scale);

// The most gyroscopic sub-steps one tick runs. With sub-stepping a spin turns in n + 1 equal
// sub-steps, n its whole 10-degree turns in the tick; a spin of more than about 1745 rad/s
// needs more than this many, and the ones past it are not run: such a body turns by about
// 69.8 rad (400 x 10 degrees) in the tick, less than its spin, and keeps its angular velocity.
// This bounds the work a tick does for one body.
inline constexpr int XK_DYN_MAX_SUBSTEPS = 400;

// The per-tick work of a driven object (actions, pending actions, free integration).
void xk_DynObject_IntegrateDriven(uint32_t mechanicsFlags, Lump* lump, float dt);
// Turns the dynamics matrix about the centre of mass for time t with angular velocity w; with
// momentum the angular momentum turns too.
void xk_DynObject_RotatePlain(Lump* lump, float t, bool momentum);
void xk_DynObject_RotateGyroscopic(Lump* lump, float t);
// Wakes an object at rest in external mode 0 through the physics layer (with its island when
// simulated), which tells its wake links. Asked inside a step or another wake, the object stays
// at rest until a link run just after the step's physics wakes it.
void xk_DynObject_Wake(Lump* lump);
void xk_DynObject_WakeIfActive(Lump* lump);
// Derives both velocities from a pose change over one tick (null newMatrix clears them).
void xk_DynObject_VelocityFromPoses(const xkM34* newMatrix, Lump* lump, const xkM34& oldMatrix);

}  // namespace XK
