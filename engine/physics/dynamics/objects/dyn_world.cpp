/*
 * Keeps the dynamics worlds it creates in a linked list, newest first.
 */
#include "engine/foundation/core/memory.h"
#include "engine/physics/dynamics/objects/dyn_object.h"

namespace XK {

namespace {
xkDynWorld* g_worlds = nullptr;
}

xkDynWorld* xk_DynWorld_Create() {
  auto* world = static_cast<xkDynWorld*>(xk_Mem_Alloc(sizeof(xkDynWorld), MEM_ZERO));
  if (!world) return nullptr;
  world->defaultParameters[2] = 0xFFFFFFFFu;
  world->next = g_worlds;
  if (g_worlds) g_worlds->previousLink = &world->next;
  g_worlds = world;
  // Holds the address of the pointer that leads here, g_worlds or a predecessor's next, so
  // unlinking the head needs no special case.
  world->previousLink = &g_worlds;
  return world;
}

void xk_DynWorld_Free(xkDynWorld* world) {
  if (!world) return;
  *world->previousLink = world->next;
  if (world->next) world->next->previousLink = world->previousLink;
  xk_Mem_Free(world);
}

xkDynWorld* xk_DynWorld_First() { return g_worlds; }

}  // namespace XK
