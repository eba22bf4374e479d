#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/step/phys_contact_pass.h"
#include "engine/physics/dynamics/collision/phys_contacts.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/solver/phys_friction.h"
#include "engine/physics/dynamics/step/phys_island_contacts.h"
#include "engine/physics/dynamics/step/phys_lump_terms.h"
#include "engine/physics/dynamics/step/phys_pass_checks.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/dynamics/tests/test_sandbox.h"
#include "engine/physics/dynamics/tests/contact_callback_scope.h"
#include "engine/physics/dynamics/tests/contact_rows_fixture.h"

namespace XK {
namespace {

constexpr xkV3 kGravity = {0, -9.81f, 0};

TEST(Passes, ABodyWithNoContactsRunsOnePassThatFindsNothing) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 5.0f, 0));
  sandbox.SetGravity(box, kGravity);
  sandbox.Place(box, xk_Sandbox_Pose(0, 5.0f, 0), {1.0f, 0, 0}, {});
  xk_PhysCore_BeginPasses();
  xk_PhysCore_PrepareBody(box);
  xkConstraintRow first[XK_ROW_BUFFER_ROWS], second[XK_ROW_BUFFER_ROWS];
  EXPECT_EQ(xk_PhysCore_ResolvePass(box, first, box->world, second, 0), 0);
  // Passes are numbered from 1, one more after each: a single pass ran.
  xk_PhysCore_ResolveIslands(box->world, first, second);
  EXPECT_EQ(xk_PhysCore_PassNumber(), 2);
  EXPECT_EQ(box->step.islandNumber, 0);
  sandbox.Step(1);
  EXPECT_NEAR(box->dynamicsMatrix.t.x, 0.04f, 1e-5f);
}

// The island keeps its speed-limit flag, which the energy guard goes by, through the contact
// passes that follow its speed-limit pass.
TEST(Passes, TheSpeedLimitFlagOutlastsTheSpeedLimitPass) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 5.0f, 0));
  xk_PhysCore_BeginPasses();
  xk_PhysCore_PrepareBody(box);
  box->previousAngularVelocity = box->angularVelocity = {0, 40.0f, 0};
  xkConstraintRow first[XK_ROW_BUFFER_ROWS], second[XK_ROW_BUFFER_ROWS];
  xkPassState& state = xk_PhysCore_PassState();
  const int limited = xk_PhysCore_ResolvePass(box, first, box->world, second, 0);
  EXPECT_NE(limited, 0);
  EXPECT_TRUE(state.speedLimitPass);
  box->previousAngularVelocity = box->angularVelocity = {};
  xk_PhysCore_ResolvePass(box, second, box->world, first, limited);
  EXPECT_FALSE(state.speedLimitPass);
  EXPECT_TRUE(state.speedLimit);
  state.speedLimit = state.speedLimitPass = false;
  state.energyReference = 0.0f;
}

int g_extraCalls = 0;
int CountExtra(Lump*, void*) {
  ++g_extraCalls;
  return 0;
}

// A body's extra-contacts callback is asked unless the body skips world collision; a body that
// collides with nothing is still asked.
TEST(Passes, ExtraContactsAreAskedForUnlessTheBodySkipsTheWorld) {
  struct Case {
    uint32_t flags;
    bool asked;
  } const cases[] = {{0, true}, {XK_PHYS_NO_COLLISION, true}, {XK_PHYS_SKIP_WORLD, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    TestSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    xkDynObject* box = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 5.0f, 0));
    sandbox.SetGravity(box, kGravity);
    box->physicsFlags |= c.flags;
    box->extraContactsCallback = CountExtra;
    g_extraCalls = 0;
    sandbox.Step(1);
    EXPECT_EQ(g_extraCalls > 0, c.asked);
  }
}

xkDynObject* g_held = nullptr;
// One contact holding the body against the world from below, its target fixed at 0: never
// closing.
int HoldFromBelow(Lump*, void* out) {
  xkConstraintRow row = {};
  row.fraction = 0.5f;
  row.bodyA = g_held;
  row.kind = XK_ROW_FIXED_TARGET;
  const xkV3 below = {g_held->dynamicsMatrix.t.x, g_held->dynamicsMatrix.t.y - 0.25f, g_held->dynamicsMatrix.t.z};
  xk_PhysContact_FillSide(g_held, below, {0, 1.0f, 0}, &row.armA, &row.directionA, &row.responseA);
  std::memcpy(out, &row, sizeof row);
  return 1;
}

std::vector<float> g_summaryImpulses;
void SummaryImpulses(const xkConstraintRow* rows, int count) {
  for (int i = 0; i < count; ++i) g_summaryImpulses.push_back(rows[i].depth);
}

// A closing contact clears any boost a body at the same address left behind.
void ClearBoost(xkDynObject* body) {
  xkConstraintRow closing = {};
  closing.kind = XK_ROW_FIXED_TARGET;
  closing.depth = 1.0f;
  closing.bodyA = body;
  float target = 0.0f;
  xk_PhysForce_ContactTargets(0, 0, &target, &closing, 1);
}

// Passes run by hand: the per-island state is cleared first, and the pass number and contact
// callback are put back afterwards.
struct PassesRunning {
  PassesRunning() { xk_PhysCore_BeginPasses(); }
  ~PassesRunning() {
    xk_PhysCore_PassState().passNumber = 0;
    xk_PhysCore_SetContactCallback(nullptr);
  }
};

// A contact found without closing is solved all the same: a pass whose solve gives no impulse
// still stamps the new rows' bodies, so that they are searched again, shows its rows to the
// contact callback and carries them; found again in the next pass as the earliest contact of
// the same pair, it takes the boost (0.5) and pushes the body off.
TEST(Passes, AContactFoundWithoutClosingIsSolvedAndBoostedWhenFoundAgain) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 5.0f, 0));
  g_held = box;
  box->extraContactsCallback = HoldFromBelow;
  const PassesRunning passes;
  ClearBoost(box);

  xk_PhysCore_PrepareBody(box);
  xk_PhysCore_SetContactCallback(SummaryImpulses);
  g_summaryImpulses.clear();
  xkConstraintRow first[XK_ROW_BUFFER_ROWS], second[XK_ROW_BUFFER_ROWS];
  xk_PhysCore_PassState().passNumber = 1;
  const int result = xk_PhysCore_ResolvePass(box, first, box->world, second, 0);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(g_summaryImpulses, std::vector<float>{0.0f});
  EXPECT_EQ(box->step.touchedStamp, 1);
  EXPECT_FLOAT_EQ(box->linearVelocity.y, 0.0f);

  g_summaryImpulses.clear();
  xk_PhysCore_PassState().passNumber = 2;
  xk_PhysCore_ResolvePass(box, second, box->world, first, result);
  ASSERT_EQ(g_summaryImpulses.size(), 1u);
  EXPECT_NEAR(g_summaryImpulses[0], 0.5f, 1e-4f);
  EXPECT_NEAR(box->linearVelocity.y, 0.5f, 1e-4f);
}

xkConstraintRow g_corner = {};
int CornerContact(Lump*, void* out) {
  std::memcpy(out, &g_corner, sizeof g_corner);
  return 1;
}

// A pass measures its targets from the spins its solve starts from, those the bodies had before
// their last rotation integration; a pass that solves nothing leaves them the spins they were
// moved with. The box's last move spun it up about z (pretended here): its lower right corner,
// on a contact, would be falling at 1 m/s with that spin and is still with the spin before it.
TEST(Passes, TargetsAreMeasuredFromTheSpinsTheSolveStartsFrom) {
  struct Case {
    const char* what;
    float fraction;  // the contact's
    float impulse;   // -1: the pass solves nothing
  };
  // Still: nothing to close, so only the least push off (0.025 m/s) over the corner's effective
  // mass (2.5 per kg).
  for (const Case& c : {Case{"swept", 0.5f, 0.025f / 2.5f}, Case{"found at the end", XK_FRACTION_AT_END, -1.0f}}) {
    TestSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    xkDynObject* box = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 5.0f, 0));
    box->extraContactsCallback = CornerContact;
    const PassesRunning passes;
    ClearBoost(box);
    xk_PhysCore_PrepareBody(box);
    const xkV3 movedSpin = {0, 0, -4.0f};
    box->angularVelocity = movedSpin;
    g_corner = {};
    g_corner.fraction = c.fraction;
    g_corner.bodyA = box;
    g_corner.kind = 1;
    const xkV3 corner = {0.25f, 4.75f, 0};
    xk_PhysContact_FillSide(box, corner, {0, 1.0f, 0}, &g_corner.armA, &g_corner.directionA, &g_corner.responseA);
    xk_PhysCore_SetContactCallback(SummaryImpulses);
    g_summaryImpulses.clear();
    xkConstraintRow first[XK_ROW_BUFFER_ROWS], second[XK_ROW_BUFFER_ROWS];
    xk_PhysCore_PassState().passNumber = 1;
    const int result = xk_PhysCore_ResolvePass(box, first, box->world, second, 0);
    xk_PhysForce_ApplyFrictionList();
    if (c.impulse < 0.0f) {
      EXPECT_EQ(result, 0) << c.what;
      EXPECT_TRUE(g_summaryImpulses.empty()) << c.what;
      EXPECT_EQ(box->angularVelocity.z, movedSpin.z) << c.what;
      continue;
    }
    ASSERT_EQ(g_summaryImpulses.size(), 1u) << c.what;
    EXPECT_NEAR(g_summaryImpulses[0], c.impulse, 1e-4f) << c.what;
  }
}

int g_frozenAsked = 0;
int CountPair(Lump*, Lump*) {
  ++g_frozenAsked;
  return 10;
}

// A frozen body met by a moving one is asked its pair callback before it wakes, unless it is
// immovable for contacts: then it neither wakes nor is asked.
TEST(Passes, AFrozenPartnerIsAskedBeforeItWakesUnlessItIsImmovable) {
  for (const bool immovable : {false, true}) {
    SCOPED_TRACE(immovable);
    TestSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    xkDynObject* moving = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 0, 0));
    xkDynObject* still = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(1.0f, 0, 0));
    if (immovable) still->physicsFlags |= XK_PHYS_IMMOVABLE;
    sandbox.Place(moving, xk_Sandbox_Pose(0, 0, 0), {2.0f, 0, 0}, {});
    still->atRest = 1;
    still->pairCallback = CountPair;
    sandbox.Step(1);  // placed bodies are back in simulation
    still->atRest = 1;
    g_frozenAsked = 0;
    sandbox.Step(12);
    EXPECT_EQ(g_frozenAsked > 0, !immovable);
    EXPECT_EQ(still->atRest, immovable ? 1 : 0);
  }
}

xkDynObject* g_newChild = nullptr;
int g_attachAnswers = 0;
// The first time it is asked, the frozen body takes a new child and asks for the pair again.
int AttachAndAskAgain(Lump* lump, Lump*) {
  if (g_attachAnswers++ > 0) return XK_PAIR_GO_ON;
  xk_DynObject_AttachChild(lump, g_newChild->lump);
  xk_DynObject_SetMechanicsFlags(g_newChild->lump, XK_MECH_SIMULATED | XK_MECH_DRIVEN);
  return XK_PAIR_RETRY;
}

// A frozen partner whose pair callback asks for the pair again has its children gathered anew
// before the pair is tested again: a child the callback gave it is met in the same search.
TEST(Passes, AFrozenPartnerAskingAgainHasItsChildrenGatheredAnew) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* moving = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 0, 0));
  xkDynObject* still = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0.6f, 0, 0));
  xkDynObject* child = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0.2f, 0.45f, 0));
  moving->linearVelocity = {5.0f, 0, 0};
  struct Passes {
    Passes() { xk_PhysCore_BeginPasses(); }
    ~Passes() { xk_PhysCore_PassState().passNumber = 0; }
  } passes;
  for (xkDynObject* body : {moving, still, child}) xk_PhysCore_PrepareBody(body);
  // Out of the world until the callback attaches it, its boxes kept from its preparation.
  ASSERT_EQ(xk_DynObject_RemoveFromWorld(child->lump), 0);
  g_newChild = child;
  g_attachAnswers = 0;
  still->atRest = 1;
  still->pairCallback = AttachAndAskAgain;
  xk_PhysCore_PassState().passNumber = 1;
  xkConstraintRow rows[XK_ROW_BUFFER_ROWS];
  const int count = xk_PhysCore_DetectIsland(rows, moving->world, moving);
  ASSERT_EQ(child->parent, still);
  EXPECT_EQ(g_attachAnswers, 2);
  int withChild = 0;
  for (int i = 0; i < count; ++i) withChild += rows[i].bodyA == child || rows[i].bodyB == child;
  EXPECT_GT(withChild, 0);
}

int g_impactCalls = 0;
int Refuse(Lump*, float, float) {
  ++g_impactCalls;
  return 11;
}

uint32_t g_flagsInStep = 0;
xkDynObject* g_watched = nullptr;
void WatchFlags(const xkConstraintRow*, int) { g_flagsInStep |= g_watched->physicsFlags; }

TEST(Passes, AnIslandThatKeepsFindingContactsEndsAfterFiftyPassesWithTheLighterBodyUnresolved) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  sandbox.AddGround(0.0f);
  xkDynObject* heavy = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 4.0f, xk_Sandbox_Pose(0, 0.25f, 0));
  xkDynObject* light = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 0.75f, 0));
  for (xkDynObject* body : {heavy, light}) sandbox.SetGravity(body, kGravity);
  light->impactCallback = Refuse;
  g_impactCalls = 0;
  sandbox.Step(1);
  EXPECT_EQ(g_impactCalls, XK_PHYS_PASS_LIMIT);
  EXPECT_TRUE(light->physicsFlags & XK_PHYS_UNRESOLVED);
  EXPECT_FALSE(heavy->physicsFlags & XK_PHYS_UNRESOLVED);
  EXPECT_EQ(heavy->step.stuckAgainstWorld, 1);

  // Accepted from now on: the mark holds through the next tick and is gone after it.
  light->impactCallback = nullptr;
  g_watched = light;
  g_flagsInStep = 0;
  {
    const ContactCallbackScope watching{WatchFlags};
    sandbox.Step(1);
  }
  EXPECT_TRUE(g_flagsInStep & XK_PHYS_UNRESOLVED);
  EXPECT_FALSE(light->physicsFlags & (XK_PHYS_UNRESOLVED | XK_PHYS_UNRESOLVED_NOW));
}

// Two layers of tumbling boxes landing on the ground and on each other: every island settles
// within its passes. A contact whose push is too small for the solver to act on must not keep
// the passes going until the limit marks its bodies unresolved.
TEST(Passes, TumblingBoxesSettleWithoutRunningOutOfPasses) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  sandbox.AddGround(0.0f);
  std::vector<xkDynObject*> boxes;
  for (int i = 0; i < 18; ++i) {
    const int layer = i / 9;
    const float shift = 0.7f * layer;
    boxes.push_back(sandbox.AddBox({0.4f, 0.4f, 0.4f}, 1.0f,
                                   xk_Sandbox_Pose(1.4f * (i % 3) + shift, 0.8f + layer, 1.4f * (i / 3 % 3) + shift, 13.0f * i)));
    sandbox.SetGravity(boxes.back(), kGravity);
  }
  for (int tick = 0; tick < 150; ++tick) {
    sandbox.Step(1);
    for (const xkDynObject* box : boxes) {
      ASSERT_FALSE(box->physicsFlags & (XK_PHYS_UNRESOLVED | XK_PHYS_UNRESOLVED_NOW)) << "tick " << tick;
    }
  }
}

int RingLength(xkDynObject* body) {
  int length = 0;
  xkDynObject* member = body;
  do {
    ++length;
    member = member->islandRing;
  } while (member != body && length < 100);
  return length;
}

TEST(Islands, TouchingBodiesShareOneRingAndADistantBodyStaysOut) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  sandbox.AddGround(0.0f);
  std::vector<xkDynObject*> stack;
  for (int i = 0; i < 3; ++i) {
    stack.push_back(sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 0.25f + 0.5f * i, 0)));
  }
  xkDynObject* apart = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(5.0f, 0.25f, 0));
  for (xkDynObject* body : sandbox.bodies()) sandbox.SetGravity(body, kGravity);
  sandbox.Step(1);
  const int island = stack[0]->step.islandNumber;
  EXPECT_NE(island, 0);
  for (xkDynObject* body : stack) {
    EXPECT_EQ(body->step.islandNumber, island);
    EXPECT_EQ(RingLength(body), 3);
  }
  EXPECT_NE(apart->step.islandNumber, island);
  EXPECT_EQ(RingLength(apart), 1);
}

TEST(Islands, MergingNumbersTheRingsAndSplicesThem) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* bodies[3];
  for (int i = 0; i < 3; ++i) {
    bodies[i] = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(i * 2.0f, 0, 0));
    xk_PhysCore_PrepareBody(bodies[i]);
  }
  xk_PhysCore_BeginPasses();
  xk_PhysCore_MergeIslands(bodies[0], bodies[0]);  // one root: nothing to merge
  EXPECT_EQ(bodies[0]->step.islandNumber, 0);
  xk_PhysCore_MergeIslands(bodies[0], bodies[1]);
  EXPECT_EQ(bodies[0]->step.islandNumber, 1);
  EXPECT_EQ(bodies[1]->step.islandNumber, 1);
  xk_PhysCore_MergeIslands(bodies[2], bodies[1]);
  for (xkDynObject* body : bodies) {
    EXPECT_EQ(body->step.islandNumber, 1);
    EXPECT_EQ(RingLength(body), 3);
  }
}

TEST(Islands, ANumberedRootSharesItsNumberWithItsJoinedDescendants) {
  TestSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* chain[3];
  for (int i = 0; i < 3; ++i) chain[i] = sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, i * 1.0f, 0));
  for (int i = 1; i < 3; ++i) {
    ASSERT_EQ(xk_DynObject_RemoveFromWorld(chain[i]->lump), 0);
    ASSERT_EQ(xk_DynObject_AttachChild(chain[i - 1]->lump, chain[i]->lump), 0);
    xk_DynObject_SetMechanicsFlags(chain[i]->lump, XK_MECH_SIMULATED);
    xkDynJoint* joint = nullptr;
    xk_Joint_Get(chain[i - 1]->lump, chain[i]->lump, &joint);
  }
  ASSERT_NE(chain[2]->parentJoint, nullptr);
  ASSERT_EQ(chain[2]->parent, chain[1]);
  ASSERT_EQ(chain[1]->parent, chain[0]);
  xk_PhysCore_BeginPasses();
  for (xkDynObject* body : chain) body->step.islandNumber = 0;
  xk_PhysCore_NumberIsland(chain[0]);
  for (xkDynObject* body : chain) EXPECT_EQ(body->step.islandNumber, 1);
}

xkConstraintRow RowOf(xkDynObject* a, xkDynObject* b, int32_t kind, const xkV3& direction) {
  xkConstraintRow row = {};
  row.bodyA = a;
  row.bodyB = b;
  row.kind = kind;
  row.directionA = direction;
  return row;
}

TEST(CarriedRows, WhichRowsOfThePassBeforeAreCarried) {
  ContactRowsFixture f;
  const xkConstraintRow held = RowOf(f.a, f.b, XK_ROW_LINEAR_JOINT, {1, 0, 0});
  const xkConstraintRow heldSpin = RowOf(f.a, nullptr, XK_ROW_ANGULAR_JOINT, {0, 1, 0});
  struct Case {
    const char* name;
    xkConstraintRow row;
    bool carried, carriedBySpin;
  };
  xkConstraintRow spent = RowOf(f.a, f.b, 5, {0, 1, 0});
  spent.kind |= XK_ROW_NOT_CARRIED;
  xkConstraintRow friction = RowOf(f.a, nullptr, XK_ROW_FRICTION, {1, 0, 0});
  friction.budget = 1e-7f;
  const Case cases[] = {
      {"contact", RowOf(f.a, f.b, 5, {0, 1, 0}), true, false},
      {"not to be carried", spent, false, false},
      {"friction without budget", friction, false, false},
      {"joint row against a held one (-0.999)", RowOf(f.a, f.b, XK_ROW_LINEAR_JOINT, {-0.999f, 0.0447f, 0}), false,
       false},
      {"joint row nearly against a held one (-0.99)", RowOf(f.a, f.b, XK_ROW_LINEAR_JOINT, {-0.99f, 0.141f, 0}), true,
       false},
      {"spin row of one body", RowOf(f.a, nullptr, XK_ROW_ANGULAR_JOINT, {1, 0, 0}), true, true},
      {"spin row against a held one", RowOf(f.a, nullptr, XK_ROW_ANGULAR_JOINT, {0, -0.2f, 0.98f}), true, false},
      {"angular row of two bodies", RowOf(f.a, f.b, XK_ROW_ANGULAR_JOINT, {1, 0, 0}), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xkConstraintRow buffer[XK_ROW_BUFFER_ROWS] = {held, heldSpin};
    EXPECT_EQ(xk_PhysSolver_CarryRows(buffer, 2, &c.row, 1), c.carried ? 3 : 2);
    EXPECT_EQ(xk_PhysSolver_CarrySpinRows(buffer, 2, &c.row, 1), c.carriedBySpin ? 3 : 2);
  }
}

TEST(CarriedRows, StopWhenTheBufferIsFull) {
  ContactRowsFixture f;
  std::vector<xkConstraintRow> buffer(XK_ROW_BUFFER_ROWS);
  const std::vector<xkConstraintRow> previous(20, RowOf(f.a, nullptr, XK_ROW_ANGULAR_JOINT, {1, 0, 0}));
  const int held = XK_ROW_BUFFER_ROWS - 6;
  EXPECT_EQ(xk_PhysSolver_CarryRows(buffer.data(), held, previous.data(), 20), XK_ROW_BUFFER_ROWS);
  EXPECT_EQ(xk_PhysSolver_CarrySpinRows(buffer.data(), held, previous.data(), 20), XK_ROW_BUFFER_ROWS);
}

struct SeenRow {
  Lump* lumpA;
  Lump* lumpB;
  xkV3 armA, armB, directionB;
  float impulse;
};
std::vector<SeenRow> g_seen;
void See(const xkConstraintRow* rows, int count) {
  for (int i = 0; i < count; ++i) {
    g_seen.push_back({rows[i].lumpA, rows[i].lumpB, rows[i].armA, rows[i].armB, rows[i].directionB, rows[i].depth});
  }
}

TEST(ContactSummaryRows, TheCallbackSeesLumpTermsAndTheRowsComeBackUnchanged) {
  ContactRowsFixture f;
  f.a->centreOfMass = {0.1f, 0.2f, 0.3f};
  f.b->centreOfMass = {-0.3f, 0.01f, 0.7f};
  xkConstraintRow rows[2] = {f.Row(false, 5), f.Row(true, 1)};
  rows[0].depth = 2.5f;
  xkConstraintRow before[2];
  std::memcpy(before, rows, sizeof rows);
  g_seen.clear();
  xk_PhysCore_CallInLumpTerms(See, rows, 2);
  ASSERT_EQ(g_seen.size(), 2u);
  const SeenRow& pair = g_seen[0];
  EXPECT_EQ(pair.lumpA, f.a->lump);
  EXPECT_EQ(pair.lumpB, f.b->lump);
  EXPECT_FLOAT_EQ(pair.armA.y, before[0].armA.y + 0.2f);
  EXPECT_FLOAT_EQ(pair.armB.z, before[0].armB.z + 0.7f);
  EXPECT_FLOAT_EQ(pair.directionB.y, -before[0].directionB.y);
  EXPECT_FLOAT_EQ(pair.impulse, 2.5f);
  EXPECT_EQ(g_seen[1].lumpB, nullptr);
  EXPECT_FLOAT_EQ(g_seen[1].armA.x, before[1].armA.x + 0.1f);
  EXPECT_EQ(std::memcmp(before, rows, sizeof rows), 0);
}

TEST(ProximityContacts, BodiesWithinTheirRadiiStopClosingAndShareAnIsland) {
  // Spheres of radius 0.25 whose boxes overlap but whose shapes do not touch.
  struct Case {
    const char* name;
    float gap;     // between the centres
    float speed;   // of each towards the other
    float radius;  // proximity radius of each
    bool contact;
  };
  const Case cases[] = {
      {"closing within the radii", 0.56f, 0.5f, 0.5f, true},
      {"separating slowly", 0.52f, -0.1f, 0.5f, true},
      {"separating fast", 0.52f, -1.0f, 0.5f, false},
      {"beyond the radii", 0.56f, 0.5f, 0.25f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    xkDynObject* left = sandbox.AddSphere(0.25f, 1.0f, xk_Sandbox_Pose(0, 0, 0));
    xkDynObject* right = sandbox.AddSphere(0.25f, 1.0f, xk_Sandbox_Pose(c.gap, 0, 0));
    for (xkDynObject* body : {left, right}) {
      sandbox.SetGravity(body, {});
      body->proximityRadius = c.radius;
    }
    sandbox.Place(left, xk_Sandbox_Pose(0, 0, 0), {c.speed, 0, 0}, {});
    sandbox.Place(right, xk_Sandbox_Pose(c.gap, 0, 0), {-c.speed, 0, 0}, {});
    sandbox.Step(1);
    const float closing = left->linearVelocity.x - right->linearVelocity.x;
    if (c.contact) {
      EXPECT_TRUE(left->step.contactBits & XK_CONTACT_PROXIMITY);
      EXPECT_NE(left->step.islandNumber, 0);
      EXPECT_EQ(left->step.islandNumber, right->step.islandNumber);
      EXPECT_NEAR(closing, 0.0f, 1e-3f);  // stopped (or separating too slowly to matter)
    } else {
      EXPECT_EQ(RingLength(left), 1);
      EXPECT_FLOAT_EQ(closing, 2.0f * c.speed);
    }
  }
}

// A root box with two child boxes under it: copies of sandbox boxes, linked by hand and kept
// out of the world list.
struct TwoChildren {
  TestSandbox sandbox;
  xkDynObject root, first, second;
  explicit TwoChildren(float apart) {
    root = *sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 3.0f, 0));
    first = *sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(0, 0, 0));
    second = *sandbox.AddBox({0.25f, 0.25f, 0.25f}, 1.0f, xk_Sandbox_Pose(apart, 0, 0));
    for (xkDynObject* body : {&root, &first, &second}) {
      body->next = body->firstChild = body->parent = nullptr;
      body->previous = nullptr;
      body->step.workingMatrix = body->dynamicsMatrix;
    }
    root.firstChild = &first;
    first.next = &second;
    first.parent = second.parent = &root;
  }
  int Contacts() {
    xk_PhysCore_SweptBounds(&root, &root, nullptr);
    xkConstraintRow rows[XK_ROW_BUFFER_ROWS];
    const int count = xk_PhysCore_HierarchyContacts(&root, rows, 0);
    for (int i = 0; i < count; ++i) {
      EXPECT_TRUE(rows[i].bodyA == &first || rows[i].bodyA == &second);
      EXPECT_TRUE(rows[i].bodyB == &first || rows[i].bodyB == &second);
    }
    return count;
  }
};

TEST(HierarchyContacts, SiblingsMeetUnlessTheirFiltersKeepThemApart) {
  struct Case {
    const char* name;
    float apart;
    uint32_t maskComplement, flags;
    bool contacts;
  };
  const Case cases[] = {
      {"overlapping siblings", 0.45f, 0, 0, true},
      {"apart", 0.6f, 0, 0, false},
      {"masked out", 0.45f, 1, 0, false},
      {"both never meet their like", 0.45f, 0, XK_PHYS_NO_SAME_FLAG_COLLISION, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoChildren tree(c.apart);
    ASSERT_TRUE(tree.sandbox.ok());
    tree.first.collisionGroup = 1;
    tree.second.collisionMaskComplement = c.maskComplement;
    tree.first.physicsFlags |= c.flags;
    tree.second.physicsFlags |= c.flags;
    EXPECT_EQ(tree.Contacts() > 0, c.contacts);
  }
}

}  // namespace
}  // namespace XK
