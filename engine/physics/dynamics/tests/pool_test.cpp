/*
 * Exercises the life of pooled records: binding until a pool runs out, recycling by priority,
 * binding while a body gathers its face cache, the periodic service that takes records back, and
 * the refusal of bad numbers. The fixture's Define creates pool 1 and kind 7, KindLump makes lumps
 * of that kind, and Body with GiveCache stages the neighbours that can gather or hold a record.
 * Pools and kinds live in the dynamics module between SetUp and TearDown, so a test may edit kind
 * 7 through xk_DynPool_Kind, and does so before the binds that should see the change.
 */
#include "engine/physics/dynamics/objects/dyn_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/maths/collision/form.h"
#include "engine/maths/matrix.h"
#include "engine/physics/coll_model.h"
#include "engine/physics/collgeom.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dynamics.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/tests/coll_test_mesh.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

struct ShapeFree {
  void operator()(xkShape* s) const { xk_Shape_Free(s); }
};

// Brings dynamics up for one test and shuts it down after it. Dynamics works on raw pointers to
// lumps that the vector owns, so TearDown takes each lump out of dynamics before the shutdown.
class PoolTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(xk_Dynamics_Initialise(), 0);
    xk_Form_As<xkPolyForm>(box->forms)->poly.bounds = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    xk_Shape_UpdateBounds(box.get());
  }
  void TearDown() override {
    for (auto& lump : lumps) xk_Dynamics_RemoveLump(lump.get());
    xk_Dynamics_Shutdown();
  }

  // A kind of pool 1 in the default world.
  void Define(int capacity, xkDynPriorityCallback priority = nullptr) {
    ASSERT_EQ(xk_DynPool_Create(1, capacity), 0);
    xkDynPoolKind kind = {};
    kind.pool = 1;
    kind.world = xk_Mechanics_DefaultWorld();
    kind.shape = box.get();
    kind.mass = 2.0f;
    kind.priority = priority;
    ASSERT_EQ(xk_DynPool_DefineKind(7, kind), 0);
  }

  Lump* KindLump(float height = 0.0f) {
    lumps.push_back(std::make_unique<Lump>());
    Lump* lump = lumps.back().get();
    lump->local.t.y = height;
    EXPECT_EQ(xk_DynPool_SetLumpKind(lump, 7), 0);
    return lump;
  }

  // A body of the box shape at the origin, outside any pool; simulated in the default world
  // when asked.
  xkDynObject* Body(bool simulated) {
    lumps.push_back(std::make_unique<Lump>());
    Lump* lump = lumps.back().get();
    EXPECT_EQ(xk_DynObject_AttachToLump(lump, nullptr, box.get()), lump);
    xkDynObject* body = xk_DynObject_Of(lump);
    body->mass = 1.0f;
    // No step has run to fill in the working pose, so it is set here by hand.
    body->step.workingMatrix = body->dynamicsMatrix;
    if (simulated) {
      EXPECT_EQ(xk_DynObject_AddToWorld(xk_Mechanics_DefaultWorld(), lump, nullptr, nullptr, XK_MECH_SIMULATED), 0);
    }
    return body;
  }

  // A face cache on the body, gathered for `box` in world space and built.
  static xkDynFaceCache* GiveCache(xkDynObject* body, const xkBox& box) {
    // A body keeps one cache, so a reused record has its old one refilled. The identity matrices
    // below make the gather box a world space box.
    if (!body->faceCache) body->faceCache = xk_DynFaceCache_Create(body);
    xkDynFaceCache* cache = body->faceCache;
    xk_M34_SetIdentity(&cache->gatherMatrix);
    xk_M34_SetIdentity(&cache->gatherInverse);
    cache->gatherBox = box;
    cache->valid = 1;
    return cache;
  }

  std::unique_ptr<xkShape, ShapeFree> box{xk_Shape_Create(nullptr, xkFormKind::AlignedCuboid)};
  std::vector<std::unique_ptr<Lump>> lumps;
};

TEST_F(PoolTest, BindingTakesFreeRecordsUntilThePoolIsExhausted) {
  Define(2);
  Lump* a = KindLump();
  Lump* b = KindLump();
  Lump* c = KindLump();
  EXPECT_EQ(xk_DynPool_BindTree(a, nullptr), XK_BIND_BOUND);
  EXPECT_EQ(xk_DynPool_BindTree(a, nullptr), XK_BIND_HAS_OBJECT);
  EXPECT_EQ(xk_DynPool_BindTree(b, nullptr), XK_BIND_BOUND);
  EXPECT_EQ(xk_DynPool_BindTree(c, nullptr), XK_BIND_EXHAUSTED);
  // Two different counts: bound is the records in use, lumps is the lumps given a kind of this
  // pool, with a record or without.
  EXPECT_EQ(xk_DynPool_Get(1)->bound, 2);
  EXPECT_EQ(xk_DynPool_Get(1)->lumps, 3);
  EXPECT_FLOAT_EQ(xk_DynObject_Of(a)->mass, 2.0f);
  EXPECT_EQ(xk_DynPool_Flags(a) & (XK_POOL_EVER_BOUND | XK_POOL_BOUND), XK_POOL_EVER_BOUND | XK_POOL_BOUND);

  EXPECT_EQ(xk_DynPool_UnbindTree(a), XK_UNBIND_DONE);
  EXPECT_EQ(xk_DynObject_Of(a), nullptr);
  EXPECT_EQ(xk_DynPool_Flags(a) & XK_POOL_BOUND, 0);
  EXPECT_EQ(xk_DynPool_UnbindTree(a), XK_UNBIND_KIND_WITHOUT_OBJECT);
  EXPECT_EQ(xk_DynPool_BindTree(c, nullptr), XK_BIND_BOUND);

  // A destroyed lump's pooled record goes back to its pool, and the lump gives up its kind.
  xk_Dynamics_RemoveLump(b);
  EXPECT_EQ(xk_DynPool_Get(1)->bound, 1);
  EXPECT_EQ(xk_DynPool_Get(1)->lumps, 2);
  EXPECT_EQ(xk_DynPool_KindIndex(b), 0);
  EXPECT_EQ(xk_DynPool_BindTree(a, nullptr), XK_BIND_BOUND);

  Lump plain;
  EXPECT_EQ(xk_DynPool_BindTree(&plain, nullptr), XK_BIND_NO_KIND);
  EXPECT_EQ(xk_DynPool_UnbindTree(&plain), XK_BIND_NO_KIND);
}

float HeightPriority(Lump* lump, xkDynObject*) { return lump->local.t.y; }

TEST_F(PoolTest, ExhaustedPoolRecyclesALowerPriorityRecord) {
  Define(2, HeightPriority);
  Lump* low = KindLump(1.0f);
  Lump* lower = KindLump(0.0f);
  Lump* high = KindLump(5.0f);
  // Priorities are 1 and 0 against the newcomer's 5, so either record could be taken; lower is
  // bound second and is the one to lose its record.
  ASSERT_EQ(xk_DynPool_BindTree(low, nullptr), XK_BIND_BOUND);
  ASSERT_EQ(xk_DynPool_BindTree(lower, nullptr), XK_BIND_BOUND);
  EXPECT_EQ(xk_DynPool_BindTree(high, nullptr), XK_BIND_BOUND);
  // Both are below the newcomer: the last qualifying record is taken.
  EXPECT_NE(xk_DynObject_Of(low), nullptr);
  EXPECT_EQ(xk_DynObject_Of(lower), nullptr);
  EXPECT_TRUE(xk_DynPool_Flags(lower) & XK_POOL_RECYCLED);
}

// The kind's callback is a plain function that gets no user data, so the count is a global that
// each case resets.
int g_exhausted = 0;
void CountExhausted(int, Lump*) { ++g_exhausted; }

// A body gathering its cache binds the pooled lumps it meets; the pool never takes back a record
// the step is working with to make room for them.
TEST_F(PoolTest, RecyclingSparesTheBodyGatheringItsCacheAndItsIsland) {
  // With one record only, held has to lose it whenever the newcomer is to be bound.
  Define(1, HeightPriority);
  xkDynPoolKind* kind = xk_DynPool_Kind(7);
  kind->templateLump = Body(false)->lump;
  kind->exhausted = CountExhausted;
  Lump* held = KindLump(-0.5f);  // below the newcomer's priority, and near enough to gather it
  Lump* root = lumps.emplace_back(std::make_unique<Lump>()).get();
  Lump* newcomer = KindLump(0.0f);
  // Only the newcomer is under the root that the gathering body searches; held competes through
  // its record alone.
  ASSERT_EQ(Lump_AttachAsLastChild(newcomer, root), 0);
  xkDynObject* gatherer = Body(false);
  gatherer->step.islandNumber = 3;
  const struct {
    const char* name;
    bool heldGathers;
    // The gatherer is in island 3, so a record in island 4 is a stranger's and may be taken, while
    // one in island 3 may not.
    int heldIsland;
    bool recycled;
  } cases[] = {{"another island", false, 4, true},
               {"the gatherer's island", false, 3, false},
               {"the gatherer itself", true, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_exhausted = 0;
    ASSERT_EQ(xk_DynPool_BindTree(held, nullptr), XK_BIND_BOUND);
    xkDynObject* record = xk_DynObject_Of(held);
    record->step.islandNumber = c.heldIsland;
    record->step.workingMatrix = record->dynamicsMatrix;
    xkDynObject* body = c.heldGathers ? record : gatherer;
    // Clearing valid makes the refresh gather again instead of keeping the cache.
    GiveCache(body, {})->valid = 0;
    body->faceCache->rootLump = root;
    xk_PhysCore_RefreshFaceCache(body);
    EXPECT_EQ(xk_DynObject_Of(held) == nullptr, c.recycled);
    EXPECT_EQ(xk_DynObject_Of(newcomer) != nullptr, c.recycled);
    EXPECT_EQ(g_exhausted, c.recycled ? 0 : 1);
    // Whichever lump holds the record gives it up, so the next case starts with a free one; the
    // other call has nothing to undo and its result is ignored.
    xk_DynPool_UnbindTree(newcomer);
    xk_DynPool_UnbindTree(held);
  }
  Lump_Unlink(newcomer);  // the fixture owns it, not its parent
}

TEST_F(PoolTest, APooledLumpHoldingAGeometryIsBoundWhenTheGeometryReachesAGatheringBody) {
  Define(1);
  xk_DynPool_Kind(7)->templateLump = Body(false)->lump;  // its box reaches the gatherer either way
  Lump* root = lumps.emplace_back(std::make_unique<Lump>()).get();
  Lump* pooled = KindLump();
  ASSERT_EQ(Lump_AttachAsLastChild(pooled, root), 0);
  xkCollGeom geometry = {};
  pooled->collisionData = &geometry;
  pooled->flags |= XK_LUMP_FLAG_HAS_COLLISION;
  xkDynObject* gatherer = Body(false);
  GiveCache(gatherer, {})->rootLump = root;
  const struct {
    const char* name;
    xkBox geometryBox;
    // The collision geometry decides here, not the pooled body's own box: a geometry at 10 to 11
    // is out of reach of a unit box at the origin, so no record is spent on the lump.
    bool bound;
  } cases[] = {{"geometry at the gatherer", {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}}, true},
               {"geometry far away", {{10, 10, 10}, {11, 11, 11}}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    geometry.bounds = c.geometryBox;
    gatherer->faceCache->valid = 0;
    EXPECT_EQ(xk_PhysCore_RefreshFaceCache(gatherer), 0);
    EXPECT_EQ(xk_DynObject_Of(pooled) != nullptr, c.bound);
    xk_DynPool_UnbindTree(pooled);
  }
  // The geometry is a local variable, so the lump must stop pointing at it before the test returns
  // and TearDown handles the lump.
  pooled->flags &= ~XK_LUMP_FLAG_HAS_COLLISION;
  pooled->collisionData = nullptr;
  Lump_Unlink(pooled);  // the fixture owns it, not its parent
}

TEST_F(PoolTest, ServiceChecksEachRecordEveryFourthFrameAndTakesBackFallenBodies) {
  Define(1);
  Lump* lump = KindLump();
  ASSERT_EQ(xk_DynPool_BindTree(lump, nullptr), XK_BIND_BOUND);
  xkDynObject* record = xk_DynObject_Of(lump);
  // Awake, so only the fall can be the reason for unbinding; a frozen record with nothing near is
  // taken back as well.
  record->atRest = 0;
  record->dynamicsMatrix.t.y = XK_DYN_KILL_HEIGHT - 1.0f;
  lump->local.t.y = record->dynamicsMatrix.t.y;
  xk_DynPool_Service();  // phase 0 checks record 0
  EXPECT_EQ(xk_DynObject_Of(lump), nullptr);
  // The lump was 1 below the kill height and is moved 1000 further down: -1 - 1000 = -1001.
  EXPECT_FLOAT_EQ(lump->local.t.y, XK_DYN_KILL_HEIGHT - 1001.0f);

  ASSERT_EQ(xk_DynPool_BindTree(lump, nullptr), XK_BIND_BOUND);
  xk_DynObject_Of(lump)->dynamicsMatrix.t.y = XK_DYN_KILL_HEIGHT - 1.0f;
  for (int frame = 1; frame < 4; ++frame) {
    xk_DynPool_Service();  // phases 1 to 3 pass record 0 by
    EXPECT_NE(xk_DynObject_Of(lump), nullptr) << frame;
  }
  // The fifth call in all: the phase has come round to 0 and record 0 is checked again.
  xk_DynPool_Service();
  EXPECT_EQ(xk_DynObject_Of(lump), nullptr);
}

TEST_F(PoolTest, FrozenRecordWithNothingNearIsUnbound) {
  Define(1);
  Lump* lump = KindLump();
  ASSERT_EQ(xk_DynPool_BindTree(lump, nullptr), XK_BIND_BOUND);
  ASSERT_EQ(xk_DynObject_Of(lump)->atRest, 1);
  xk_DynPool_Service();
  EXPECT_EQ(xk_DynObject_Of(lump), nullptr);
  EXPECT_EQ(xk_DynPool_Get(1)->bound, 0);
}

TEST_F(PoolTest, FrozenRecordStaysBoundWhileANearbyBodysBuiltCacheHoldsIt) {
  Define(1);
  Lump* lump = KindLump();
  xkDynObject* keeper = Body(true);
  std::unique_ptr<xkDynFaceList, decltype(&xk_DynFaceList_Free)> store{xk_DynFaceList_Create(16), xk_DynFaceList_Free};
  // The record sits at the origin, inside near and well outside far.
  const xkBox near = {{-1, -1, -1}, {1, 1, 1}};
  const xkBox far = {{10, 10, 10}, {12, 12, 12}};
  const struct {
    const char* name;
    bool built;
    xkBox box;
    bool keeperFrozen, keeperBounces, listOverwritten, recordBounces;
    // Rebuilt means here that valid was cleared, which makes the next refresh gather again.
    bool kept, recordCacheRebuilt, keeperCacheRebuilt;
  } cases[] = {
      {"awake keeper holds it", true, near, false, false, false, false, true, false, false},
      {"cache not built", false, near, false, false, false, false, false, false, false},
      {"cache gathered elsewhere", true, far, false, false, false, false, false, false, false},
      {"frozen keeper's faces overwritten", true, near, true, false, true, false, false, false, true},
      {"frozen settled keeper", true, near, true, false, false, false, true, true, false},
      {"frozen keeper still bouncing", true, near, true, true, false, false, true, false, false},
      {"record still bouncing", true, far, false, false, false, true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(xk_DynPool_BindTree(lump, nullptr), XK_BIND_BOUND);
    xkDynObject* record = xk_DynObject_Of(lump);
    ASSERT_EQ(record->atRest, 1);
    GiveCache(record, near);
    record->step.bounceRecords = c.recordBounces ? 1 : 0;
    xkDynFaceCache* cache = GiveCache(keeper, c.box);
    cache->valid = c.built ? 1 : 0;
    cache->list->store = c.listOverwritten ? store.get() : nullptr;
    // The list claims a generation two behind its store, so its faces count as overwritten; in the
    // cases without a store the number has no effect.
    cache->list->generation = store->generation - 2;
    keeper->atRest = c.keeperFrozen ? 1 : 0;
    keeper->step.bounceRecords = c.keeperBounces ? 1 : 0;
    for (int frame = 0; frame < 4; ++frame) xk_DynPool_Service();  // the record is checked once
    EXPECT_EQ(xk_DynObject_Of(lump) != nullptr, c.kept);
    EXPECT_EQ(record->faceCache->valid == 0, c.recordCacheRebuilt);
    // A cache that was not built starts with valid at 0 and stays there, so 0 is expected for it
    // besides the cases where the service clears the flag.
    EXPECT_EQ(cache->valid == 0, !c.built || c.keeperCacheRebuilt);
    // The keeper's cache outlives the local store, so the link is cut before the test ends.
    cache->list->store = nullptr;
    record->step.bounceRecords = 0;
    xk_DynPool_UnbindTree(lump);
  }
}

TEST_F(PoolTest, ServiceBoxIsTheSweptBoxOfASimulatedRecordJoinedByItsGeometrysBox) {
  Define(1);
  xk_DynPool_Kind(7)->mechanicsFlags = XK_MECH_SIMULATED;
  Lump* lump = KindLump();
  GiveCache(Body(true), {{4, -1, -1}, {6, 1, 1}});
  const xkBox here = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  // The keeper's cache begins at x = 4: a box ending at 4.5 overlaps it, one ending at 0.5 does
  // not.
  const xkBox towardsKeeper = {{-0.5f, -0.5f, -0.5f}, {4.5f, 0.5f, 0.5f}};
  xkCollGeom geometry = {};
  const struct {
    const char* name;
    xkBox swept;
    const xkBox* geometryBox;  // null: the lump has no geometry
    bool geometryAlone, kept;
  } cases[] = {{"swept towards the keeper", towardsKeeper, nullptr, false, true},
               {"swept where it stands", here, nullptr, false, false},
               {"geometry reaching the keeper", here, &towardsKeeper, false, true},
               {"geometry alone, where it stands", towardsKeeper, &here, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(xk_DynPool_BindTree(lump, nullptr), XK_BIND_BOUND);
    xkDynObject* record = xk_DynObject_Of(lump);
    record->atRest = 1;
    record->step.sweptBox = c.swept;
    if (c.geometryBox) {
      geometry.bounds = *c.geometryBox;
      lump->collisionData = &geometry;
      lump->flags |= XK_LUMP_FLAG_HAS_COLLISION;
    }
    // With this flag the swept box no longer counts: it reaches 4.5 in this case, yet the record
    // goes because the geometry ends at 0.5.
    if (c.geometryAlone) record->physicsFlags |= XK_PHYS_GEOMETRY_BOX;
    for (int frame = 0; frame < 4; ++frame) xk_DynPool_Service();
    EXPECT_EQ(xk_DynObject_Of(lump) != nullptr, c.kept);
    xk_DynPool_UnbindTree(lump);
    lump->flags &= ~XK_LUMP_FLAG_HAS_COLLISION;
    lump->collisionData = nullptr;
  }
}

TEST_F(PoolTest, CrushableFirstFormWithOwnerDataIsNeverUnbound) {
  std::unique_ptr<xkShape, ShapeFree> crushable{xk_Shape_Create(nullptr, xkFormKind::CrushableCuboid)};
  // A nonzero owner word in the first form is what blocks unbinding. It is set, and the kind's
  // shape swapped, before the bind so that the record carries it.
  xk_Form_As<xkCrushableCuboidForm>(crushable->forms)->ownerWords[3] = 1;
  Define(1);
  xk_DynPool_Kind(7)->shape = crushable.get();
  Lump* lump = KindLump();
  ASSERT_EQ(xk_DynPool_BindTree(lump, nullptr), XK_BIND_BOUND);
  EXPECT_EQ(xk_DynPool_UnbindTree(lump), XK_UNBIND_NEVER);
  EXPECT_NE(xk_DynObject_Of(lump), nullptr);
  // With the word back at 0 the same record can go, which also ends the binding before the local
  // shape is freed.
  xk_Form_As<xkCrushableCuboidForm>(crushable->forms)->ownerWords[3] = 0;
  EXPECT_EQ(xk_DynPool_UnbindTree(lump), XK_UNBIND_DONE);
}

TEST_F(PoolTest, BadNumbersAreRefused) {
  // Pool numbers start at 1, so 0 and one past the count are both out of range; a pool also needs
  // room for at least one record.
  EXPECT_EQ(xk_DynPool_Create(0, 4), 30);
  EXPECT_EQ(xk_DynPool_Create(XK_DYN_POOL_COUNT + 1, 4), 30);
  EXPECT_EQ(xk_DynPool_Create(1, 0), 30);
  xkDynPoolKind kind = {};
  kind.pool = 2;
  EXPECT_EQ(xk_DynPool_DefineKind(3, kind), 30);
  // A kind may only give its records a mass and moments a body can have.
  ASSERT_EQ(xk_DynPool_Create(2, 4), 0);
  kind.options = XK_KIND_COPY_MOMENTS;
  // No body can have a moment greater than the other two together: 100 > 1 + 1 is refused, while
  // 1.5 <= 1 + 1 below passes and leaves the negative mass as the only reason to refuse.
  kind.moments = {1.0f, 100.0f, 1.0f};
  EXPECT_EQ(xk_DynPool_DefineKind(3, kind), 30);
  kind.moments = {1.0f, 1.5f, 1.0f};
  kind.mass = -2.0f;
  EXPECT_EQ(xk_DynPool_DefineKind(3, kind), 30);
  kind.mass = 2.0f;
  EXPECT_EQ(xk_DynPool_DefineKind(3, kind), 0);
  Lump lump;
  EXPECT_EQ(xk_DynPool_SetLumpKind(&lump, XK_DYN_KIND_COUNT), 30);
}

// Shapes the model accessor made: method 0 gives a 2 x 1 x 1 box, any other method none.
int g_shapesMade = 0;
// Takes the place of the model's shape function: the counter shows how often a shape was really
// made, and null is the answer for a method that gives none.
xkShape* MakeBoxShape(Model*, int method) {
  if (method != 0) return nullptr;
  ++g_shapesMade;
  xkShape* shape = xk_Shape_Create(nullptr, xkFormKind::AlignedCuboid);
  xk_Form_As<xkPolyForm>(shape->forms)->poly.bounds = {{0, 0, 0}, {2, 1, 1}};
  xk_Shape_UpdateBounds(shape);
  return shape;
}

TEST_F(PoolTest, AssignedKindTakesItsShapeAndMassFromTheFirstLumpsModel) {
  // The accessor table is global, so the old one is saved here and put back at the end; only the
  // shape function is replaced.
  const CollModelAccess previous = xk_CollModel_GetAccess();
  CollModelAccess access = previous;
  access.shape = MakeBoxShape;
  xk_CollModel_SetAccess(access);
  g_shapesMade = 0;
  Define(2);
  xkDynPoolKind* kind = xk_DynPool_Kind(7);
  // A missing shape and zero mass are what the first assigned lump has to fill in.
  kind->shape = nullptr;
  kind->mass = 0.0f;
  TestMesh mesh;
  lumps.emplace_back(xk_TestMesh_MakeLump(&mesh, "first"));
  Lump* first = lumps.back().get();
  lumps.emplace_back(xk_TestMesh_MakeLump(&mesh, "second"));
  Lump* second = lumps.back().get();
  lumps.push_back(std::make_unique<Lump>());
  Lump* noModel = lumps.back().get();

  // Refused links change neither the lump nor the kind.
  const struct {
    const char* name;
    Lump* lump;
    // The values are kind, pool flags, shape method, density and fill. Only kind 7 is defined and
    // only method 0 gives a shape, so kind 8 and method 9 are refused.
    xkDynPoolKindLink link;
  } refused[] = {{"no kind", first, {0, 0, 0, 500.0f, 0.5f}},
                 {"undefined kind", first, {8, 0, 0, 500.0f, 0.5f}},
                 {"no model", noModel, {7, 0, 0, 500.0f, 0.5f}},
                 {"unknown method", first, {7, 0, 9, 500.0f, 0.5f}}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xk_DynPool_AssignKind(c.lump, c.link), 30);
    EXPECT_EQ(c.lump->dynamicsWord, 0u);
    EXPECT_EQ(kind->shape, nullptr);
  }

  const uint16_t flags = XK_POOL_BIND_CHILDREN | XK_POOL_TOUCHING;
  ASSERT_EQ(xk_DynPool_AssignKind(first, {7, flags, 0, 500.0f, 0.5f}), 0);
  EXPECT_EQ(xk_DynPool_KindIndex(first), 7);
  EXPECT_EQ(xk_DynPool_Flags(first), flags);
  ASSERT_NE(kind->shape, nullptr);
  EXPECT_FLOAT_EQ(kind->mass, 1000.0f);  // 2 cubic metres of density 500, solid at fill 0.5

  // Later lumps share the kind's shape and mass whatever their own link says.
  ASSERT_EQ(xk_DynPool_AssignKind(second, {7, 0, 0, 1.0f, 0.0f}), 0);
  // Density 1 and fill 0 in the second link would have given another mass; the kind still has the
  // first lump's 1000, and no second shape was made.
  EXPECT_EQ(g_shapesMade, 1);
  EXPECT_FLOAT_EQ(kind->mass, 1000.0f);
  EXPECT_EQ(kind->lumpCount, 2);
  EXPECT_EQ(xk_DynPool_Get(1)->lumps, 2);

  ASSERT_EQ(xk_DynPool_BindTree(first, nullptr), XK_BIND_BOUND);
  EXPECT_EQ(xk_DynObject_Of(first)->shape, kind->shape);
  EXPECT_FLOAT_EQ(xk_DynObject_Of(first)->mass, 1000.0f);
  EXPECT_EQ(xk_DynPool_AssignKind(first, {7, 0, 0, 500.0f, 0.5f}), 30);  // bound: left alone
  xk_CollModel_SetAccess(previous);
}

}  // namespace
}  // namespace XK
