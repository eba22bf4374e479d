#pragma once
// Object-versus-world collision: the forms of a body's shape against the world faces held in
// its face cache. The body moves over the tick from its committed pose (the start) to its
// working pose (the end); contacts are taken at the end pose, and a point of the form that
// crosses a face during the tick is met at the crossing. Contacts become rows against the world
// (body B null) of kinds 1 (a form point on a face), 2 (a face corner inside the form) and 3 (a
// rounded point or sphere on a face), at most XK_CONTACTS_PER_PAIR per body.
//
// Forms that take part: AlignedCuboid, Polyhedron, WireFrame, Polygon, RoundedPolyhedron,
// Sphere and TicTac; any other kind with a candidate face is physics error 1. Forms may have at
// most XK_WORLD_FORM_POINTS points.
//
// The collision state is one process-wide record: not re-entrant, main thread.

#include <cstdint>

#include "engine/maths/collision/form.h"
#include "engine/physics/dynamics/phys_solver.h"

namespace XK {

struct xkDynObject;

inline constexpr int XK_WORLD_FORM_POINTS = 256;
// Candidates one body may gather before they are reduced to the rows it keeps.
inline constexpr int XK_WORLD_CANDIDATES = 64;
// A form point that starts the tick deeper than this behind a face is on the face's far side.
inline constexpr float XK_WORLD_BEHIND = 0.1f;

// Adds the body's world contacts to the buffer at index `count`; returns how many were added
// (0 to XK_CONTACTS_PER_PAIR; none once the buffer holds more than XK_CONTACT_ROWS_LIMIT).
// Sets the body's touching flag when a contact holds from the start of the tick.
int xk_PhysWorld_Collide(int count, xkDynObject* object, xkConstraintRow* buffer);
// Marks the cached faces lying wholly below the body's level (flag XK_PHYS_LEVEL and a level
// height); the level and whether every face lies below it are kept for the next collision.
void xk_PhysWorld_MarkFacesBelowLevel(xkDynObject* object, float levelHeight, const xkBox& hierarchyBox);
// Twice the kinetic energy per unit mass over the group ring of the object and its children.
float xk_Phys_GroupEnergyPerMass(xkDynObject* object);

// The steps of a collision, for the tests.
// The form's points at the start and end poses (world); false for a kind that takes no part
// (after physics error 1).
bool xk_PhysWorld_PrepareForm(const xkForm& form);
// Marks the cached faces that the form's swept box does not reach (DYNFACE_NOT_CANDIDATE) and
// returns the number of candidates.
int xk_PhysWorld_CullFaces(const xkForm& form);

}  // namespace XK
