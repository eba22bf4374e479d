/*
 * Tests how dynamics objects are attached to lumps, enter and leave a world, hang under parents
 * and take over their lumps' matrices, and how the layer itself starts and stops. Most tests share
 * a fixture that starts the layer, hands out lumps with a body on them, and takes those lumps out
 * of the layer before shutting it down. The plain tests at the end run without the fixture,
 * because they start the layer through engine hooks or need it stopped.
 */
#include "engine/physics/dynamics/objects/dyn_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "engine/maths/collision/form.h"
#include "engine/physics/dynamics/attributes/behaviours.h"
#include "engine/physics/dynamics/objects/dynamics.h"
#include "engine/physics/dynamics/joints/joint_limits.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/scene/lump.h"
#include "engine/startup/engine_hooks.h"

namespace XK {
namespace {

// Lets a unique_ptr release a shape through the physics layer's own free function instead of
// delete.
struct ShapeFree {
  void operator()(xkShape* s) const { xk_Shape_Free(s); }
};

// Starts the layer afresh for each test and owns the shapes and lumps used in it. Shapes are
// created with the fixture, before SetUp, and are declared before the lumps, so the lumps are
// destroyed first and no shape goes while a lump that used it remains.
class DynObjectTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(xk_Dynamics_Initialise(), 0); }
  void TearDown() override {
    // The lumps leave the layer while it is still running; their memory goes later, with the
    // fixture's members.
    for (auto& lump : lumps) xk_Dynamics_RemoveLump(lump.get());
    xk_Dynamics_Shutdown();
  }

  Lump* Body(xkShape* shape) {
    // Lumps are held by pointer, so the addresses handed out stay valid when the vector grows.
    lumps.push_back(std::make_unique<Lump>());
    Lump* lump = lumps.back().get();
    EXPECT_EQ(xk_DynObject_AttachToLump(lump, nullptr, shape), lump);
    // Gives the body a positive mass, without which its mass properties would not count as
    // possible.
    xk_DynObject_Of(lump)->mass = 1.0f;
    return lump;
  }

  // A parent added to the default world with `parentFlags` and a child attached to it, given
  // `childFlags` when they are not 0.
  std::pair<Lump*, Lump*> ParentAndChild(uint32_t parentFlags, uint32_t childFlags) {
    Lump* parent = Body(box.get());
    Lump* child = Body(box.get());
    EXPECT_EQ(xk_DynObject_AddToWorld(xk_Mechanics_DefaultWorld(), parent, nullptr, nullptr, parentFlags), 0);
    // The child is not added to the world by a call of its own; it comes in through its parent.
    EXPECT_EQ(xk_DynObject_AttachChild(parent, child), 0);
    if (childFlags) xk_DynObject_SetMechanicsFlags(child, childFlags);
    return {parent, child};
  }

  std::unique_ptr<xkShape, ShapeFree> box{xk_Shape_Create(nullptr, xkFormKind::AlignedCuboid)};
  std::unique_ptr<xkShape, ShapeFree> empty{xk_Shape_Create(nullptr, xkFormKind::Null)};
  std::vector<std::unique_ptr<Lump>> lumps;
};

TEST_F(DynObjectTest, AddToWorldRefusesTwiceAndFormlessSimulation) {
  xkDynWorld* world = xk_Mechanics_DefaultWorld();
  Lump* a = Body(box.get());
  EXPECT_EQ(xk_DynObject_AddToWorld(world, a, nullptr, nullptr, XK_MECH_SIMULATED), 0);
  // A simulated object also goes on the active list, besides the list of the world's objects.
  EXPECT_EQ(world->firstActive, xk_DynObject_Of(a));
  EXPECT_EQ(xk_DynObject_AddToWorld(world, a, nullptr, nullptr, 0), DYN_ERR_IN_WORLD);
  // The refused second add has left the list as it was.
  EXPECT_EQ(world->firstObject, a);

  Lump* b = Body(empty.get());
  EXPECT_EQ(xk_DynObject_AddToWorld(world, b, nullptr, nullptr, XK_MECH_SIMULATED), DYN_ERR_NO_FORM);
  // A refused add must leave the object outside the world, or the next add would fail as a repeat.
  // That one succeeds because a driven object needs no form.
  EXPECT_EQ(xk_DynObject_Of(b)->world, nullptr);
  EXPECT_EQ(xk_DynObject_AddToWorld(world, b, nullptr, nullptr, XK_MECH_POSITION), 0);

  Lump bare;
  EXPECT_EQ(xk_DynObject_AddToWorld(world, &bare, nullptr, nullptr, 0), DYN_ERR_NO_ELEMENT);
  EXPECT_EQ(xk_DynObject_RemoveFromWorld(&bare), DYN_ERR_NO_ELEMENT);
}

// Mass must be above 0, and the moments positive, finite and none larger than the sum of the other
// two. The rod passes with 1 <= 1.001, the plate passes exactly on the limit with 2 = 1 + 1, and
// 100 > 2 fails. The case with a mass that is not a number matters because comparisons with it are
// false, so a test for mass <= 0 alone would let it through.
TEST(DynObject, OnlyMassPropertiesABodyCanHaveArePossible) {
  const float nan = std::nanf("");
  const struct {
    const char* name;
    float mass;
    xkV3 moments;
    bool possible;
  } cases[] = {
      {"cube", 1.0f, {1, 1, 1}, true},
      {"thin rod", 1.0f, {1, 0.001f, 1}, true},
      {"flat plate", 1.0f, {1, 2, 1}, true},
      {"one moment above the others' sum", 1.0f, {1, 100, 1}, false},
      {"a moment of 0", 1.0f, {1, 0, 1}, false},
      {"a negative moment", 1.0f, {1, 1, -1}, false},
      {"an infinite moment", 1.0f, {1, INFINITY, 1}, false},
      {"no mass", 0.0f, {1, 1, 1}, false},
      {"negative mass", -1.0f, {1, 1, 1}, false},
      {"mass not a number", nan, {1, 1, 1}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(xk_DynObject_MassPropertiesPossible(c.mass, c.moments), c.possible) << c.name;
  }
}

TEST_F(DynObjectTest, PositionAndOffsetPlaceTheObject) {
  Lump* a = Body(box.get());
  const xkV3 position = {5, 6, 7}, offset = {1, 1, 1};
  ASSERT_EQ(xk_DynObject_AddToWorld(xk_Mechanics_DefaultWorld(), a, &position, &offset, 0), 0);
  // The offset is taken from the position: 5 - 1 = 4 in x and 7 - 1 = 6 in z, in both the object's
  // matrix and the lump's.
  EXPECT_FLOAT_EQ(xk_DynObject_Of(a)->dynamicsMatrix.t.x, 4.0f);
  EXPECT_FLOAT_EQ(a->local.t.z, 6.0f);

  // Under a moved parent the position is a world position.
  auto parentLump = std::make_unique<Lump>();
  parentLump->local.t = {10, 0, 0};
  Lump* b = Body(box.get());
  Lump_AttachToParent(b, parentLump.get());
  const xkV3 there = {1, 2, 3};
  ASSERT_EQ(xk_DynObject_AddToWorld(xk_Mechanics_DefaultWorld(), b, &there, nullptr, XK_MECH_POSITION), 0);
  // The parent's 10 in x is neither added nor subtracted: the lump now holds its world matrix, as
  // its flag says.
  EXPECT_FLOAT_EQ(xk_DynObject_Of(b)->dynamicsMatrix.t.x, 1.0f);
  EXPECT_FLOAT_EQ(b->local.t.x, 1.0f);
  EXPECT_TRUE(b->flags & XK_LUMP_FLAG_WORLD_SPACE);
  // The parent is a local and is destroyed before the fixture's lumps, so the link between them is
  // cut first.
  Lump_Unlink(b);
}

// A lump taken into the simulation gets its world matrix as its matrix: its parents' local
// matrices, up to the nearest ancestor with a dynamics object, whose dynamics matrix places it.
TEST_F(DynObjectTest, ASimulatedLumpIsPlacedThroughItsNearestDynamicsAncestor) {
  for (bool dynamicsParent : {false, true}) {
    SCOPED_TRACE(dynamicsParent ? "parent with a dynamics object" : "plain parent");
    lumps.push_back(std::make_unique<Lump>());
    Lump* top = lumps.back().get();
    top->local.t = {0.0f, 0.0f, 2.0f};
    Lump* parent;
    if (dynamicsParent) {
      parent = Body(box.get());
      // Only the dynamics matrix is moved, while the lump's local matrix stays put, so the result
      // shows which of the two was used.
      xk_DynObject_Of(parent)->dynamicsMatrix.t = {10.0f, 0.0f, 0.0f};
    } else {
      lumps.push_back(std::make_unique<Lump>());
      parent = lumps.back().get();
    }
    ASSERT_EQ(Lump_AttachToParent(parent, top), 0);
    Lump* child = Body(box.get());
    child->local.t = {0.0f, 1.0f, 0.0f};
    ASSERT_EQ(Lump_AttachToParent(child, parent), 0);
    xk_DynObject_SetMechanicsFlags(child, XK_MECH_POSITION);
    EXPECT_TRUE(child->flags & XK_LUMP_FLAG_WORLD_SPACE);
    // Under the plain parent, the top's z of 2 and the child's y of 1 add up. Under the dynamics
    // parent the walk stops there, so the top's 2 drops out and the parent's x of 10 comes in.
    const xkV3 expected = dynamicsParent ? xkV3{10.0f, 1.0f, 0.0f} : xkV3{0.0f, 1.0f, 2.0f};
    EXPECT_FLOAT_EQ(child->local.t.x, expected.x);
    EXPECT_FLOAT_EQ(child->local.t.y, expected.y);
    EXPECT_FLOAT_EQ(child->local.t.z, expected.z);
    EXPECT_FLOAT_EQ(xk_DynObject_Of(child)->dynamicsMatrix.t.x, expected.x);
    // The fixture frees each lump itself.
    Lump_Unlink(child);
    Lump_Unlink(parent);
  }
}

TEST_F(DynObjectTest, DetachedChildReturnsToTheWorldWithItsFlags) {
  xkDynWorld* world = xk_Mechanics_DefaultWorld();
  Lump* child = ParentAndChild(0, XK_MECH_POSITION).second;
  EXPECT_EQ(xk_DynObject_Of(child)->world, world);
  EXPECT_EQ(xk_DynObject_DetachFromParent(child), 0);
  EXPECT_EQ(xk_DynObject_Of(child)->parentLump, nullptr);
  // The detached child goes to the head of the list, ahead of its former parent.
  EXPECT_EQ(world->firstObject, child);
  EXPECT_EQ(xk_DynObject_Of(child)->mechanicsFlags, XK_MECH_POSITION);
}

TEST_F(DynObjectTest, AttachingJointsTheChildWhereItIsAndDetachingFreesItsOwnJointOnly) {
  Lump* parent = Body(box.get());
  Lump* child = Body(box.get());
  xkDynObject* p = xk_DynObject_Of(parent);
  xkDynObject* c = xk_DynObject_Of(child);
  // The child's centre lies at (0, -3, 0) from the parent's, which becomes the anchor on the
  // parent. Its velocity is the parent's plus spin cross that arm: (0, 1, 0) + (0, 0, 2) x (0, -3,
  // 0) = (6, 1, 0).
  p->dynamicsMatrix.t = {1.0f, 0.0f, 0.0f};
  p->linearVelocity = {0.0f, 1.0f, 0.0f};
  p->angularVelocity = {0.0f, 0.0f, 2.0f};
  c->dynamicsMatrix.t = {1.0f, -3.0f, 0.0f};
  ASSERT_EQ(xk_DynObject_AttachChild(parent, child), 0);
  ASSERT_NE(c->parentJoint, nullptr);
  EXPECT_EQ(xk_Joint_KindWord(*c->parentJoint), XK_JOINT_PARENT_KIND);
  EXPECT_EQ(xk_Joint_Find(child, parent), c->parentJoint);
  EXPECT_FLOAT_EQ(c->parentJoint->anchorOnPartner.y, -3.0f);
  EXPECT_FLOAT_EQ(c->parentJoint->anchorOnBody.y, 0.0f);
  // The child moves with the parent as if fixed to it: spin 2 about z, 3 below the centre.
  EXPECT_FLOAT_EQ(c->linearVelocity.x, 6.0f);
  EXPECT_FLOAT_EQ(c->linearVelocity.y, 1.0f);
  EXPECT_FLOAT_EQ(c->angularVelocity.z, 2.0f);
  // With a limit added, the detach below has to deal with a joint that carries more than itself.
  ASSERT_NE(xk_Joint_AddLimit(c->parentJoint, XK_LIMIT_CONE), nullptr);
  EXPECT_EQ(xk_DynObject_DetachFromParent(child), 0);
  EXPECT_EQ(c->parentJoint, nullptr);

  // A borrowed joint is only let go: its owner keeps it whole.
  xkDynJoint* lent = xk_Joint_AddParent(parent);
  ASSERT_NE(lent, nullptr);
  lent->anchorOnBody = {0.0f, 5.0f, 0.0f};
  c->parentJoint = lent;
  c->jointOwnership = XK_JOINT_BORROWED_PARENT;
  // With a joint already lent to the child, attaching keeps that joint and its anchor of 5 instead
  // of making one at the child's place.
  ASSERT_EQ(xk_DynObject_AttachChild(parent, child), 0);
  EXPECT_EQ(c->parentJoint, lent);
  EXPECT_FLOAT_EQ(lent->anchorOnBody.y, 5.0f);
  EXPECT_EQ(xk_DynObject_DetachFromParent(child), 0);
  EXPECT_EQ(c->parentJoint, nullptr);
  // The ownership mark is cleared along with the pointer, so a later attach does not take the
  // child's joint for a borrowed one.
  EXPECT_EQ(c->jointOwnership, 0u);
  EXPECT_EQ(p->parentJoint, lent);
  EXPECT_FLOAT_EQ(lent->anchorOnBody.y, 5.0f);
}

TEST_F(DynObjectTest, RemovingAChildWithFreeDetachesItFirst) {
  xkDynWorld* world = xk_Mechanics_DefaultWorld();
  const auto [parent, child] = ParentAndChild(XK_MECH_SIMULATED, 0);
  EXPECT_EQ(xk_DynObject_Remove(child, true), 0);
  EXPECT_EQ(child->dynObject, nullptr);
  // The parent must not keep a pointer to the child whose object was just freed.
  EXPECT_EQ(xk_DynObject_Of(parent)->firstChildLump, nullptr);
  EXPECT_EQ(world->firstObject, parent);
  EXPECT_EQ(xk_DynObject_RemoveFromWorld(parent), 0);
  EXPECT_EQ(xk_DynObject_RemoveFromWorld(parent), DYN_ERR_NOT_IN_WORLD);
  // The parent was simulated, so leaving the world has to take it off the active list as well.
  EXPECT_EQ(world->firstActive, nullptr);
}

TEST_F(DynObjectTest, RemovingAParentLeavesItsChildrenInTheWorldAsTopLevelObjects) {
  xkDynWorld* world = xk_Mechanics_DefaultWorld();
  const auto [parent, child] = ParentAndChild(0, XK_MECH_POSITION);
  EXPECT_EQ(xk_DynObject_Remove(parent, true), 0);
  const xkDynObject* c = xk_DynObject_Of(child);
  // Freeing the parent must not drag the child out: it keeps its world and flags, and takes the
  // parent's place at the head of the list.
  EXPECT_EQ(c->world, world);
  EXPECT_EQ(c->parentLump, nullptr);
  EXPECT_EQ(c->mechanicsFlags, XK_MECH_POSITION);
  EXPECT_EQ(world->firstObject, child);
}

TEST_F(DynObjectTest, ClearingFlagsKeepsAWorldSpaceLumpWithCollisionInWorldSpace) {
  auto parentLump = std::make_unique<Lump>();
  Lump* a = Body(box.get());
  Lump_AttachToParent(a, parentLump.get());
  // The parent is moved after the attach, so the 10 expected below comes from the matrices at the
  // time the flags are set.
  parentLump->local.t = {10, 0, 0};
  a->flags |= XK_LUMP_FLAG_HAS_COLLISION;
  xk_DynObject_SetMechanicsFlags(a, XK_MECH_POSITION);
  EXPECT_TRUE(a->flags & XK_LUMP_FLAG_WORLD_SPACE);
  EXPECT_FLOAT_EQ(a->local.t.x, 10.0f);
  xk_DynObject_SetMechanicsFlags(a, 0);
  EXPECT_TRUE(a->flags & XK_LUMP_FLAG_WORLD_SPACE);
  a->flags &= ~XK_LUMP_FLAG_HAS_COLLISION;
  // The flags are set and cleared a second time so that the way back runs without collision. The
  // lump then returns to its parent's space, where its x is 10 - 10 = 0.
  xk_DynObject_SetMechanicsFlags(a, XK_MECH_POSITION);
  xk_DynObject_SetMechanicsFlags(a, 0);
  EXPECT_FALSE(a->flags & XK_LUMP_FLAG_WORLD_SPACE);
  EXPECT_FLOAT_EQ(a->local.t.x, 0.0f);
  Lump_Unlink(a);
}

struct FrameTicks {
  static inline int count = 0;
  // The count is already 1 or more when compared, so this returns false and the link stays for
  // further ticks.
  static bool Count(xkDynHandle, xkAttrTriggerType*) { return ++count == 0; }
};

// Runs the layer's whole life through the engine's hooks, as a program would: install, start,
// tick, destroy a lump that is still in a world, shut down. Unlike the fixture, it never removes
// the lump from the layer itself, so the lump's destruction has to do that.
TEST(Dynamics, EngineHooksStartAndStopTheLayerAndADestroyedLumpLeavesItsWorld) {
  xk_Dynamics_InstallEngineHooks();
  ASSERT_EQ(xk_Engine_RunHook(EngineHook::Dynamics, nullptr), 0);
  EXPECT_TRUE(xk_Dynamics_IsStarted());
  // The frame tick polls the links of its trigger type.
  xkDeferredCall call = FrameTicks::Count;
  xk_AttrLink_Create(nullptr, xk_Behaviours_Trigger(XK_TRIGGER_FRAME_TICK), xk_Behaviours_Type(XK_BEHAVIOUR_DEFERRED_CALL),
                     reinterpret_cast<const void*>(call));
  xk_Engine_RunHook(EngineHook::TickLinks, nullptr);
  EXPECT_EQ(FrameTicks::count, 1);
  std::unique_ptr<xkShape, ShapeFree> box{xk_Shape_Create(nullptr, xkFormKind::AlignedCuboid)};
  auto lump = std::make_unique<Lump>();
  ASSERT_NE(xk_DynObject_AttachToLump(lump.get(), nullptr, box.get()), nullptr);
  xk_DynObject_Of(lump.get())->mass = 1.0f;
  ASSERT_EQ(xk_DynObject_AddToWorld(xk_Mechanics_DefaultWorld(), lump.get(), nullptr, nullptr, XK_MECH_SIMULATED), 0);
  // The world would be left with dangling pointers in both lists if destroying the lump did not
  // take its object out.
  lump.reset();
  EXPECT_EQ(xk_Mechanics_DefaultWorld()->firstObject, nullptr);
  EXPECT_EQ(xk_Mechanics_DefaultWorld()->firstActive, nullptr);
  EXPECT_EQ(xk_Engine_RunHook(EngineHook::DynamicsShutdown, nullptr), 0);
  EXPECT_FALSE(xk_Dynamics_IsStarted());
  // Hooks are global state, so both sets are put back to empty for the tests that follow.
  xk_Engine_ResetHooks();
  xk_Lump_SetHooks(LumpHooks{});
}

TEST(Dynamics, ShutdownWithoutStartDoesNothing) {
  // Also guards the tests before it: a layer left running by one of them would fail here.
  EXPECT_FALSE(xk_Dynamics_IsStarted());
  EXPECT_EQ(xk_Dynamics_Shutdown(), 0);
}

// Registering a name again does not fail or get ignored: the later pointer is the one found. An
// unknown name gives null.
TEST(Dynamics, NamedValuesKeepTheNewestFirst) {
  int a = 0, b = 0;
  ASSERT_EQ(xk_NamedValue_Register("BreakJoint", &a), 0);
  ASSERT_EQ(xk_NamedValue_Register("BreakJoint", &b), 0);
  EXPECT_EQ(xk_NamedValue_Find("BreakJoint"), &b);
  EXPECT_EQ(xk_NamedValue_Find("other"), nullptr);
  // The registry holds the addresses of two locals, so it must be emptied before they go out of
  // scope.
  xk_NamedValue_Clear();
  EXPECT_EQ(xk_NamedValue_Find("BreakJoint"), nullptr);
}

}  // namespace
}  // namespace XK
