#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joint_limits.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/step/phys_contact_pass.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/step/phys_pass_checks.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/physics/dynamics/tests/contact_rows_fixture.h"

namespace XK {
namespace {

struct ImpactCall {
  Lump* lump;
  float shock, total;
};
std::vector<ImpactCall> g_calls;
int g_refusals = 0;  // answers other than 10 still to give

int RecordImpact(Lump* lump, float shock, float total) {
  g_calls.push_back({lump, shock, total});
  if (g_refusals == 0) return XK_IMPACT_ACCEPT;
  --g_refusals;
  return 11;
}

// A 2 kg box landing flat on the ground at 3 m/s: the tick it lands in, with `refusals`
// answers refused first.
struct Landing {
  PhysSandbox sandbox;
  xkDynObject* box;
  explicit Landing(int refusals) {
    g_calls.clear();
    g_refusals = refusals;
    sandbox.AddGround(0.0f);
    box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 2.0f, xk_Sandbox_Pose(0, 0.55f, 0));
    sandbox.Place(box, xk_Sandbox_Pose(0, 0.55f, 0), {0, -3.0f, 0}, {});
    box->impactCallback = RecordImpact;
    sandbox.Step(1);
  }
};

TEST(ImpactCallbacks, AcceptedLandingReportsItsImpulsesPerUnitMass) {
  Landing landing(0);
  ASSERT_FALSE(g_calls.empty());
  const ImpactCall& first = g_calls.front();
  EXPECT_EQ(first.lump, landing.box->lump);
  // All normals point one way: no shock; the total per unit mass is the velocity it took off.
  EXPECT_GT(first.total, 0.5f);
  EXPECT_NEAR(first.shock, 0.0f, 0.01f * first.total);
  EXPECT_NEAR(landing.box->linearVelocity.y, -3.0f + first.total, 0.01f);
  EXPECT_GT(landing.box->dynamicsMatrix.t.y, 0.49f);
}

TEST(ImpactCallbacks, RefusedPassAppliesNothingAndSweepsTheBodyAgain) {
  Landing landing(1);
  ASSERT_GE(g_calls.size(), 2u);
  // The refused pass left the velocity alone: the next pass found and solved the same contacts.
  EXPECT_FLOAT_EQ(g_calls[1].total, g_calls[0].total);
  EXPECT_FLOAT_EQ(g_calls[1].shock, g_calls[0].shock);
  EXPECT_NEAR(landing.box->linearVelocity.y, -3.0f + g_calls[0].total, 0.01f);
  EXPECT_GT(landing.box->dynamicsMatrix.t.y, 0.49f);
}

TEST(ImpactCallbacks, EveryPassRefusedLeavesTheBodyStuckAgainstTheWorld) {
  Landing landing(1 << 30);
  EXPECT_EQ(static_cast<int>(g_calls.size()), 50);
  EXPECT_FLOAT_EQ(landing.box->linearVelocity.y, -3.0f);
  EXPECT_LT(landing.box->dynamicsMatrix.t.y, 0.45f);
  // Against the world the box is stuck, not marked unresolved.
  EXPECT_EQ(landing.box->step.stuckAgainstWorld, 1);
  EXPECT_FALSE(landing.box->physicsFlags & (XK_PHYS_UNRESOLVED | XK_PHYS_UNRESOLVED_NOW));
  g_refusals = 0;
}

int g_answerA = XK_IMPACT_ACCEPT, g_answerB = XK_IMPACT_ACCEPT;
int AnswerA(Lump*, float shock, float total) { return shock == XK_IMPACT_DEPENDENT_SHOCK && total == -1.0f ? g_answerA : 0; }
int AnswerB(Lump*, float shock, float total) { return shock == XK_IMPACT_DEPENDENT_SHOCK && total == -1.0f ? g_answerB : 0; }

TEST(DependentContacts, CallbacksAndTheDropBitDecideAChange) {
  struct Case {
    const char* name;
    int answerA, answerB;
    uint32_t flags2A, flags2B;
    bool flagged, change, aStops, bStops;
  };
  const Case cases[] = {
      {"accepted", 10, 10, 0, 0, true, false, false, false},
      {"A refuses", 11, 10, 0, 0, true, true, false, false},
      {"answers combined bitwise", 8, 2, 0, 0, true, false, false, false},
      {"B drops out", 10, 10, 0, XK_PHYS2_DROP_DEPENDENT, true, true, false, true},
      {"both carry the bit", 10, 10, XK_PHYS2_DROP_DEPENDENT, XK_PHYS2_DROP_DEPENDENT, true, false, false, false},
      {"not flagged", 11, 11, XK_PHYS2_DROP_DEPENDENT, 0, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContactRowsFixture f;
    f.a->impactCallback = AnswerA;
    f.b->impactCallback = AnswerB;
    g_answerA = c.answerA;
    g_answerB = c.answerB;
    f.a->physicsFlags2 = c.flags2A;
    f.b->physicsFlags2 = c.flags2B;
    const xkConstraintRow rows[2] = {f.Row(true, 1), f.Row(false, 5)};
    uint32_t dependent[XK_SOLVER_ROW_WORDS] = {c.flagged ? 0x2u : 0u};
    EXPECT_EQ(xk_PhysCore_HandleDependent(rows, 2, 0, dependent, XK_SOLVER_ROW_WORDS), c.change);
    EXPECT_EQ(dependent[0], 0u);
    EXPECT_EQ((f.a->physicsFlags & XK_PHYS_NO_COLLISION) != 0, c.aStops);
    EXPECT_EQ((f.b->physicsFlags & XK_PHYS_NO_COLLISION) != 0, c.bStops);
  }
}

}  // namespace
}  // namespace XK

namespace XK {
namespace {

bool InRing(const xkDynObject* from, const xkDynObject* wanted) {
  const xkDynObject* member = from;
  do {
    if (member == wanted) return true;
    member = member->islandRing;
  } while (member != from);
  return false;
}

TEST(IslandMerging, BothBodiesEndInOneNumberedRing) {
  struct Case {
    const char* name;
    int numberA, numberB, expected;  // expected 0: a fresh number
  };
  const Case cases[] = {
      {"both numbered", 3, 7, 3},
      {"only A numbered", 4, 0, 4},
      {"only B numbered", 0, 6, 6},
      {"neither numbered", 0, 0, 0},
  };
  int fresh = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContactRowsFixture f;
    f.a->step.islandNumber = c.numberA;
    f.b->step.islandNumber = c.numberB;
    xk_PhysCore_MergeIslands(f.a, f.b);
    EXPECT_NE(f.a->step.islandNumber, 0);
    EXPECT_EQ(f.b->step.islandNumber, f.a->step.islandNumber);
    EXPECT_TRUE(InRing(f.a, f.b));
    EXPECT_TRUE(InRing(f.b, f.a));
    if (c.expected != 0) {
      EXPECT_EQ(f.a->step.islandNumber, c.expected);
    } else {
      fresh = f.a->step.islandNumber;
    }
  }
  // A second pair without numbers forms another island, not the first one's.
  ContactRowsFixture f;
  xk_PhysCore_MergeIslands(f.a, f.b);
  EXPECT_NE(f.a->step.islandNumber, 0);
  EXPECT_NE(f.a->step.islandNumber, fresh);
  EXPECT_EQ(f.b->step.islandNumber, f.a->step.islandNumber);
}

TEST(OneSidedRows, AnImmovableBodyLeavesTheRowToTheOtherBody) {
  struct Case {
    const char* name;
    bool immovableA, immovableB;
  };
  const Case cases[] = {{"A immovable", true, false}, {"B immovable", false, true}, {"neither", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContactRowsFixture f;
    if (c.immovableA) f.a->physicsFlags |= XK_PHYS_IMMOVABLE;
    if (c.immovableB) f.b->physicsFlags |= XK_PHYS_IMMOVABLE;
    xkConstraintRow rows[2] = {f.Row(false, 1), f.Row(true, 1)};
    const xkConstraintRow before = rows[0];
    xk_PhysSolver_MakeOneSided(rows, 2);
    EXPECT_EQ(rows[1].kind, 1);  // a world row has no second body to drop
    if (!c.immovableA && !c.immovableB) {
      EXPECT_EQ(rows[0].kind, 1);
      continue;
    }
    xkDynObject* movable = c.immovableA ? f.b : f.a;
    xkDynObject* immovable = c.immovableA ? f.a : f.b;
    EXPECT_EQ(rows[0].kind, XK_ROW_ONE_BODY);
    EXPECT_EQ(rows[0].bodyA, movable);
    EXPECT_EQ(rows[0].bodyB, immovable);
    EXPECT_FLOAT_EQ(rows[0].directionA.y, c.immovableA ? before.directionB.y : before.directionA.y);
    // A push along the row moves the movable body away from the other one and leaves that alone.
    f.a->linearVelocity = {};
    f.b->linearVelocity = {};
    xk_PhysForce_ApplyContactImpulse(rows[0], 1.0f);
    EXPECT_FLOAT_EQ(movable->linearVelocity.y, c.immovableA ? 1.0f : -1.0f);
    EXPECT_FLOAT_EQ(immovable->linearVelocity.y, 0.0f);
    EXPECT_FLOAT_EQ(xk_PhysForce_RowCoupling(rows[0], rows[0]), 1.0f);
  }
}

// Two boxes without gravity, the first sliding into the second at 2 m/s.
TEST(OneSidedRows, TheStepLeavesAnImmovableBodyAloneAndPushesTheOther) {
  struct Case {
    const char* name;
    bool immovableMoving, immovableStill;
    // x velocities after the meeting; NaN: the still box is pushed on (above 0.5) and the
    // moving box follows slower
    float movingAfter, stillAfter;
  };
  const float pushed = std::nanf("");
  const Case cases[] = {
      {"neither", false, false, pushed, pushed},
      {"the still box", false, true, 0.0f, 0.0f},
      // The immovable body is the one whose island is resolved: its own flag makes the rows
      // one-sided, or the meeting would slow it to 1 m/s.
      {"the moving box", true, false, 2.0f, pushed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysSandbox sandbox;
    xkDynObject* moving = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 0, 0));
    xkDynObject* still = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0.6f, 0, 0));
    for (xkDynObject* body : {moving, still}) sandbox.SetGravity(body, {});
    if (c.immovableMoving) moving->physicsFlags |= XK_PHYS_IMMOVABLE;
    if (c.immovableStill) still->physicsFlags |= XK_PHYS_IMMOVABLE;
    sandbox.Place(moving, xk_Sandbox_Pose(0, 0, 0), {2.0f, 0, 0}, {});
    sandbox.Step(10);
    if (std::isnan(c.stillAfter)) {
      EXPECT_GT(still->linearVelocity.x, 0.5f);
    } else {
      EXPECT_NEAR(still->linearVelocity.x, c.stillAfter, 1e-6f);
    }
    if (std::isnan(c.movingAfter)) {
      EXPECT_LT(moving->linearVelocity.x, still->linearVelocity.x);
    } else {
      EXPECT_NEAR(moving->linearVelocity.x, c.movingAfter, 0.1f);
    }
    EXPECT_LT(moving->dynamicsMatrix.t.x, still->dynamicsMatrix.t.x - 0.45f);
  }
}

TEST(SpeedLimitPass, IslandRowsAndTheEnergyGuard) {
  ContactRowsFixture f;
  f.a->step.islandNumber = 1;
  f.b->step.islandNumber = 2;
  xk_PhysCore_MergeIslands(f.a, f.b);
  f.a->previousAngularVelocity = {0, 20.0f, 0};
  f.b->previousAngularVelocity = {0, 0, 20.0f};
  f.b->physicsFlags |= XK_PHYS_HIGH_SPIN;
  xkConstraintRow rows[4];
  ASSERT_EQ(xk_PhysCore_IslandSpeedLimitRows(f.b, rows, 4), 1);
  EXPECT_EQ(rows[0].bodyA, f.a);
  EXPECT_NEAR(rows[0].depth, 20.0f - 5.0f * 3.14159265f, 1e-4f);
  EXPECT_FLOAT_EQ(rows[0].directionA.y, -1.0f);

  f.a->angularVelocity = {};
  f.b->angularVelocity = {};
  f.a->linearVelocity = {3.0f, 0, 0};
  f.b->linearVelocity = {0, 0, 1.0f};
  const float energy = xk_PhysCore_IslandEnergy(f.a);
  EXPECT_FLOAT_EQ(energy, (9.0f + 1.0f) / 2.0f);
  // Within 1.25 x the reference + 0.03 nothing changes.
  EXPECT_FLOAT_EQ(xk_PhysCore_GuardEnergy(f.a, 3.98f), energy);
  EXPECT_FLOAT_EQ(f.a->linearVelocity.x, 3.0f);
  // Above it, every velocity of the island scales back to the reference's energy.
  xk_PhysCore_GuardEnergy(f.b, 1.25f);
  EXPECT_NEAR(xk_PhysCore_IslandEnergy(f.a), 1.25f, 1e-5f);
  EXPECT_NEAR(f.b->linearVelocity.z, 0.5f, 1e-6f);
}

Lump* g_weakBody = nullptr;
int g_weakAngular = -1;
float g_weakRoot = 0.0f;
int RecordWeakness(Lump* body, Lump* partner, int angular, float rootLimit) {
  g_weakBody = partner ? nullptr : body;
  g_weakAngular = angular;
  g_weakRoot = rootLimit;
  return XK_WEAKNESS_HOLD;
}

// Body A's world joint with a weakness record (disabling its torque weakness makes one), or null.
xkDynJoint* WeakWorldJoint(const ContactRowsFixture& f) {
  xkDynJoint* joint = nullptr;
  xk_Joint_Get(nullptr, f.a->lump, &joint);
  if (joint) xk_Joint_DisableTorqueWeakness(f.a->lump, nullptr);
  return joint && joint->weakness ? joint : nullptr;
}

TEST(NamedJointRow, OnlyAWorldJointWithAForceCallbackDiscardsThePass) {
  ContactRowsFixture f;
  const xkConstraintRow pair = f.Row(false, XK_ROW_LINEAR_JOINT);
  const xkConstraintRow world = f.Row(true, XK_ROW_LINEAR_JOINT);
  EXPECT_FALSE(xk_PhysCore_NamedRowWeakness(world));  // no world joint
  xkDynJoint* joint = WeakWorldJoint(f);
  ASSERT_NE(joint, nullptr);
  EXPECT_FALSE(xk_PhysCore_NamedRowWeakness(world));  // no force callback
  joint->weakness->forceCallback = RecordWeakness;
  joint->weakness->forceLimit = 16.0f;
  EXPECT_FALSE(xk_PhysCore_NamedRowWeakness(pair));
  EXPECT_EQ(g_weakBody, nullptr);
  joint->translationalKind = 3;
  EXPECT_EQ(f.a->step.block, nullptr);
  EXPECT_TRUE(xk_PhysCore_NamedRowWeakness(world));
  EXPECT_NE(f.a->step.block, nullptr);  // the weakened joint's block is built again
  EXPECT_EQ(g_weakBody, f.a->lump);
  EXPECT_EQ(g_weakAngular, 0);
  EXPECT_FLOAT_EQ(g_weakRoot, 4.0f);
}

// A joint already past its force limit is not weakened again by a solve that adds next to nothing.
TEST(NamedJointRow, ASingleRowPastItsLimitHoldsWhenTheSolveAddsNothing) {
  ContactRowsFixture f;
  xkDynJoint* joint = WeakWorldJoint(f);
  ASSERT_NE(joint, nullptr);
  joint->weakness->forceCallback = RecordWeakness;
  joint->weakness->forceLimit = 10.0f;
  xkConstraintRow row = f.Row(true, XK_ROW_LINEAR_JOINT + 1);
  for (const float impulse : {1e-9f, 1.0f}) {
    SCOPED_TRACE(impulse);
    g_weakBody = nullptr;
    joint->weakness->forceImpulses[0] = 1.0f;  // beyond 0.04 x 10
    float impulses[1] = {impulse};
    EXPECT_EQ(xk_PhysCore_CheckWeakness(impulses, &row, 0, 1, 0, 1, nullptr), false);
    EXPECT_EQ(g_weakBody != nullptr, impulse > 1e-6f);
  }
}

// The callback of a joint's tripped weakness is told whether the torque or the force tripped,
// and the square root of that weakness's limit.
TEST(JointWeakness, TheCallbackIsToldTheAngularFlagAndTheRootOfTheLimit) {
  struct Case {
    const char* name;
    int32_t kind;
    float forceLimit, torqueLimit;
    int angular;
    float root;
  };
  const Case cases[] = {
      {"force", XK_ROW_LINEAR_JOINT + 1, 16.0f, 9.0f, 0, 4.0f},
      {"torque", XK_ROW_ANGULAR_JOINT + 1, 16.0f, 9.0f, 1, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContactRowsFixture f;
    xkDynJoint* joint = WeakWorldJoint(f);
    ASSERT_NE(joint, nullptr);
    joint->weakness->forceCallback = joint->weakness->torqueCallback = RecordWeakness;
    joint->weakness->forceLimit = c.forceLimit;
    joint->weakness->torqueLimit = c.torqueLimit;
    g_weakBody = nullptr;
    g_weakAngular = -1;
    const xkConstraintRow row = f.Row(true, c.kind);
    float impulses[1] = {2.0f};  // past 0.04 x either limit
    EXPECT_FALSE(xk_PhysCore_CheckWeakness(impulses, &row, 0, 1, 0, 1, nullptr));
    EXPECT_EQ(g_weakBody, f.a->lump);
    EXPECT_EQ(g_weakAngular, c.angular);
    EXPECT_FLOAT_EQ(g_weakRoot, c.root);
  }
}

int g_torqueAnswer = XK_WEAKNESS_HOLD, g_forceAnswer = XK_WEAKNESS_HOLD;
std::vector<float> g_weakCalls;  // the flag of each call in order, then its square-rooted limit
int TorqueWeakness(Lump*, Lump*, int flag, float root) {
  g_weakCalls.insert(g_weakCalls.end(), {static_cast<float>(flag), root});
  return g_torqueAnswer;
}
int ForceWeakness(Lump*, Lump*, int flag, float root) {
  g_weakCalls.insert(g_weakCalls.end(), {static_cast<float>(flag), root});
  return g_forceAnswer;
}

// A dependent joint row calls its joint's weakness callbacks, torque then force; the answer of the
// last one called decides the change, and the joint's block is built again either way.
TEST(DependentRows, AJointRowCallsItsWeaknessCallbacksAndTheLastAnswerDecides) {
  struct Case {
    const char* name;
    float torqueLimit, forceLimit;
    int torqueAnswer, forceAnswer;
    std::vector<float> calls;
    bool change;
  };
  const Case cases[] = {
      {"both hold", 4, 9, 9, 9, {1, 2, 0, 3}, false},
      {"torque weakens, force holds last", 4, 9, 10, 9, {1, 2, 0, 3}, false},
      {"force breaks last", 4, 9, 9, 11, {1, 2, 0, 3}, true},
      {"torque alone", 4, 0, 10, 9, {1, 2}, true},
      {"no limit set", 0, 0, 11, 11, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContactRowsFixture f;
    xkDynJoint* joint = WeakWorldJoint(f);
    ASSERT_NE(joint, nullptr);
    joint->translationalKind = 3;
    joint->weakness->torqueCallback = TorqueWeakness;
    joint->weakness->forceCallback = ForceWeakness;
    joint->weakness->torqueLimit = c.torqueLimit;
    joint->weakness->forceLimit = c.forceLimit;
    g_torqueAnswer = c.torqueAnswer;
    g_forceAnswer = c.forceAnswer;
    g_weakCalls.clear();
    const xkConstraintRow rows[2] = {f.Row(true, XK_ROW_LINEAR_JOINT + 1), f.Row(false, 5)};
    uint32_t dependent[XK_SOLVER_ROW_WORDS] = {0x1u};
    EXPECT_EQ(xk_PhysCore_HandleDependent(rows, 2, 1, dependent, XK_SOLVER_ROW_WORDS), c.change);
    EXPECT_EQ(g_weakCalls, c.calls);
    EXPECT_EQ(dependent[0], 0u);
    EXPECT_NE(f.a->step.block, nullptr);
  }
}

TEST(MarkUnresolved, TheLighterBodyOfAPairIsMarkedForTwoTicks) {
  constexpr uint32_t kBoth = XK_PHYS_UNRESOLVED | XK_PHYS_UNRESOLVED_NOW;
  struct Case {
    const char* name;
    float massA, massB;
    uint32_t flagsA;
    int32_t kind;
    uint32_t expectA, expectB;
  };
  const Case cases[] = {
      {"B lighter", 2.0f, 1.0f, 0, 5, 0, kBoth},
      {"equal masses: A", 1.0f, 1.0f, 0, 5, kBoth, 0},
      {"A already unresolved", 2.0f, 1.0f, XK_PHYS_UNRESOLVED, 5, XK_PHYS_UNRESOLVED, 0},
      {"joint row", 2.0f, 1.0f, 0, XK_ROW_LINEAR_JOINT, 0, 0},
      {"angular row", 2.0f, 1.0f, 0, XK_ROW_ANGULAR_JOINT, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContactRowsFixture f;
    f.a->mass = c.massA;
    f.b->mass = c.massB;
    f.a->physicsFlags = c.flagsA;
    f.b->physicsFlags = 0;
    const xkConstraintRow row = f.Row(false, c.kind);
    xk_PhysCore_MarkUnresolvedRows(&row, 1);
    EXPECT_EQ(f.a->physicsFlags & kBoth, c.expectA);
    EXPECT_EQ(f.b->physicsFlags & kBoth, c.expectB);
    EXPECT_EQ(f.a->step.stuckAgainstWorld, 0);
  }
}

std::vector<int> g_pairAnswers;  // answered in turn, then 10
int g_pairCalls = 0;
int AnswerPair(Lump*, Lump* other) {
  ++g_pairCalls;
  if (!other) return XK_PAIR_GO_ON;
  if (g_pairAnswers.empty()) return XK_PAIR_GO_ON;
  const int answer = g_pairAnswers.front();
  g_pairAnswers.erase(g_pairAnswers.begin());
  return answer;
}

TEST(PairCallbacks, APlacedBodyDecidesWhetherItsContactsStand) {
  struct Case {
    const char* name;
    std::vector<int> answers;
    bool contacts;
    int calls;
  };
  const Case cases[] = {
      {"go on: simulated again", {}, true, 1},
      {"skip", {XK_PAIR_SKIP}, false, 1},
      {"retry, then go on", {XK_PAIR_RETRY, 13}, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContactRowsFixture f;
    g_pairAnswers = c.answers;
    g_pairCalls = 0;
    f.b->externalMode = 2;
    f.b->pairCallback = AnswerPair;
    int answer = XK_PAIR_RETRY;
    while (answer == XK_PAIR_RETRY) answer = xk_PhysCore_PairCallbacks(f.b, f.a);
    EXPECT_EQ(answer, c.contacts ? 1 : 0);
    EXPECT_EQ(g_pairCalls, c.calls);
    EXPECT_EQ(f.b->externalMode, c.contacts ? 0 : 2);
  }
  // Body B placed from outside: a retry stamps it and skips the pair.
  ContactRowsFixture f;
  g_pairAnswers = {XK_PAIR_RETRY};
  f.b->externalMode = 2;
  f.b->pairCallback = AnswerPair;
  f.b->step.touchedStamp = 7;
  EXPECT_EQ(xk_PhysCore_PairCallbacks(f.a, f.b), 0);
  EXPECT_EQ(f.b->step.touchedStamp, xk_PhysCore_PassNumber());
  EXPECT_EQ(f.b->externalMode, 2);
  // Back in simulation, a body held by a world joint has its articulation block built.
  xkDynJoint* joint = nullptr;
  xk_Joint_Get(nullptr, f.b->lump, &joint);
  ASSERT_NE(joint, nullptr);
  joint->translationalKind = 3;
  EXPECT_EQ(f.b->step.block, nullptr);
  EXPECT_EQ(xk_PhysCore_PairCallback(f.b, nullptr), XK_PAIR_GO_ON);
  EXPECT_EQ(f.b->externalMode, 0);
  EXPECT_NE(f.b->step.block, nullptr);
}

// A row whose bodies differ in bit 0x8 of the second flag word moves and measures only the body
// that has it; the other counts as immovable.
TEST(ContactRows, ABodyWithoutTheSecondWordsBit8IsHeldStillAgainstOneWithIt) {
  struct Case {
    const char* name;
    bool bitA, bitB;
    bool movesA, movesB;
  } const cases[] = {{"neither", false, false, true, true},
                     {"both", true, true, true, true},
                     {"A only", true, false, true, false},
                     {"B only", false, true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ContactRowsFixture f;
    f.a->physicsFlags2 = c.bitA ? XK_PHYS2_DROP_DEPENDENT : 0;
    f.b->physicsFlags2 = c.bitB ? XK_PHYS2_DROP_DEPENDENT : 0;
    f.a->linearVelocity = f.b->linearVelocity = {};
    const xkConstraintRow row = f.Row(false, 5);
    EXPECT_FLOAT_EQ(xk_PhysForce_RowCoupling(row, row), (c.movesA ? 1.0f : 0.0f) + (c.movesB ? 1.0f : 0.0f));
    xk_PhysForce_ApplyContactImpulse(row, 1.0f);
    EXPECT_FLOAT_EQ(f.a->linearVelocity.y, c.movesA ? -1.0f : 0.0f);
    EXPECT_FLOAT_EQ(f.b->linearVelocity.y, c.movesB ? 1.0f : 0.0f);
  }
}

}  // namespace
}  // namespace XK
