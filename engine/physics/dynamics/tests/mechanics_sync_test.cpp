#include "engine/physics/dynamics/objects/mechanics_sync.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

// A session whose history holds every state from `oldest` on and asks for `rerun` ticks.
struct Session {
  static inline int32_t oldest = 0;
  static inline int rerun = 0;
  static inline uint32_t options = 0;
  static inline std::vector<int32_t> stored;
  static xkMechanicsSync Make() {
    return {[] { return true; }, [](int32_t) {}, [] { return false; }, [](int32_t t) { stored.push_back(t); },
            [](int32_t t) { return t >= oldest; }, [] { return rerun; }, [] { return options; }};
  }
};

TEST(MechanicsSync, RollbackRunsTheMissedTicksAgain) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  const xkMechanicsSync session = Session::Make();
  xk_Mechanics_SetSync(&session);
  struct Case {
    int32_t oldest;
    std::vector<int32_t> ticks;
  };
  for (const Case& c : {Case{0, {320, 360, 400}}, Case{320, {360, 400}}}) {
    Session::oldest = c.oldest;
    Session::rerun = 3;
    Session::stored.clear();
    xk_Mechanics_SetClock(400);
    xk_Mechanics_FrameBegin(40, 400, true);
    EXPECT_EQ(Session::stored, c.ticks);
    EXPECT_EQ(xk_Mechanics_ClockMs(), 400);
  }
  // Behind the clock: the next tick's state is stored, nothing runs again.
  Session::stored.clear();
  xk_Mechanics_SetClock(360);
  xk_Mechanics_FrameBegin(40, 400, true);
  EXPECT_EQ(Session::stored, std::vector<int32_t>{400});
  EXPECT_EQ(xk_Mechanics_ClockMs(), 360);
  // A tick in session is stored and remembered.
  Session::stored.clear();
  xk_Mechanics_TickCallback(40, 440);
  EXPECT_EQ(Session::stored, std::vector<int32_t>{440});
  EXPECT_EQ(xk_Mechanics_LastSyncedTick(), 440);
  xk_Mechanics_SetSync(nullptr);
  EXPECT_FALSE(xk_Mechanics_Sync().inSession());
}

// A restored pose reaches the lump and the face cache of every top-level object that takes
// restored poses, simulated or not.
TEST(MechanicsSync, RestoredPosesReachTheLumpsAndFaceCaches) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* still = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0, 0));
  xk_DynObject_SetMechanicsFlags(still->lump, XK_MECH_SUMMARISE);
  Lump scene;
  SetCollisionParameter(XK_COLL_ROOT_LUMP, still->lump, reinterpret_cast<uintptr_t>(&scene));
  still->physicsFlags |= XK_PHYS_NETWORK_RESTORED;
  still->dynamicsMatrix.t = {7, 0, 0};  // as the history restored it
  const xkMechanicsSync session = Session::Make();
  xk_Mechanics_SetSync(&session);
  Session::oldest = 0;
  Session::rerun = 1;
  xk_Mechanics_SetClock(400);
  xk_Mechanics_FrameBegin(40, 400, true);
  xk_Mechanics_SetSync(nullptr);
  EXPECT_FLOAT_EQ(still->lump->local.t.x, 7.0f);
  ASSERT_NE(still->faceCache, nullptr);
  EXPECT_FLOAT_EQ(still->faceCache->gatherMatrix.t.x, 7.0f);
}

// With the option set, a tick stamps the flagged bodies that share an island, and only those.
TEST(MechanicsSync, BodiesOfSharedIslandsAreStampedWithTheClock) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  sandbox.AddGround(-0.5f);
  xkDynObject* lower = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0, 0));
  xkDynObject* upper = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 1.0f, 0));
  xkDynObject* alone = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(5, 0, 0));
  for (xkDynObject* box : {lower, upper, alone}) sandbox.SetGravity(box, {0, -9.81f, 0});
  lower->mechanicsFlags |= XK_MECH_NET_STAMP;
  alone->mechanicsFlags |= XK_MECH_NET_STAMP;
  const xkMechanicsSync session = Session::Make();
  xk_Mechanics_SetSync(&session);
  for (uint32_t options : {0u, XK_SYNC_STAMP_ISLANDS}) {
    Session::options = options;
    lower->networkStamp = alone->networkStamp = 0;
    xk_Mechanics_Tick(80, 40);
    EXPECT_EQ(lower->networkStamp, options ? 80 : 0);
    EXPECT_EQ(alone->networkStamp, 0);
  }
  xk_Mechanics_SetSync(nullptr);
}

}  // namespace
}  // namespace XK
