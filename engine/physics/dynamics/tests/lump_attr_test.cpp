#include "engine/physics/dynamics/attributes/lump_attrs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/foundation/core/memory.h"
#include "engine/foundation/time/clock.h"
#include "engine/foundation/time/timers.h"
#include "engine/maths/collision/form.h"
#include "engine/physics/action_replay.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dynamics.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/dynamics/attributes/pose_record.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

// Every row of the lump class reaches its own field of the lump or of its object.
TEST(LumpAttributes, EachRowReachesItsField) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 1, 0));
  Lump* lump = box->lump;
  ASSERT_TRUE(xk_DynElement_IsLumpClass(lump));
  EXPECT_EQ(xk_Lump_OfElementHandle(xk_Lump_ElementHandle(lump)), lump);
  const struct {
    int row;
    const void* field;
    int size;
  } rows[] = {
      {XK_LUMP_ATTR_LOCAL_MATRIX, &lump->local, sizeof(xkM34)},
      {XK_LUMP_ATTR_DYNAMICS_MATRIX, &box->dynamicsMatrix, sizeof(xkM34)},
      {XK_LUMP_ATTR_LINEAR_VELOCITY, &box->linearVelocity, sizeof(xkV3)},
      {XK_LUMP_ATTR_ANGULAR_VELOCITY, &box->angularVelocity, sizeof(xkV3)},
      {XK_LUMP_ATTR_MASS, &box->mass, 4},
      {XK_LUMP_ATTR_CENTRE_OF_MASS, &box->centreOfMass, sizeof(xkV3)},
      {XK_LUMP_ATTR_MOMENTS, &box->moments, sizeof(xkV3)},
      {XK_LUMP_ATTR_SCALAR, &box->scalarParameter, 4},
      {XK_LUMP_ATTR_SHAPE, &box->shape, sizeof(xkShape*)},
      {XK_LUMP_ATTR_SUBSTANCE, &box->substance, 4},
      {XK_LUMP_ATTR_STEP_START_LINEAR, &box->stepStartLinearVelocity, sizeof(xkV3)},
      {XK_LUMP_ATTR_RELATIVE_MATRIX, &box->relativeMatrix, sizeof(xkM34)},
  };
  for (const auto& r : rows) {
    int size = 0;
    EXPECT_EQ(xk_DynAttr_Address(&lump->element, &size, r.row), r.field) << r.row;
    EXPECT_EQ(size, r.size) << r.row;
  }
  // Writes are plain copies: no value record, no set mask.
  const xkV3 v = {1, 2, 3};
  EXPECT_EQ(xk_DynAttr_Set(&lump->element, XK_LUMP_ATTR_LINEAR_VELOCITY, &v, true, 0, nullptr), 0);
  EXPECT_EQ(box->linearVelocity.y, 2.0f);
  EXPECT_EQ(xk_DynElement_Of(&lump->element)->setMask, 0u);
}

// A lump still holding its element when the layer shuts down loses it then, with the pools
// still there; its later removal finds nothing to destroy.
TEST(LumpAttributes, ShutDownDestroysElementsStillHeld) {
  xk_Mem_EnsureInit();
  ASSERT_EQ(xk_Dynamics_Initialise(), 0);
  xkShape* shape = xk_Shape_Create(nullptr, xkFormKind::AlignedCuboid);
  auto lump = std::make_unique<Lump>();
  ASSERT_EQ(xk_DynObject_AttachToLump(lump.get(), nullptr, shape), lump.get());
  ASSERT_NE(lump->element, nullptr);
  xk_Dynamics_Shutdown();
  EXPECT_EQ(lump->element, nullptr);
  xk_Dynamics_RemoveLump(lump.get());
  EXPECT_EQ(lump->dynObject, nullptr);
  xk_Shape_Free(shape);
}

// A class of two controlled rows on a plain record, for the change subscriptions.
struct Subscribed {
  void* element = nullptr;
  float a = 0.0f;
  float b = 0.0f;
};

struct Touched {
  static inline int count = 0;
  static void OnSet(xkDynClass*, int row, xkDynHandle, int, void*, int) { count += row == 1 ? 1 : 0; }
};

TEST(LumpAttributes, SubscriptionsTouchTheirTargetRowsOnAChange) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynClass* cls = xk_DynClass_CreateRoot(xk_DynClassMeta_Create());
  const int16_t atA = offsetof(Subscribed, a), atB = offsetof(Subscribed, b);
  ASSERT_EQ(xk_DynAttr_Register(cls, 4u << 24 | 4, Touched::OnSet, 1, &atA), 0);
  ASSERT_EQ(xk_DynAttr_Register(cls, 4u << 24 | 4, Touched::OnSet, 1, &atB), 1);
  Subscribed source, target;
  ASSERT_EQ(xk_DynElement_Create(cls, &source.element), 0);
  ASSERT_EQ(xk_DynElement_Create(cls, &target.element), 0);

  // A change of row 0 of the source touches row 1 of the target; a disabled one does nothing.
  xkDynSubscription* s = xk_DynElement_Subscribe(&source.element, &target.element, 1u, 2u, 0);
  ASSERT_NE(s, nullptr);
  const float one = 1.0f;
  Touched::count = 0;
  ASSERT_EQ(xk_DynAttr_Set(&source.element, 0, &one, false, 0, nullptr), 0);
  EXPECT_EQ(Touched::count, 1);
  const xkDynElement* t = xk_DynElement_Of(&target.element);
  EXPECT_EQ(t->setMask, 2u);
  EXPECT_EQ(t->values[1]->controlMode, 0);
  EXPECT_EQ(target.b, 0.0f);  // touched, not written
  s->disabled = 1;
  ASSERT_EQ(xk_DynAttr_Set(&source.element, 0, &one, false, 0, nullptr), 0);
  EXPECT_EQ(Touched::count, 1);

  // The class's subscriptions follow the element's: row 0 touches row 1 of the changed element.
  ASSERT_NE(xk_DynClass_Subscribe(cls, nullptr, 1u, 2u, 0), nullptr);
  ASSERT_NE(xk_DynSubscriptionSet_Add(0, cls, cls->subscriptions), nullptr);
  ASSERT_EQ(xk_DynAttr_Set(&target.element, 0, &one, false, 0, nullptr), 0);
  EXPECT_EQ(Touched::count, 2);

  // At each frame end a lump with mechanics flag 0x4000 reports a change of its dynamics matrix.
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 1, 0));
  xk_DynObject_SetMechanicsFlags(box->lump, box->mechanicsFlags | XK_MECH_NOTIFY);
  ASSERT_NE(xk_DynElement_Subscribe(&box->lump->element, &target.element, 1u << XK_LUMP_ATTR_DYNAMICS_MATRIX, 2u, 0),
            nullptr);
  xk_Timer_Process(xk_Mechanics_TimerSlot());
  EXPECT_EQ(Touched::count, 3);

  // Destroying the target frees the subscriptions that name it from their sources' lists.
  xk_DynElement_Destroy(&target.element);
  EXPECT_EQ(xk_DynElement_Of(&source.element)->subscriptions, nullptr);
  EXPECT_EQ(xk_DynElement_Of(&box->lump->element)->subscriptions, nullptr);
  xk_DynElement_Destroy(&source.element);
}

// The action replay runs with recording on before the dynamics layer starts, so the dynamics
// matrix gets its replay info.
struct Recording {
  Recording() {
    xk_ActionReplay_Reset();
    xk_Time_Init(kFrameRateFree, 0);
    EXPECT_EQ(xk_ActionReplay_Initialise(), 0);
    EXPECT_EQ(xk_ActionReplay_BeginSession(1u << 16, nullptr, 4, 256), 0);
    EXPECT_EQ(xk_ActionReplay_SetRecording(true), 0);
  }
  ~Recording() {
    xk_ActionReplay_Shutdown();
    xk_ActionReplay_Reset();
    xk_Time_Shutdown();
  }
};

xkM34 AsRecorded(const xkM34& m) {
  uint8_t data[XK_POSE_RECORD_BYTES];
  xkM34 out;
  xk_DynPose_Encode(nullptr, data, &m, sizeof data, sizeof m);
  xk_DynPose_Decode(nullptr, &out, data, sizeof m, sizeof data);
  return out;
}

void ExpectPose(const xkM34& actual, const xkM34& expected) {
  EXPECT_EQ(std::memcmp(&actual, &expected, sizeof actual), 0)
      << actual.t.x << " " << actual.t.y << " " << actual.t.z << " / " << expected.t.x << " " << expected.t.y << " "
      << expected.t.z;
}

void ExpectNear(const xkV3& actual, const xkV3& expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(LumpAttributes, RecordedPosesPlayBackForwardAndBackward) {
  Recording replay;
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 5, 0));
  const xkV3 linear = {10.0f, 0.0f, 0.0f}, angular = {0.0f, 2.0f, 0.0f};
  sandbox.Place(box, xk_Sandbox_Pose(0, 5, 0), linear, angular);
  const xkDynAttribute* d = xk_DynAttr_LumpClass()->attributes[XK_LUMP_ATTR_DYNAMICS_MATRIX];
  ASSERT_NE(d->replay, nullptr);
  const xkARType* type = d->replay->type;
  EXPECT_STREQ(type->name, "XKD");

  // Recording starts with a snapshot; an element already recording takes none.
  EXPECT_EQ(type->itemsRecorded, 0);
  Lump* lump = box->lump;
  xk_DynObject_SetMechanicsFlags(lump, box->mechanicsFlags | XK_MECH_RECORDING);
  EXPECT_EQ(type->itemsRecorded, 1);
  xk_DynElement_StartRecording(&lump->element);
  EXPECT_EQ(type->itemsRecorded, 1);

  // One frame a tick; each tick's step writes the pose once.
  xkM34 poses[5] = {AsRecorded(box->dynamicsMatrix)};
  for (int frame = 1; frame <= 4; ++frame) {
    xk_ActionReplay_Update();
    sandbox.Step(1);
    poses[frame] = AsRecorded(box->dynamicsMatrix);
  }
  EXPECT_EQ(type->itemsRecorded, 5);
  ExpectNear(box->linearVelocity, linear, 1e-4f);

  ASSERT_EQ(xk_ActionReplay_SetRecording(false), 0);
  sandbox.Place(box, xk_Sandbox_Pose(50, 0, 0), {}, {});
  ASSERT_EQ(xk_ActionReplay_StartPlayback(), 0);

  // Backwards: each step restores the pose before and derives the velocities that led to it.
  xk_ActionReplay_StepFrames(-1);
  ExpectPose(box->dynamicsMatrix, poses[3]);
  ExpectNear(box->linearVelocity, linear, 0.5f);
  ExpectNear(box->angularVelocity, angular, 0.01f);
  xk_ActionReplay_StepFrames(-1);
  ExpectPose(box->dynamicsMatrix, poses[2]);

  // Forwards again: the next recorded pose, the velocities from the pose change.
  xk_ActionReplay_StepFrames(1);
  ExpectPose(box->dynamicsMatrix, poses[3]);
  ExpectNear(box->linearVelocity, linear, 0.5f);
  ExpectNear(box->angularVelocity, angular, 0.01f);

  // Back to the snapshot: no earlier pose, so the velocities are cleared.
  xk_ActionReplay_StepFrames(-10);
  ExpectPose(box->dynamicsMatrix, poses[0]);
  ExpectNear(box->linearVelocity, {}, 0.0f);
  ExpectNear(box->angularVelocity, {}, 0.0f);

  EXPECT_EQ(xk_ActionReplay_StopPlayback(), 0);
  xk_DynObject_SetMechanicsFlags(lump, box->mechanicsFlags & ~XK_MECH_RECORDING);
  EXPECT_FALSE(xk_DynElement_Of(&lump->element)->flags & XK_ELEMENT_RECORDING);
}

// Events of a lump that has since been destroyed are passed over: its slot still names its
// handle, but the handle is no longer followed.
TEST(LumpAttributes, PlaybackPassesOverALumpThatIsGone) {
  Recording replay;
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkShape* shape = xk_Shape_Create(nullptr, xkFormKind::AlignedCuboid);
  auto lump = std::make_unique<Lump>();
  lump->flags |= XK_LUMP_FLAG_WORLD_SPACE;
  ASSERT_EQ(xk_DynObject_AttachToLump(lump.get(), nullptr, shape), lump.get());
  ASSERT_EQ(xk_DynObject_AddToWorld(xk_Mechanics_DefaultWorld(), lump.get(), nullptr, nullptr, XK_MECH_RECORDING), 0);
  const uint32_t reference = xk_DynAttr_MakeRef(&lump->element, XK_LUMP_ATTR_DYNAMICS_MATRIX);
  EXPECT_TRUE(xk_DynAttr_RefLive(reference));
  for (int frame = 1; frame <= 2; ++frame) {
    xk_ActionReplay_Update();
    xkM34 pose = lump->local;
    pose.t.x = static_cast<float>(frame);
    xk_DynObject_WriteAttr(xk_DynObject_Of(lump.get()), XK_LUMP_ATTR_DYNAMICS_MATRIX, &pose);
  }
  xk_Dynamics_RemoveLump(lump.get());
  lump.reset();
  EXPECT_FALSE(xk_DynAttr_RefLive(reference));

  ASSERT_EQ(xk_ActionReplay_SetRecording(false), 0);
  ASSERT_EQ(xk_ActionReplay_StartPlayback(), 0);
  xk_ActionReplay_StepFrames(-1);
  xk_ActionReplay_StepFrames(1);
  EXPECT_EQ(xk_ActionReplay_StopPlayback(), 0);
  xk_Shape_Free(shape);
}

}  // namespace
}  // namespace XK
