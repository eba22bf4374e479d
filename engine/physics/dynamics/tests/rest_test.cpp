/*
 * Checks when a body is put to rest, and what the commit and impulse code leave in its step state.
 * The first three tests start from `Settling`, change a spring, flag or velocity if needed, then
 * judge the run by the counters that `CountersUntilRest` returns. The last two bypass the tick:
 * they fill the body's fields by hand and call one solver function directly, so the working matrix
 * and velocities must be set before that call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/physics/dynamics/joints/springs.h"

namespace XK {
namespace {

// A box set down on the ground: its settle counter after each tick until it rests (then -1).
struct Settling {
  PhysSandbox sandbox;
  xkDynObject* box;
  Settling() {
    sandbox.AddGround(0.0f);
    box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0.5f, 0));
    sandbox.SetGravity(box, {0, -9.81f, 0});
  }
  std::vector<int> CountersUntilRest(int ticks) {
    std::vector<int> counters;
    // Ends at the first rest or when the ticks run out, so a last entry of -1 means the box
    // rested, and a full-length list without it means it stayed awake.
    for (int tick = 0; tick < ticks && !box->atRest; ++tick) {
      sandbox.Step(1);
      counters.push_back(box->atRest ? -1 : box->step.settleCounter);
    }
    return counters;
  }
};

TEST(Rest, ABodyOnTheGroundSettlesOverTwoTicksBeforeItRests) {
  Settling settling;
  ASSERT_TRUE(settling.sandbox.ok());
  const std::vector<int> counters = settling.CountersUntilRest(10);
  ASSERT_GE(counters.size(), 3u);
  // Only the tail is compared, so extra ticks before the countdown do not matter: 5, then 4, then
  // rest on the third tick.
  EXPECT_EQ(std::vector<int>(counters.end() - 3, counters.end()), (std::vector<int>{5, 4, -1}));
}

TEST(Rest, ABentSpringKeepsItsBodyAwake) {
  Settling settling;
  ASSERT_TRUE(settling.sandbox.ok());
  xkDynSpring* spring = xk_Spring_Create(settling.box->lump);
  ASSERT_NE(spring, nullptr);
  spring->bent = 1;
  const std::vector<int> counters = settling.CountersUntilRest(10);
  EXPECT_EQ(counters.size(), 10u);
  EXPECT_NE(counters.back(), -1);
  EXPECT_FALSE(settling.box->atRest);
}

TEST(Rest, NetHistoryBodiesRestWithoutSettlingAndKeepNoSpeeds) {
  Settling settling;
  ASSERT_TRUE(settling.sandbox.ok());
  settling.box->mechanicsFlags |= XK_MECH_NET_HISTORY;
  settling.sandbox.Place(settling.box, xk_Sandbox_Pose(0, 0.5f, 0), {0.1f, 0, 0}, {});
  const std::vector<int> counters = settling.CountersUntilRest(10);
  ASSERT_FALSE(counters.empty());
  EXPECT_EQ(counters.back(), -1);
  // 5 is the value an ordinary box's countdown starts from in the first test, so its absence shows
  // the countdown was skipped.
  EXPECT_EQ(std::count(counters.begin(), counters.end(), 5), 0);
  EXPECT_EQ(settling.box->step.lastLinearSpeedSq, 0.0f);
  EXPECT_EQ(settling.box->step.lastAngularSpeedSq, 0.0f);
}

// At commit a body keeps its bounce records only while its velocity changed by at least half of
// what the forces gave it (start velocities include the forces' change).
TEST(Rest, ABodyWhoseContactsTookBackTheForcesForgetsItsBounces) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 5, 0));
  const xkV3 pull = {0, -0.4f, 0};
  struct Case {
    const char* name;
    xkV3 velocity;
    bool kept;
  } const cases[] = {{"held up by its contacts", {0, 0, 0}, false},
                     {"thrown back up", {0, 2, 0}, true},
                     {"falling freely", pull, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A hand-built world with one active body lets the commit run without a step. The box is
    // shared by the cases, so its fields are set again for each.
    xkDynWorld world = {};
    world.firstActive = box;
    box->next = nullptr;
    box->atRest = 0;
    box->step.workingMatrix = box->dynamicsMatrix;
    // Start velocity minus the forces' change is zero here, so the case's velocity is the whole
    // change. The bar is half of 0.4, or 0.2: 0 falls short, while 2 and 0.4 pass.
    box->stepStartLinearVelocity = pull;
    box->linearVelocityChange = pull;
    box->linearVelocity = c.velocity;
    box->step.bounceRecords = 1;
    xk_PhysCore_CommitAndTestRest(&world);
    EXPECT_EQ(box->step.bounceRecords, c.kept ? 1 : 0);
  }
}

// The rest test's corner check reads the body-frame velocity, which every impulse keeps in step.
TEST(Rest, ImpulsesKeepTheBodyFrameVelocityInStep) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 5, 0, 90));
  box->linearVelocity = {0, -3, 0};
  box->step.workingMatrix = box->dynamicsMatrix;
  xk_PhysForce_ApplyToBody(box, {1, 0, 0}, 1.0f, {}, 2.0f);
  xkV3 expected;
  xk_M34_InverseRotateVector(&expected, box->linearVelocity, box->dynamicsMatrix);
  EXPECT_NEAR(box->step.bodyLinearVelocity.x, expected.x, 1e-6f);
  EXPECT_NEAR(box->step.bodyLinearVelocity.y, expected.y, 1e-6f);
  EXPECT_NEAR(box->step.bodyLinearVelocity.z, expected.z, 1e-6f);
  // Rules out a match on X between two values near zero.
  EXPECT_GT(std::fabs(expected.x), 0.5f);
}

}  // namespace
}  // namespace XK
