#pragma once
// Helpers shared by the body moves of the physics step.

#include "engine/maths/types.h"

namespace XK {

struct xkDynObject;

// The rotation steps a tick whose squared angle is `squaredAngle` takes: 0 when the body does
// not turn, 1 for a single step, else int(sqrt(33 x squaredAngle)) + 1 sub-steps (of which at
// most 400 are taken).
int xk_PhysCore_RotationSubSteps(float squaredAngle);
// The committed rotation is re-orthonormalised (the sweeps from the committed to the working
// pose need rigid poses) and the working matrix restarts from it.
void xk_PhysCore_RestartWorking(xkDynObject* body);
// Turns the working matrix about `pivot` (world) so that the hinge axis on the body (body frame)
// lies along `target` (world, unit).
void xk_PhysCore_AlignHinge(xkDynObject* body, const xkV3& hingeOnBody, const xkV3& target, const xkV3& pivot);
// True for a body joined to its parent by its parent joint (not attached to it).
bool xk_PhysCore_JoinedToParent(const xkDynObject& body);
// True for a body its world joint holds from turning: its move leaves its spin as it is and
// clears the spin from before the move.
bool xk_PhysCore_HeldFromTurning(const xkDynObject& body);
// True for a body its world joint holds in place both ways (and does not only integrate).
bool xk_PhysCore_HeldByWorldJoint(const xkDynObject& body);
// Moves a body joined to its parent by the joint's rotational and translational kinds.
void xk_PhysCore_MoveJoined(xkDynObject* body, float time, int mode);

}  // namespace XK
