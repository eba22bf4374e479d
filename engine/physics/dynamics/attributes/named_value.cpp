/*
 * Keeps one global list of names bound to pointers, with entries from a pool and a private copy of
 * each name. The pointers are stored as given and are not freed here, so their targets must
 * outlive the entries.
 */
#include <cstring>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/physics/dynamics/objects/dynamics.h"

namespace {

struct NamedValue {
  char* name;
  void* value;
  NamedValue* next;
};

constexpr unsigned kPerBunch = 32;
int g_pool = 0;
NamedValue* g_head = nullptr;

}  // namespace

int xk_NamedValue_Register(const char* name, void* value) {
  if (!g_pool) g_pool = xk_Pool_Create(sizeof(NamedValue), kPerBunch, 1);
  auto* entry = g_pool ? static_cast<NamedValue*>(xk_Pool_Alloc(g_pool, XK::MEM_ZERO)) : nullptr;
  const size_t length = std::strlen(name) + 1;
  char* copy = entry ? static_cast<char*>(xk_Mem_Alloc(length, 0)) : nullptr;
  if (!copy) {
    xk_Mem_Free(entry);
    return XK::ERR_OUT_OF_MEMORY;
  }
  std::memcpy(copy, name, length);
  *entry = {copy, value, g_head};
  // New entries go in front, so registering a name twice makes the search return the later value
  // until the list is cleared.
  g_head = entry;
  return 0;
}

void* xk_NamedValue_Find(const char* name) {
  for (const NamedValue* entry = g_head; entry; entry = entry->next) {
    if (std::strcmp(entry->name, name) == 0) return entry->value;
  }
  return nullptr;
}

void xk_NamedValue_Clear() {
  // Names are separate allocations and must be freed before the pool that holds the entries goes.
  for (NamedValue* entry = g_head; entry; entry = entry->next) xk_Mem_Free(entry->name);
  g_head = nullptr;
  if (g_pool) xk_Pool_Destroy(g_pool);
  g_pool = 0;
}
