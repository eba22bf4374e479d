#include <gtest/gtest.h>

#include <algorithm>

#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/physics/dynamics/tests/contact_callback_scope.h"

namespace XK {
namespace {

// At the first contact summary of the step, hangs `child` under `root` and adds a new box at
// x = 3 to the world.
struct AddInStep {
  static inline PhysSandbox* sandbox = nullptr;
  static inline xkDynObject* root = nullptr;
  static inline xkDynObject* child = nullptr;
  static inline xkDynObject* added = nullptr;
  static void Callback(const xkConstraintRow*, int) {
    if (added) return;
    EXPECT_EQ(xk_DynObject_AttachChild(root->lump, child->lump), 0);
    xk_DynObject_SetMechanicsFlags(child->lump, XK_MECH_SIMULATED);
    added = sandbox->AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(3, 0.5f, 0));
  }
  const ContactCallbackScope scope{Callback};
};

// Bodies added while the step runs are prepared at once and listed, a child as well as a root,
// and a root takes its place in the world list sorted by X.
TEST(AddBody, BodiesAddedDuringTheStepArePreparedListedAndSorted) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  sandbox.AddGround(0.0f);
  xkDynObject* root = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0.45f, 0));
  sandbox.SetGravity(root, {0, -9.81f, 0});
  sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(6, 0.5f, 0));
  xkDynObject* child = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 2.0f, 0));
  ASSERT_EQ(xk_DynObject_RemoveFromWorld(child->lump), 0);
  AddInStep::sandbox = &sandbox;
  AddInStep::root = root;
  AddInStep::child = child;
  AddInStep::added = nullptr;
  {
    const AddInStep adding;
    sandbox.Step(1);
  }
  ASSERT_NE(AddInStep::added, nullptr);
  ASSERT_EQ(child->parent, root);
  const auto& listed = xk_PhysCore_BodiesAddedDuringStep();
  EXPECT_NE(std::find(listed.begin(), listed.end(), child), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), AddInStep::added), listed.end());
  EXPECT_EQ(child->inverseMass, 1.0f);
  EXPECT_NE(child->step.touchedStamp, 0u);
  for (xkDynObject* body = root->world->firstActive; body && body->next; body = body->next) {
    EXPECT_TRUE(xk_PhysCore_ListedBefore(body, body->next));
  }
}

}  // namespace
}  // namespace XK
