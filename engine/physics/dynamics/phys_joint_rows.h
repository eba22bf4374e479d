#pragma once
// The rows of joints: the world joint and the second joint of each body become equality rows
// whose targets bring the body's anchor and hinge axis back to the world's or the partner's at
// the end of the tick. A second joint's rows act on both bodies, which share an island.

#include "engine/physics/dynamics/phys_solver.h"

namespace XK {

struct xkDynObject;

// Joint rows whose target is below this (m/s or rad/s) need no solve on their own.
inline constexpr float XK_JOINT_TOLERANCE = 0.0001f;

// Appends the rows of the body's world joint and second joint (at most 5 each) while fewer than `capacity` rows are
// held; each row's target is kept in its depth field. Returns the new count.
int xk_PhysForce_BuildRows(xkDynObject* body, xkConstraintRow* rows, int count, int capacity);

}  // namespace XK
