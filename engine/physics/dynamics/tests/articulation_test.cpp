#include "engine/physics/dynamics/solver/phys_articulation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joint_limits.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/solver/phys_block.h"
#include "engine/physics/dynamics/solver/phys_joint_rows.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/physics/dynamics/tests/phys_errors_fixture.h"
#include "engine/physics/phys_error.h"

namespace XK {
namespace {

// A 1 kg box held to the world at its centre and locked (3 linear and 3 angular rows), moving
// at 1 m/s along x and spinning about z, prepared for a step: its joint rows have work to do.
struct HeldBox {
  PhysSandbox sandbox;
  xkDynObject* box = nullptr;
  HeldBox() {
    box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 5, 0));
    xk_Joint_SetTranslationalKind(box->lump, nullptr, 3);
    xk_Joint_Lock(nullptr, box->lump);
    sandbox.Place(box, box->dynamicsMatrix, {1, 0, 0}, {0, 0, 2});
    xk_PhysCore_PrepareBody(box);
  }
};

bool SameMatrix(const xkM34& a, const xkM34& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Articulation, TheTimeDecidesWhetherImpulsesAreAppliedAndTheHierarchyMoved) {
  struct Case {
    float time;
    bool applied, moved;
  };
  for (const Case& c : {Case{0.0f, false, false}, Case{-1.0f, true, false}, Case{XK_PHYS_TICK, true, true}}) {
    HeldBox held;
    xkDynObject* box = held.box;
    // The box held fully stays where it is: a move puts it back there from anywhere else.
    box->step.workingMatrix.t.z += 0.25f;
    const xkM34 working = box->step.workingMatrix;
    xk_PhysCore_SolveArticulation(box, c.time);
    ASSERT_NE(box->step.block, nullptr) << c.time;
    EXPECT_EQ(box->step.block->rowCount, 6);
    EXPECT_EQ(box->step.block->state, 0);
    EXPECT_EQ(box->step.blockRowCount, 6);
    // Holding the anchor stops the box; the lock stops the spin.
    EXPECT_NEAR(box->linearVelocity.x, c.applied ? 0.0f : 1.0f, 1e-4f) << c.time;
    EXPECT_NEAR(box->angularVelocity.z, c.applied ? 0.0f : 2.0f, 1e-4f) << c.time;
    EXPECT_EQ(SameMatrix(box->step.workingMatrix, working), !c.moved) << c.time;
    if (c.moved) {
      EXPECT_NEAR(box->step.workingMatrix.t.x, box->dynamicsMatrix.t.x, 1e-5f);
    }
  }
}

TEST(Articulation, AHierarchyWithoutJointRowsDropsItsBlockAndIsOnlyMoved) {
  PhysSandbox sandbox;
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 5, 0));
  sandbox.Place(box, box->dynamicsMatrix, {1, 0, 0}, {});
  xk_PhysCore_PrepareBody(box);
  box->step.block = xk_PhysMemory_AllocMatrix(3);  // left over from a joint since removed
  box->step.block->state = -1;
  box->step.workingMatrix = *xk_M34_GetIdentity();
  xk_PhysCore_SolveArticulation(box, XK_PHYS_TICK);
  EXPECT_EQ(box->step.block, nullptr);
  EXPECT_EQ(box->step.blockRows, nullptr);
  EXPECT_FLOAT_EQ(box->linearVelocity.x, 1.0f);
  EXPECT_FLOAT_EQ(box->step.workingMatrix.t.x, box->dynamicsMatrix.t.x + XK_PHYS_TICK);
  EXPECT_FLOAT_EQ(box->step.workingMatrix.t.y, 5.0f);
}

TEST(Articulation, AMemoryTooSmallForTheBlockReportsErrorSixAndSolvesNothing) {
  HeldBox held;
  xkDynObject* box = held.box;
  PhysErrors errors;
  alignas(8) unsigned char small[64];
  xk_PhysMem_Provide(small, sizeof small);
  xk_PhysCore_SolveArticulation(box, XK_PHYS_TICK);
  xk_PhysMem_Provide(nullptr, 0);
  EXPECT_EQ(PhysErrors::last, PHYS_ERR_TEMP_MEMORY);
  EXPECT_EQ(box->step.block, nullptr);
  EXPECT_FLOAT_EQ(box->linearVelocity.x, 1.0f);
  EXPECT_FLOAT_EQ(box->angularVelocity.z, 2.0f);
}

TEST(Articulation, AReusedBlockGivesTheSameImpulsesAsAFreshBuild) {
  HeldBox held;
  xkDynObject* box = held.box;
  xk_PhysCore_SolveArticulation(box, 0.0f);
  const xkDynObject before = *box;
  // Valid and not marked: nothing is solved again.
  xk_PhysCore_SolveArticulation(box, -1.0f);
  EXPECT_FLOAT_EQ(box->linearVelocity.x, 1.0f);
  box->step.resolveMark = 1;
  xk_PhysCore_SolveArticulation(box, -1.0f);
  EXPECT_EQ(box->step.resolveMark, 0);
  EXPECT_EQ(box->step.block, before.step.block);
  const xkV3 reusedLinear = box->linearVelocity, reusedAngular = box->angularVelocity;
  *box = before;
  box->step.block = nullptr;
  xk_PhysCore_SolveArticulation(box, -1.0f);
  EXPECT_NE(box->step.block, before.step.block);
  EXPECT_NEAR(box->linearVelocity.x, 0.0f, 1e-4f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ((&box->linearVelocity.x)[i], (&reusedLinear.x)[i]) << i;
    EXPECT_FLOAT_EQ((&box->angularVelocity.x)[i], (&reusedAngular.x)[i]) << i;
  }
}

int g_breaks = 0;

// Breaks the joint's hold on the anchor.
int BreakAnchor(Lump* lump, Lump*, int, float) {
  ++g_breaks;
  xk_DynObject_Of(lump)->worldJoint->translationalKind = 0;
  return XK_WEAKNESS_BREAK;
}

TEST(Articulation, ABrokenJointRebuildsItsBlockAtOnce) {
  HeldBox held;
  xkDynObject* box = held.box;
  xk_Joint_DisableTorqueWeakness(box->lump, nullptr);  // makes the weakness record
  xkJointWeakness* weakness = box->worldJoint->weakness;
  ASSERT_NE(weakness, nullptr);
  weakness->torqueLimit = -1.0f;
  weakness->forceLimit = 1.0f;
  weakness->forceCallback = BreakAnchor;
  g_breaks = 0;
  xk_PhysCore_SolveArticulation(box, XK_PHYS_TICK);
  EXPECT_EQ(g_breaks, 1);
  // Rebuilt with the angular rows alone, which still stop the spin; the anchor let go once 0.04
  // of the 1 N s needed to stop the box had been applied.
  ASSERT_NE(box->step.block, nullptr);
  EXPECT_EQ(box->step.block->rowCount, 3);
  EXPECT_GE(box->step.block->state, 0);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(box->step.blockRows[i].kind & XK_ROW_ANGULAR) << i;
  EXPECT_NEAR(box->linearVelocity.x, 0.96f, 1e-3f);
  EXPECT_NEAR(box->angularVelocity.z, 0.0f, 1e-4f);
}

TEST(Articulation, GatherBlocksTakesTheRingsBlocksUpTo256Rows) {
  struct Case {
    std::vector<int> sizes;  // 0: a body without a block
    int blocks, rows;
  };
  for (const Case& c : {Case{{100, 0, 100, 56, 1}, 3, 256}, Case{{100, 200, 10}, 1, 100}, Case{{0, 0}, 0, 0}}) {
    const size_t n = c.sizes.size();
    std::vector<xkDynObject> bodies(n);
    std::vector<xkJointBlock> blocks(n);
    std::vector<std::vector<xkConstraintRow>> rows(n);
    for (size_t i = 0; i < n; ++i) {
      bodies[i].islandRing = &bodies[(i + 1) % n];
      if (c.sizes[i] == 0) continue;
      rows[i].resize(c.sizes[i]);
      blocks[i] = {c.sizes[i], nullptr, 0, nullptr};
      bodies[i].step.block = &blocks[i];
      bodies[i].step.blockRows = rows[i].data();
    }
    xkConstraintRow* gathered[XK_ROW_BUFFER_ROWS];
    xkJointBlock* out[XK_ROW_BUFFER_ROWS];
    int blockCount = -1;
    EXPECT_EQ(xk_PhysSolver_GatherBlocks(&blockCount, gathered, &bodies[0], out), c.rows);
    EXPECT_EQ(blockCount, c.blocks);
    if (c.rows == 0) continue;
    EXPECT_EQ(out[0], &blocks[0]);
    EXPECT_EQ(gathered[0], rows[0].data());
    EXPECT_EQ(gathered[c.rows - 1], &rows[c.blocks == 3 ? 3 : 0].back());
  }
}

// Records of a small hierarchy, linked by hand.
TEST(Articulation, AWorldJointsAxesAreWorldAxesUnlessGivenOnTheBody) {
  struct Case {
    uint8_t flags;
    xkV3 expected;  // the row's direction in the body's frame
  };
  // The body is turned a quarter about z, so world x is its -y.
  const Case cases[] = {{0, {0, -1, 0}}, {XK_JOINT_AXES_ON_BODY, {1, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    PhysSandbox sandbox;
    xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 5, 0));
    xk_M33_SetAxisRotation(&box->dynamicsMatrix, {0, 0, 1}, 90.0f);
    xk_Joint_SetTranslationalKind(box->lump, nullptr, 1);
    box->worldJoint->linearAxes[0] = {1, 0, 0};
    box->worldJoint->flags = c.flags;
    xk_PhysCore_PrepareBody(box);
    xkConstraintRow rows[XK_ROW_BUFFER_ROWS];
    bool weak = false;
    ASSERT_EQ(xk_PhysForce_BuildRows(box, rows, &weak), 1);
    EXPECT_NEAR(rows[0].directionA.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(rows[0].directionA.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(rows[0].directionA.z, c.expected.z, 1e-5f);
  }
}

// A joint held in all three ways builds its rows about the partner's own axes, so each row's
// impulse (and a weakness's accumulated component) stays with one axis of the partner.
TEST(Articulation, AJointOfThreeRowsHoldsAlongThePartnersOwnAxes) {
  PhysSandbox sandbox;
  xkDynObject* partner = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 2.0f, xk_Sandbox_Pose(0, 5, 0));
  xkDynObject* child = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 4, 0));
  xk_M33_SetAxisRotation(&partner->dynamicsMatrix, {0, 0, 1}, 90.0f);
  xk_M33_SetAxisRotation(&child->dynamicsMatrix, {1, 0, 0}, 30.0f);
  xk_Joint_SetTranslationalKind(child->lump, partner->lump, 3);
  xk_Joint_Lock(partner->lump, child->lump);
  ASSERT_NE(child->secondJoint, nullptr);
  ASSERT_EQ(child->secondJoint->rotationalKind, 3);
  xk_PhysCore_PrepareBody(child);
  xk_PhysCore_PrepareBody(partner);
  ASSERT_EQ(xk_PhysForce_CountRows(child, nullptr), 6);
  xkConstraintRow rows[XK_ROW_BUFFER_ROWS];
  bool weak = false;
  ASSERT_EQ(xk_PhysForce_BuildRows(child, rows, &weak), 6);
  const xkV3 unit[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int r = 0; r < 6; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(rows[r].groupSize, r % 3 == 0 ? 2 : 0);
    EXPECT_EQ((rows[r].kind & XK_ROW_ANGULAR) != 0, r >= 3);
    xkV3 along, expected;
    xk_M34_RotateVector(&along, rows[r].directionA, child->step.workingMatrix);
    xk_M34_RotateVector(&expected, unit[r % 3], partner->step.workingMatrix);
    EXPECT_NEAR(along.x, expected.x, 1e-5f);
    EXPECT_NEAR(along.y, expected.y, 1e-5f);
    EXPECT_NEAR(along.z, expected.z, 1e-5f);
  }
}

struct Tree {
  std::vector<xkDynObject> bodies = std::vector<xkDynObject>(6);
  std::vector<xkDynJoint> joints = std::vector<xkDynJoint>(6);
  void Link(int child, int parent) {
    xkDynObject& c = bodies[child];
    xkDynObject& p = bodies[parent];
    c.parent = &p;
    xkDynObject** link = &p.firstChild;
    while (*link) link = &(*link)->next;
    *link = &c;
    c.parentJoint = &joints[child];
  }
};

TEST(Articulation, CountRowsRecordsOwnersAndFallsBackFromASecondPairBlock) {
  // 0 root (world joint 3/3, rotation locked) -- 1 hinge (2/4) -- 3 attached (flag 0x800) -- 4 slide (1/0)
  //                                          \- 2 hinge (2/4) on the same parent
  Tree t;
  xkDynObject* b = t.bodies.data();
  t.Link(1, 0);
  t.Link(2, 0);
  t.Link(3, 1);
  t.Link(4, 3);
  t.joints[0] = {};
  b[0].worldJoint = &t.joints[0];
  t.joints[0].translationalKind = t.joints[0].rotationalKind = 3;
  b[0].physicsFlags = XK_PHYS_ROTATION_LOCKED;
  for (int hinge : {1, 2}) {
    t.joints[hinge].translationalKind = 2;
    t.joints[hinge].rotationalKind = 4;
  }
  t.joints[3].translationalKind = t.joints[3].rotationalKind = 3;
  b[3].physicsFlags = XK_PHYS_ATTACHED;
  t.joints[4].translationalKind = 1;
  xkDynObject partner{};
  b[0].step.pairBlockMark = b[2].step.pairBlockMark = 1;  // marks of an earlier count go
  // 3 (world, less the locked rotation) + 2 (pair-block hinge) + 5 (second hinge on 0) + 0 + 1.
  EXPECT_EQ(xk_PhysForce_CountRows(&b[0], &partner), 11);
  EXPECT_EQ(b[0].step.articulationOwner, &partner);
  EXPECT_EQ(b[1].step.articulationOwner, &b[0]);
  EXPECT_EQ(b[3].step.articulationOwner, &b[1]);
  EXPECT_EQ(b[4].step.articulationOwner, &b[1]);
  EXPECT_EQ(b[1].step.pairBlockMark, 1);
  EXPECT_EQ(b[0].step.pairBlockMark, 1);
  EXPECT_EQ(b[2].step.pairBlockMark, 0);
  EXPECT_EQ(t.joints[1].rotationalKind, 4);
  EXPECT_EQ(t.joints[2].translationalKind, 3);
  EXPECT_EQ(t.joints[2].rotationalKind, 2);
}

TEST(Articulation, HierarchyHelpers) {
  Tree t;
  xkDynObject* b = t.bodies.data();
  t.Link(1, 0);
  t.Link(2, 1);
  t.Link(3, 0);
  t.Link(4, 3);
  // Depth first, never leaving the root it started from.
  std::vector<xkDynObject*> walk;
  for (xkDynObject* body = &b[0]; body; body = xk_PhysSolver_NextInHierarchy(body, &b[0])) walk.push_back(body);
  EXPECT_EQ(walk, (std::vector<xkDynObject*>{&b[0], &b[1], &b[2], &b[3], &b[4]}));
  EXPECT_EQ(xk_PhysSolver_NextInHierarchy(&b[2], &b[1]), nullptr);
  // The re-solve mark goes to the topmost parent.
  xk_PhysSolver_MarkResolve(&b[2]);
  EXPECT_EQ(b[0].step.resolveMark, 1);
  EXPECT_EQ(b[1].step.resolveMark, 0);
  // The touched stamp climbs until a parent already carries it; only the last body stamped is
  // to be searched again (outside a step the pass number is 0).
  for (xkDynObject& body : t.bodies) body.step.touchedStamp = body.step.searchedStamp = 7;
  xk_PhysSolver_TouchChain(&b[2]);
  EXPECT_EQ(b[2].step.touchedStamp, 0);
  EXPECT_EQ(b[0].step.touchedStamp, 0);
  EXPECT_EQ(b[2].step.searchedStamp, 7);
  EXPECT_EQ(b[0].step.searchedStamp, 0);
  b[4].step.touchedStamp = 7;
  xk_PhysSolver_TouchChain(&b[4]);
  EXPECT_EQ(b[3].step.touchedStamp, 0);
  EXPECT_EQ(b[3].step.searchedStamp, 0);
  EXPECT_EQ(b[4].step.searchedStamp, 7);
  // Joints toward a partner: none is the world joint, the second partner the second joint.
  b[2].worldJoint = &t.joints[5];
  b[2].secondJoint = &t.joints[0];
  // Only the address of the partner's lump is compared.
  Lump* lump = reinterpret_cast<Lump*>(&t.joints[4]);
  b[3].lump = lump;
  b[2].secondPartner = lump;
  EXPECT_EQ(xk_PhysSolver_JointToward(b[2], nullptr), &t.joints[5]);
  EXPECT_EQ(xk_PhysSolver_JointToward(b[2], &b[3]), &t.joints[0]);
  EXPECT_EQ(xk_PhysSolver_JointToward(b[2], &b[1]), &t.joints[2]);
}

TEST(Articulation, ClampFrictionScalesTheSolveToTheSmallestBudget) {
  struct Case {
    float budgetB, impulseB;  // a friction row against a body
    bool clamped;
    float scale, budgetAfter, worldBudgetAfter;
  };
  xkDynObject other{};
  // Block row impulse 4; the world friction row has budget 3 and impulse 1.
  for (const Case& c : {Case{1.0f, 2.0f, true, 0.5f, 0.0f, 2.5f}, Case{5.0f, 2.0f, false, 1.0f, 3.0f, 2.0f}}) {
    xkConstraintRow rows[3] = {};
    rows[0].kind = XK_ROW_FRICTION;
    rows[0].bodyB = &other;
    rows[0].budget = c.budgetB;
    rows[1].kind = 7;  // a contact
    rows[2].kind = XK_ROW_FRICTION;
    rows[2].armB.x = 3.0f;
    float impulses[4] = {4.0f, c.impulseB, 6.0f, 1.0f};
    EXPECT_EQ(xk_PhysCore_ClampFriction(0, rows, 3, 1, impulses), c.clamped);
    EXPECT_FLOAT_EQ(impulses[0], 4.0f * c.scale);
    EXPECT_FLOAT_EQ(impulses[2], 6.0f * c.scale);
    EXPECT_FLOAT_EQ(rows[0].budget, c.budgetAfter);
    EXPECT_FLOAT_EQ(rows[2].armB.x, c.worldBudgetAfter);
  }
}

}  // namespace
}  // namespace XK
