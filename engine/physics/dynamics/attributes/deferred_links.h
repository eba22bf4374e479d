#pragma once
// Links held by a lump's element: their polls by trigger type, and deferred calls on a lump: a link of the deferred-call behaviour, held by the lump's element,
// that runs the call the next time its trigger type is polled and ends once the call reports it
// has finished. The physics step and the weakness callbacks use them for work that must wait
// until the step is over. Main thread.

#include "engine/physics/dynamics/attributes/behaviours.h"

namespace XK {

class Lump;

// A link of the trigger type (an index of the trigger table) that runs `call` for the lump.
// Null when the lump has no element to hold it (the link would outlive the lump) or without
// memory.
xkAttrLink* xk_Dyn_DeferCall(Lump* lump, int trigger, xkDeferredCall call);
// Runs the lump's links of the trigger type (an index of the trigger table).
void xk_Dyn_PollLumpLinks(Lump* lump, int trigger);

}  // namespace XK
