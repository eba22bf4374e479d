#include <gtest/gtest.h>

#include "engine/physics/dynamics/behaviours.h"
#include "engine/physics/dynamics/deferred_links.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/sandbox.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

struct Seen {
  static inline int wakes = 0, freezes = 0;
};

TEST(DrivenLinks, ADrivenObjectTellsItsLinksWhenItStartsAndStopsMoving) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 5, 0));
  ASSERT_NE(box->lump->element, nullptr);
  xk_DynObject_SetMechanicsFlags(box->lump, XK_MECH_POSITION);
  Seen::wakes = Seen::freezes = 0;
  // Links that stay (their calls never finish).
  ASSERT_NE(xk_Dyn_DeferCall(box->lump, XK_TRIGGER_WAKE, [](xkDynHandle, xkAttrTriggerType*) { return ++Seen::wakes < 0; }),
            nullptr);
  ASSERT_NE(xk_Dyn_DeferCall(box->lump, XK_TRIGGER_FREEZE, [](xkDynHandle, xkAttrTriggerType*) { return ++Seen::freezes < 0; }),
            nullptr);
  box->atRest = 1;
  box->linearVelocity = {1, 0, 0};
  struct Tick {
    bool moving;
    int wakes, freezes;
  };
  for (const Tick& t : {Tick{true, 1, 0}, Tick{true, 1, 0}, Tick{false, 1, 1}, Tick{false, 1, 1}, Tick{true, 2, 1}}) {
    box->linearVelocity = {t.moving ? 1.0f : 0.0f, 0, 0};
    sandbox.Step(1);
    EXPECT_EQ(Seen::wakes, t.wakes);
    EXPECT_EQ(Seen::freezes, t.freezes);
  }
  EXPECT_NEAR(box->dynamicsMatrix.t.x, 0.12f, 1e-5f);
}

}  // namespace
}  // namespace XK
