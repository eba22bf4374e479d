/*
 * Binds a function to a lump's element as a link that carries the function pointer itself as its
 * parameters, and runs that element's links of one trigger type.
 */
#include "engine/physics/dynamics/attributes/deferred_links.h"

#include "engine/scene/lump.h"

namespace XK {

xkAttrLink* xk_Dyn_DeferCall(Lump* lump, int trigger, xkDeferredCall call) {
  xkAttrTriggerType* type = xk_Behaviours_Trigger(trigger);
  xkAttrBehaviourType* behaviour = xk_Behaviours_Type(XK_BEHAVIOUR_DEFERRED_CALL);
  // An index outside the trigger table gives a null type, refused here like a lump without an
  // element.
  if (!lump || !lump->element || !type || !behaviour) return nullptr;
  return xk_AttrLink_Create(&lump->element, type, behaviour, reinterpret_cast<const void*>(call));
}

void xk_Dyn_PollLumpLinks(Lump* lump, int trigger) {
  if (lump) xk_AttrLink_UpdateForType(&lump->element, xk_Behaviours_Trigger(trigger));
}

}  // namespace XK
