/*
 * Keeps the physics cars in a singly linked list threaded through their own records, with the head
 * and the part pool's handle as the shared state. Lookups and MarkAll walk that list from the
 * newest vehicle. Parts hang off each vehicle in a list of their own, whose entries belong to the
 * pool.
 */
#include "engine/physics/dynamics/objects/vehicles.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"

namespace XK {

namespace {

constexpr unsigned kPartsPerBunch = 32;

xkVehicle* g_first = nullptr;
int g_partPool = 0;

bool StartsWith(const char* name, const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; }

}  // namespace

// The vehicle must not already be listed: adding the head again would link it to itself and the
// walks would not end.
void xk_Vehicle_Add(xkVehicle* vehicle) {
  vehicle->next = g_first;
  g_first = vehicle;
}

xkVehicle* xk_Vehicle_First() { return g_first; }

xkVehicle* xk_Vehicle_OfLump(const Lump* lump) {
  for (xkVehicle* v = g_first; v; v = v->next) {
    if (v->lump == lump) return v;
  }
  return nullptr;
}

void xk_Vehicle_ClearList() { g_first = nullptr; }

xkVehiclePart* xk_Vehicle_AddPart(xkVehicle* vehicle, Lump* lump) {
  if (!g_partPool) g_partPool = xk_Pool_Create(sizeof(xkVehiclePart), kPartsPerBunch, 1);
  auto* part = g_partPool ? static_cast<xkVehiclePart*>(xk_Pool_Alloc(g_partPool, MEM_ZERO)) : nullptr;
  if (!part) {
    xk_SetLastError(ERR_OUT_OF_MEMORY);
    return nullptr;
  }
  part->lump = lump;
  part->next = vehicle->parts;
  vehicle->parts = part;
  return part;
}

void xk_Vehicle_DestroyPartPool() {
  // Only listed vehicles have their part pointers reset, so the pool has to go before the list is
  // cleared.
  for (xkVehicle* v = g_first; v; v = v->next) v->parts = nullptr;
  if (g_partPool) xk_Pool_Destroy(g_partPool);
  g_partPool = 0;
}

void xk_Vehicle_MarkAll() {
  for (xkVehicle* v = g_first; v; v = v->next) v->marked = 1;
}

void xk_Vehicle_SetMass(xkVehicle* vehicle, float mass) {
  xkDynObject* body = xk_DynObject_Of(vehicle->lump);
  if (!body) return;
  mass = std::max(mass, XK_VEHICLE_LEAST_MASS);
  // Taken from the old mass before it is overwritten: 1000 to 1500 gives 1.5 for moments and wheel
  // mass alike. A body without mass keeps its moments.
  const float scale = body->mass > 0.0f ? mass / body->mass : 1.0f;
  xkV3 moments = body->moments;
  xk_V3_Scale(&moments, scale);
  xk_DynObject_WriteAttr(body, XK_LUMP_ATTR_MASS, &mass);
  xk_DynObject_WriteAttr(body, XK_LUMP_ATTR_MOMENTS, &moments);
  vehicle->wheelMass *= scale;
}

bool xk_Vehicle_IsBodyPart(const char* name) {
  return !(StartsWith(name, "LIT") || StartsWith(name, "spoiler") || StartsWith(name, "flame") ||
           std::strcmp(name, "nose") == 0);
}

// The box must hold valid bounds on entry, since it only ever grows; a count of 0 leaves it alone.
void xk_Vehicle_AddBounds(xkBox* box, const xkV3* vertices, int count) {
  for (int i = 0; i < count; ++i) {
    const xkV3& v = vertices[i];
    box->min = {std::min(box->min.x, v.x), std::min(box->min.y, v.y), std::min(box->min.z, v.z)};
    box->max = {std::max(box->max.x, v.x), std::max(box->max.y, v.y), std::max(box->max.z, v.z)};
  }
}

}  // namespace XK
