/*
 * Routes numbered settings to and from the fields of a dynamics object, its flag word and its face
 * cache, all through one pair of switches. The plain setter writes only the value, the override
 * form also marks the number in the object's mask, and the default forms read the world's table
 * and go through the same setter. Settings kept in the face cache are dropped while the object has
 * none, so the root lump, which creates the cache, has to be set before them. One face store, made
 * on demand, is shared by the worlds that ask for it.
 */
#include "engine/physics/dynamics/collision/collision_params.h"

#include <cstring>
#include <initializer_list>

#include "engine/foundation/core/fatal.h"
#include "engine/foundation/core/memory.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/dynamics/solver/phys_solver.h"

namespace XK {

namespace {

constexpr float kBoxGrowth = 0.015f;
xkDynFaceList* g_store = nullptr;

// Only the lowest bit of the value counts: 1 and 3 set the flag, 0 and 2 clear it.
void SetFlag(xkDynObject* object, uint32_t flag, uintptr_t value) {
  if (value & 1) object->physicsFlags |= flag;
  else object->physicsFlags &= ~flag;
}

uintptr_t Flag(const xkDynObject* object, uint32_t flag) { return (object->physicsFlags & flag) ? 1 : 0; }

// An object without a parent has nothing to share, so the value goes to the level flag instead.
// One with a parent borrows the cache of the topmost object of its hierarchy, and its level flag
// is cleared.
void ShareParentCache(xkDynObject* object, uintptr_t value) {
  if (!object->parent) {
    object->physicsFlags &= ~XK_PHYS_SHARE_PARENT_CACHE;
    SetFlag(object, XK_PHYS_LEVEL, value);
    return;
  }
  if (value) {
    // An object's own cache is never replaced by the shared one, as its pointer would be lost. An
    // object that already shares passes this test and fetches the top's cache again.
    if (object->faceCache && !(object->physicsFlags & XK_PHYS_SHARE_PARENT_CACHE)) {
      xk_ReportError("Can't use parents cache", "Object already has a cache");
      return;
    }
    xkDynObject* top = object->parent;
    while (top->parent) top = top->parent;
    object->faceCache = top->faceCache;
    object->physicsFlags |= XK_PHYS_SHARE_PARENT_CACHE;
  } else if (object->physicsFlags & XK_PHYS_SHARE_PARENT_CACHE) {
    // The cache belongs to the top object, so the pointer is dropped here and not freed.
    object->faceCache = nullptr;
    object->physicsFlags &= ~XK_PHYS_SHARE_PARENT_CACHE;
  }
  object->physicsFlags &= ~XK_PHYS_LEVEL;
}

// The floats are copied, so the caller's array need not outlive the call. With value 0 a shape
// reaching from -0.5 to 0.5 on an axis gets -0.515 to 0.515, and an object with no shape gets a
// box of zeros.
void SetBox(xkDynObject* object, uintptr_t value) {
  if (value) {
    std::memcpy(object->boundingBox, reinterpret_cast<const float*>(value), sizeof object->boundingBox);
  } else if (object->shape) {
    const xkBox& b = object->shape->bounds;
    const float box[6] = {b.min.x - kBoxGrowth, b.min.y - kBoxGrowth, b.min.z - kBoxGrowth,
                          b.max.x + kBoxGrowth, b.max.y + kBoxGrowth, b.max.z + kBoxGrowth};
    std::memcpy(object->boundingBox, box, sizeof box);
  } else {
    std::memset(object->boundingBox, 0, sizeof object->boundingBox);
  }
}

void SetMargins(xkDynFaceCache* cache, uintptr_t value) {
  if (value) {
    const auto* m = reinterpret_cast<const float*>(value);
    cache->margins = {{m[0], m[1], m[2]}, {m[3], m[4], m[5]}};
  } else {
    const float g = XK_FACE_CACHE_MARGIN;
    cache->margins = {{-g, -g, -g}, {g, g, g}};
  }
}

// A new face cache takes its settings from the world, whatever the override mask says.
void CreateCache(Lump* lump, xkDynObject* object) {
  object->faceCache = xk_DynFaceCache_Create(object);
  if (!object->faceCache) return;
  // Without a world each setting gets 0, which means the default margins and no store. The plain
  // setter is used, so the override mask stays as it was.
  const uintptr_t* defaults = object->world ? object->world->defaultParameters : nullptr;
  for (int number : {XK_COLL_CACHE_MARGINS, XK_COLL_CACHE_STORE, XK_COLL_LUMP_MASK, XK_COLL_LUMP_VALUE,
                     XK_COLL_MATERIAL_MASK, XK_COLL_MATERIAL_VALUE}) {
    SetCollisionParameter(number, lump, defaults ? defaults[number] : 0);
  }
}

void BadNumber() { xk_ReportError("SetCollisionParameter", "Unknown parameter"); }

// Guards the table lookups and the shifts by number, so it has to be tested before either.
bool Known(int number) { return number >= 0 && number < XK_DYN_PARAMETER_COUNT; }

}  // namespace

void SetCollisionParameter(int number, Lump* lump, uintptr_t value) {
  xkDynObject* object = xk_DynObject_Of(lump);
  if (!Known(number)) {
    BadNumber();
    return;
  }
  if (!object) return;
  // Null until a root lump is set. It may also be the cache of the hierarchy's top object, in
  // which case the cache settings below change it for every object sharing it.
  xkDynFaceCache* cache = object->faceCache;
  const auto word = static_cast<uint32_t>(value);
  switch (number) {
    case XK_COLL_STEP_FLAG: SetFlag(object, XK_PHYS_PARAM0, value); break;
    case XK_COLL_GROUP: object->collisionGroup = word; break;
    // Stored inverted, so a field of zero stands for a mask of all ones; a mask of 0xFFFFFFFE is
    // kept as 1.
    case XK_COLL_MASK: object->collisionMaskComplement = ~word; break;
    case XK_COLL_MATERIAL_MASK: if (cache) cache->materialMask = word; break;
    case XK_COLL_MATERIAL_VALUE: if (cache) cache->materialValue = word; break;
    case XK_COLL_LUMP_MASK: if (cache) cache->lumpMask = word; break;
    case XK_COLL_LUMP_VALUE: if (cache) cache->lumpValue = word; break;
    case XK_COLL_ROOT_LUMP:
      if (!cache && value) CreateCache(lump, object);
      // Read from the object again, because the local pointer was taken before the cache was
      // created and creation can fail. A root of 0 creates nothing, but on an existing cache it
      // clears the root and keeps the cache.
      if (object->faceCache) {
        object->faceCache->rootLump = reinterpret_cast<Lump*>(value);
        object->faceCache->valid = 0;
      }
      break;
    case XK_COLL_UNUSED: break;
    case XK_COLL_ROTATION_LOCKED: SetFlag(object, XK_PHYS_ROTATION_LOCKED, value); break;
    case XK_COLL_TRANSLATION_LOCKED: SetFlag(object, XK_PHYS_TRANSLATION_LOCKED, value); break;
    case XK_COLL_TOUCHING: object->touching = static_cast<uint8_t>(value); break;
    case XK_COLL_SHARE_PARENT_CACHE: ShareParentCache(object, value); break;
    case XK_COLL_BOUNDING_BOX: SetBox(object, value); break;
    case XK_COLL_CACHE_MARGINS: if (cache) SetMargins(cache, value); break;
    case XK_COLL_CACHE_STORE: if (cache) cache->list->store = reinterpret_cast<xkDynFaceList*>(value); break;
    case XK_COLL_NEVER_REST: SetFlag(object, XK_PHYS_NEVER_REST, value); break;
  }
}

int GetCollisionParameter(int number, Lump* lump, uintptr_t* out) {
  *out = 0;
  if (!Known(number)) {
    BadNumber();
    return 0;
  }
  xkDynObject* object = xk_DynObject_Of(lump);
  if (!object) return 0;
  xkDynFaceCache* cache = object->faceCache;
  switch (number) {
    case XK_COLL_STEP_FLAG: *out = Flag(object, XK_PHYS_PARAM0); break;
    case XK_COLL_GROUP: *out = object->collisionGroup; break;
    case XK_COLL_MASK: *out = ~object->collisionMaskComplement; break;
    case XK_COLL_MATERIAL_MASK: *out = cache ? cache->materialMask : 0; break;
    case XK_COLL_MATERIAL_VALUE: *out = cache ? cache->materialValue : 0; break;
    case XK_COLL_LUMP_MASK: *out = cache ? cache->lumpMask : 0; break;
    case XK_COLL_LUMP_VALUE: *out = cache ? cache->lumpValue : 0; break;
    case XK_COLL_ROOT_LUMP:
      if (cache) {
        // Reading the root lump also marks the cache for gathering again, so this read is not free
        // of side effects.
        cache->valid = 0;
        *out = reinterpret_cast<uintptr_t>(cache->rootLump);
      }
      break;
    case XK_COLL_UNUSED: break;
    case XK_COLL_ROTATION_LOCKED: *out = Flag(object, XK_PHYS_ROTATION_LOCKED); break;
    case XK_COLL_TRANSLATION_LOCKED: *out = Flag(object, XK_PHYS_TRANSLATION_LOCKED); break;
    case XK_COLL_TOUCHING: *out = object->touching; break;
    case XK_COLL_SHARE_PARENT_CACHE:
      *out = (object->physicsFlags & (XK_PHYS_LEVEL | XK_PHYS_SHARE_PARENT_CACHE)) ? 1 : 0;
      break;
    case XK_COLL_BOUNDING_BOX:
      // A box that was not overridden is worked out again on each read, so it follows the shape's
      // present bounds. The result points at the object's own floats, not at a copy.
      if (object->world && object->shape && !(object->parameterOverrides & (1u << number))) {
        xk_CollisionParam_ApplyDefault(lump, number);
      }
      *out = reinterpret_cast<uintptr_t>(object->boundingBox);
      break;
    case XK_COLL_CACHE_MARGINS: *out = cache ? reinterpret_cast<uintptr_t>(&cache->margins) : 0; break;
    case XK_COLL_CACHE_STORE: *out = cache ? reinterpret_cast<uintptr_t>(cache->list->store) : 0; break;
    case XK_COLL_NEVER_REST: *out = Flag(object, XK_PHYS_NEVER_REST); break;
  }
  return 0;
}

// The bit is set even when the setter has nowhere to keep the value, as with a cache setting on an
// object without a cache.
void xk_CollisionParam_SetOverride(Lump* lump, int number, uintptr_t value) {
  xkDynObject* object = xk_DynObject_Of(lump);
  if (object && Known(number)) object->parameterOverrides |= 1u << number;
  SetCollisionParameter(number, lump, value);
}

void xk_CollisionParam_SetRootLump(Lump* lump, Lump* root) {
  xk_CollisionParam_SetOverride(lump, XK_COLL_ROOT_LUMP, reinterpret_cast<uintptr_t>(root));
}

void xk_CollisionParam_ApplyDefault(Lump* lump, int number) {
  xkDynObject* object = xk_DynObject_Of(lump);
  if (object && object->world && Known(number)) SetCollisionParameter(number, lump, object->world->defaultParameters[number]);
}

void xk_CollisionParam_ApplyDefaults(Lump* lump) {
  xkDynObject* object = xk_DynObject_Of(lump);
  if (!object) return;
  // Ascending order matters for a new object: 3 to 6 find no cache and do nothing, then 7 may
  // create one, which fills them from the world, and 14 and 15 then find it in place.
  for (int number = 0; number < XK_DYN_PARAMETER_COUNT; ++number) {
    if (!(object->parameterOverrides & (1u << number))) xk_CollisionParam_ApplyDefault(lump, number);
  }
}

// Only an override is carried over, and it becomes an override on the target; otherwise the target
// takes the default of its own world, not the source's. Boxes and margins travel as pointers into
// the source, but the setter copies their floats, so the two objects stay independent.
void xk_CollisionParam_Copy(Lump* from, int number, Lump* to) {
  const xkDynObject* source = xk_DynObject_Of(from);
  if (source && Known(number) && (source->parameterOverrides & (1u << number))) {
    uintptr_t value;
    GetCollisionParameter(number, from, &value);
    xk_CollisionParam_SetOverride(to, number, value);
  } else {
    xk_CollisionParam_ApplyDefault(to, number);
  }
}

void xk_CollisionParam_SetWorldStore(xkDynWorld* world, xkDynFaceList* store) {
  // Written before the walk, because applying the default to each object reads it back from this
  // table.
  world->defaultParameters[XK_COLL_CACHE_STORE] = reinterpret_cast<uintptr_t>(store);
  for (xkDynObject* top = world->firstActive; top; top = top->next) {
    for (xkDynObject* object = top; object; object = xk_PhysSolver_NextInHierarchy(object, top)) {
      if (!(object->parameterOverrides & (1u << XK_COLL_CACHE_STORE))) xk_CollisionParam_ApplyDefault(object->lump, XK_COLL_CACHE_STORE);
    }
  }
}

// If the store could not be made the default stays 0, so a later call tries again.
void xk_CollisionParam_EnsureWorldStore(xkDynWorld* world) {
  if (!world->defaultParameters[XK_COLL_CACHE_STORE]) xk_CollisionParam_SetWorldStore(world, xk_CacheStore_Get());
}

xkDynFaceList* xk_CacheStore_Get() {
  if (!g_store) g_store = xk_DynFaceList_Create(XK_CACHE_STORE_FACES);
  return g_store;
}

// World defaults and face caches keep plain pointers to this store and are not cleared here, so
// none of them may use it afterwards. The next request makes a new store.
void xk_CacheStore_Free() {
  xk_DynFaceList_Free(g_store);
  g_store = nullptr;
}

}  // namespace XK
