/*
 * Binds pooled bodies from template bodies and checks what a record takes from its template, what
 * it only borrows, and what is given back on unbinding. The fixture builds the templates first,
 * then Define registers kinds that point at them, KindLump makes lumps of a kind, and each test
 * binds such lumps with xk_DynPool_BindTree. The templates stay in use after a bind, so the tests
 * look at them as well as at the record: a borrowed joint or limit has to come through unbinding
 * unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dyn_pool.h"
#include "engine/physics/dynamics/objects/dynamics.h"
#include "engine/physics/dynamics/joints/joint_limits.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/dynamics/media/media.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/physics/dynamics/joints/springs.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

// kPost, kBarePost and kCached all use postTemplate; they differ in whether the world joint is
// copied and whether a face cache parameter is set, so a difference between their records comes
// from the kind and not from the template.
constexpr int kStand = 1, kBob = 2, kPost = 3, kBarePost = 4, kCached = 5;

// Pooled bodies bound from templates: a stand held still by its world joint, a bob that hangs
// from the stand, and a post held by a breakable world joint.
class PoolBindTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox.ok());
    ASSERT_EQ(xk_DynPool_Create(1, 4), 0);
    standTemplate = Template({0, 5, 0});
    xkDynJoint* fixed;
    // A null parent asks for the joint to the world; with both its kinds set to 3 the joint's kind
    // word reads 0x303, which a later test expects to find untouched on the template.
    ASSERT_EQ(xk_Joint_Get(nullptr, standTemplate, &fixed), 3);
    fixed->translationalKind = fixed->rotationalKind = 3;
    bobTemplate = Template({0, 3, 0});
    ASSERT_EQ(xk_DynObject_AttachChild(standTemplate, bobTemplate), 0);
    ASSERT_NE(xk_Spring_CreateLinearDamper(bobTemplate, standTemplate, {1, 0, 0}, 0.01f), nullptr);
    postTemplate = Template({0, 0, 0});
    xk_Joint_SetTranslationalKind(postTemplate, nullptr, 3);
    xkDynJoint* held = xk_Joint_Find(postTemplate, nullptr);
    // One unit above the post's origin, so a post bound at (4, 0, 0) gets a world anchor with x 4
    // and y 1.
    held->anchorOnBody = {0, 1, 0};
    ASSERT_NE(xk_Joint_AddLimit(held, XK_LIMIT_CONE), nullptr);

    Define(kStand, standTemplate, XK_KIND_COPY_WORLD_JOINT);
    // Define returns the stored kind, so fields it does not take as arguments are set afterwards.
    // A centre one unit below the origin, where the joint holds the bob, gives gravity a lever to
    // swing it by.
    Define(kBob, bobTemplate, XK_KIND_COPY_CENTRE)->centreOfMass = {0, -1, 0};
    Define(kPost, postTemplate, XK_KIND_COPY_WORLD_JOINT);
    Define(kBarePost, postTemplate, 0);
    Define(kCached, postTemplate, 0)->faceCacheParameter = reinterpret_cast<uintptr_t>(standTemplate);
  }
  void TearDown() override {
    // All lumps leave dynamics while their tree is still whole; only then are the links cut, so
    // that the vector can delete parent and child separately.
    for (auto& lump : lumps) xk_Dynamics_RemoveLump(lump.get());
    for (auto& lump : lumps) Lump_Unlink(lump.get());  // each lump is deleted on its own
  }

  // A template body (in no world) of the sandbox's box shape.
  Lump* Template(const xkV3& at) {
    xkDynObject* body = sandbox.AddBox({0.2f, 0.2f, 0.2f}, 1.0f, xk_Sandbox_Pose(at.x, at.y, at.z));
    xk_DynObject_RemoveFromWorld(body->lump);
    return body->lump;
  }

  xkDynPoolKind* Define(int index, Lump* source, uint32_t options) {
    xkDynPoolKind kind = {};
    kind.templateLump = source;
    kind.options = options | XK_KIND_COPY_MOMENTS;
    kind.pool = 1;
    kind.world = xk_Mechanics_DefaultWorld();
    kind.mechanicsFlags = XK_MECH_SIMULATED | XK_MECH_DRIVEN;
    kind.shape = xk_DynObject_Of(source)->shape;
    kind.mass = 1.0f;
    kind.moments = {0.05f, 0.05f, 0.05f};
    EXPECT_EQ(xk_DynPool_DefineKind(index, kind), 0);
    return xk_DynPool_Kind(index);
  }

  Lump* KindLump(int kind, const xkV3& at, Lump* parent = nullptr) {
    lumps.push_back(std::make_unique<Lump>());
    Lump* lump = lumps.back().get();
    lump->local.t = at;
    if (parent) Lump_AttachToParent(lump, parent);
    EXPECT_EQ(xk_DynPool_SetLumpKind(lump, kind), 0);
    return lump;
  }

  PhysSandbox sandbox;
  Lump* standTemplate = nullptr;
  Lump* bobTemplate = nullptr;
  Lump* postTemplate = nullptr;
  std::vector<std::unique_ptr<Lump>> lumps;
};

int SpringsOf(const Lump* lump) {
  int count = 0;
  for (const xkDynSpring* s = xk_Spring_First(); s; s = s->next) count += (s->first == lump || s->second == lump);
  return count;
}

TEST_F(PoolBindTest, JointedChildBindsItsParentFirstAndSwingsFromIt) {
  Lump* stand = KindLump(kStand, {0, 5, 0});
  Lump* bob = KindLump(kBob, {0, -2, 0}, stand);
  stand->dynamicsWord |= uint32_t{XK_POOL_BIND_CHILDREN} << 16;
  // Only the bob is asked for; the stand has to gain a record too, since the bob's joint needs a
  // parent body.
  ASSERT_EQ(xk_DynPool_BindTree(bob, nullptr), XK_BIND_BOUND);
  xkDynObject* s = xk_DynObject_Of(stand);
  xkDynObject* b = xk_DynObject_Of(bob);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->parentLump, stand);
  EXPECT_EQ(b->parentJoint, xk_DynObject_Of(bobTemplate)->parentJoint);
  EXPECT_EQ(b->jointOwnership, XK_JOINT_BORROWED_PARENT);
  EXPECT_EQ(b->atRest, s->atRest);
  EXPECT_EQ(SpringsOf(bob), 1);

  sandbox.SetGravity(b, {0, -9.81f, 0});
  for (xkDynObject* body : {s, b}) body->physicsFlags |= XK_PHYS_NEVER_REST;
  sandbox.Place(s, s->dynamicsMatrix, {}, {});
  // Tilts the bob by 30 degrees about its own origin, which stays at height 3: the centre of mass
  // starts sin 30 = 0.5 to one side.
  sandbox.Place(b, xk_Sandbox_Pose(0, 3, 0, 30.0f), {}, {});
  float least = 0.0f, most = 0.0f;
  for (int tick = 0; tick < 100; ++tick) {
    sandbox.Step(1);
    xkV3 centre;
    xk_M34_TransformPoint(&centre, b->centreOfMass, b->dynamicsMatrix);
    least = std::fmin(least, centre.x);
    most = std::fmax(most, centre.x);
    ASSERT_NEAR(b->dynamicsMatrix.t.x, 0.0f, 0.01f) << tick;
    ASSERT_NEAR(b->dynamicsMatrix.t.y, 3.0f, 0.01f) << tick;
    ASSERT_NEAR(s->dynamicsMatrix.t.y, 5.0f, 1e-5f) << tick;
  }
  // The centre started 0.5 out, so passing 0.4 on both sides proves a swing through the middle and
  // leaves room for the damper's loss.
  EXPECT_GT(most, 0.4f);
  EXPECT_LT(least, -0.4f);

  EXPECT_EQ(xk_DynPool_UnbindTree(stand), XK_UNBIND_DONE);
  EXPECT_EQ(SpringsOf(bob), 0);
  EXPECT_EQ(SpringsOf(bobTemplate), 1);
  EXPECT_EQ(xk_Joint_KindWord(*xk_DynObject_Of(bobTemplate)->parentJoint), XK_JOINT_PARENT_KIND);
}

TEST_F(PoolBindTest, FixedWorldJointBecomesTheLocksAndTheTemplateKeepsIt) {
  Lump* stand = KindLump(kStand, {0, 5, 0});
  ASSERT_EQ(xk_DynPool_BindTree(stand, nullptr), XK_BIND_BOUND);
  const xkDynObject* s = xk_DynObject_Of(stand);
  // Both kinds at 3 leave no freedom, so the joint is turned into two lock flags and the record
  // holds no joint to give back.
  EXPECT_EQ(s->worldJoint, nullptr);
  EXPECT_EQ(s->jointOwnership, 0u);
  EXPECT_TRUE(s->physicsFlags & XK_PHYS_ROTATION_LOCKED);
  EXPECT_TRUE(s->physicsFlags & XK_PHYS_TRANSLATION_LOCKED);
  EXPECT_EQ(xk_Joint_KindWord(*xk_DynObject_Of(standTemplate)->worldJoint), 0x303);
}

TEST_F(PoolBindTest, ABoundBodyTakesItsKindsMechanicsFlagsInPlaceOfItsWorlds) {
  xkDynWorld* world = xk_Mechanics_DefaultWorld();
  const uint32_t before = world->defaultMechanicsFlags;
  // Chosen to differ both ways from the kind's flags: DRIVEN is missing, SUMMARISE and NOTIFY are
  // extra, so using the world's flags or merging the two would show.
  world->defaultMechanicsFlags = XK_MECH_SIMULATED | XK_MECH_SUMMARISE | XK_MECH_NOTIFY;
  Lump* post = KindLump(kBarePost, {0, 0, 0});
  // EXPECT and not ASSERT, so that a failed bind still reaches the line that restores the world's
  // flags.
  EXPECT_EQ(xk_DynPool_BindTree(post, nullptr), XK_BIND_BOUND);
  world->defaultMechanicsFlags = before;
  ASSERT_NE(xk_DynObject_Of(post), nullptr);
  EXPECT_EQ(xk_DynObject_Of(post)->mechanicsFlags, XK_MECH_SIMULATED | XK_MECH_DRIVEN);
}

TEST_F(PoolBindTest, WorldJointIsBorrowedOrCopiedAndGivenBackWhole) {
  Lump* post = KindLump(kPost, {4, 0, 0});
  const xkDynJoint* lent = xk_DynObject_Of(postTemplate)->worldJoint;
  const xkJointLimit* limit = lent->limits;

  // A record without a world joint borrows the template's: the body cannot take its limits away.
  ASSERT_EQ(xk_DynPool_BindTree(post, nullptr), XK_BIND_BOUND);
  xkDynObject* record = xk_DynObject_Of(post);
  EXPECT_EQ(record->worldJoint, lent);
  EXPECT_EQ(record->jointOwnership, XK_JOINT_BORROWED_WORLD);
  EXPECT_FLOAT_EQ(record->worldAnchor.x, 4.0f);
  EXPECT_FLOAT_EQ(record->worldAnchor.y, 1.0f);
  xk_Joint_RemoveWorldLimits(post);
  EXPECT_EQ(lent->limits, limit);
  EXPECT_EQ(xk_DynPool_UnbindTree(post), XK_UNBIND_DONE);
  EXPECT_EQ(record->worldJoint, nullptr);
  EXPECT_EQ(record->jointOwnership, 0u);

  // The same record bound for a kind that copies no joint is given one of its own.
  Lump* bare = KindLump(kBarePost, {0, 0, 0});
  ASSERT_EQ(xk_DynPool_BindTree(bare, nullptr), XK_BIND_BOUND);
  // The rest of the test depends on getting the same record: the joint made below stays with it
  // between bindings.
  ASSERT_EQ(xk_DynObject_Of(bare), record);
  EXPECT_EQ(record->worldJoint, nullptr);
  xkDynJoint* own;
  ASSERT_EQ(xk_Joint_Get(nullptr, bare, &own), 3);
  EXPECT_EQ(xk_DynPool_UnbindTree(bare), XK_UNBIND_DONE);

  // Bound again, its own joint takes a copy of the template's and shares only its limits.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(xk_DynPool_BindTree(post, nullptr), XK_BIND_BOUND);
    ASSERT_EQ(xk_DynObject_Of(post), record);
    EXPECT_EQ(record->worldJoint, own);
    EXPECT_EQ(xk_Joint_KindWord(*own), 3);
    EXPECT_EQ(own->limits, limit);
    EXPECT_EQ(record->jointOwnership, XK_JOINT_BORROWED_WORLD_LIMITS);
    EXPECT_FLOAT_EQ(record->worldAnchor.y, 1.0f);
    // The first round leaves the shared limits for unbinding to drop, the second drops them
    // beforehand; neither may reach the template's list.
    if (round == 1) xk_Joint_RemoveWorldLimits(post);
    EXPECT_EQ(xk_DynPool_UnbindTree(post), XK_UNBIND_DONE);
    EXPECT_EQ(record->worldJoint, own);
    // The record's own joint stays but lets go of the limits; if kept, the pointer would still
    // lead to the template's limits.
    EXPECT_EQ(own->limits, nullptr);
    EXPECT_EQ(record->jointOwnership, 0u);
  }
  EXPECT_EQ(lent->limits, limit);
  EXPECT_EQ(limit->kind, XK_LIMIT_CONE);
}

TEST_F(PoolBindTest, ABoundBodyKeepsItsFaceCacheAndWhatItsLumpRemembers) {
  Lump* lump = KindLump(kCached, {0, 0, 0});
  ASSERT_EQ(xk_DynPool_BindTree(lump, nullptr), XK_BIND_BOUND);
  xkDynObject* record = xk_DynObject_Of(lump);
  xkDynFaceCache* cache = record->faceCache;
  ASSERT_NE(cache, nullptr);
  // The kind's face cache parameter, an address stored as an integer, arrives as the cache's root
  // lump.
  EXPECT_EQ(cache->rootLump, standTemplate);
  // << binds tighter than &, so this tests the single bit numbered XK_COLL_ROOT_LUMP.
  EXPECT_TRUE(record->parameterOverrides & 1u << XK_COLL_ROOT_LUMP);
  EXPECT_EQ(record->atRest, 1);
  EXPECT_EQ(record->defaultMedium, xk_DynObject_Of(postTemplate)->defaultMedium);

  // Touching and submerged when unbound: bound again it touches and has the water medium, and
  // the record's cache is the same, to be gathered again.
  record->touching = 1;
  record->mediumFraction = 0.6f;
  cache->valid = 1;
  EXPECT_EQ(xk_DynPool_UnbindTree(lump), XK_UNBIND_DONE);
  // The record returns to the pool, so this state has to travel in the lump's own flags until the
  // next bind.
  EXPECT_EQ(xk_DynPool_Flags(lump) & (XK_POOL_TOUCHING | XK_POOL_SUBMERGED), XK_POOL_TOUCHING | XK_POOL_SUBMERGED);
  ASSERT_EQ(xk_DynPool_BindTree(lump, nullptr), XK_BIND_BOUND);
  ASSERT_EQ(xk_DynObject_Of(lump), record);
  EXPECT_EQ(record->faceCache, cache);
  EXPECT_EQ(cache->valid, 0u);
  EXPECT_EQ(record->touching, 1);
  EXPECT_TRUE(record->parameterOverrides & 1u << XK_COLL_TOUCHING);
  EXPECT_EQ(record->defaultMedium, xk_Media_Water());
}

}  // namespace
}  // namespace XK
