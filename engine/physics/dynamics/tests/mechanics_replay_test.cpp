#include "engine/physics/dynamics/objects/mechanics_replay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/foundation/time/clock.h"
#include "engine/foundation/time/timers.h"
#include "engine/maths/collision/form.h"
#include "engine/physics/action_replay.h"
#include "engine/physics/dynamics/attributes/attributes.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dynamics.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/dynamics/tests/replay_fixture.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

const xkARType* TypeNamed(const char* name) {
  for (int i = 0; i < AR_MAX_TYPES; ++i) {
    if (const xkARType* t = xk_ActionReplay_TypeAt(i); t && std::strcmp(t->name, name) == 0) return t;
  }
  return nullptr;
}

// A record with one controlled row that counts how often it is touched.
struct Watcher {
  void* element = nullptr;
  float value = 0.0f;
  static inline int touched = 0;
  static void OnSet(xkDynClass*, int, xkDynHandle, int, void*, int) { ++touched; }
};

using MechanicsReplayTest = DynamicsReplayTest;

// Frame 1 puts a parent-space lump under simulation (the dynamics layer moves it to world
// space); frame 2 takes it off (back to parent space) and the scene moves it to world space
// itself. Each space change is recorded once, each frame end its time to the next tick; playback
// replays both either way and tells the dynamics-matrix subscribers.
TEST_F(MechanicsReplayTest, SpaceChangesAndFrameTimesPlayBackBothWays) {
  const xkARType* space = TypeNamed("MAKE_MATRIX_GLOBAL");
  const xkARType* frame = TypeNamed("MECHANICS");
  ASSERT_NE(space, nullptr);
  ASSERT_NE(frame, nullptr);
  Lump_AttachToParent(lump.get(), parent.get());
  parent->local.t = {0.0f, 10.0f, 0.0f};
  lump->local.t = {1.0f, 0.0f, 0.0f};
  const xkM34 parentSpace = lump->local;

  xk_ActionReplay_Update();
  ASSERT_EQ(xk_DynObject_AttachToLump(lump.get(), nullptr, box.get()), lump.get());
  ASSERT_EQ(xk_DynObject_AddToWorld(xk_Mechanics_DefaultWorld(), lump.get(), nullptr, nullptr, XK_MECH_NOTIFY), 0);
  ASSERT_TRUE(lump->flags & XK_LUMP_FLAG_WORLD_SPACE);
  const xkM34 worldSpace = lump->local;
  EXPECT_EQ(worldSpace.t.y, 10.0f);
  EXPECT_EQ(space->itemsRecorded, 1);
  xk_Timer_Process(xk_Mechanics_TimerSlot());
  const float firstTime = xk_Mechanics_TimeToNextTick();
  EXPECT_EQ(frame->itemsRecorded, 1);

  xk_ActionReplay_Update();
  xk_DynObject_SetMechanicsFlags(lump.get(), 0);
  EXPECT_FALSE(lump->flags & XK_LUMP_FLAG_WORLD_SPACE);
  Lump_ConvertToWorldSpace(lump.get());
  EXPECT_EQ(space->itemsRecorded, 3);
  xk_Timer_Process(xk_Mechanics_TimerSlot());
  EXPECT_EQ(frame->itemsRecorded, 2);

  // A subscriber of the lump's dynamics matrix.
  xkDynClass* cls = xk_DynClass_CreateRoot(xk_DynClassMeta_Create());
  const int16_t at = offsetof(Watcher, value);
  ASSERT_EQ(xk_DynAttr_Register(cls, 4u << 24 | 4, Watcher::OnSet, 1, &at), 0);
  Watcher watcher;
  ASSERT_EQ(xk_DynElement_Create(cls, &watcher.element), 0);
  ASSERT_NE(xk_DynElement_Subscribe(&lump->element, &watcher.element, 1u << XK_LUMP_ATTR_DYNAMICS_MATRIX, 1u, 0),
            nullptr);
  Watcher::touched = 0;

  ASSERT_EQ(xk_ActionReplay_SetRecording(false), 0);
  ASSERT_EQ(xk_ActionReplay_StartPlayback(), 0);
  xk_Mechanics_SetTimeToNextTick(-1.0f);

  // Frame 2 backwards: parent space from the scene's move, world space from the layer's; the
  // frame time is the one before.
  xk_ActionReplay_StepFrames(-1);
  EXPECT_TRUE(lump->flags & XK_LUMP_FLAG_WORLD_SPACE);
  EXPECT_EQ(std::memcmp(&lump->local, &worldSpace, sizeof worldSpace), 0);
  EXPECT_EQ(xk_Mechanics_TimeToNextTick(), firstTime);
  EXPECT_GE(Watcher::touched, 1);
  xk_ActionReplay_StepFrames(-1);
  EXPECT_FALSE(lump->flags & XK_LUMP_FLAG_WORLD_SPACE);
  EXPECT_EQ(std::memcmp(&lump->local, &parentSpace, sizeof parentSpace), 0);

  // Forwards: world space again, then parent space and world space once more.
  xk_ActionReplay_StepFrames(1);
  EXPECT_TRUE(lump->flags & XK_LUMP_FLAG_WORLD_SPACE);
  xk_ActionReplay_StepFrames(1);
  EXPECT_TRUE(lump->flags & XK_LUMP_FLAG_WORLD_SPACE);
  EXPECT_EQ(std::memcmp(&lump->local, &worldSpace, sizeof worldSpace), 0);
  // Playback records nothing.
  EXPECT_EQ(space->itemsRecorded, 3);
  EXPECT_EQ(frame->itemsRecorded, 2);
  xk_DynElement_Destroy(&watcher.element);
}

// Playing a move back converts the lump; the scene records a conversion of its own (0, 1), but
// not one the dynamics layer made (2, 3), even while the replay records.
TEST_F(MechanicsReplayTest, PlayedBackMovesOfTheDynamicsLayerAreNotRecordedAgain) {
  xkARType* space = const_cast<xkARType*>(TypeNamed("MAKE_MATRIX_GLOBAL"));
  ASSERT_NE(space, nullptr);
  Lump_AttachToParent(lump.get(), parent.get());
  parent->local.t = {0.0f, 10.0f, 0.0f};
  xk_ActionReplay_Update();
  const struct {
    uint8_t value;
    bool worldSpace;
    int recorded;
  } cases[] = {{1, true, 1}, {0, false, 1}, {3, true, 0}, {2, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.value));
    const int before = space->itemsRecorded;
    space->playback(space, &c.value, nullptr, lump.get(), 1);
    EXPECT_EQ((lump->flags & XK_LUMP_FLAG_WORLD_SPACE) != 0, c.worldSpace);
    EXPECT_EQ(lump->local.t.y, c.worldSpace ? 10.0f : 0.0f);
    EXPECT_EQ(space->itemsRecorded - before, c.recorded);
  }
}

}  // namespace
}  // namespace XK
