/*
 * Tests the links that tie an attribute trigger to a behaviour: polling a trigger runs its links,
 * and a link goes away when its update reports that it is finished, when its holder's element is
 * destroyed, or when it is destroyed directly. The callbacks record what happened in static
 * counters, which each test resets by building a Types.
 */
#include "engine/physics/dynamics/attributes/attr_links.h"

#include <gtest/gtest.h>

#include "engine/foundation/core/memory.h"
#include "engine/physics/dynamics/objects/sandbox.h"

namespace XK {
namespace {

// The callbacks are lambdas without captures turned into plain function pointers, so what they
// observe has to go into statics.
struct Counts {
  static inline int updates = 0, leaves = 0;
  static inline bool finish = false;
  static inline void* seen = nullptr;
};

struct Types {
  PhysSandbox sandbox;  // starts the link pools
  xkAttrBehaviourType* behaviour;
  xkAttrTriggerType* trigger;
  Types() {
    Counts::updates = Counts::leaves = 0;
    Counts::finish = false;
    const xkAttrBehaviourCallbacks callbacks = {
        [](xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, const void*, void* data) { *static_cast<int32_t*>(data) = 42; },
        [](xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, void*) { ++Counts::leaves; },
        [](xkDynHandle, xkAttrBehaviourType*, xkAttrTriggerType*, void* data) {
          ++Counts::updates;
          Counts::seen = data;
          return Counts::finish;
        }};
    behaviour = xk_AttrLink_MakeBehaviourType(&callbacks, 4);
    trigger = xk_AttrLink_MakeTriggerType(nullptr, 0);
  }
  // This body runs before the sandbox member is destroyed, so the links and types go while the
  // link pools are still up. The loop relies on each destroy taking the head link off the list.
  ~Types() {
    while (trigger->links) xk_AttrLink_Destroy(trigger->links->link);
    xk_Mem_Free(behaviour);
    xk_Mem_Free(trigger);
  }
};

TEST(AttrLinks, LinksRunOnEveryPollUntilTheirBehaviourFinishes) {
  Types t;
  ASSERT_NE(xk_AttrLink_Create(nullptr, t.trigger, t.behaviour, nullptr), nullptr);
  xk_AttrLink_UpdateList(t.trigger);
  xk_AttrLink_UpdateForType(nullptr, t.trigger);
  EXPECT_EQ(Counts::updates, 2);
  // Four bytes of data live in the link itself: the update gets the value its enter stored.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(Counts::seen) & 0xFFFFFFFFu, 42u);
  Counts::finish = true;
  // The finishing update still counts, as the third; the poll after it finds an empty list and
  // adds nothing.
  xk_AttrLink_UpdateList(t.trigger);
  EXPECT_EQ(t.trigger->links, nullptr);
  EXPECT_EQ(Counts::leaves, 1);
  xk_AttrLink_UpdateList(t.trigger);
  EXPECT_EQ(Counts::updates, 3);
}

TEST(AttrLinks, AHoldersLinksGoWithItsElement) {
  Types t;
  void* element = nullptr;
  xkDynHandle holder = &element;
  xkDynClass* cls = xk_DynClass_CreateRoot(xk_DynClassMeta_Create());
  ASSERT_EQ(xk_DynElement_Create(cls, holder), 0);
  xkAttrLink* link = xk_AttrLink_Create(holder, t.trigger, t.behaviour, nullptr);
  xk_AttrLink_UpdateForType(holder, t.trigger);
  EXPECT_EQ(Counts::updates, 1);
  xk_DynElement_Of(holder)->flags |= XK_ELEMENT_DEAD;
  EXPECT_EQ(xk_AttrLink_Update(link), DYN_ERR_DEAD);
  xk_DynElement_Of(holder)->flags = 0;
  xk_DynElement_Destroy(holder);
  EXPECT_EQ(t.trigger->links, nullptr);
  EXPECT_EQ(Counts::leaves, 1);
}

TEST(AttrLinks, DestroyingALinkTakesItsSecondNodeOffItsListAndFreesIt) {
  Types t;
  xkAttrTriggerType* other = xk_AttrLink_MakeTriggerType(nullptr, 0);
  xkAttrLink* link = xk_AttrLink_Create(nullptr, t.trigger, t.behaviour, nullptr);
  ASSERT_NE(link, nullptr);
  auto* second = static_cast<xkAttrLinkNode*>(xk_Mem_Alloc(sizeof(xkAttrLinkNode), MEM_ZERO));
  second->link = link;
  // This points at the pointer that leads to the node, here the list head, so unlinking can write
  // through it without searching.
  second->previousOfTrigger = &other->links;
  other->links = second;
  link->secondNode = second;
  EXPECT_EQ(xk_AttrLink_Destroy(link), 0);
  EXPECT_EQ(other->links, nullptr);
  EXPECT_EQ(t.trigger->links, nullptr);
  xk_Mem_Free(other);
}

}  // namespace
}  // namespace XK
