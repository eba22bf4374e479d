/*
 * Exercises the numbered collision parameters of a body: setting and reading them through its
 * lump, inheriting them from the world's defaults, and passing a cache store from the world to its
 * bodies. Values travel as pointer-sized words, so one interface carries masks, flags and
 * addresses. Some settings live on the body and others on its face cache, which exists only after
 * a root lump is set, so the order of calls decides what can be read back.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/physics/dynamics/tests/phys_errors_fixture.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

xkM34 At(float y) {
  xkM34 m = *xk_M34_GetIdentity();
  m.t = {0, y, 0};
  return m;
}

// Reads one parameter and expects the getter to report success with 0. The value starts at 0, so a
// getter that writes nothing yields 0.
uintptr_t Get(int number, Lump* lump) {
  uintptr_t value = 0;
  EXPECT_EQ(GetCollisionParameter(number, lump, &value), 0);
  return value;
}

TEST(CollisionParams, SettersKeepTheirWordsAndGettersReadThemBack) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, At(1));
  Lump* lump = box->lump;
  SetCollisionParameter(XK_COLL_MASK, lump, 0x0F);
  EXPECT_EQ(Get(XK_COLL_MASK, lump), 0x0Fu);
  // The mask is held inverted: 0x0F is stored as 0xFFFFFFF0, and the getter turns it back. A
  // stored 0 therefore means a mask of all ones.
  EXPECT_EQ(box->collisionMaskComplement, 0xFFFFFFF0u);
  SetCollisionParameter(XK_COLL_ROTATION_LOCKED, lump, 1);
  EXPECT_TRUE(box->physicsFlags & XK_PHYS_ROTATION_LOCKED);
  EXPECT_EQ(Get(XK_COLL_ROTATION_LOCKED, lump), 1u);

  // The box of 0 is the shape's bounds grown by 0.015.
  SetCollisionParameter(XK_COLL_BOUNDING_BOX, lump, 0);
  // For this parameter the word is the address of the box's floats.
  const float* b = reinterpret_cast<const float*>(Get(XK_COLL_BOUNDING_BOX, lump));
  EXPECT_FLOAT_EQ(b[0], -0.515f);
  EXPECT_FLOAT_EQ(b[4], 0.515f);

  // Cache settings wait for a cache; a top-level object sharing its parent's cache takes the
  // level flag and keeps its own.
  SetCollisionParameter(XK_COLL_LUMP_MASK, lump, 7);
  // The body has no cache yet, so the 7 does not show and the getter gives 0.
  EXPECT_EQ(Get(XK_COLL_LUMP_MASK, lump), 0u);
  SetCollisionParameter(XK_COLL_SHARE_PARENT_CACHE, lump, 1);
  EXPECT_TRUE(box->physicsFlags & XK_PHYS_LEVEL);
  EXPECT_EQ(Get(XK_COLL_SHARE_PARENT_CACHE, lump), 1u);
  EXPECT_EQ(box->faceCache, nullptr);

  // A body linked into its world takes the world's defaults.
  box->world->defaultParameters[XK_COLL_GROUP] = 6;
  xkDynObject* second = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, At(3));
  EXPECT_EQ(second->collisionGroup, 6u);
  EXPECT_EQ(Get(XK_COLL_MASK, second->lump), 0xFFFFFFFFu);
}

TEST(CollisionParams, ARootLumpMakesTheCacheFromTheWorldsDefaults) {
  Lump root;  // outlives the body whose cache gathers from it
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, At(1));
  xkDynWorld* world = box->world;
  // The mask and value defaults must be in place before the root lump is set, since that call
  // makes the cache and fills it from them.
  world->defaultParameters[XK_COLL_LUMP_MASK] = 0x30;
  world->defaultParameters[XK_COLL_LUMP_VALUE] = 0x10;
  xk_CollisionParam_SetRootLump(box->lump, &root);
  ASSERT_NE(box->faceCache, nullptr);
  EXPECT_EQ(box->faceCache->rootLump, &root);
  EXPECT_EQ(box->faceCache->lumpMask, 0x30u);
  EXPECT_EQ(box->faceCache->lumpValue, 0x10u);
  EXPECT_EQ(box->faceCache->margins.max.x, XK_FACE_CACHE_MARGIN);
  EXPECT_EQ(box->faceCache->margins.min.z, -XK_FACE_CACHE_MARGIN);
  // The first step gives the world the shared store and every cache without its own.
  EXPECT_EQ(box->faceCache->list->store, nullptr);
  sandbox.Step(1);
  EXPECT_EQ(box->faceCache->list->store, xk_CacheStore_Get());

  // Defaults come back only where nothing was set on the object.
  world->defaultParameters[XK_COLL_GROUP] = 4;
  // A default of 0 would clear the root lump if it were applied; the object's own setting has to
  // win.
  world->defaultParameters[XK_COLL_ROOT_LUMP] = 0;
  xk_CollisionParam_ApplyDefaults(box->lump);
  EXPECT_EQ(box->collisionGroup, 4u);
  EXPECT_EQ(box->faceCache->rootLump, &root);
  EXPECT_EQ(Get(XK_COLL_ROOT_LUMP, box->lump), reinterpret_cast<uintptr_t>(&root));
  // Applying the defaults also leaves the cache's contents marked as not valid.
  EXPECT_EQ(box->faceCache->valid, 0u);
}

TEST(CollisionParams, AWorldStoreReachesTheChildBodiesToo) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* root = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, At(3));
  xkDynObject* child = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, At(1));
  // The child leaves the world before it is attached, and from then on it is reached through its
  // parent.
  ASSERT_EQ(xk_DynObject_RemoveFromWorld(child->lump), 0);
  // Clearing the store first means that the one read at the end comes from the later call.
  xk_CollisionParam_SetWorldStore(root->world, nullptr);
  Lump scene;
  // Both bodies need a root lump, as that gives each of them a cache to hold the store.
  for (xkDynObject* body : {root, child}) SetCollisionParameter(XK_COLL_ROOT_LUMP, body->lump, reinterpret_cast<uintptr_t>(&scene));
  ASSERT_EQ(xk_DynObject_AttachChild(root->lump, child->lump), 0);
  xk_DynObject_SetMechanicsFlags(child->lump, XK_MECH_SIMULATED);
  ASSERT_EQ(child->parent, root);
  xkDynFaceList* store = xk_CacheStore_Get();
  xk_CollisionParam_SetWorldStore(root->world, store);
  EXPECT_EQ(Get(XK_COLL_CACHE_STORE, root->lump), reinterpret_cast<uintptr_t>(store));
  EXPECT_EQ(Get(XK_COLL_CACHE_STORE, child->lump), reinterpret_cast<uintptr_t>(store));
}

TEST(CollisionParams, SteppingTheWorldsGivesAWorldWithoutBodiesItsStore) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* still = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, At(3));
  // This takes the only body off the world's active list, so the step meets a world with nothing
  // to move.
  xk_DynObject_SetMechanicsFlags(still->lump, XK_MECH_SUMMARISE);
  ASSERT_EQ(still->world->firstActive, nullptr);
  xk_CollisionParam_SetWorldStore(still->world, nullptr);
  xk_Mechanics_StepWorlds();
  EXPECT_EQ(still->world->defaultParameters[XK_COLL_CACHE_STORE], reinterpret_cast<uintptr_t>(xk_CacheStore_Get()));
}

TEST(CollisionParams, AnUnknownNumberIsAFatalReport) {
  {
    // Declared before the sandbox, so it is destroyed after it and still records during the
    // sandbox's teardown. The recorded text is static and can be read once the scope has closed.
    const PhysErrors errors;
    PhysSandbox sandbox;
    xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, At(1));
    // The parameter count itself serves as the number that no parameter has.
    SetCollisionParameter(XK_DYN_PARAMETER_COUNT, box->lump, 1);
  }
  EXPECT_NE(PhysErrors::fatal.find("SetCollisionParameter"), std::string::npos);
  EXPECT_NE(PhysErrors::fatal.find("Unknown parameter"), std::string::npos);
}

}  // namespace
}  // namespace XK
