/*
 * Drives objects through the position flag and checks that their wake and freeze links are called
 * on the change between rest and motion, not on each moving or still tick. One test changes the
 * velocity and steps a sandbox; the other wakes an object directly and polls a trigger by hand,
 * without a step. The deferred calls count in static variables and return false, which keeps them
 * linked.
 */
#include <gtest/gtest.h>

#include "engine/physics/dynamics/attributes/behaviours.h"
#include "engine/physics/dynamics/attributes/deferred_links.h"
#include "engine/physics/dynamics/objects/dyn_action.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/sandbox.h"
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
  // The counters are static and outlive one run of the test, so they start from 0 here.
  Seen::wakes = Seen::freezes = 0;
  // Links that stay (their calls never finish).
  ASSERT_NE(xk_Dyn_DeferCall(box->lump, XK_TRIGGER_WAKE, [](xkDynHandle, xkAttrTriggerType*) { return ++Seen::wakes < 0; }),
            nullptr);
  ASSERT_NE(xk_Dyn_DeferCall(box->lump, XK_TRIGGER_FREEZE, [](xkDynHandle, xkAttrTriggerType*) { return ++Seen::freezes < 0; }),
            nullptr);
  // Starting at rest makes the first moving tick a change, which the table expects as one wake.
  box->atRest = 1;
  box->linearVelocity = {1, 0, 0};
  struct Tick {
    bool moving;
    int wakes, freezes;
  };
  // The counts are running totals: the second moving tick and the second still tick add nothing,
  // and moving again in the fifth raises wakes to 2 while freezes stays 1.
  for (const Tick& t : {Tick{true, 1, 0}, Tick{true, 1, 0}, Tick{false, 1, 1}, Tick{false, 1, 1}, Tick{true, 2, 1}}) {
    box->linearVelocity = {t.moving ? 1.0f : 0.0f, 0, 0};
    sandbox.Step(1);
    EXPECT_EQ(Seen::wakes, t.wakes);
    EXPECT_EQ(Seen::freezes, t.freezes);
  }
  // Three of the five ticks move at speed 1, so 0.12 means 0.04 s a tick.
  EXPECT_NEAR(box->dynamicsMatrix.t.x, 0.12f, 1e-5f);
}

// Waking a driven object wakes it through the physics layer, which tells its wake links; a wake
// asked for inside another wake waits for the end of the tick's physics. A driven object has no
// swept box, so it wakes no frozen body by touch.
TEST(DrivenLinks, AWokenDrivenObjectTellsItsLinksAndAWakeInsideAWakeWaits) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  // A lambda without captures can still name static locals, which is how the wake call below
  // reaches the second box.
  static xkDynObject* first;
  static xkDynObject* second;
  static int firstWakes, secondWakes;
  first = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 5, 0));
  second = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0.5f, 0));
  xkDynObject* frozen = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0.5f, 0));
  // The frozen box shares the second box's position and gets its swept box by hand, so a wake by
  // touch would have something to hit.
  frozen->step.sweptBox = {{-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}};
  frozen->atRest = 1;
  firstWakes = secondWakes = 0;
  for (xkDynObject* box : {first, second}) {
    xk_DynObject_SetMechanicsFlags(box->lump, XK_MECH_POSITION);
    box->atRest = 1;
  }
  ASSERT_NE(xk_Dyn_DeferCall(first->lump, XK_TRIGGER_WAKE,
                             [](xkDynHandle, xkAttrTriggerType*) {
                               ++firstWakes;
                               xk_DynObject_Wake(second->lump);
                               return false;
                             }),
            nullptr);
  ASSERT_NE(xk_Dyn_DeferCall(second->lump, XK_TRIGGER_WAKE, [](xkDynHandle, xkAttrTriggerType*) { return ++secondWakes < 0; }),
            nullptr);
  xk_DynObject_Wake(first->lump);
  EXPECT_EQ(first->atRest, 0);
  EXPECT_EQ(firstWakes, 1);
  // The wake asked for inside the first box's call is still waiting: neither the rest state nor
  // the count has changed.
  EXPECT_EQ(second->atRest, 1);
  EXPECT_EQ(secondWakes, 0);
  // Polling this trigger stands in for the end of a tick's physics and lets the waiting wake
  // through.
  xk_Behaviours_Poll(XK_TRIGGER_TICK_AFTER_PHYSICS);
  EXPECT_EQ(second->atRest, 0);
  EXPECT_EQ(secondWakes, 1);
  EXPECT_EQ(frozen->atRest, 1);
}

}  // namespace
}  // namespace XK
