/*
 * Checks how a medium such as water or air acts on a body through its gravity and drag actions,
 * and how regions choose that medium. A box joins the global region set, an update or a tick
 * compares its place with the region shapes, and the region found sets the current medium, from
 * which the actions follow. Some tests skip the regions and apply a medium directly. Callbacks
 * record into static members that outlive a test. A region tree can be freed only after the
 * members inside it have left, and the tests free its shape after it.
 */
#include "engine/physics/dynamics/media/media.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/foundation/core/memory.h"
#include "engine/maths/collision/form.h"
#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/objects/dyn_action.h"
#include "engine/physics/dynamics/attributes/behaviours.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

TEST(Media, WaterBlendsWithAirByTheMediumFraction) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 10.0f, xk_Sandbox_Pose(0, 5, 0));
  struct Case {
    float fraction, gravityFactor;
  };
  // The case with fraction 1 has to stay last, because the drag check below uses the fraction it
  // leaves on the box.
  for (const Case& c : {Case{0.5f, 0.6f}, Case{0.0f, 1.0f}, Case{1.0f, 0.2f}}) {
    box->mediumFraction = c.fraction;
    xk_Media_Apply(box->lump, xk_Media_Water(), 1, false, false);
    ASSERT_NE(box->gravityAction, nullptr);
    EXPECT_FLOAT_EQ(box->gravityAction->data->vector.y, -XK_GRAVITY * c.gravityFactor) << c.fraction;
  }
  // Fully in water at 2 units per second with mass 10: drag vector = velocity x 0.005.
  box->linearVelocity = {2, 0, 0};
  // Flag 2 asks for drag where flag 1 above asked for gravity.
  xk_Media_Apply(box->lump, xk_Media_Water(), 2, false, false);
  ASSERT_NE(box->linearDragAction, nullptr);
  EXPECT_FLOAT_EQ(box->linearDragAction->data->vector.x, 2.0f * 0.005f);
  box->linearVelocity = {};
  xk_Media_Apply(box->lump, xk_Media_Water(), 2, false, false);
  // A body without velocity has its drag action removed rather than kept with a zero vector.
  EXPECT_EQ(box->linearDragAction, nullptr);
}

// Counts the calls of the deferred link. The count is raised before it is compared with zero, so
// the callback returns false while it counts up from zero.
struct Entered {
  static inline int count = 0;
  static bool Count(xkDynHandle, xkAttrTriggerType*) { return ++count == 0; }
};

// Follows one box from the air into the pool and out again, a tick at each place, and then takes
// the memberships and regions down in order.
TEST(Media, AMemberGetsTheMediumOfTheRegionItIsIn) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkShape* pool = xk_Shape_Create(nullptr, xkFormKind::AlignedCuboid);
  // The pool reaches from y = -5 up to a surface at y = 0. The shape's own bounds are refreshed
  // after the form's are written, before the region is made from it.
  xk_Form_As<xkPolyForm>(pool->forms)->poly.bounds = {{-5, -5, -5}, {5, 0, 5}};
  xk_Shape_UpdateBounds(pool);
  xkDynRegion* water = xk_Region_CreateNode(pool, xk_Media_Water());
  ASSERT_NE(water, nullptr);
  xk_Region_AddNode(water, xk_Region_GlobalSet());

  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 3, 0));
  // Fully immersed, so that water shows its whole factor of 0.2 instead of a blend with air.
  box->mediumFraction = 1.0f;
  // The links of the lump's element that watch regions being entered hear of it.
  xkDeferredCall call = Entered::Count;
  // Linked before the box joins, so that no entry can be missed.
  xk_AttrLink_Create(&box->lump->element, xk_Behaviours_Trigger(XK_TRIGGER_REGION_ENTER),
                     xk_Behaviours_Type(XK_BEHAVIOUR_DEFERRED_CALL), reinterpret_cast<const void*>(call));
  ASSERT_EQ(xk_Region_Join(box->lump, 0, 1), 0);
  sandbox.Step(1);
  ASSERT_NE(box->gravityAction, nullptr);
  EXPECT_FLOAT_EQ(box->gravityAction->data->vector.y, -XK_GRAVITY);
  sandbox.Place(box, xk_Sandbox_Pose(0, -2, 0), {}, {});
  sandbox.Step(1);
  EXPECT_EQ(box->currentMedium, xk_Media_Water());
  EXPECT_FLOAT_EQ(box->gravityAction->data->vector.y, -XK_GRAVITY * 0.2f);
  // At least one: the test does not fix how many entries are reported.
  EXPECT_GE(Entered::count, 1);
  sandbox.Place(box, xk_Sandbox_Pose(0, 3, 0), {}, {});
  sandbox.Step(1);
  EXPECT_EQ(box->currentMedium, xk_Media_Air());

  EXPECT_EQ(xk_Region_Leave(box->lump, xk_Region_GlobalSet()), 0);
  // Leaving a second time finds no membership and reports that as an error.
  EXPECT_EQ(xk_Region_Leave(box->lump, xk_Region_GlobalSet()), DYN_ERR_NO_MEMBERSHIP);
  EXPECT_EQ(xk_Region_FreeTree(water), 0);
  xk_Shape_Free(pool);
}

// A water pool below y = 0 in the global set, freed with the fixture.
class RegionTest : public ::testing::Test {
protected:
  // Sets the pool's bounds before the node is made and hung into the global set.
  void SetUp() override {
    ASSERT_TRUE(sandbox.ok());
    xk_Form_As<xkPolyForm>(pool->forms)->poly.bounds = {{-5, -5, -5}, {5, 0, 5}};
    xk_Shape_UpdateBounds(pool);
    water = xk_Region_CreateNode(pool, xk_Media_Water());
    ASSERT_NE(water, nullptr);
    xk_Region_AddNode(water, xk_Region_GlobalSet());
  }
  // Runs while the sandbox member is still alive, so the regions go before the dynamics layer
  // shuts down. A test that leaves a member inside the water tree fails here, since such a tree is
  // not freed.
  void TearDown() override {
    xk_Media_SetMediumChangeHook(nullptr);
    // Null when a test has already freed the tree itself.
    if (water) {
      EXPECT_EQ(xk_Region_FreeTree(water), 0);
    }
    xk_Shape_Free(pool);
    xk_Shape_Free(deepShape);
  }
  // The field is an untyped pointer and null until the object joins a set, so the result may be
  // used only after a successful join.
  xkDynMembership* Membership(const xkDynObject* o) { return static_cast<xkDynMembership*>(o->regionMemberships); }

  // Declared before the shapes, so it is constructed before they are created.
  PhysSandbox sandbox;
  // A deeper pool below y = -2 under the water, linked by the tests that use it.
  void MakeDeep() {
    xk_Form_As<xkPolyForm>(deepShape->forms)->poly.bounds = {{-5, -5, -5}, {5, -2, 5}};
    xk_Shape_UpdateBounds(deepShape);
    deep = xk_Region_CreateNode(deepShape, xk_Media_Water());
    ASSERT_NE(deep, nullptr);
    // From here on the deep region belongs to the water's tree and is freed with it, which is why
    // the teardown does not free it separately.
    xk_Region_LinkNode(deep, water);
  }

  xkShape* pool = xk_Shape_Create(nullptr, xkFormKind::AlignedCuboid);
  xkShape* deepShape = xk_Shape_Create(nullptr, xkFormKind::AlignedCuboid);
  xkDynRegion* water = nullptr;
  xkDynRegion* deep = nullptr;
};

// A box whose origin is 0.3 above the water and whose lower half is in it.
TEST_F(RegionTest, EachTestKindDecidesWhetherTheMemberIsInside) {
  water->flags |= XK_REGION_REPORTS_POINT;
  const struct {
    int kind;
    bool inWater;
  } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}};
  // Kind 0 goes by the origin at 0.3 and finds air. Kind 1 goes by the centre of mass at 0.3 - 0.5
  // = -0.2 and finds water, as do kinds 2 and 3 for a box whose bottom reaches -0.2. The reported
  // point is the origin whichever kind decides.
  for (const auto& c : cases) {
    xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 0.3f, 0));
    box->centreOfMass = {0, -0.5f, 0};  // for kind 1
    ASSERT_EQ(xk_Region_Join(box->lump, 0, 1), 0);
    // The kind is stored in the membership, so it can be set only after joining.
    Membership(box)->testKind = c.kind;
    xk_Region_Update(0.0f);
    EXPECT_EQ(box->currentMedium, c.inWater ? xk_Media_Water() : xk_Media_Air()) << c.kind;
    EXPECT_FLOAT_EQ(Membership(box)->point.y, 0.3f) << c.kind;
    // A box left in the water would keep the teardown from freeing the region.
    xk_Region_LeaveAll(box->lump);
  }
}

// Both callbacks write to one list, so the order of leaving and entering can be checked along with
// the codes.
struct Calls {
  static inline std::vector<std::pair<char, int>> seen;
  static void Enter(Lump*, xkDynRegion*, int code) { seen.push_back({'e', code}); }
  static void Leave(Lump*, xkDynRegion*, int code) { seen.push_back({'l', code}); }
};

// Entering a region and its child at once enters the region too: with code 1, after leaving it
// for the child, unless the child keeps its parent.
TEST_F(RegionTest, EnteringAChildAlsoEntersItsParent) {
  MakeDeep();
  // Only the parent gets the recording callbacks; the child's own entry does not appear in the
  // list.
  water->enter = Calls::Enter;
  water->leave = Calls::Leave;
  const struct {
    uint32_t childFlags;
    std::vector<std::pair<char, int>> calls;
  } cases[] = {{0, {{'l', 1}, {'e', 1}}}, {XK_REGION_CHILD_KEEPS_PARENT, {{'e', 0}}}};
  for (const auto& c : cases) {
    deep->flags = c.childFlags;
    Calls::seen.clear();
    // At y = -3 the box spans -3.5 to -2.5 and so lies in both pools, and the deeper one becomes
    // its current region.
    xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, -3, 0));
    ASSERT_EQ(xk_Region_Join(box->lump, 0, 1), 0);
    xk_Region_Update(0.0f);
    EXPECT_EQ(Membership(box)->current, deep);
    EXPECT_EQ(Calls::seen, c.calls) << c.childFlags;
    xk_Region_LeaveAll(box->lump);
  }
}

// A tree with a member in it is not freed; once the member has left, the whole tree goes.
TEST_F(RegionTest, ARegionTreeInUseIsNotFreed) {
  MakeDeep();
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, -3, 0));
  ASSERT_EQ(xk_Region_Join(box->lump, 0, 1), 0);
  xk_Region_Update(0.0f);
  ASSERT_EQ(Membership(box)->current, deep);
  xkDynRegion* root = xk_Region_GlobalSet()->root;
  EXPECT_EQ(xk_Region_FreeTree(water), DYN_ERR_REGION_IN_USE);
  // The refused call must leave the tree linked as it was, both above and below the water.
  EXPECT_EQ(root->firstChild, water);
  EXPECT_EQ(deep->parent, water);
  ASSERT_EQ(xk_Region_Leave(box->lump, xk_Region_GlobalSet()), 0);
  EXPECT_EQ(xk_Region_FreeTree(water), 0);
  EXPECT_EQ(root->firstChild, nullptr);
  // Tells the teardown that there is nothing left to free.
  water = deep = nullptr;
}

// The medium flags choose which media actions the service gives the object.
TEST_F(RegionTest, MediumFlagsChooseGravityAndDrag) {
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 3, 0));
  // Drag needs a velocity: without one there would be no drag action whatever the flags say.
  box->linearVelocity = {2, 0, 0};
  ASSERT_EQ(xk_Region_Join(box->lump, 0, 1), 0);
  // Replaces the choice made on joining: bit 2 alone gives drag and no gravity.
  EXPECT_EQ(xk_Media_SetMediumFlags(box->lump, 2), 0);
  xk_Region_Update(0.0f);
  EXPECT_EQ(box->gravityAction, nullptr);
  EXPECT_NE(box->linearDragAction, nullptr);
  EXPECT_EQ(xk_Media_SetMediumFlags(nullptr, 1), DYN_ERR_NO_ELEMENT);
}

// Records each change as the old medium and the new one.
struct Changes {
  static inline std::vector<std::pair<xkDynMedium*, xkDynMedium*>> seen;
  static void Hook(xkDynMedium* old, xkDynMedium* now) { seen.push_back({old, now}); }
};

TEST_F(RegionTest, DefaultMediaAndMediumChangesAreTold) {
  Changes::seen.clear();
  xk_Media_SetMediumChangeHook(Changes::Hook);
  xkDynObject* box = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 3, 0));
  box->mediumFraction = 1.0f;
  ASSERT_EQ(xk_Region_Join(box->lump, 0, 1), 0);
  // The box is above the pool, so no water region claims it and its default medium applies.
  box->defaultMedium = xk_Media_Water();
  xk_Region_Update(0.0f);
  xk_Region_Update(0.04f);  // no change: not told again
  EXPECT_EQ(box->currentMedium, xk_Media_Water());
  EXPECT_FLOAT_EQ(box->gravityAction->data->vector.y, -XK_GRAVITY * 0.2f);
  using Change = std::pair<xkDynMedium*, xkDynMedium*>;
  EXPECT_EQ(Changes::seen, (std::vector<Change>{{xk_Media_Air(), xk_Media_Water()}}));

  // The enter callback without a node takes the object's default medium.
  box->currentMedium = xk_Media_Air();
  xkDynRegion* root = xk_Region_GlobalSet()->root;
  root->enter(box->lump, nullptr, 0);
  EXPECT_EQ(box->currentMedium, xk_Media_Water());
  EXPECT_EQ(Changes::seen.size(), 2u);
}

// Joining can spread in two separate ways: mode 2 takes in the children, and the last argument of
// the longer call takes in the sibling objects.
TEST_F(RegionTest, JoiningSpreadsToChildrenInModeTwoAndToSiblingsWhenAsked) {
  xkDynObject* parent = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 3, 0));
  xkDynObject* child = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(0, 5, 0));
  // A new box is already in the world, so it is detached and removed before it becomes a child of
  // the other.
  ASSERT_EQ(xk_DynObject_DetachFromParent(child->lump), 0);
  xk_DynObject_RemoveFromWorld(child->lump);
  ASSERT_EQ(xk_DynObject_AttachChild(parent->lump, child->lump), 0);
  xkDynObject* later = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, xk_Sandbox_Pose(3, 3, 0));
  // The newest object precedes the older ones in the list, so a spread that starts at this box can
  // reach the parent.
  ASSERT_EQ(xk_DynObject_Of(later->nextObject), parent);

  ASSERT_EQ(xk_Region_Join(parent->lump, 0, 0), 0);
  EXPECT_EQ(child->regionMemberships, nullptr);
  EXPECT_EQ(parent->mediumFlags, 0u);
  xk_Region_LeaveAll(parent->lump);
  ASSERT_EQ(xk_Region_Join(parent->lump, 2, 1), 0);
  EXPECT_NE(child->regionMemberships, nullptr);
  EXPECT_EQ(child->mediumMode, 2);
  xk_Region_LeaveAll(parent->lump);
  xk_Region_LeaveAll(child->lump);

  ASSERT_EQ(xk_Region_JoinWithMediumFlags(later->lump, 0, 0, true), 0);
  EXPECT_EQ(parent->mediumFlags, 3u);
  EXPECT_NE(parent->regionMemberships, nullptr);
  // The sibling is joined, but in mode 0 its child is not.
  EXPECT_EQ(child->regionMemberships, nullptr);
}

// Creation returns null when the table is full. One place is already taken, so one less than the
// maximum can be made.
TEST(Media, RegionSetsAreBoundedAndPeriodic) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  std::vector<xkDynRegionSet*> sets;
  while (xkDynRegionSet* set = xk_Region_CreateSet(nullptr, 0.5f)) sets.push_back(set);
  EXPECT_EQ(sets.size(), static_cast<size_t>(XK_REGION_SETS - 1));
  xkDynRegionSet* set = sets.front();
  set->active = 1;
  // With a period of 0.5, an update at 1.0 sets the next one for 1.5. The update at 1.2 is too
  // early and changes nothing, and the one at exactly 1.5 counts as due and moves it to 2.0.
  xk_Region_Update(1.0f);
  EXPECT_FLOAT_EQ(set->nextDue, 1.5f);
  xk_Region_Update(1.2f);
  EXPECT_FLOAT_EQ(set->nextDue, 1.5f);
  xk_Region_Update(1.5f);
  EXPECT_FLOAT_EQ(set->nextDue, 2.0f);
}

}  // namespace
}  // namespace XK
