/*
 * Drives attribute behaviours through the triggers they hang on, from a bare periodic timer up to
 * links run by a stepped sandbox. A link ties an element to a trigger and a behaviour type.
 * Polling the trigger, stepping the world or waking a body then runs it, and the effect shows in
 * the holder's fields or in a static call counter. The callbacks are plain function pointers, so
 * their counters are static members.
 */
#include "engine/physics/dynamics/attributes/behaviours.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

TEST(Behaviours, PeriodicTriggersFireOncePerPeriodAndCatchUpAtMostFive) {
  xkPeriodicTrigger trigger = {0, 1.0f, 0.0f};
  struct Poll {
    float t;
    bool fires;
    float next;
  };
  // A poll must be later than `next` to fire: at 11 the two are equal and nothing happens. After
  // the long gap to 20, `next` becomes 15, five periods back, instead of 14, one period on from
  // 13.
  for (const Poll& p : {Poll{10, true, 11}, Poll{11, false, 11}, Poll{12, true, 12}, Poll{13, true, 13},
                        Poll{20, true, 15}}) {
    EXPECT_EQ(xk_Behaviours_PeriodicDue(&trigger, p.t, true), p.fires) << p.t;
    EXPECT_EQ(trigger.next, p.next) << p.t;
  }
}

struct Calls {
  static inline int count = 0;
  // Returning true ends the deferred call, so the third run is the last.
  static bool Third(xkDynHandle, xkAttrTriggerType*) { return ++count == 3; }
};

struct Holder {
  void* element = nullptr;
  int8_t small = 0;
  float real = 0.0f;
};

TEST(Behaviours, ScalarBehavioursAndDeferredCallsRunWhenTheirTriggerIsPolled) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynClass* cls = xk_DynClass_CreateRoot(xk_DynClassMeta_Create());
  const int16_t smallAt = offsetof(Holder, small), realAt = offsetof(Holder, real);
  const int smallRow = xk_DynAttr_Register(cls, 4u << 24 | 1, nullptr, 1, &smallAt);
  const int realRow = xk_DynAttr_Register(cls, 4u << 24 | 4, nullptr, 1, &realAt);
  Holder holder;
  ASSERT_EQ(xk_DynElement_Create(cls, &holder.element), 0);
  xkAttrTriggerType* afterPhysics = xk_Behaviours_Trigger(XK_TRIGGER_TICK_AFTER_PHYSICS);
  struct Case {
    float value;
    int8_t stored;
  };
  // Storing to the 8-bit field cuts the fraction towards zero: -3.9 becomes -3, where rounding
  // down would give -4.
  for (const Case& c : {Case{3.9f, 3}, Case{-3.9f, -3}}) {
    const xkWaveformDesc wave = {WAVE_CONSTANT, 1.0f, 0.0f, c.value, c.value, 0.0f, 0.0f, nullptr};
    const xkRowWaveParameters small = {smallRow, &wave}, real = {realRow, &wave};
    xkAttrLink* a = xk_AttrLink_Create(&holder.element, afterPhysics, xk_Behaviours_Type(XK_BEHAVIOUR_SET_8_A), &small);
    xkAttrLink* b = xk_AttrLink_Create(&holder.element, afterPhysics, xk_Behaviours_Type(XK_BEHAVIOUR_SET_FLOAT), &real);
    xk_Behaviours_Poll(XK_TRIGGER_TICK_AFTER_PHYSICS);
    EXPECT_EQ(holder.small, c.stored);
    EXPECT_FLOAT_EQ(holder.real, c.value);
    // Both links go before the next case, so that only its own links write to the holder's fields.
    xk_AttrLink_Destroy(a);
    xk_AttrLink_Destroy(b);
  }
  xkDeferredCall call = Calls::Third;
  // The returned link is not kept, because the call removes its own link by returning true.
  xk_AttrLink_Create(nullptr, xk_Behaviours_Trigger(XK_TRIGGER_TICK_START), xk_Behaviours_Type(XK_BEHAVIOUR_DEFERRED_CALL),
                     reinterpret_cast<const void*>(call));
  // Five steps offer five runs. The count stops at 3 and the trigger's list is empty afterwards.
  sandbox.Step(5);
  EXPECT_EQ(Calls::count, 3);
  EXPECT_EQ(xk_Behaviours_Trigger(XK_TRIGGER_TICK_START)->links, nullptr);
  xk_DynElement_Destroy(&holder.element);
}

struct Woken {
  static inline int count = 0;
  // The count rises before the comparison and so is not 0 here; the false result keeps the link in
  // place.
  static bool Count(xkDynHandle, xkAttrTriggerType*) { return ++count == 0; }
};

TEST(Behaviours, AFrozenBodysLumpLinksHearItWake) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  sandbox.AddGround(0.0f);
  // With a half extent of 0.5 and its centre at 0.5, the box starts exactly on the ground and can
  // settle within the 100 steps.
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0.5f, 0));
  sandbox.SetGravity(box, {0, -9.81f, 0});
  xkDeferredCall call = Woken::Count;
  xk_AttrLink_Create(&box->lump->element, xk_Behaviours_Trigger(XK_TRIGGER_WAKE),
                     xk_Behaviours_Type(XK_BEHAVIOUR_DEFERRED_CALL), reinterpret_cast<const void*>(call));
  sandbox.Step(100);
  ASSERT_TRUE(box->atRest);
  EXPECT_EQ(Woken::count, 0);
  xk_PhysCore_Wake(box);
  // The link runs inside the wake call itself; no further step is needed.
  EXPECT_EQ(Woken::count, 1);
}

}  // namespace
}  // namespace XK
