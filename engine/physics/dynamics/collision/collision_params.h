#pragma once
// Collision parameters: the 17 numbered settings that say how a dynamics object collides (step
// flags, collision group and mask, its face cache and that cache's settings, its bounding box,
// the shared cache store). A world keeps a default for each; an object takes its world's
// defaults except where a parameter was set on the object itself (its override mask).
//
// Values are words as wide as a pointer: parameters 7, 13, 14 and 15 carry pointers (the root
// lump, two boxes of six floats, the cache store). Main thread.

#include <cstdint>

struct xkDynFaceList;

namespace XK {

class Lump;
struct xkDynWorld;

enum : int {
  XK_COLL_STEP_FLAG = 0,        // physics flag 0x80
  XK_COLL_GROUP = 1,
  XK_COLL_MASK = 2,             // kept as its complement
  XK_COLL_MATERIAL_MASK = 3,    // the face cache's material mask
  XK_COLL_MATERIAL_VALUE = 4,
  XK_COLL_LUMP_MASK = 5,        // the face cache's lump mask
  XK_COLL_LUMP_VALUE = 6,
  XK_COLL_ROOT_LUMP = 7,        // creates the face cache; marks it for gathering again
  XK_COLL_UNUSED = 8,
  XK_COLL_ROTATION_LOCKED = 9,
  XK_COLL_TRANSLATION_LOCKED = 10,
  XK_COLL_TOUCHING = 11,
  XK_COLL_SHARE_PARENT_CACHE = 12,
  XK_COLL_BOUNDING_BOX = 13,    // six floats, or 0: the shape's bounds grown by 0.015
  XK_COLL_CACHE_MARGINS = 14,   // six floats, or 0: the default margins
  XK_COLL_CACHE_STORE = 15,
  XK_COLL_NEVER_REST = 16,
};

// Faces in the shared cache store.
inline constexpr int XK_CACHE_STORE_FACES = 1000;

// Sets one parameter on the object (the override mask is left alone). An unknown number is a
// fatal report "Unknown parameter" titled "SetCollisionParameter".
void SetCollisionParameter(int number, Lump* lump, uintptr_t value);
// Writes the parameter's value to out; returns 0.
int GetCollisionParameter(int number, Lump* lump, uintptr_t* out);

void xk_CollisionParam_SetOverride(Lump* lump, int number, uintptr_t value);
// The override form of the root lump parameter.
void xk_CollisionParam_SetRootLump(Lump* lump, Lump* root);
void xk_CollisionParam_ApplyDefault(Lump* lump, int number);
// Every parameter whose override bit is clear, in ascending order.
void xk_CollisionParam_ApplyDefaults(Lump* lump);
void xk_CollisionParam_Copy(Lump* from, int number, Lump* to);
void xk_CollisionParam_SetWorldStore(xkDynWorld* world, xkDynFaceList* store);
// Gives the world the shared store when its default is unset.
void xk_CollisionParam_EnsureWorldStore(xkDynWorld* world);
// The shared cache store, made on first use (null when memory fails).
xkDynFaceList* xk_CacheStore_Get();
// Frees the shared store (dynamics shut-down).
void xk_CacheStore_Free();

}  // namespace XK
