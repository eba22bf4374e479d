/*
 * Frees a global singly linked list head first and, on shutdown, its pool after it.
 */
#include "engine/physics/dynamics/objects/dyn_list.h"

#include "engine/foundation/core/memory.h"

namespace XK {

namespace {

xkDynListEntry* g_first = nullptr;
int g_pool = 0;

}  // namespace

void xk_DynList_Free() {
  while (xkDynListEntry* entry = g_first) {
    // The head moves on first: next cannot be read once the entry is freed.
    g_first = entry->next;
    xk_Mem_FreeIfSet(entry->data);
    xk_Mem_Free(entry);
  }
}

void xk_DynList_Shutdown() {
  xk_DynList_Free();
  if (g_pool) xk_Pool_Destroy(g_pool);
  g_pool = 0;
}

}  // namespace XK
