#include "engine/physics/dynamics/solver/phys_friction.h"

#include <gtest/gtest.h>

#include "engine/materials/material.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/tests/contact_rows_fixture.h"
#include "engine/physics/face_list.h"
#include "engine/physics/substance.h"

namespace XK {
namespace {

struct FrictionCall {
  int calls = 0;
  float impulse = 0.0f, speed = 0.0f, normalImpulse = 0.0f;
};
FrictionCall g_call;

void Record(Lump*, Lump*, const void*, float impulse, float speed, float normalImpulse, const xkV3&, const xkV3&,
            const xkV3&) {
  ++g_call.calls;
  g_call.impulse = impulse;
  g_call.speed = speed;
  g_call.normalImpulse = normalImpulse;
}

struct Pair : ContactRowsFixture {
  Pair() { g_call = {}; }
  ~Pair() { xk_PhysForce_ApplyFrictionList(); }
};

TEST(Friction, OnlyContactsThatTookAnImpulseAreListed) {
  Pair pair;
  xkConstraintRow rows[4] = {pair.Row(true, 1), pair.Row(false, 5), pair.Row(true, XK_ROW_FIXED_TARGET),
                             pair.Row(false, 5)};
  rows[3].kind |= XK_ROW_ANGULAR;
  const float impulses[4] = {0.0f, 1.0f, 0.5f, 0.25f};
  const float before = pair.b->linearVelocity.y;
  xk_PhysForce_ApplyContactImpulses(rows, impulses, 4);
  EXPECT_TRUE(rows[0].kind & XK_ROW_NOT_CARRIED);
  EXPECT_FALSE(rows[1].kind & XK_ROW_NOT_CARRIED);
  // The pair row pushed B up; the fixed-target and angular rows were applied but not listed.
  EXPECT_GT(pair.b->linearVelocity.y, before);
  EXPECT_EQ(xk_PhysForce_FrictionCount(), 1);
  xk_PhysForce_ApplyFrictionList();
  EXPECT_EQ(xk_PhysForce_FrictionCount(), 0);
}

TEST(Friction, TheListHoldsThreeHundredContacts) {
  Pair pair;
  const xkConstraintRow row = pair.Row(true, 1);
  for (int i = 0; i < XK_FRICTION_ROWS; ++i) ASSERT_TRUE(xk_PhysForce_ListFriction(row, 1.0f));
  EXPECT_FALSE(xk_PhysForce_ListFriction(row, 1.0f));
  EXPECT_EQ(xk_PhysForce_FrictionCount(), XK_FRICTION_ROWS);
}

TEST(Friction, SlidingOnTheWorldIsSlowedWithinTheNormalImpulsesBudget) {
  struct Case {
    float speed, normalImpulse;
    int calls;
    float impulse;  // 0: the stopping impulse, below the budget
  };
  // Sandbox substance friction 0.6: a budget of 0.6 x the normal impulse.
  for (const Case& c : {Case{0.0005f, 1.0f, 0, 0.0f}, Case{2.0f, 1.0f, 1, 0.6f}, Case{0.1f, 1.0f, 1, 0.0f}}) {
    Pair pair;
    pair.a->frictionCallback = Record;
    pair.a->linearVelocity = {c.speed, 0, 0};
    xk_PhysForce_ListFriction(pair.Row(true, 2), c.normalImpulse);
    xk_PhysForce_ApplyFrictionList();
    EXPECT_EQ(g_call.calls, c.calls) << c.speed;
    if (c.calls == 0) {
      EXPECT_EQ(pair.a->linearVelocity.x, c.speed);
    } else if (c.impulse > 0.0f) {
      EXPECT_NEAR(g_call.impulse, c.impulse, 1e-5f);
      EXPECT_NEAR(pair.a->linearVelocity.x, c.speed - c.impulse, 1e-5f);
    } else {
      EXPECT_LT(g_call.impulse, 0.6f * c.normalImpulse);
      // The contact point stops sliding (the box turns about it).
      xkV3 spin, point;
      xk_V3_Cross(&spin, pair.a->angularVelocity, {0, -0.25f, 0});
      xk_V3_AddInto(&point, pair.a->linearVelocity, spin);
      EXPECT_NEAR(point.x, 0.0f, 1e-5f);
    }
  }
}

// A body all but rolling on the world (slow, its slow spin turning the contact point along the
// sliding) loses its spin about the normal and is slowed by the friction budget along its linear
// velocity alone, its spin otherwise kept; the body-frame velocity the rest test reads follows.
TEST(Friction, AnAllButRollingBodyIsSlowedWithoutTurning) {
  Pair pair;
  pair.a->linearVelocity = {0.3f, 0, 0};
  pair.a->angularVelocity = {0, 0.05f, 0.05f};
  xk_M34_InverseRotateVector(&pair.a->step.bodyLinearVelocity, pair.a->linearVelocity, pair.a->dynamicsMatrix);
  xk_PhysForce_ListFriction(pair.Row(true, 2), 0.1f);
  xk_PhysForce_ApplyFrictionList();
  EXPECT_NEAR(pair.a->linearVelocity.x, 0.3f - 0.6f * 0.1f, 1e-6f);
  EXPECT_EQ(pair.a->angularVelocity.y, 0.0f);
  EXPECT_EQ(pair.a->angularVelocity.z, 0.05f);
  xkV3 own;
  xk_M34_InverseRotateVector(&own, pair.a->linearVelocity, pair.a->dynamicsMatrix);
  EXPECT_NEAR(xk_V3_Distance(pair.a->step.bodyLinearVelocity, own), 0.0f, 1e-6f);
}

// A listed world contact keeps the substance its face's material had when it was listed: the
// face may be refreshed away before the list is worked.
TEST(Friction, AListedWorldContactKeepsItsFacesSubstance) {
  Pair pair;
  Material ice{"ice"};
  xk_Material_SetSubstance(xk_SurfaceType_FromName("ICE"), &ice);
  xkDynFace face = {};
  face.material = &ice;
  xkConstraintRow row = pair.Row(true, 2);
  row.face = &face;
  pair.a->linearVelocity = {2.0f, 0, 0};
  xk_PhysForce_ListFriction(row, 1.0f);
  face.material = nullptr;
  xk_PhysForce_ApplyFrictionList();
  EXPECT_EQ(pair.a->linearVelocity.x, 2.0f);
}

// A body frozen when the step starts and then pushed (woken by a hit in the step, say) slides on
// the world with its substance pair's slip friction; against another body, and once it started
// the step awake, the pair friction holds.
TEST(Friction, ABodyFrozenAtTheStartSlidesOnTheWorldWithTheSlipFriction) {
  struct Case {
    bool frozen, world;
    float impulse;
  };
  // Slip friction 0.2 and friction 0.6 against a normal impulse of 0.1; sliding 2 m/s, far
  // more than either budget stops (a pair's stopping impulse is 0.2 x 2, see below).
  for (const Case& c : {Case{true, true, 0.02f}, Case{false, true, 0.06f}, Case{true, false, 0.06f}}) {
    SCOPED_TRACE(testing::Message() << (c.frozen ? "frozen at the start" : "awake") << (c.world ? ", on the world" : ", on a body"));
    Pair pair;
    xk_Substance_Record(pair.a->substance)->slipFriction = 0.2f;
    pair.a->frictionCallback = Record;
    pair.a->atRest = c.frozen ? 1 : 0;
    xk_PhysCore_PrepareBody(pair.a);
    pair.a->atRest = 0;
    pair.a->linearVelocity = {2.0f, 0, 0};
    xk_PhysForce_ListFriction(pair.Row(c.world, c.world ? 2 : 5), 0.1f);
    xk_PhysForce_ApplyFrictionList();
    EXPECT_EQ(g_call.calls, 1);
    EXPECT_NEAR(g_call.impulse, c.impulse, 1e-5f);
  }
}

TEST(Friction, BetweenTwoBodiesTheImpulsesAreEqualAndOpposite) {
  struct Case {
    float normalImpulse, impulse;
  };
  // Relative sliding 1 m/s; stopping takes 0.2 (both masses and both turns), the budget 0.6 x
  // the normal impulse.
  for (const Case& c : {Case{0.1f, 0.06f}, Case{1.0f, 0.2f}}) {
    Pair pair;
    pair.a->frictionCallback = pair.b->frictionCallback = Record;
    pair.b->linearVelocity = {1.0f, 0, 0};
    xk_PhysForce_ListFriction(pair.Row(false, 5), c.normalImpulse);
    xk_PhysForce_ApplyFrictionList();
    // Called once, for A: B shares A's callback.
    EXPECT_EQ(g_call.calls, 1);
    EXPECT_NEAR(g_call.impulse, c.impulse, 1e-5f);
    EXPECT_NEAR(pair.a->linearVelocity.x, c.impulse, 1e-5f);
    EXPECT_NEAR(pair.a->linearVelocity.x + pair.b->linearVelocity.x, 1.0f, 1e-5f);
  }
}

}  // namespace
}  // namespace XK
