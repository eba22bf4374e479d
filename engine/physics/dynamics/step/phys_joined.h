#pragma once
// Joined hierarchies: bodies whose second joint reaches a body of another hierarchy. The passes
// take every hierarchy such joints reach, either way, into one island, and each move of the
// island places the joined hierarchies on their joints, as a hierarchy's move places its
// children on theirs. Main thread, inside the physics step; not re-entrant.

namespace XK {

struct xkDynObject;
struct xkDynWorld;

// Lists the world's joined bodies. Once a step, after preparation; the step's end forgets them.
void xk_PhysCore_ListJoinedBodies(xkDynWorld* world);
void xk_PhysCore_ForgetJoinedBodies();
// True when the two bodies' hierarchies are one, or joined to each other through listed joints.
bool xk_PhysCore_SameJoinedGroup(xkDynObject* a, xkDynObject* b);
// True when a listed joint reaches from or into the root's hierarchy.
bool xk_PhysCore_IsJoinedRoot(const xkDynObject* root);
// Takes into the island of `ring` every hierarchy that a listed joint reaches from it, either
// way, and on through theirs (a frozen one is woken).
void xk_PhysCore_JoinPartners(xkDynObject* ring);
// After the island of `ring` was moved: shifts each joined hierarchy of the island so that the
// anchors of its joints holding all three ways meet, starting from the hierarchies held in place
// (by a world joint, a translation lock or rest) and going out joint by joint; a joint that
// closes a loop keeps its gap. The shift moves the poses only, never the velocities.
void xk_PhysCore_PlaceJoinedBodies(xkDynObject* ring);

}  // namespace XK
