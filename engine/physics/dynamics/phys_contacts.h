#pragma once
// Contacts between two bodies' forms at their working poses. A contact becomes a constraint
// row whose normal points from body B towards body A; a body locked in both translation and
// rotation stands for the world (body B null). Each call adds at most XK_CONTACTS_PER_PAIR
// rows and none once the buffer holds more than XK_CONTACT_ROWS_LIMIT.
//
// Forms that take part: AlignedCuboid, Polyhedron, RoundedPolyhedron, Sphere, HalfSpace and
// AlignedHalfSpace. A pair of other kinds gives no contact.

#include "engine/physics/dynamics/phys_solver.h"

namespace XK {

struct xkDynObject;

inline constexpr float XK_CONTACT_MARGIN = 0.01f;
inline constexpr int XK_CONTACTS_PER_PAIR = 4;
inline constexpr int XK_CONTACT_ROWS_LIMIT = 252;
// Vertices a form may have to take part in collision.
inline constexpr int XK_CONTACT_MAX_VERTICES = 256;

// True when the body stands for the world in contacts.
bool xk_PhysContact_IsWorld(const xkDynObject& body);
// Adds the contacts of bodies a and b (deepest first) to rows; returns the new row count.
int xk_PhysContact_Pair(xkDynObject* a, xkDynObject* b, xkConstraintRow* rows, int count);

}  // namespace XK
