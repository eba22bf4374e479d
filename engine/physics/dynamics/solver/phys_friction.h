#pragma once
// The end-of-step friction. Each contact that takes an impulse in one of the step's solves is
// copied into the friction list with its normal impulse in the fraction field and, against the
// world, the touched face's substance in the feature field (at most
// XK_FRICTION_ROWS a step; later ones are dropped); the friction pass at the end of the step
// turns each listed impulse into a friction impulse against the sliding at that contact, with
// surface bumps and the rolling rule against the world, and empties the list. Main thread.

namespace XK {

struct xkConstraintRow;

inline constexpr int XK_FRICTION_ROWS = 300;

// Lists a contact that took the impulse; false when the list is full.
bool xk_PhysForce_ListFriction(const xkConstraintRow& row, float impulse);
// The number of contacts listed so far this step.
int xk_PhysForce_FrictionCount();
// Runs xk_PhysForce_Friction on every listed row in order and empties the list.
void xk_PhysForce_ApplyFrictionList();
// The friction of one listed row: against the world (or a body never moved, kind 12), or
// xk_PhysForce_ObjectFriction and the spin clamp of both bodies.
void xk_PhysForce_Friction(xkConstraintRow& row);
// The friction between two bodies at a listed row.
void xk_PhysForce_ObjectFriction(xkConstraintRow& row);

}  // namespace XK
