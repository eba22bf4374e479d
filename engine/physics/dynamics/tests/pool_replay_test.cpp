#include "engine/physics/dynamics/objects/pool_replay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/foundation/time/clock.h"
#include "engine/maths/collision/form.h"
#include "engine/physics/action_replay.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dyn_pool.h"
#include "engine/physics/dynamics/objects/dynamics.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/dynamics/tests/replay_fixture.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

// One pool kind in the default world.
class PoolReplayTest : public DynamicsReplayTest {
protected:
  void SetUp() override {
    DynamicsReplayTest::SetUp();
    if (HasFatalFailure()) return;
    xk_Form_As<xkPolyForm>(box->forms)->poly.bounds = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    xk_Shape_UpdateBounds(box.get());
    ASSERT_EQ(xk_DynPool_Create(1, 1), 0);
    xkDynPoolKind kind = {};
    kind.pool = 1;
    kind.world = xk_Mechanics_DefaultWorld();
    kind.shape = box.get();
    kind.mass = 2.0f;
    kind.mechanicsFlags = XK_MECH_SIMULATED;
    ASSERT_EQ(xk_DynPool_DefineKind(7, kind), 0);
    ASSERT_EQ(xk_DynPool_SetLumpKind(lump.get(), 7), 0);
  }
};

void ExpectMatrix(const xkM34& actual, const xkM34& expected) {
  EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
      << actual.t.x << " " << actual.t.y << " " << actual.t.z << " / " << expected.t.x << " " << expected.t.y << " "
      << expected.t.z;
}

// Frame 1 binds a lump held in parent space, frame 2 records a velocity, frame 3 moves the body
// and unbinds it. Playback steps each frame back and forth to the recorded state.
TEST_F(PoolReplayTest, BindUnbindAndVelocityPlayBackToTheRecordedState) {
  Lump_AttachToParent(lump.get(), parent.get());
  parent->local.t = {0.0f, 10.0f, 0.0f};
  lump->local.t = {1.0f, 0.0f, 0.0f};
  const xkM34 parentSpace = lump->local;

  xk_ActionReplay_Update();
  ASSERT_EQ(xk_DynPool_BindTree(lump.get(), nullptr), XK_BIND_BOUND);
  xkDynObject* record = xk_DynObject_Of(lump.get());
  ASSERT_TRUE(lump->flags & XK_LUMP_FLAG_WORLD_SPACE);
  EXPECT_EQ(lump->local.t.y, 10.0f);

  xk_ActionReplay_Update();
  const xkV3 velocity = {3.0f, -499.0f, 0.25f};
  uint16_t quantised[3];
  xk_DynVelocity_Encode(velocity, quantised);
  ASSERT_EQ(xk_ActionReplay_RecordEvent(xk_DynPool_VelocityType(), lump.get(), quantised), 0);
  const xkV3 played = xk_DynVelocity_Decode(quantised);
  EXPECT_NEAR(played.x, velocity.x, 0.01f);
  EXPECT_NEAR(played.y, velocity.y, 0.01f);
  EXPECT_NEAR(played.z, velocity.z, 0.01f);

  xk_ActionReplay_Update();
  xkM34 moved = record->dynamicsMatrix;
  moved.t.x = 4.0f;
  xk_DynObject_WriteAttr(record, XK_LUMP_ATTR_DYNAMICS_MATRIX, &moved);
  ASSERT_EQ(xk_DynPool_UnbindTree(lump.get()), XK_UNBIND_DONE);
  ASSERT_EQ(xk_DynObject_Of(lump.get()), nullptr);

  ASSERT_EQ(xk_ActionReplay_SetRecording(false), 0);
  lump->local.t = {-7.0f, -7.0f, -7.0f};
  ASSERT_EQ(xk_ActionReplay_StartPlayback(), 0);

  // The unbind backwards: the record is the lump's object again, posed from the lump.
  xk_ActionReplay_StepFrames(-1);
  ASSERT_EQ(xk_DynObject_Of(lump.get()), record);
  EXPECT_EQ(record->lump, lump.get());
  EXPECT_TRUE(xk_DynElement_IsLumpClass(lump.get()));
  ExpectMatrix(record->dynamicsMatrix, lump->local);
  EXPECT_EQ(record->linearVelocity.x, 0.0f);

  // The velocity plays forwards only; the bind backwards takes the record off and puts the lump
  // back in parent space.
  xk_ActionReplay_StepFrames(-1);
  EXPECT_EQ(record->linearVelocity.x, 0.0f);
  lump->local.t = {1.0f, 10.0f, 0.0f};
  xk_DynObject_WriteAttr(record, XK_LUMP_ATTR_DYNAMICS_MATRIX, &lump->local);
  xk_ActionReplay_StepFrames(-1);
  EXPECT_EQ(xk_DynObject_Of(lump.get()), nullptr);
  EXPECT_EQ(lump->element, nullptr);
  EXPECT_EQ(record->lump, nullptr);
  EXPECT_FALSE(lump->flags & XK_LUMP_FLAG_WORLD_SPACE);
  ExpectMatrix(lump->local, parentSpace);

  // Forwards: bound in world space, the velocity written, unbound at the moved pose.
  xk_ActionReplay_StepFrames(1);
  ASSERT_EQ(xk_DynObject_Of(lump.get()), record);
  EXPECT_TRUE(lump->flags & XK_LUMP_FLAG_WORLD_SPACE);
  EXPECT_EQ(record->dynamicsMatrix.t.y, 10.0f);
  xk_ActionReplay_StepFrames(1);
  EXPECT_EQ(record->linearVelocity.x, played.x);
  EXPECT_EQ(record->linearVelocity.y, played.y);
  record->dynamicsMatrix.t.x = 4.0f;
  xk_ActionReplay_StepFrames(1);
  EXPECT_EQ(xk_DynObject_Of(lump.get()), nullptr);
  EXPECT_EQ(lump->local.t.x, 4.0f);
}

// Out-of-range velocities take the nearest end of the range.
TEST(PoolReplay, VelocitiesBeyondTheRangeClamp) {
  uint16_t q[3];
  xk_DynVelocity_Encode({-900.0f, 900.0f, -500.0f}, q);
  EXPECT_EQ(q[0], 0);
  EXPECT_EQ(q[1], 65535);
  const xkV3 v = xk_DynVelocity_Decode(q);
  EXPECT_EQ(v.x, -500.0f);
  EXPECT_EQ(v.y, 500.0f);
  EXPECT_EQ(v.z, -500.0f);
}

}  // namespace
}  // namespace XK
