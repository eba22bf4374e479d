#pragma once
// Pushes: how bodies found inside each other are moved apart without the move entering their
// velocities. A contact found at the end-of-tick poses is solved, as ever, to bring its bodies
// out to the contact slop over the tick (so that the passes, which see only poses, end as they
// did); the part of that way out which does more than stop the bodies closing is also solved on
// its own, among the pass's pushing rows alone, and its impulses are moved from the bodies'
// velocities into their pushes: velocities that move the bodies over the tick and are dropped
// with the step. Solved as velocities, overlap came out as speed: boxes placed 0.3 m into each
// other flew apart at 3.7 m/s. Main thread, during a step.

namespace XK {

struct xkConstraintRow;
struct xkDynObject;

// A way out slower than this (m/s) stays in the velocities, as it always has: the bodies gain
// at most this speed from it, and the many contacts of a settling pile that start a tick a few
// millimetres past the slop take no second solve. Bodies closing faster than this meet in an
// impact, whose way out stays in the velocities too.
inline constexpr float XK_PUSH_ABOVE = 0.25f;

// True when the body may be pushed: a moving root without children or joints of its own, moved
// freely over the tick (the joint and hierarchy moves place their bodies themselves).
bool xk_PhysForce_Pushable(const xkDynObject& body);
// The push target of a contact found at the end-of-tick poses whose whole target is `full` (its
// depth past the slop over the tick): what it asks beyond stopping its bodies closing, or 0
// below XK_PUSH_ABOVE or when its bodies close faster than that (an impact).
float xk_PhysForce_PushTarget(const xkConstraintRow& row, float full);

}  // namespace XK
