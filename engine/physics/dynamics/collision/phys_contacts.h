#pragma once
// Contacts between two bodies' forms at their working poses. A contact becomes a constraint
// row whose normal points from body B towards body A; a body locked in both translation and
// rotation stands for the world (body B null). Each call adds at most XK_CONTACTS_PER_PAIR
// rows and none once the buffer holds more than XK_CONTACT_ROWS_LIMIT.
//
// Forms that take part: AlignedCuboid, Polyhedron, RoundedPolyhedron, Sphere, HalfSpace and
// AlignedHalfSpace. A pair of other kinds gives no contact.

#include "engine/physics/dynamics/solver/phys_solver.h"

namespace XK {

struct xkDynObject;

inline constexpr float XK_CONTACT_MARGIN = 0.01f;
// The fraction of a contact found at the working poses instead of swept over the tick: the
// passes resolve it from its depth.
inline constexpr float XK_FRACTION_AT_END = -1.0f;
inline constexpr int XK_CONTACTS_PER_PAIR = 4;
inline constexpr int XK_CONTACT_ROWS_LIMIT = 252;
// Vertices a form may have to take part in collision.
inline constexpr int XK_CONTACT_MAX_VERTICES = 256;

// A contact found before it becomes a row.
struct xkContactCandidate {
  xkV3 point;   // world, on body A's surface
  xkV3 normal;  // world, from B towards A
  float depth;
  float fraction;     // of the tick at which it was met (0: touching at the start)
  int32_t kind;
  const void* face;   // the world face met, or null
};

// Keeps at most XK_CONTACTS_PER_PAIR candidates spread over the contact (the deepest, the
// farthest from it, the farthest from their line, the farthest from those three), first in
// the list; returns their number.
int xk_PhysContact_Reduce(xkContactCandidate* list, int count);
// A row side of the body for a world point and world normal: arm, direction (body frame) and
// response.
void xk_PhysContact_FillSide(xkDynObject* body, const xkV3& point, const xkV3& normal, xkV3* arm, xkV3* direction,
                             xkV3* response);
// True when the body stands for the world in contacts.
bool xk_PhysContact_IsWorld(const xkDynObject& body);
// Adds the contacts of bodies a and b (deepest first, fraction XK_FRACTION_AT_END) to rows;
// returns the new row count.
int xk_PhysContact_Pair(xkDynObject* a, xkDynObject* b, xkConstraintRow* rows, int count);

}  // namespace XK
