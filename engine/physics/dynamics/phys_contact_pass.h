#pragma once
// The resolution passes of the physics step: contacts are found at the working poses, each
// island's rows are solved together, the impulses are applied to the velocities (the contacts
// that took one are listed for the end-of-step friction) and the bodies are moved again over
// the whole tick, until a pass finds nothing to resolve (at most XK_PHYS_PASS_LIMIT passes).
// An island's rows beyond XK_ROW_BUFFER_ROWS are not solved in that pass. Not re-entrant; main thread.

namespace XK {

struct xkDynObject;
struct xkDynWorld;

// Penetration left unresolved, so that resting contacts persist from tick to tick.
inline constexpr float XK_CONTACT_SLOP = 0.005f;

struct xkConstraintRow;

void xk_PhysCore_ResolveContacts(xkDynWorld* world);
// The contacts still found when the passes ran out (joint and angular rows aside): a body
// against the world is marked stuck against it; of two bodies the lighter (body A on equal
// masses) is marked unresolved for this tick and the next, unless body A already is.
void xk_PhysCore_MarkUnresolved(const xkConstraintRow* rows, int count);
// Joins the islands of two bodies (their rings): the second's ring takes the first's number, a
// body without one takes its partner's, and two bodies without one take the step's next number.
void xk_PhysCore_MergeIslands(xkDynObject* a, xkDynObject* b);

}  // namespace XK
