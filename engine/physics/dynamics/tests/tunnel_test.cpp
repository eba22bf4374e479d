// Bodies meet other bodies wherever their paths cross in a tick, not only where the tick ends:
// a small fast body does not pass through a thin one.

#include <gtest/gtest.h>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/tests/test_sandbox.h"

namespace XK {
namespace {

// A plate 10 cm thick floats level at the origin; a small body is thrown down at it from 0.5 m
// at speeds that carry it from one side to the other within the tick (30 m/s covers 1.2 m).
// Met where its path crosses the plate, it ends the tick on the side it came from and the plate
// is knocked down, its momentum shared. (Found at the end poses alone, it ended the tick 0.7 m
// below the plate, the plate untouched.)
TEST(Tunnelling, AFastSmallBodyDoesNotPassThroughAThinBody) {
  const struct {
    const char* name;
    bool sphere;
    float speed;
  } kCases[] = {{"cube at 30 m/s", false, 30.0f}, {"ball at 30 m/s", true, 30.0f}, {"cube at 60 m/s", false, 60.0f}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TestSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    constexpr float kPlateMass = 10.0f, kMass = 0.5f;
    xkDynObject* plate = sandbox.AddBox({1.0f, 0.05f, 1.0f}, kPlateMass, xk_Sandbox_Pose(0, 0, 0));
    const xkM34 start = xk_Sandbox_Pose(0.1f, 0.5f, -0.2f);
    xkDynObject* body = c.sphere ? sandbox.AddSphere(0.03f, kMass, start) : sandbox.AddBox({0.03f, 0.03f, 0.03f}, kMass, start);
    ASSERT_TRUE(plate && body);
    sandbox.Place(body, start, {0, -c.speed, 0}, {});
    sandbox.Step(1);
    EXPECT_GT(body->dynamicsMatrix.t.y, plate->dynamicsMatrix.t.y + 0.05f);
    EXPECT_LT(plate->linearVelocity.y, -0.1f * c.speed * kMass / (kPlateMass + kMass));
    // Momentum is kept: the joint speed of the two is what the body brought.
    EXPECT_NEAR(kMass * body->linearVelocity.y + kPlateMass * plate->linearVelocity.y, -kMass * c.speed,
                0.01f * kMass * c.speed);
  }
}


// A 5 cm box thrown at a free 10 cm plate at any speed from 3 to 120 m/s ends every tick on the
// side it came from. Where a tick would end depends on its speed: short of the plate, inside it
// nearer its far side, or beyond it. Found at the end poses alone, the way out of a box ending
// inside led through the plate (3, 4, 8 and 9 m/s here).
TEST(Tunnelling, ABoxNeverPassesThroughAFreePlate) {
  for (float speed = 3.0f; speed <= 120.0f; speed += 1.0f) {
    SCOPED_TRACE(testing::Message() << speed << " m/s");
    TestSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    xkDynObject* plate = sandbox.AddBox({0.5f, 0.05f, 0.5f}, 2.0f, xk_Sandbox_Pose(0, 0, 0));
    const xkM34 start = xk_Sandbox_Pose(0.05f, 0.3f, -0.1f);
    xkDynObject* box = sandbox.AddBox({0.025f, 0.025f, 0.025f}, 0.1f, start);
    ASSERT_TRUE(plate && box);
    sandbox.Place(box, start, {0, -speed, 0}, {});
    for (int tick = 1; tick <= 10; ++tick) {
      sandbox.Step(1);
      // The box's height above the plate's middle, along the plate's own up.
      xkV3 up, offset;
      xk_M34_RotateVector(&up, {0, 1, 0}, plate->dynamicsMatrix);
      xk_V3_SubtractInto(&offset, box->dynamicsMatrix.t, plate->dynamicsMatrix.t);
      const float above = xk_V3_Dot(offset, up);
      EXPECT_GT(above, 0.05f) << "tick " << tick;
      if (above <= 0.05f) break;
    }
  }
}

}  // namespace
}  // namespace XK
