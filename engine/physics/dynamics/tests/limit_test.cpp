/*
 * Checks how joint limits turn a body's motion into constraint rows, how breakable limits scale
 * the impulses, and how limits are added, removed and broken. The first tests skip the solver:
 * Held puts a box on its world joint, Contacts sets the pose at the end of the tick, and the row
 * builder fills rows whose values can be worked out by hand. Later tests step a whole sandbox and
 * measure the fall or spin that results. The Answer callback keeps its state in statics, so a test
 * has to set the reply before the callback can run.
 */
#include "engine/physics/dynamics/joints/joint_limits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dynamics.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/step/phys_contact_pass.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/physics/dynamics/tests/phys_errors_fixture.h"
#include "engine/physics/dynamics/tests/poses.h"

namespace XK {
namespace {

using Test::At;

// A body held to the world at its origin, moved over the tick from `start` to `now`.
struct Held {
  xkDynObject* body;
  xkDynJoint* joint = nullptr;
  // Passing null as the first lump asks for the joint to the world, the same one that the body's
  // worldJoint names.
  Held(PhysSandbox& sandbox, const xkM34& start) {
    body = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, start);
    xk_Joint_Get(nullptr, body->lump, &joint);
  }
  // The joint between this body and partner, with the partner standing where it was placed.
  xkDynJoint* JoinTo(const Held& partner) {
    xkDynJoint* joined = nullptr;
    xk_Joint_Get(partner.body->lump, body->lump, &joined);
    // Contacts sets the working pose of its own body only, so the partner's has to be filled in
    // here before a limit between the two is measured.
    partner.body->step.workingMatrix = partner.body->dynamicsMatrix;
    return joined;
  }
  int Contacts(const xkM34& now, xkConstraintRow* rows) {
    // Only the end pose changes; dynamicsMatrix keeps the start pose, so one Held can be tried
    // against several end poses. Rows are written from index 0 and replace those of the previous
    // call.
    body->step.workingMatrix = now;
    return xk_PhysForce_BodyLimitContacts(body, rows, 0, XK_ROW_BUFFER_ROWS);
  }
};

TEST(JointLimits, SlideBoxAndConeLimitsMakeTheirContacts) {
  xkConstraintRow rows[XK_ROW_BUFFER_ROWS] = {};
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  {
    // Bounds 0 and 1 along x; the anchor goes from 0.5 to -0.2 against a partner at the origin.
    Held a(sandbox, At(0.5f, 0, 0));
    Held b(sandbox, At(0, 0, 0));
    xkDynJoint* joint = a.JoinTo(b);
    // With the anchor at the partner's origin and the partner at the world origin, the slide
    // coordinate is simply the body's x.
    joint->anchorOnPartner = {};
    xkJointLimit* slide = xk_Joint_AddLimit(joint, XK_LIMIT_SLIDE);
    slide->value1 = 0.0f;
    slide->value2 = 1.0f;
    slide->vector2 = {1, 0, 0};
    a.body->worldJoint->limits = nullptr;
    ASSERT_EQ(a.Contacts(At(-0.2f, 0, 0), rows), 1);
    // The body ends 0.2 past the lower bound after travelling 0.7. With 0.01 added to both, the
    // expected value is 0.21 / 0.71, about 0.296.
    EXPECT_NEAR(rows[0].fraction, 0.21f / 0.71f, 1e-5f);
    EXPECT_EQ(rows[0].directionA.x, -1.0f);
    EXPECT_EQ(rows[0].kind, XK_ROW_LINEAR_JOINT);
    EXPECT_EQ(rows[0].bodyB, b.body);
  }
  {
    // A box limit crossed on all three axes at once.
    Held held(sandbox, At(0, 0, 0));
    xkJointLimit* box = xk_Joint_AddLimit(held.joint, XK_LIMIT_BOX);
    box->vector2 = {-1, -1, -1};
    box->vector1 = {1, 1, 1};
    // Rows come in x, y, z order, and each fraction is the part of the move made before the bound
    // is met: 1/2 on x, 1/3 on y and 1/1.5 on z. The direction points outwards, so y, which leaves
    // through the lower corner, gives -1.
    ASSERT_EQ(held.Contacts(At(2, -3, 1.5f), rows), 3);
    EXPECT_NEAR(rows[0].fraction, 0.5f, 1e-6f);
    EXPECT_NEAR(rows[1].fraction, 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(rows[1].directionA.y, -1.0f, 1e-6f);
    EXPECT_NEAR(rows[2].fraction, 2.0f / 3.0f, 1e-6f);
    // A world slide on a body locked in place gives none.
    held.joint->limits = nullptr;
    xkJointLimit* slide = xk_Joint_AddLimit(held.joint, XK_LIMIT_SLIDE);
    slide->value1 = -1.0f;
    slide->value2 = 1.0f;
    slide->vector2 = {1, 0, 0};
    EXPECT_EQ(held.Contacts(At(2, 0, 0), rows), 1);
    held.body->physicsFlags |= XK_PHYS_TRANSLATION_LOCKED;
    EXPECT_EQ(held.Contacts(At(2, 0, 0), rows), 0);
  }
  {
    // A cone whose measure stays below its bound less the margin gives none.
    Held held(sandbox, At(0, 0, 0));
    xkJointLimit* cone = xk_Joint_AddLimit(held.joint, XK_LIMIT_CONE);
    cone->value1 = 0.9f;
    cone->vector1 = {0, 1, 0};
    cone->vector2 = {1, 0, 0};
    xkM34 turned = *xk_M34_GetIdentity();
    // The cone measures the turned vector1 along vector2. Turning y by -30 degrees gives it an x
    // part of sin 30 = 0.5, well under 0.9; at -80 degrees it is about 0.985, which crosses the
    // bound and gives an angular row.
    xk_M34_SetRotationZ(&turned, -30.0f);
    EXPECT_EQ(held.Contacts(turned, rows), 0);
    xk_M34_SetRotationZ(&turned, -80.0f);
    ASSERT_EQ(held.Contacts(turned, rows), 1);
    EXPECT_EQ(rows[0].kind, XK_ROW_ANGULAR_JOINT);
  }
}

TEST(JointLimits, KindNoneIsPassedOverAndUnknownKindsAreReported) {
  xkConstraintRow rows[XK_ROW_BUFFER_ROWS] = {};
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  Held held(sandbox, At(0, 0, 0));
  Held partner(sandbox, At(0, 0, 0));
  xkDynJoint* joined = held.JoinTo(partner);
  // Which kinds are accepted depends on the joint: a box limit works on a world joint but is
  // reported on a joint between two bodies. Kind none is skipped silently on both.
  struct Case {
    bool world;
    int32_t kind;
    bool reported;
  } const cases[] = {{true, XK_LIMIT_NONE, false}, {false, XK_LIMIT_NONE, false}, {true, XK_LIMIT_TWIST, true},
                     {false, 3, true}, {false, XK_LIMIT_BOX, true}, {true, 16, true}};
  for (const Case& c : cases) {
    const PhysErrors errors;
    // Both lists are emptied so that a limit from an earlier case cannot add a row or a report to
    // this one.
    held.joint->limits = joined->limits = nullptr;
    xk_Joint_AddLimit(c.world ? held.joint : joined, c.kind);
    EXPECT_EQ(held.Contacts(At(2, 0, 0), rows), 0) << c.kind;
    EXPECT_EQ(PhysErrors::codes, c.reported ? std::vector<int>{PHYS_ERR_JOINT_KIND} : std::vector<int>{}) << c.kind;
  }
}

TEST(JointLimits, ABodyPlacedFromOutsideThatMeetsItsLimitIsSimulatedAgain) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  Held held(sandbox, At(0, 0, 0));
  xkJointLimit* box = xk_Joint_AddLimit(held.joint, XK_LIMIT_BOX);
  box->vector2 = {-1, -1, -1};
  box->vector1 = {1, 1, 1};
  held.body->step.workingMatrix = At(2, 0, 0);
  // The end pose is past the bound at x = 1, so the limit gives a row, and finding that row is
  // what resets the mode from 2 to 0.
  held.body->externalMode = 2;
  xkConstraintRow rows[XK_ROW_BUFFER_ROWS] = {};
  EXPECT_EQ(xk_PhysForce_GroupLimitContacts(0, rows, held.body), 1);
  EXPECT_EQ(held.body->externalMode, 0);
}

// The callback is a plain function pointer with no user data, so its reply and its call count have
// to be static. Both outlive a test.
struct Answer {
  static inline int code = XK_WEAKNESS_HOLD;
  static inline int calls = 0;
  static int Callback(Lump*, Lump*, xkJointLimit*, float, float) {
    ++calls;
    return code;
  }
};

TEST(JointLimits, WeaknessCallbacksHoldWeakenOrBreak) {
  PhysSandbox sandbox;
  xkDynObject* a = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, At(0, 0, 0));
  xkDynObject* b = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, At(3, 0, 0));
  xkDynJoint *ja = nullptr, *jb = nullptr;
  xk_Joint_Get(nullptr, a->lump, &ja);
  xk_Joint_Get(nullptr, b->lump, &jb);
  xkJointLimit* la = xk_Joint_AddLimit(ja, XK_LIMIT_BOX);
  xkJointLimit* lb = xk_Joint_AddLimit(jb, XK_LIMIT_BOX);
  la->weakness = lb->weakness = Answer::Callback;
  la->threshold = 50.0f;
  lb->threshold = 60.0f;
  xkConstraintRow rows[3] = {};
  rows[0].kind = XK_ROW_LINEAR_JOINT;
  rows[0].bodyA = a;
  // The kind one above the linear joint kind marks a breakable row. Row 0 is an ordinary joint
  // row, there to show that weakening scales it too.
  rows[1].kind = rows[2].kind = XK_ROW_LINEAR_JOINT + 1;
  rows[1].bodyA = a;
  rows[2].bodyA = b;
  struct Case {
    int code;
    float second;  // the second breakable row's impulse
    bool scaled;
    float first;   // the impulses after the check
    int calls;
  };
  // Each breakable row has a ratio of threshold to impulse: 50/200 = 0.25 for a, and 60/200 = 0.3
  // or 60/300 = 0.2 for b. The callback is asked about b only when its ratio is below a's, hence
  // one call or two. Weakening scales by the lowest ratio, so 100 becomes 25 or 20; holding leaves
  // it at 100.
  for (const Case& c : {Case{XK_WEAKNESS_HOLD, 300.0f, false, 100.0f, 2}, Case{XK_WEAKNESS_WEAKEN, 200.0f, true, 25.0f, 1},
                        Case{XK_WEAKNESS_WEAKEN, 300.0f, true, 20.0f, 2}}) {
    // The check scales the impulses in place, so each case needs a fresh array.
    float impulses[3] = {100.0f, 200.0f, c.second};
    Answer::code = c.code;
    Answer::calls = 0;
    EXPECT_EQ(xk_PhysForce_CheckWeakness(impulses, rows, 3, 0), c.scaled);
    EXPECT_NEAR(impulses[0], c.first, 1e-3f) << c.code << " " << c.second;
    EXPECT_EQ(Answer::calls, c.calls);
  }
  const PhysErrors errors;
  Answer::code = 7;
  // Body b carries no impulse here, so it is a's row, at 200 against 50, that brings out the
  // unknown reply.
  float impulses[3] = {100.0f, 200.0f, 0.0f};
  xk_PhysForce_CheckWeakness(impulses, rows, 3, 0);
  EXPECT_NE(PhysErrors::fatal.find("Invalid return value"), std::string::npos);
}

TEST(JointLimits, LimitsAndTorqueWeaknessComeAndGo) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  EXPECT_EQ(xk_NamedValue_Find("BreakJoint"), reinterpret_cast<void*>(xk_Joint_BreakJoint));
  EXPECT_NE(xk_NamedValue_Find("ConstraintTorqueWeaknessNoTwistCallBack"), nullptr);
  xkDynObject* body = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, At(0, 0, 0));
  xkDynJoint* joint = nullptr;
  xk_Joint_Get(nullptr, body->lump, &joint);
  xkJointLimit* first = xk_Joint_AddLimit(joint, XK_LIMIT_CONE);
  xk_Joint_AddLimit(joint, XK_LIMIT_BOX);
  xk_Joint_RemoveLimit(first);
  ASSERT_NE(joint->limits, nullptr);
  // One limit of the two must remain, with nothing linked after it.
  EXPECT_EQ(joint->limits->next, nullptr);
  {
    const PhysErrors errors;
    xkJointLimit stray{};
    // The stray limit names the joint but was never linked into its list, which is what makes the
    // removal fail.
    stray.joint = joint;
    xk_Joint_RemoveLimit(&stray);
    EXPECT_NE(PhysErrors::fatal.find("Unable to remove limit"), std::string::npos);
  }
  xk_Joint_RemoveWorldLimits(body->lump);
  EXPECT_EQ(joint->limits, nullptr);

  xk_Joint_DisableTorqueWeakness(body->lump, nullptr);
  ASSERT_NE(joint->weakness, nullptr);
  // Disabling has already created the record, so a callback can be installed directly. The next
  // disable sets it aside, and enabling puts it back and empties the saved slot.
  joint->weakness->torqueCallback = xk_Joint_TorqueWeaknessCallback;
  xk_Joint_DisableTorqueWeakness(body->lump, nullptr);
  EXPECT_EQ(joint->weakness->torqueCallback, nullptr);
  xk_Joint_EnableTorqueWeakness(body->lump);
  EXPECT_EQ(joint->weakness->torqueCallback, xk_Joint_TorqueWeaknessCallback);
  EXPECT_EQ(joint->weakness->savedTorqueCallback, nullptr);

  // Breaking a borrowed world joint only lets it go.
  body->jointOwnership |= XK_JOINT_BORROWED_WORLD;
  EXPECT_EQ(xk_Joint_BreakJoint(body->lump, nullptr, 0, 0.0f), XK_WEAKNESS_BREAK);
  EXPECT_EQ(body->worldJoint, nullptr);
  EXPECT_EQ(body->jointOwnership & XK_JOINT_BORROWED_WORLD, 0u);
  // An owned one loses its kinds and its limits and stops colliding.
  xk_Joint_Get(nullptr, body->lump, &joint);
  // The borrowed joint was let go, so the lookup just above supplies a new world joint. The kind
  // and the limit give the break something to clear.
  joint->translationalKind = 3;
  xk_Joint_AddLimit(joint, XK_LIMIT_BOX);
  EXPECT_EQ(xk_Joint_BreakJoint(body->lump, nullptr, 0, 0.0f), XK_WEAKNESS_BREAK);
  EXPECT_EQ(joint->translationalKind, 0);
  EXPECT_EQ(joint->limits, nullptr);
  // Starting from 0 shows that the 1 was written by the query.
  uintptr_t noCollision = 0;
  GetCollisionParameter(11, body->lump, &noCollision);
  EXPECT_EQ(noCollision, 1u);
}

// The height a box falling from y = 3 keeps over 60 ticks, with a world box limit whose lower
// corner is at y = 2 (or without).
float LowestFall(bool limited) {
  PhysSandbox sandbox;
  EXPECT_TRUE(sandbox.ok());
  sandbox.AddGround(0.0f);
  Held held(sandbox, At(0, 3.0f, 0));
  sandbox.SetGravity(held.body, {0, -9.81f, 0});
  if (limited) {
    xkJointLimit* box = xk_Joint_AddLimit(held.joint, XK_LIMIT_BOX);
    // The other bounds are far from the body's path, so only the lower one at y = 2 can stop it.
    box->vector2 = {-10.0f, 2.0f, -10.0f};
    box->vector1 = {10.0f, 10.0f, 10.0f};
  }
  float lowest = 3.0f;
  for (int tick = 0; tick < 60; ++tick) {
    sandbox.Step(1);
    // The minimum is taken after every tick, so a brief dip through the limit counts even if the
    // body comes back up.
    lowest = std::min(lowest, held.body->dynamicsMatrix.t.y);
  }
  return lowest;
}

TEST(JointLimits, AWorldBoxLimitHoldsAFallingBody) {
  // The run without a limit is the control: it shows that the body would otherwise fall well past
  // y = 2.
  EXPECT_LT(LowestFall(false), 1.0f);
  EXPECT_NEAR(LowestFall(true), 2.0f, 0.03f);
}

// A body caught by a world box limit took joint-row impulses and touched nothing, whether or
// not the limit is breakable.
TEST(JointLimits, ABodyHeldByALimitTookJointRowImpulsesBreakableOrNot) {
  for (const bool breakable : {false, true}) {
    PhysSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    // The body starts 0.2 above the bound, and this sandbox has no ground, so the limit alone can
    // hold it.
    Held held(sandbox, At(0, 2.2f, 0));
    sandbox.SetGravity(held.body, {0, -9.81f, 0});
    xkJointLimit* box = xk_Joint_AddLimit(held.joint, XK_LIMIT_BOX);
    box->vector2 = {-10.0f, 2.0f, -10.0f};
    box->vector1 = {10.0f, 10.0f, 10.0f};
    if (breakable) {
      // An earlier test can leave an unknown reply in the static, so it is set again here.
      Answer::code = XK_WEAKNESS_HOLD;
      box->weakness = Answer::Callback;
      box->threshold = 1e6f;
    }
    uint8_t bits = 0;
    for (int tick = 0; tick < 20; ++tick) {
      sandbox.Step(1);
      // Bits are gathered over all the ticks: a joint impulse in any of them is enough, and a
      // touch in any of them fails the test.
      bits |= held.body->step.contactBits;
    }
    EXPECT_NEAR(held.body->dynamicsMatrix.t.y, 2.0f, 0.03f) << breakable;
    EXPECT_TRUE(bits & XK_CONTACT_LINEAR_JOINT) << breakable;
    EXPECT_FALSE(bits & (XK_CONTACT_WORLD | XK_CONTACT_BODY)) << breakable;
  }
}

// A body spinning about z at 2 rad/s for 50 ticks, with a world cone limit of 0.5 on its x
// axis against world y (or without): the largest measure seen, the last one and the fastest
// spin.
struct Turn {
  // A unit axis has no y below -1, so the first tick always replaces the starting value of widest.
  float widest = -1.0f, last = 0.0f, fastest = 0.0f;
};
Turn Spin(bool limited) {
  PhysSandbox sandbox;
  EXPECT_TRUE(sandbox.ok());
  Held held(sandbox, At(0, 3.0f, 0));
  sandbox.Place(held.body, At(0, 3.0f, 0), {}, {0, 0, 2.0f});
  if (limited) {
    xkJointLimit* cone = xk_Joint_AddLimit(held.joint, XK_LIMIT_CONE);
    // The measure is the y part of the body's turned x axis, the sine of the turn about z, so 0.5
    // is reached at 30 degrees.
    cone->value1 = 0.5f;
    cone->vector1 = {1, 0, 0};
    cone->vector2 = {0, 1, 0};
  }
  Turn turn;
  for (int tick = 0; tick < 50; ++tick) {
    sandbox.Step(1);
    xkV3 axis;
    xk_M34_RotateVector(&axis, {1, 0, 0}, held.body->dynamicsMatrix);
    turn.widest = std::max(turn.widest, axis.y);
    turn.last = axis.y;
    turn.fastest = std::max(turn.fastest, xk_V3_Length(held.body->angularVelocity));
  }
  return turn;
}

TEST(JointLimits, AWorldConeLimitStopsASpin) {
  // Without the limit the axis passes 0.9, a turn of more than 64 degrees, so the bound at 30
  // degrees is certain to be met.
  EXPECT_GT(Spin(false).widest, 0.9f);
  const Turn held = Spin(true);
  EXPECT_LT(held.widest, 0.5f + 0.01f);
  EXPECT_NEAR(held.last, 0.5f, 0.01f);
  // The limit may take spin away but must not throw the body back faster than the 2 rad/s it
  // started with.
  EXPECT_LE(held.fastest, 2.0f);
}

}  // namespace
}  // namespace XK
