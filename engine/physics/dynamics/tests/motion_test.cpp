#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/foundation/core/engine_state.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/step/phys_motion_local.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/physics/dynamics/tests/body_in_place.h"
#include "engine/physics/dynamics/tests/phys_errors_fixture.h"
#include "engine/physics/phys_error.h"

namespace XK {
namespace {

constexpr float kTick = XK_PHYS_TICK;

// Bodies built in place (no lumps): at the origin, at rest in the identity pose, prepared as the
// step leaves them. Physics errors are recorded instead of ending the program.
class Motion : public ::testing::Test {
 protected:
  void TearDown() override { xk_MainThread_Forget(); }
  static void Init(xkDynObject* body, const xkV3& moments) { xk_Test_InitBody(body, moments); }
  // The end of a tick: the working poses become the committed ones.
  static void Commit(xkDynObject* body) {
    body->dynamicsMatrix = body->step.workingMatrix;
    for (xkDynObject* child = body->firstChild; child; child = child->next) Commit(child);
  }
  // A unit parent and an attached unit child turned 90 degrees about z and placed at offset on it.
  static void AttachTurned(xkDynObject* parent, xkDynObject* child, const xkV3& offset) {
    Init(parent, {1, 1, 1});
    Init(child, {1, 1, 1});
    parent->firstChild = child;
    child->parent = parent;
    child->physicsFlags = XK_PHYS_ATTACHED;
    xk_M34_SetRotationZ(&child->relativeMatrix, 90.0f);
    child->relativeMatrix.t = offset;
  }
  const PhysErrors errors_;
};

xkV3 Row(const xkM34& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }

xkV3 WorldPoint(const xkDynObject& body, const xkV3& local) {
  xkV3 out;
  xk_M34_TransformPoint(&out, local, body.step.workingMatrix);
  return out;
}

xkV3 WorldAxis(const xkDynObject& body, const xkV3& local) {
  xkV3 out;
  xk_M34_RotateVector(&out, local, body.step.workingMatrix);
  return out;
}

void ExpectNear(const xkV3& a, const xkV3& b, float tolerance, const char* what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

TEST_F(Motion, TheSquaredAngleOfTheTickChoosesTheRotationSteps) {
  struct Case {
    float squaredAngle;
    int steps;
  };
  // 1 rad: sqrt(33) = 5.74, so 6 sub-steps; below 1e-7 the body does not turn.
  for (const Case& c : {Case{1.0f, 6}, Case{5e-8f, 0}, Case{0.008f, 1}, Case{4.0f, 12}}) {
    EXPECT_EQ(xk_PhysCore_RotationSubSteps(c.squaredAngle), c.steps) << c.squaredAngle;
  }
}

TEST_F(Motion, ABodyTurnsByItsSpinOverTheTickOrNotAtAll) {
  xkDynObject body;
  // 25 rad/s about z: 1 rad in the tick, in sub-steps that must add up to the exact turn.
  Init(&body, {2, 2, 2});
  body.physicsFlags = XK_PHYS_NOT_ROTATING;
  body.angularVelocity = {0, 0, 25};
  xk_PhysCore_IntegrateRotation(&body, kTick);
  ExpectNear(Row(body.step.workingMatrix, 0), {std::cos(1.0f), std::sin(1.0f), 0}, 1e-5f, "turned X axis");
  ExpectNear(body.angularVelocity, {0, 0, 25}, 1e-4f, "spin");
  EXPECT_EQ(body.physicsFlags & XK_PHYS_NOT_ROTATING, 0u);

  // |w|^2 t^2 = 5e-8: marked not rotating, the pose left exactly as it was.
  Init(&body, {1, 2, 3});
  body.step.workingMatrix.t = {1, 2, 3};
  const xkM34 before = body.step.workingMatrix;
  body.angularVelocity = {0, std::sqrt(5e-8f) / kTick, 0};
  xk_PhysCore_IntegrateRotation(&body, kTick);
  EXPECT_NE(body.physicsFlags & XK_PHYS_NOT_ROTATING, 0u);
  EXPECT_EQ(std::memcmp(&before, &body.step.workingMatrix, sizeof before), 0);
  EXPECT_EQ(body.previousAngularVelocity.y, body.angularVelocity.y);
}

TEST_F(Motion, TorqueFreeSpinOfAnAsymmetricBodyKeepsItsAngularMomentum) {
  xkDynObject body;
  Init(&body, {1, 2, 3});
  // Mostly about the middle axis, where the spin tumbles.
  body.angularVelocity = {0.3f, 5.0f, 0.4f};
  const auto worldMomentum = [&] {
    const xkV3 local = {body.moments.x * body.angularVelocity.x, body.moments.y * body.angularVelocity.y,
                        body.moments.z * body.angularVelocity.z};
    return WorldAxis(body, local);
  };
  const xkV3 start = worldMomentum();
  bool tumbled = false;
  for (int tick = 0; tick < 500; ++tick) {
    xk_PhysCore_IntegrateRotation(&body, kTick);
    if (body.angularVelocity.y < 0.0f) tumbled = true;
    ASSERT_NEAR(xk_V3_Length(worldMomentum()), xk_V3_Length(start), 1e-3f * xk_V3_Length(start)) << tick;
  }
  EXPECT_TRUE(tumbled);
  // The momentum is fixed in the world, not only in length.
  ExpectNear(worldMomentum(), start, 1e-2f, "world momentum");
}

TEST_F(Motion, AWorldJointPlacesItsBodyByTranslationalKind) {
  struct Case {
    const char* name;
    uint8_t kind;
    uint32_t flags2;
    xkV3 velocity;
    xkV3 anchorAfter;  // where the body's anchor ends
    xkV3 second = {0, 1, 0};
  };
  const xkV3 worldAnchor = {1.1f, 0.8f, -0.3f};  // the body's anchor starts at (1, 1, 0)
  const float r = std::sqrt(0.5f);
  const Case cases[] = {
      {"held on x and y", 2, 0, {0, 0, 2}, {1.1f, 0.8f, 0.08f}},
      // The correction along the second axis leaves the error, so the first still ends exact.
      {"held on x and a skew axis", 2, 0, {}, {1.1f, 0.95f, 0}, {r, r, 0}},
      {"held on x", 1, 0, {0, 1, 0}, {1.1f, 1.04f, 0}},
      {"held fully", 3, 0, {5, 5, 5}, worldAnchor},
      {"free", 0, 0, {1, 0, 0}, {1.04f, 1, 0}},
      {"only integrated", 3, XK_PHYS2_WORLD_JOINT_INTEGRATES, {1, 0, 0}, {1.04f, 1, 0}},
  };
  for (const Case& c : cases) {
    xkDynObject body;
    Init(&body, {1, 1, 1});
    xkDynJoint joint = {};
    joint.translationalKind = c.kind;
    joint.anchorOnBody = {1, 1, 0};
    joint.linearAxes[0] = {1, 0, 0};
    joint.linearAxes[1] = c.second;
    body.worldJoint = &joint;
    body.worldAnchor = worldAnchor;
    body.physicsFlags2 = c.flags2;
    body.linearVelocity = c.velocity;
    PositionWorldJointedObject(&body, kTick);
    ExpectNear(WorldPoint(body, joint.anchorOnBody), c.anchorAfter, 1e-6f, c.name);
  }
  EXPECT_TRUE(PhysErrors::codes.empty());
}

// A hinge to the world that leaves the body free to move turns the body back onto the hinge about
// the anchor: the anchor ends where the body's own motion takes it, wherever the body is in the
// world (turned about the world's origin, a body 50 m out would be thrown metres off).
TEST_F(Motion, AWorldHingeTurnsItsBodyBackAboutTheAnchor) {
  for (const xkV3& start : {xkV3{0, 0, 0}, xkV3{50, 0, -20}}) {
    SCOPED_TRACE(start.x);
    xkDynJoint joint = {};
    joint.rotationalKind = 2;
    joint.anchorOnBody = {1, 1, 0};
    joint.hingeOnBody = joint.hingeOnPartner = {0, 0, 1};
    xkDynObject hinged, free;
    for (xkDynObject* body : {&hinged, &free}) {
      Init(body, {1, 2, 3});
      body->dynamicsMatrix.t = body->step.workingMatrix.t = start;
      body->angularVelocity = {3, -1, 4};  // off the hinge: the move has to take the tilt out
      body->linearVelocity = {1, 0.5f, 0};
    }
    hinged.worldJoint = &joint;
    for (xkDynObject* body : {&hinged, &free}) {
      xkDynObject* report = nullptr;
      xk_PhysCore_MoveBody(body, kTick, &report, XK_MOVE_JOINTS);
    }
    ExpectNear(WorldAxis(hinged, joint.hingeOnBody), {0, 0, 1}, 1e-5f, "hinge axis");
    ExpectNear(WorldPoint(hinged, joint.anchorOnBody), WorldPoint(free, joint.anchorOnBody), 1e-4f, "anchor");
  }
  EXPECT_TRUE(PhysErrors::codes.empty());
}

TEST_F(Motion, JointKindsOutOfRangeAreReported) {
  struct Case {
    const char* name;
    bool toWorld;
    uint8_t rotational, translational;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"parent joint code above 0x4FF", false, 5, 0, PHYS_ERR_PARENT_JOINT, ""},
      {"parent joint translational kind", false, 0, 4, PHYS_ERR_JOINT_KIND, "Linear joint unknown"},
      {"world joint rotational kind", true, 4, 0, PHYS_ERR_PARENT_JOINT, ""},
      {"world joint translational kind", true, 0, 4, PHYS_ERR_JOINT_KIND, "in PositionWorldJointedObject"},
  };
  for (const Case& c : cases) {
    PhysErrors::Clear();
    xkDynObject parent, child;
    Init(&parent, {1, 1, 1});
    Init(&child, {1, 1, 1});
    xkDynJoint joint = {};
    joint.rotationalKind = c.rotational;
    joint.translationalKind = c.translational;
    xkDynObject* moved = &parent;
    if (c.toWorld) {
      parent.worldJoint = &joint;
    } else {
      parent.firstChild = &child;
      child.parent = &parent;
      child.parentJoint = &joint;
    }
    xkDynObject* report = nullptr;
    xk_PhysCore_MoveBody(moved, kTick, &report, XK_MOVE_JOINTS);
    ASSERT_EQ(PhysErrors::codes.size(), 1u) << c.name;
    EXPECT_EQ(PhysErrors::codes[0], c.code) << c.name;
    EXPECT_EQ(PhysErrors::message, c.message) << c.name;
  }
}

TEST_F(Motion, AJoinedChildKeepsItsJointAfterEveryMove) {
  struct Case {
    const char* name;
    uint8_t rotational, translational;
  };
  for (const Case& c : {Case{"hinge", 2, 3}, Case{"hinge on a slider", 4, 2}, Case{"fixed", 3, 3}}) {
    xkDynObject parent, child;
    Init(&parent, {1, 2, 3});
    Init(&child, {0.5f, 1, 1.5f});
    parent.firstChild = &child;
    child.parent = &parent;
    xkDynJoint joint = {};
    joint.rotationalKind = c.rotational;
    joint.translationalKind = c.translational;
    joint.anchorOnBody = {0, 1, 0};
    joint.anchorOnPartner = {0, -1, 0};
    joint.hingeOnBody = joint.hingeOnPartner = {0, 0, 1};
    joint.linearAxes[0] = {1, 0, 0};
    joint.linearAxes[1] = {0, 1, 0};
    child.parentJoint = &joint;
    child.dynamicsMatrix.t = {0, -2, 0};
    xk_M34_SetIdentity(&child.relativeMatrix);
    parent.angularVelocity = {0.5f, 2, 1};
    parent.linearVelocity = {1, 0, 0};
    child.angularVelocity = {3, -1, 4};  // off the hinge: the joint has to take it out
    child.linearVelocity = {0, 2, 1};
    for (int move = 0; move < 40; ++move) {
      xkDynObject* report = nullptr;
      xk_PhysCore_RestartWorking(&parent);
      xk_PhysCore_RestartWorking(&child);
      xk_PhysCore_MoveBody(&parent, kTick, &report, XK_MOVE_JOINTS);
      xkV3 apart;
      xk_V3_Cross(&apart, WorldAxis(child, joint.hingeOnBody), WorldAxis(parent, joint.hingeOnPartner));
      ASSERT_LT(xk_V3_Length(apart), 1e-5f) << c.name << " move " << move;
      ExpectNear(WorldPoint(child, joint.anchorOnBody), WorldPoint(parent, joint.anchorOnPartner), 1e-5f, c.name);
      Commit(&parent);
    }
  }
  EXPECT_TRUE(PhysErrors::codes.empty());
}

TEST_F(Motion, AnAttachedChildRidesOnItsParent) {
  xkDynObject parent, child;
  AttachTurned(&parent, &child, {2, 0, 0});
  xk_M34_Mul(&child.dynamicsMatrix, child.relativeMatrix, parent.dynamicsMatrix);
  // The parent spins about y at 1 rad/s; its centre of mass is its origin, the child's its own.
  parent.angularVelocity = parent.previousAngularVelocity = {0, 1, 0};
  parent.linearVelocity = {0, 0, 3};
  xkDynObject* report = nullptr;
  xk_PhysCore_MoveBody(&parent, kTick, &report, XK_MOVE_JOINTS);
  xkM34 expected;
  xk_M34_Mul(&expected, child.relativeMatrix, parent.step.workingMatrix);
  EXPECT_EQ(std::memcmp(&expected, &child.step.workingMatrix, sizeof expected), 0);
  // The parent's velocity where the child sits (2 m out along x, turning about y): v + w x r.
  xkV3 arm, turn, spin = WorldAxis(parent, parent.previousAngularVelocity);
  xk_V3_SubtractInto(&arm, WorldPoint(child, {0, 0, 0}), WorldPoint(parent, {0, 0, 0}));
  xk_V3_Cross(&turn, spin, arm);
  xk_V3_Add(&turn, parent.linearVelocity);
  ExpectNear(child.linearVelocity, turn, 1e-5f, "child velocity");
}

// After a parent was shifted, each child's anchor is put back onto the parent's by the child's
// translational kind (a hinge whose pair block holds the anchor along its axis, fully), and the
// child's own children follow it.
TEST_F(Motion, CorrectingJointsPutsEachChildsAnchorBackByItsKind) {
  struct Case {
    const char* name;
    uint8_t rotational, translational;
    xkV3 anchorAfter;  // the child's anchor starts at (0, -1, 0), the parent's is moved to (0.1, -0.8, 0.3)
  };
  const Case cases[] = {
      {"free", 0, 0, {0, -1, 0}},
      {"held on x", 0, 1, {0.1f, -1, 0}},
      {"held on x and y", 0, 2, {0.1f, -0.8f, 0}},
      {"held fully", 0, 3, {0.1f, -0.8f, 0.3f}},
      {"hinge with a pair block", 4, 2, {0.1f, -0.8f, 0.3f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    xkDynObject parent, child, grandchild;
    for (xkDynObject* body : {&parent, &child, &grandchild}) Init(body, {1, 1, 1});
    parent.firstChild = &child;
    child.parent = &parent;
    child.firstChild = &grandchild;
    grandchild.parent = &child;
    xkDynJoint joint = {}, below = {};
    joint.rotationalKind = c.rotational;
    joint.translationalKind = c.translational;
    joint.anchorOnBody = {0, 1, 0};
    joint.anchorOnPartner = {0, -1, 0};
    joint.linearAxes[0] = {1, 0, 0};
    joint.linearAxes[1] = {0, 1, 0};
    child.parentJoint = &joint;
    child.step.workingMatrix.t = {0, -2, 0};
    below.translationalKind = 3;
    below.anchorOnBody = {0, 0.5f, 0};
    below.anchorOnPartner = {0, -1, 0};
    grandchild.parentJoint = &below;
    grandchild.step.workingMatrix.t = {1, -3.5f, 1};
    parent.step.workingMatrix.t = {0.1f, 0.2f, 0.3f};
    xk_PhysCore_CorrectJoints(&parent);
    ExpectNear(WorldPoint(child, joint.anchorOnBody), c.anchorAfter, 1e-6f, "child");
    ExpectNear(WorldPoint(grandchild, below.anchorOnBody), WorldPoint(child, below.anchorOnPartner), 1e-6f,
               "grandchild");
  }
  // An attached child takes its place on the parent.
  xkDynObject parent, child;
  AttachTurned(&parent, &child, {0, -2, 0});
  parent.step.workingMatrix.t = {0.1f, 0.2f, 0.3f};
  xk_PhysCore_CorrectJoints(&parent);
  xkM34 expected;
  xk_M34_Mul(&expected, child.relativeMatrix, parent.step.workingMatrix);
  EXPECT_EQ(std::memcmp(&expected, &child.step.workingMatrix, sizeof expected), 0);
  EXPECT_TRUE(PhysErrors::codes.empty());
}

int g_moveCalls = 0;

TEST_F(Motion, MovingAnIslandMovesItsUnfrozenBodiesAndAsksTheirCallbacks) {
  struct Case {
    int first, second;
    bool more;
  };
  for (const Case& c : {Case{0, 0, false}, Case{0, 7, true}}) {
    xkDynObject bodies[3];
    for (xkDynObject& body : bodies) {
      Init(&body, {1, 1, 1});
      body.linearVelocity = {1, 0, 0};
    }
    for (int i = 0; i < 3; ++i) bodies[i].islandRing = &bodies[(i + 1) % 3];
    bodies[2].atRest = 1;
    g_moveCalls = 0;
    bodies[0].scalarParameter = static_cast<float>(c.first);
    bodies[1].scalarParameter = static_cast<float>(c.second);
    for (xkDynObject& body : bodies) {
      body.postMoveCallback = [](xkDynObject* moved) {
        ++g_moveCalls;
        return static_cast<int>(moved->scalarParameter);
      };
    }
    EXPECT_EQ(xk_PhysCore_MoveIsland(&bodies[1]), c.more);
    EXPECT_EQ(g_moveCalls, 2);
    EXPECT_FLOAT_EQ(bodies[0].step.workingMatrix.t.x, kTick);
    EXPECT_FLOAT_EQ(bodies[1].step.workingMatrix.t.x, kTick);
    EXPECT_FLOAT_EQ(bodies[2].step.workingMatrix.t.x, 0.0f);
  }
}

TEST_F(Motion, SweptBoundsJoinAHierarchyAndItsSecondBoxes) {
  xkShape shape = {};
  shape.bounds = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  xkDynObject root, child;
  Init(&root, {1, 1, 1});
  Init(&child, {1, 1, 1});
  root.shape = child.shape = &shape;
  root.firstChild = &child;
  child.parent = &root;
  child.physicsFlags = XK_PHYS_SECOND_BOX;
  root.dynamicsMatrix.t = {10, 0, 0};
  root.step.workingMatrix.t = {11, 0, 0};
  child.dynamicsMatrix.t = child.step.workingMatrix.t = {13, 2, 0};
  xk_PhysCore_ClearExtents();
  xk_PhysCore_SweptBounds(&root, &root, nullptr);
  const float g = 0.015f;
  ExpectNear(root.step.sweptBox.min, {9.5f - g, -0.5f - g, -0.5f - g}, 1e-5f, "root swept min");
  ExpectNear(root.step.sweptBox.max, {11.5f + g, 0.5f + g, 0.5f + g}, 1e-5f, "root swept max");
  ExpectNear(root.step.hierarchyBox.min, root.step.sweptBox.min, 1e-5f, "hierarchy min");
  ExpectNear(root.step.hierarchyBox.max, child.step.sweptBox.max, 1e-5f, "hierarchy max");
  ExpectNear(root.step.secondBox.min, child.step.sweptBox.min, 0.0f, "second box min");
  ExpectNear(root.step.secondBox.max, child.step.sweptBox.max, 0.0f, "second box max");
  EXPECT_NEAR(xk_PhysCore_LargestExtent(), 13.5f + g - 10.0f, 1e-5f);
  EXPECT_NEAR(xk_PhysCore_SmallestExtent(), 9.5f - g - 10.0f, 1e-5f);
}

TEST(Preparation, AFrozenBodyKeepsItsPoseUnlessPlacedFromOutside) {
  struct Case {
    const char* name;
    int externalMode;
    bool wakes;
  };
  for (const Case& c : {Case{"frozen", 0, false}, Case{"placed from outside", 2, true}}) {
    PhysSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 1, 0));
    box->atRest = 1;
    box->externalMode = c.externalMode;
    box->angularVelocity = {0, 1, 0};
    box->step.workingMatrix = box->dynamicsMatrix;
    box->step.workingMatrix.t.x += 1.0f;  // the working pose some earlier move left
    const xkM34 placed = box->step.workingMatrix;
    xk_PhysCore_PrepareBody(box);
    EXPECT_EQ(box->atRest == 0, c.wakes) << c.name;
    EXPECT_EQ(box->step.frozenAtStart, 1) << c.name;
    const xkM34& expected = c.wakes ? placed : box->dynamicsMatrix;
    EXPECT_EQ(std::memcmp(&expected, &box->step.workingMatrix, sizeof expected), 0) << c.name;
    EXPECT_NEAR(box->step.sweptBox.max.x, box->step.workingMatrix.t.x + 0.515f, 1e-5f) << c.name;
  }
}

}  // namespace
}  // namespace XK
