#pragma once
// A pass's rows in lump terms, for the contact-summary callback: each body replaced by its lump,
// each arm measured from its lump's origin (the body's centre of mass added), direction B turned
// to point from B towards A. The rows are turned back exactly afterwards. Main thread.

#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

struct xkConstraintRow;

// Calls `callback` with the rows (at most XK_ROW_BUFFER_ROWS) in lump terms, then turns them back.
void xk_PhysCore_CallInLumpTerms(xkPhysContactCallback callback, xkConstraintRow* rows, int count);

}  // namespace XK
