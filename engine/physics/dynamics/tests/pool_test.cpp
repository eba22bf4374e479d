#include "engine/physics/dynamics/dyn_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/maths/collision/form.h"
#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/dynamics.h"
#include "engine/physics/dynamics/mechanics.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

struct ShapeFree {
  void operator()(xkShape* s) const { xk_Shape_Free(s); }
};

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
  ASSERT_EQ(xk_DynPool_BindTree(low, nullptr), XK_BIND_BOUND);
  ASSERT_EQ(xk_DynPool_BindTree(lower, nullptr), XK_BIND_BOUND);
  EXPECT_EQ(xk_DynPool_BindTree(high, nullptr), XK_BIND_BOUND);
  // Both are below the newcomer: the last qualifying record is taken.
  EXPECT_NE(xk_DynObject_Of(low), nullptr);
  EXPECT_EQ(xk_DynObject_Of(lower), nullptr);
  EXPECT_TRUE(xk_DynPool_Flags(lower) & XK_POOL_RECYCLED);
}

TEST_F(PoolTest, ServiceChecksEachRecordEveryFourthFrameAndTakesBackFallenBodies) {
  Define(1);
  Lump* lump = KindLump();
  ASSERT_EQ(xk_DynPool_BindTree(lump, nullptr), XK_BIND_BOUND);
  xkDynObject* record = xk_DynObject_Of(lump);
  record->atRest = 0;
  record->dynamicsMatrix.t.y = XK_DYN_KILL_HEIGHT - 1.0f;
  lump->local.t.y = record->dynamicsMatrix.t.y;
  xk_DynPool_Service();  // phase 0 checks record 0
  EXPECT_EQ(xk_DynObject_Of(lump), nullptr);
  EXPECT_FLOAT_EQ(lump->local.t.y, XK_DYN_KILL_HEIGHT - 1001.0f);

  ASSERT_EQ(xk_DynPool_BindTree(lump, nullptr), XK_BIND_BOUND);
  xk_DynObject_Of(lump)->dynamicsMatrix.t.y = XK_DYN_KILL_HEIGHT - 1.0f;
  for (int frame = 1; frame < 4; ++frame) {
    xk_DynPool_Service();  // phases 1 to 3 pass record 0 by
    EXPECT_NE(xk_DynObject_Of(lump), nullptr) << frame;
  }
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

TEST_F(PoolTest, CrushableFirstFormWithOwnerDataIsNeverUnbound) {
  std::unique_ptr<xkShape, ShapeFree> crushable{xk_Shape_Create(nullptr, xkFormKind::CrushableCuboid)};
  xk_Form_As<xkCrushableCuboidForm>(crushable->forms)->ownerWords[3] = 1;
  Define(1);
  xk_DynPool_Kind(7)->shape = crushable.get();
  Lump* lump = KindLump();
  ASSERT_EQ(xk_DynPool_BindTree(lump, nullptr), XK_BIND_BOUND);
  EXPECT_EQ(xk_DynPool_UnbindTree(lump), XK_UNBIND_NEVER);
  EXPECT_NE(xk_DynObject_Of(lump), nullptr);
  xk_Form_As<xkCrushableCuboidForm>(crushable->forms)->ownerWords[3] = 0;
  EXPECT_EQ(xk_DynPool_UnbindTree(lump), XK_UNBIND_DONE);
}

TEST_F(PoolTest, BadNumbersAreRefused) {
  EXPECT_EQ(xk_DynPool_Create(0, 4), 30);
  EXPECT_EQ(xk_DynPool_Create(XK_DYN_POOL_COUNT + 1, 4), 30);
  EXPECT_EQ(xk_DynPool_Create(1, 0), 30);
  xkDynPoolKind kind = {};
  kind.pool = 2;
  EXPECT_EQ(xk_DynPool_DefineKind(3, kind), 30);
  Lump lump;
  EXPECT_EQ(xk_DynPool_SetLumpKind(&lump, XK_DYN_KIND_COUNT), 30);
}

}  // namespace
}  // namespace XK
