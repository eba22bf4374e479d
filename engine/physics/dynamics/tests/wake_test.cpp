#include <gtest/gtest.h>

#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

xkBox Box(float x, float y) { return {{x - 0.5f, y - 0.5f, -0.5f}, {x + 0.5f, y + 0.5f, 0.5f}}; }

// A frozen root at x = 0 with a frozen child at x = 5 joined to it, and a frozen box beside.
struct FrozenScene {
  PhysSandbox sandbox;
  xkDynObject* root;
  xkDynObject* child;
  xkDynObject* other;
  explicit FrozenScene(float otherY) {
    root = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0.5f, 0));
    child = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(5, 0.5f, 0));
    other = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(5, otherY, 0));
    EXPECT_EQ(xk_DynObject_RemoveFromWorld(child->lump), 0);
    EXPECT_EQ(xk_DynObject_AttachChild(root->lump, child->lump), 0);
    xk_DynObject_SetMechanicsFlags(child->lump, XK_MECH_SIMULATED);
    EXPECT_EQ(child->parent, root);
    root->step.sweptBox = Box(0, 0.5f);
    child->step.sweptBox = Box(5, 0.5f);
    other->step.sweptBox = Box(5, otherY);
    for (xkDynObject* body : {root, child, other}) body->atRest = 1;
  }
};

// A frozen box resting on the woken body's child wakes too: its bottom may float up to 0.01
// above the child's top.
TEST(Waking, ABodyOnTheWokenBodysChildWakesWhenCloseEnough) {
  const struct {
    float gap;
    bool woken;
  } cases[] = {{0.005f, true}, {0.02f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    FrozenScene scene(1.5f + c.gap);
    ASSERT_TRUE(scene.sandbox.ok());
    xk_PhysCore_Wake(scene.root);
    EXPECT_EQ(scene.root->atRest, 0);
    EXPECT_EQ(scene.child->atRest, 0);
    EXPECT_EQ(scene.other->atRest, c.woken ? 0 : 1);
  }
}

// Waking a child wakes its hierarchy from the top when it is joined to its parent; a child
// only attached to its parent wakes alone.
TEST(Waking, AWakeClimbsThroughJoinedParentsOnly) {
  for (bool attached : {false, true}) {
    SCOPED_TRACE(attached ? "attached" : "joined");
    FrozenScene scene(20.0f);
    ASSERT_TRUE(scene.sandbox.ok());
    if (attached) scene.child->physicsFlags |= XK_PHYS_ATTACHED;
    scene.root->step.sweptBox = Box(-20, 0.5f);
    xk_PhysCore_Wake(scene.child);
    EXPECT_EQ(scene.child->atRest, 0);
    EXPECT_EQ(scene.root->atRest, attached ? 1 : 0);
  }
}

// A woken body gathers its face cache again, unless its world joint holds it in place.
TEST(Waking, AWokenBodyRefreshesItsFaceCacheUnlessItsWorldJointHoldsIt) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held by its world joint" : "free");
    Lump scene;  // outlives the body whose cache gathers from it
    PhysSandbox sandbox;
    ASSERT_TRUE(sandbox.ok());
    xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 3.0f, 0));
    xk_CollisionParam_SetRootLump(box->lump, &scene);
    sandbox.Step(1);
    ASSERT_NE(box->faceCache, nullptr);
    xkDynJoint fixed = {};
    fixed.translationalKind = 3;
    fixed.rotationalKind = 3;
    if (held) box->worldJoint = &fixed;
    box->faceCache->valid = 0;
    box->atRest = 1;
    xk_PhysCore_Wake(box);
    EXPECT_EQ(box->atRest, 0);
    EXPECT_EQ(box->faceCache->valid, held ? 0u : 1u);
    box->worldJoint = nullptr;
  }
}

}  // namespace
}  // namespace XK
