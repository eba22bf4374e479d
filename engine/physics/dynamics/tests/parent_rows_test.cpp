#include "engine/physics/dynamics/solver/phys_parent_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/foundation/core/memory.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/solver/phys_articulation.h"
#include "engine/physics/dynamics/solver/phys_joint_rows.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/phys_error.h"

namespace XK {
namespace {

// A hanging chain of three unit bars held by ball joints: the root, a middle link and a foot.
// The middle link spins about Z relative to the root, folding over its joint.
struct Chain {
  xkDynObject root{}, middle{}, foot{};
  xkDynJoint middleJoint{}, footJoint{};
  std::vector<xkConstraintRow> rows = std::vector<xkConstraintRow>(XK_ROW_BUFFER_ROWS);
  int jointCount = 0;

  Chain() {
    Place(&root, 2.0f);
    Place(&middle, 1.0f);
    Place(&foot, 0.0f);
    Link(&middle, &root, &middleJoint);
    Link(&foot, &middle, &footJoint);
    middle.angularVelocity = {0, 0, 2};
    jointCount = xk_PhysForce_CountRows(&root, nullptr);
    bool weak = false;
    xk_PhysForce_BuildRows(&root, rows.data(), &weak);
  }
  static void Place(xkDynObject* body, float height) {
    body->dynamicsMatrix = *xk_M34_GetIdentity();
    body->dynamicsMatrix.t = {0, height, 0};
    body->step.workingMatrix = body->dynamicsMatrix;
    body->mass = body->inverseMass = 1.0f;
    body->inverseMoments = {3, 3, 3};
  }
  static void Link(xkDynObject* child, xkDynObject* parent, xkDynJoint* joint) {
    child->parent = parent;
    parent->firstChild = child;
    child->parentJoint = joint;
    joint->translationalKind = 3;
    joint->anchorOnBody = {0, 0.5f, 0};
    joint->anchorOnPartner = {0, -0.5f, 0};
  }
  // The middle link's joint group (its first three rows) carried `impulse` along Y.
  std::vector<float> Impulses(float impulse) const {
    std::vector<float> out(static_cast<size_t>(jointCount), 0.0f);
    out[1] = impulse;
    return out;
  }
};

TEST(ParentContactRows, ALargeImpulseAlongTheLinkStiffensTheJointAgainstFolding) {
  Chain chain;
  ASSERT_EQ(chain.jointCount, 6);
  ASSERT_EQ(chain.rows[0].bodyA, &chain.middle);
  std::vector<float> impulses = chain.Impulses(2.0f);
  std::vector<xkV3> accumulated(XK_REFINE_SCRATCH_BYTES / sizeof(xkV3));
  std::vector<xkConstraintRow> previous(XK_ROW_BUFFER_ROWS), added(XK_ROW_BUFFER_ROWS);
  // A contact of the last round that took no impulse is left out; one that took an impulse
  // (a contact under the foot) is solved again with the joints.
  previous[0].kind = XK_ROW_NOT_CARRIED;
  previous[0].bodyA = &chain.root;
  previous[1].bodyA = &chain.foot;
  previous[1].armA = {0, -0.5f, 0};
  previous[1].directionA = {0, 1, 0};

  const int count = xk_PhysForce_ParentContactRows(chain.rows.data(), chain.jointCount, impulses.data(),
                                                   previous.data(), 2, added.data(), accumulated.data());
  ASSERT_EQ(count, 2);
  EXPECT_EQ(added[0].kind & 0xFF, XK_ROW_ANGULAR_JOINT);
  EXPECT_EQ(added[0].bodyA, &chain.middle);
  EXPECT_EQ(added[0].bodyB, &chain.root);
  EXPECT_NEAR(added[0].directionA.z, -1.0f, 1e-6f);
  EXPECT_EQ(added[1].bodyA, &chain.foot);
  EXPECT_FLOAT_EQ(accumulated[0].y, 2.0f);
  // The fold is stopped: no spin of the middle link relative to the root.
  EXPECT_NEAR(chain.middle.angularVelocity.z - chain.root.angularVelocity.z, 0.0f, 1e-4f);
  // The joints were solved with it: what they still ask is the turn's curvature over the tick,
  // against 1 m/s the fold gave the middle link's top anchor.
  std::vector<float> targets(static_cast<size_t>(chain.jointCount));
  xk_PhysForce_JointTargets(targets.data(), chain.rows.data(), chain.jointCount);
  for (float target : targets) EXPECT_LT(std::fabs(target), 0.05f);
  EXPECT_NE(impulses[1], 2.0f);  // the joints' own impulses of this round
}

// Below 0.4 x the body's mass, or across the link (the link could not fold straight), nothing
// is added and nothing moves.
TEST(ParentContactRows, NoRowWhileTheImpulseIsSmallOrAcrossTheLink) {
  struct Case {
    const char* name;
    xkV3 impulse;
  };
  const Case cases[] = {{"small", {0, 0.3f, 0}}, {"across the link", {2.0f, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chain chain;
    std::vector<float> impulses(static_cast<size_t>(chain.jointCount), 0.0f);
    impulses[0] = c.impulse.x;
    impulses[1] = c.impulse.y;
    std::vector<xkV3> accumulated(XK_REFINE_SCRATCH_BYTES / sizeof(xkV3));
    std::vector<xkConstraintRow> added(XK_ROW_BUFFER_ROWS);
    EXPECT_EQ(xk_PhysForce_ParentContactRows(chain.rows.data(), chain.jointCount, impulses.data(), nullptr, 0,
                                             added.data(), accumulated.data()),
              0);
    EXPECT_FLOAT_EQ(chain.middle.angularVelocity.z, 2.0f);
  }
}

// The articulation solve of a hierarchy with flag 0x400000 refines its joints: the root jerked
// upwards pulls the chain straight along its links, and the refinement slows the middle link
// folding over its joint, which the joint rows alone (ball joints) leave turning.
TEST(ParentContactRows, TheArticulationSolveRefinesTheJointsOfAHierarchyWithTheFlag) {
  xk_Mem_EnsureInit();
  std::vector<uint64_t> memory(1 << 14);
  float fold[2];
  for (int refine = 0; refine < 2; ++refine) {
    xk_PhysMem_Provide(memory.data(), sizeof(uint64_t) * memory.size());
    Chain chain;
    chain.root.linearVelocity = {0, 20, 0};
    if (refine) chain.root.physicsFlags |= XK_PHYS_REFINE_JOINTS;
    xk_PhysCore_SolveArticulation(&chain.root, -1.0f);
    fold[refine] = std::fabs(chain.middle.angularVelocity.z - chain.root.angularVelocity.z);
    xk_PhysMem_Provide(nullptr, 0);
  }
  EXPECT_GT(fold[0], 1.0f);
  EXPECT_LT(fold[1], 0.5f * fold[0]);
}

}  // namespace
}  // namespace XK
