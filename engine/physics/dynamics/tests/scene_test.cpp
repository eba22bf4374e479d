#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/tests/test_sandbox.h"

namespace XK {
namespace {

constexpr xkV3 kGravity = {0, -9.81f, 0};

// A body no rigid body could be (its spin or inertia would turn the simulation to infinities) is
// refused and leaves the scene as it was.
TEST(Scenes, ABodyThatCannotExistIsNotAdded) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  const xkM34 pose = xk_Sandbox_Pose(0, 1.0f, 0);
  EXPECT_EQ(sandbox.AddSphere(0.0f, 1.0f, pose), nullptr);
  EXPECT_EQ(sandbox.AddBox({0.25f, 0, 0}, 1.0f, pose), nullptr);  // a line
  EXPECT_EQ(sandbox.AddBox({0.25f, 0.25f, 0.25f}, -1.0f, pose), nullptr);
  EXPECT_EQ(sandbox.AddRoundedCube(0.5f, 0.1f, std::nanf(""), pose), nullptr);
  EXPECT_TRUE(sandbox.bodies().empty());
  xkDynObject* plate = sandbox.AddBox({0.25f, 0, 0.25f}, 1.0f, pose);
  ASSERT_NE(plate, nullptr);
  sandbox.SetGravity(plate, kGravity);
  sandbox.Place(plate, pose, {}, {3, 40, 1});
  sandbox.Step(25);
  EXPECT_TRUE(std::isfinite(plate->dynamicsMatrix.t.y));
  EXPECT_TRUE(std::isfinite(plate->angularVelocity.y));
}

TEST(Scenes, BoxDroppedOnAPlaneComesToRestAndFreezes) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  sandbox.AddGround(0.0f);
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 2, 0, 20));
  sandbox.SetGravity(box, kGravity);
  int ticks = 0;
  while (!box->atRest && ticks < 200) {
    sandbox.Step(1);
    ++ticks;
  }
  EXPECT_LT(ticks, 200);
  EXPECT_EQ(box->atRest, 1);
  // On a face: its centre half a unit up, an axis vertical.
  EXPECT_NEAR(box->dynamicsMatrix.t.y, 0.5f, 0.02f);
  const float up = std::max({std::fabs(box->dynamicsMatrix.m[0][1]), std::fabs(box->dynamicsMatrix.m[1][1]),
                             std::fabs(box->dynamicsMatrix.m[2][1])});
  EXPECT_NEAR(up, 1.0f, 1e-3f);
  const xkM34 frozen = box->dynamicsMatrix;
  sandbox.Step(20);
  EXPECT_EQ(std::memcmp(&frozen, &box->dynamicsMatrix, sizeof frozen), 0);
}

// The ground is met by boxes on both sides of it in the world list, however far along X they lie
// from its origin and whatever other boxes lie between.
TEST(Scenes, BoxesFarAlongXFromTheGroundsOriginLandOnIt) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  sandbox.AddGround(0.0f);
  std::vector<xkDynObject*> boxes;
  for (float x : {-40.0f, -20.0f, -0.5f, 0.5f, 20.0f, 40.0f}) {
    boxes.push_back(sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(x, 0.5f, 3.0f)));
    sandbox.SetGravity(boxes.back(), kGravity);
  }
  sandbox.Step(50);
  for (const xkDynObject* box : boxes) {
    SCOPED_TRACE(box->dynamicsMatrix.t.x);
    EXPECT_NEAR(box->dynamicsMatrix.t.y, 0.5f, 0.02f);
  }
}

TEST(Scenes, StackOfFiveBoxesStaysUp) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  sandbox.AddGround(0.0f);
  std::vector<xkDynObject*> boxes;
  for (int i = 0; i < 5; ++i) {
    boxes.push_back(sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0.5f + i * 1.0f, 0)));
    sandbox.SetGravity(boxes.back(), kGravity);
  }
  sandbox.Step(500);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(boxes[i]->dynamicsMatrix.t.y, 0.5f + i * 1.0f, 0.05f);
    EXPECT_NEAR(boxes[i]->dynamicsMatrix.t.x, 0.0f, 0.05f);
    EXPECT_NEAR(boxes[i]->dynamicsMatrix.t.z, 0.0f, 0.05f);
  }
}

uint32_t TumblingPile() {
  TestSandbox sandbox;
  sandbox.AddGround(0.0f);
  for (int i = 0; i < 6; ++i) {
    xkDynObject* box = sandbox.AddBox({0.4f, 0.3f, 0.5f}, 1.0f + i, xk_Sandbox_Pose(0.3f * i, 1.0f + 1.2f * i, 0.1f * i, 17.0f * i));
    box->angularVelocity = {0.5f * i, 1.0f, -0.3f * i};
    sandbox.SetGravity(box, kGravity);
  }
  sandbox.Step(1000);
  return sandbox.Hash();
}

TEST(Scenes, SameSceneTwiceGivesTheSameHash) {
  const uint32_t first = TumblingPile();
  EXPECT_EQ(TumblingPile(), first);
}

}  // namespace
}  // namespace XK
