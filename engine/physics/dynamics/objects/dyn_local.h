#pragma once
// Helpers shared by the dynamics integration and the physics step.

#include "engine/maths/types.h"

namespace XK {

struct xkDynObject;

// Turns `matrix` by `degrees` about the unit axis through the object's centre of mass, the
// rotation in the object's frame put before the matrix; returns the rotation.
xkM34 xk_Dyn_TurnAboutCentre(const xkDynObject& object, xkM34* matrix, const xkV3& axis, float degrees);

}  // namespace XK
