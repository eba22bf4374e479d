#pragma once
// Joint refinement for hierarchies with flag 0x400000 (refine joints): a joint that carries a
// large impulse between a body and its parent, with more of the chain hanging below, may let the
// body fold over its joint within the tick. A refinement round stiffens such a joint by an
// angular row against the relative turn that would fold it, and solves the articulation's joint
// rows again together with those rows and the contacts that took an impulse, so that holding
// the joints does not push through the contacts. The articulation solve repeats rounds while
// one adds rows. Main thread only; the solve's scratch is process-wide.

#include "engine/maths/types.h"

namespace XK {

struct xkConstraintRow;
struct xkDynObject;

// A refinement round needs a joint group's accumulated impulse larger than this times body A's
// mass before it stiffens that group's joint.
inline constexpr float XK_REFINE_IMPULSE_PER_MASS = 0.4f;
// The scratch of a refinement: one accumulated impulse per joint row (3072 bytes for 256 rows).
inline constexpr int XK_REFINE_SCRATCH_BYTES = 3072;

// One refinement round over an articulation's joint rows (`joints`, `jointCount` of them, their
// solved impulses in `jointImpulses`) and the rows of the round before (`previous`,
// `previousCount`: contacts, or the rows the last round added). `accumulated` keeps, at each
// linear group's first row, the impulse (body A's frame) the group has carried over the rounds;
// the caller clears it before the first round. New angular rows and the previous rows that
// carried an impulse are written to `added`; the joint rows and those are solved together (the
// joint rows' targets from the working poses, the others' from the rule below, contacts 0), the
// joint impulses applied and written back to `jointImpulses`, and the added rows' impulses
// applied as after a contact solve. At most XK_ROW_BUFFER_ROWS rows in all. Returns the number
// of rows added (0: nothing left to refine).
int xk_PhysForce_ParentContactRows(const xkConstraintRow* joints, int jointCount, float* jointImpulses,
                                   const xkConstraintRow* previous, int previousCount, xkConstraintRow* added,
                                   xkV3* accumulated);

}  // namespace XK
