#include "engine/physics/dynamics/objects/pool_service.h"

#include "engine/maths/box.h"
#include "engine/physics/collgeom.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dyn_pool.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

constexpr float kFallDrop = 1000.0f;

bool RecentlyFrozenHistory(const xkDynObject& record) {
  return record.atRest && (record.mechanicsFlags & XK_MECH_NET_HISTORY) &&
         xk_Mechanics_ClockMs() - record.restTime < XK_DYN_KEEP_FROZEN_MS;
}

// The world box the record is kept by: the step's swept box of a simulated body, else its shape's
// box where it stands; the box of its lump's collision geometry joins it, or stands alone.
xkBox ServiceBox(const xkDynObject& record) {
  xkBox box = {{3.4e38f, 3.4e38f, 3.4e38f}, {-3.4e38f, -3.4e38f, -3.4e38f}};
  const auto* geometry = (record.lump->flags & XK_LUMP_FLAG_HAS_COLLISION)
                             ? static_cast<const xkCollGeom*>(record.lump->collisionData)
                             : nullptr;
  if (!geometry || !(record.physicsFlags & XK_PHYS_GEOMETRY_BOX)) {
    if (record.mechanicsFlags & XK_MECH_SIMULATED) box = record.step.sweptBox;
    else if (record.shape) xk_Box_Transform(&box, record.shape->bounds, record.dynamicsMatrix);
  }
  if (geometry) {
    xkBox placed;
    xk_Box_Transform(&placed, geometry->bounds, record.dynamicsMatrix);
    xk_Box_UnionInPlace(&box, placed);
  }
  return box;
}

// A body keeps the box when its built cache covers it and it is awake or its faces are still
// there; a frozen body whose faces were overwritten gathers again instead.
bool KeepsBox(xkDynObject* body, const xkBox& box) {
  xkDynFaceCache* cache = body->faceCache;
  if (!cache || !cache->valid) return false;
  xkBox local;
  xk_Box_Transform(&local, box, cache->gatherInverse);
  if (!xk_Box_Overlaps(local, cache->gatherBox)) return false;
  if (!body->atRest || xk_DynFaceList_IsValid(cache->list)) return true;
  cache->valid = 0;
  return false;
}

// The body, or the first of its simulated descendants (depth first), that keeps the box.
const xkDynObject* Keeper(xkDynObject* body, const xkBox& box) {
  if (KeepsBox(body, box)) return body;
  for (xkDynObject* child = body->firstChild; child; child = child->next) {
    if (const xkDynObject* keeper = Keeper(child, box)) return keeper;
  }
  return nullptr;
}

void RebuildRingCaches(xkDynObject* record) {
  xk_DynObject_EachInIsland(record, [](xkDynObject* member) {
    if (member->faceCache) member->faceCache->valid = 0;
  });
}

}  // namespace

bool xk_DynPool_FrozenAndSettled(const xkDynObject& object) {
  return object.atRest &&
         !xk_DynObject_AnyInIsland(&object, [](const xkDynObject* member) { return member->step.bounceRecords > 0; });
}

void xk_DynPool_ServiceRecord(xkDynObject* record, xkDynPool* pool) {
  if (!record->lump || record->parentLump || (record->physicsFlags & XK_PHYS_SERVICE_SKIPS)) return;
  if (record->dynamicsMatrix.t.y < XK_DYN_KILL_HEIGHT) {
    if (RecentlyFrozenHistory(*record)) return;
    record->lump->local.t.y -= kFallDrop;
    xk_DynPool_Unbind(record, pool);
    return;
  }
  if (!xk_DynPool_FrozenAndSettled(*record) || RecentlyFrozenHistory(*record)) return;
  const xkBox box = ServiceBox(*record);
  const bool hasKind = xk_DynPool_Kind(xk_DynPool_KindIndex(record->lump)) != nullptr;
  bool keptBySettled = false;
  for (xkDynObject* other = record->world ? record->world->firstActive : nullptr; other; other = other->next) {
    if (other == record) continue;
    const xkDynObject* keeper = Keeper(other, box);
    if (!keeper) continue;
    if (!hasKind || !xk_DynPool_FrozenAndSettled(*keeper)) return;
    keptBySettled = true;
  }
  if (keptBySettled) RebuildRingCaches(record);
  else xk_DynPool_Unbind(record, pool);
}

}  // namespace XK
