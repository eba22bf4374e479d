/*
 * Creates, copies, finds and destroys springs and dampers, and keeps the linked lists that hold
 * them. Creation appends a zeroed element to both lists, and the typed creators then fill in their
 * own fields. Deletion looks the element up in the global list, takes it out of both lists and
 * frees it. The bulk deletes go through that same path, so the two lists stay in step.
 */
#include "engine/physics/dynamics/joints/springs.h"

#include "engine/foundation/core/memory.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

xkDynSpring* g_first = nullptr;

xkDynSpring** BodyList(Lump* lump) {
  xkDynObject* object = xk_DynObject_Of(lump);
  return object ? reinterpret_cast<xkDynSpring**>(&object->springs) : nullptr;
}

// The link argument picks which chain is followed, so one routine serves both lists. An element
// that is not found leaves the list as it was.
void Unlink(xkDynSpring** head, xkDynSpring* element, xkDynSpring* xkDynSpring::*link) {
  for (xkDynSpring** at = head; *at; at = &((*at)->*link)) {
    if (*at == element) {
      *at = element->*link;
      return;
    }
  }
}

}  // namespace

xkDynSpring* xk_Spring_First() { return g_first; }

xkDynSpring* xk_Spring_Create(Lump* lump) {
  xkDynSpring** own = BodyList(lump);
  if (!own) return nullptr;
  auto* element = static_cast<xkDynSpring*>(xk_Mem_Alloc(sizeof(xkDynSpring), MEM_ZERO));
  if (!element) return nullptr;
  element->first = lump;
  xkDynSpring** at = &g_first;
  while (*at) at = &(*at)->next;
  *at = element;
  at = own;
  while (*at) at = &(*at)->nextOfBody;
  *at = element;
  return element;
}

xkDynSpring* xk_Spring_CreateAxialDamper(Lump* lump, Lump* second, const xkV3& direction, float damping) {
  xkDynSpring* element = xk_Spring_Create(lump);
  if (!element) return nullptr;
  element->kind = XK_SPRING_AXIAL_DAMPER;
  element->second = second;
  element->axis1 = direction;
  element->axis2 = direction;
  element->damping = damping;
  element->maxImpulseRate = 3.4e38f;
  return element;
}

xkDynSpring* xk_Spring_CreateLinearDamper(Lump* lump, Lump* second, const xkV3& direction, float damping) {
  xkDynSpring* element = xk_Spring_Create(lump);
  if (!element) return nullptr;
  element->kind = XK_SPRING_LINEAR_DAMPER;
  element->second = second;
  element->axis1 = direction;
  element->damping = damping;
  // Without a second body the anchor is the body's position at this moment, in world space.
  if (!second) element->point2 = xk_DynObject_Of(lump)->dynamicsMatrix.t;
  return element;
}

// The two lumps must differ: copies go to the end of lump's list, so a walk over that same list
// would keep meeting them.
void xk_Spring_CopyFrom(Lump* templateLump, Lump* lump) {
  xkDynSpring** source = BodyList(templateLump);
  const xkDynObject* object = xk_DynObject_Of(lump);
  if (!source || !object) return;
  for (const xkDynSpring* from = *source; from; from = from->nextOfBody) {
    xkDynSpring* copy = xk_Spring_Create(lump);
    if (!copy) return;
    // The whole-struct assignment overwrites the links that creation has just set, so they are
    // saved here and put back after it.
    xkDynSpring* next = copy->next;
    xkDynSpring* nextOfBody = copy->nextOfBody;
    *copy = *from;
    copy->next = next;
    copy->nextOfBody = nextOfBody;
    copy->first = lump;
    if (from->second) copy->second = lump->parent;
  }
}

int xk_Spring_Delete(xkDynSpring* element) {
  // The search compares addresses only; the element's own fields are read once it is known to be
  // in the list.
  xkDynSpring* at = g_first;
  while (at && at != element) at = at->next;
  if (!at) return XK_SPRING_UNKNOWN;
  Unlink(&g_first, element, &xkDynSpring::next);
  if (xkDynSpring** own = BodyList(element->first)) Unlink(own, element, &xkDynSpring::nextOfBody);
  xk_Mem_Free(element);
  return 0;
}

void xk_Spring_DeleteAll(Lump* lump) {
  for (xkDynSpring* element = g_first; element;) {
    // Read before the delete, which frees the element.
    xkDynSpring* next = element->next;
    if (element->first == lump || element->second == lump) xk_Spring_Delete(element);
    element = next;
  }
}

void xk_Spring_Shutdown() {
  while (g_first) xk_Spring_Delete(g_first);
}

xkDynSpring* xk_Joint_FindBent(Lump* lump) {
  xkDynSpring** own = BodyList(lump);
  for (xkDynSpring* element = own ? *own : nullptr; element; element = element->nextOfBody) {
    if (element->bent) return element;
  }
  return nullptr;
}

}  // namespace XK
