#include <gtest/gtest.h>

#include "engine/maths/vector.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/tests/contact_rows_fixture.h"

namespace XK {
namespace {

float TargetOf(xkConstraintRow row, bool* closing = nullptr) {
  float target = -1.0f;
  const bool none = xk_PhysForce_ContactTargets(0, 0, &target, &row, 1);
  if (closing) *closing = !none;
  return target;
}

// A closing contact clears the boost a pair of earlier bodies may have left.
void ClearBoost(const ContactRowsFixture& pair) {
  const xkV3 kept = pair.b->linearVelocity;
  pair.b->linearVelocity = {0, -1.0f, 0};
  TargetOf(pair.Row(false, 6, 0.5f));
  pair.b->linearVelocity = kept;
}

TEST(ContactTargets, TargetsFromTheBodiesSpeeds) {
  struct Case {
    const char* what;
    float fraction;
    xkV3 velocityA, velocityB;
    bool closing;
    float target;
  };
  const xkV3 down = {0, -1.0f, 0}, falling = {0, -0.39f, 0};
  for (const Case& c : {
           // Closing at 1 m/s half way through the tick: 0.1 + 0.9 x (1 - 0.5) and the early lift.
           Case{"closing", 0.5f, {}, down, true, 0.8f},
           // An embedded contact's fraction loses its 10.
           Case{"embedded", 10.4f, {}, down, true, 0.89f},
           Case{"early", 0.4f, {}, down, true, 0.89f},
           // Two bodies falling together touch without closing: moving fast, they are measured by
           // how the point moves between them (not at all), so only the early lift.
           Case{"falling together", 0.5f, falling, falling, false, 0.25f},
           // Two bodies sliding past each other as fast: the point speeds cancel, so the push
           // apart is only the least one.
           Case{"passing", 0.5f, {0.39f, 0, 0}, {-0.39f, 0, 0}, false, 0.025f},
           // Parting: nothing to do but the resting lift, capped by the speed.
           Case{"parting", 1.05f, {}, {0, 0.1f, 0}, false, 0.083333336f},
       }) {
    ContactRowsFixture pair;
    ClearBoost(pair);
    pair.a->linearVelocity = c.velocityA;
    pair.b->linearVelocity = c.velocityB;
    bool closing = false;
    EXPECT_NEAR(TargetOf(pair.Row(false, 6, c.fraction), &closing), c.target, 1e-5f) << c.what;
    EXPECT_EQ(closing, c.closing) << c.what;
  }
}

TEST(ContactTargets, AFastSlideOverTheWorldIsTargetedByItsMovement) {
  ContactRowsFixture pair;
  pair.a->linearVelocity = {1.0f, -0.1f, 0};
  xk_V3_AddScaled(&pair.a->step.workingMatrix.t, pair.a->linearVelocity, XK_PHYS_TICK);
  bool closing = true;
  // 0.01 + the 0.1 m/s approach over the tick, scaled above 0.1 by the least factor, plus the
  // resting lift.
  EXPECT_NEAR(TargetOf(pair.Row(true, 1), &closing), 0.1f + 0.01f * 0.1f + 0.083333336f, 1e-4f);
  EXPECT_FALSE(closing);
}

TEST(ContactTargets, AFixedTargetRowTakesItsDepth) {
  ContactRowsFixture pair;
  xkConstraintRow row = pair.Row(false, XK_ROW_FIXED_TARGET);
  row.depth = 0.7f;
  bool closing = false;
  EXPECT_EQ(TargetOf(row, &closing), 0.7f);
  EXPECT_TRUE(closing);
  row.depth = 0.0f;
  EXPECT_EQ(TargetOf(row, &closing), 0.0f);
  EXPECT_FALSE(closing);
}

TEST(ContactTargets, APairThatStaysTheEarliestWithoutClosingIsPushedEverHarder) {
  ContactRowsFixture pair;
  ClearBoost(pair);
  const xkConstraintRow row = pair.Row(false, 6, 0.5f);
  const float plain = TargetOf(row);
  for (float boost : {0.5f, 1.0f, 2.0f, 2.0f}) EXPECT_EQ(TargetOf(row), boost);
  EXPECT_NEAR(plain, 0.025f, 1e-6f);
}

}  // namespace
}  // namespace XK
