#include "engine/physics/dynamics/media.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/core/memory.h"
#include "engine/maths/collision/form.h"
#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/dyn_action.h"
#include "engine/physics/dynamics/behaviours.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/sandbox.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

TEST(Media, WaterBlendsWithAirByTheMediumFraction) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 10.0f, xk_Sandbox_Pose(0, 5, 0));
  struct Case {
    float fraction, gravityFactor;
  };
  for (const Case& c : {Case{0.5f, 0.6f}, Case{0.0f, 1.0f}, Case{1.0f, 0.2f}}) {
    box->mediumFraction = c.fraction;
    xk_Media_Apply(box->lump, xk_Media_Water(), 1, false, false);
    ASSERT_NE(box->gravityAction, nullptr);
    EXPECT_FLOAT_EQ(box->gravityAction->data->vector.y, -XK_GRAVITY * c.gravityFactor) << c.fraction;
  }
  // Fully in water at 2 units per second with mass 10: drag vector = velocity x 0.005.
  box->linearVelocity = {2, 0, 0};
  xk_Media_Apply(box->lump, xk_Media_Water(), 2, false, false);
  ASSERT_NE(box->linearDragAction, nullptr);
  EXPECT_FLOAT_EQ(box->linearDragAction->data->vector.x, 2.0f * 0.005f);
  box->linearVelocity = {};
  xk_Media_Apply(box->lump, xk_Media_Water(), 2, false, false);
  EXPECT_EQ(box->linearDragAction, nullptr);
}

struct Entered {
  static inline int count = 0;
  static bool Count(xkDynHandle, xkAttrTriggerType*) { return ++count == 0; }
};

TEST(Media, AMemberGetsTheMediumOfTheRegionItIsIn) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkShape* pool = xk_Shape_Create(nullptr, xkFormKind::AlignedCuboid);
  xk_Form_As<xkPolyForm>(pool->forms)->poly.bounds = {{-5, -5, -5}, {5, 0, 5}};
  xk_Shape_UpdateBounds(pool);
  xkDynRegion* water = xk_Region_CreateNode(pool, xk_Media_Water());
  ASSERT_NE(water, nullptr);
  xk_Region_AddNode(water, xk_Region_GlobalSet());

  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 3, 0));
  box->mediumFraction = 1.0f;
  // The links of the lump's element that watch regions being entered hear of it.
  xkDeferredCall call = Entered::Count;
  xk_AttrLink_Create(&box->lump->element, xk_Behaviours_Trigger(XK_TRIGGER_REGION_ENTER),
                     xk_Behaviours_Type(XK_BEHAVIOUR_DEFERRED_CALL), reinterpret_cast<const void*>(call));
  ASSERT_EQ(xk_Region_Join(box->lump, 0, 1), 0);
  sandbox.Step(1);
  ASSERT_NE(box->gravityAction, nullptr);
  EXPECT_FLOAT_EQ(box->gravityAction->data->vector.y, -XK_GRAVITY);
  sandbox.Place(box, xk_Sandbox_Pose(0, -2, 0), {}, {});
  sandbox.Step(1);
  EXPECT_EQ(box->currentMedium, xk_Media_Water());
  EXPECT_FLOAT_EQ(box->gravityAction->data->vector.y, -XK_GRAVITY * 0.2f);
  EXPECT_GE(Entered::count, 1);
  sandbox.Place(box, xk_Sandbox_Pose(0, 3, 0), {}, {});
  sandbox.Step(1);
  EXPECT_EQ(box->currentMedium, xk_Media_Air());

  EXPECT_EQ(xk_Region_Leave(box->lump, xk_Region_GlobalSet()), 0);
  EXPECT_EQ(xk_Region_Leave(box->lump, xk_Region_GlobalSet()), DYN_ERR_NO_MEMBERSHIP);
  xk_Region_RemoveNode(water);
  xk_Mem_Free(water->handle);
  xk_Mem_Free(water);
  xk_Shape_Free(pool);
}

TEST(Media, RegionSetsAreBoundedAndPeriodic) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  std::vector<xkDynRegionSet*> sets;
  while (xkDynRegionSet* set = xk_Region_CreateSet(nullptr, 0.5f)) sets.push_back(set);
  EXPECT_EQ(sets.size(), static_cast<size_t>(XK_REGION_SETS - 1));
  xkDynRegionSet* set = sets.front();
  set->active = 1;
  xk_Region_Update(1.0f);
  EXPECT_FLOAT_EQ(set->nextDue, 1.5f);
  xk_Region_Update(1.2f);
  EXPECT_FLOAT_EQ(set->nextDue, 1.5f);
  xk_Region_Update(1.5f);
  EXPECT_FLOAT_EQ(set->nextDue, 2.0f);
}

}  // namespace
}  // namespace XK
