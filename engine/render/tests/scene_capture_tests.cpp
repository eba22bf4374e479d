/*
 * Checks how lumps are gathered into capture lists, how those lists are sorted, and which work a
 * viewport does in a frame. The walking and sorting tests need no display: they build small trees
 * with AddLump and compare the resulting order of lump pointers. The FrameTasks tests start the
 * display on the null device and judge a frame by the Clear calls in its log and by the
 * capturedFrame stamp left on the scene lump.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/render/draw_layer.h"
#include "engine/render/render_tasks.h"
#include "engine/render/scene_capture.h"
#include "engine/render/viewport.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "engine/maths/matrix.h"
#include "engine/render/tests/render_tests_fixture.h"
#include "engine/render/tests/scene_stand_ins.h"

namespace XK::Test {
namespace {

// root - a - a1
//      \ b
struct Tree {
  // AddLump appends as last child, so the depth-first order is root, a, a1, b, which the expected
  // lists below rely on.
  Tree() {
    root = AddLump(nullptr, XK_LUMP_TYPE_NULL, new ListObject(kCaptureOpaque));
    a = AddLump(root, XK_LUMP_TYPE_MODEL, new ListObject(kCaptureOpaque));
    a1 = AddLump(a, XK_LUMP_TYPE_MODEL, new ListObject(kCaptureOpaque));
    b = AddLump(root, XK_LUMP_TYPE_MODEL, new ListObject(kCaptureOpaque));
  }
  ~Tree() { delete root; }
  std::vector<Lump*> Capture() {
    xkM44 identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    Frustum frustum;
    xk_Frustum_FromMatrix(identity, &frustum);
    // The stamp is raised before use, so a first capture passes 1 and a lump still at 0 was not
    // reached. The frustum does not influence the result, because ListObject reports itself inside
    // whatever it is given.
    SceneCapture capture(identity, *xk_M34_GetIdentity(), nullptr, nullptr, ++stamp, frustum, {}, {});
    xk_SceneCapture_Walk(&capture, root);
    std::vector<Lump*> out;
    for (const CaptureItem& item : capture.lists[kCaptureOpaque]) out.push_back(item.lump);
    return out;
  }
  Lump *root, *a, *a1, *b;
  uint32_t stamp = 0;
};

TEST(SceneCapture, WalkRows) {
  {
    Tree t;
    EXPECT_EQ(t.Capture(), (std::vector<Lump*>{t.root, t.a, t.a1, t.b}));
    EXPECT_TRUE(t.a1->flags & XK_LUMP_FLAG_INSIDE);
  }
  {
    SCOPED_TRACE("a disabled root gives nothing");
    Tree t;
    t.root->Hide();
    EXPECT_TRUE(t.Capture().empty());
    // An empty list alone could mean that a was visited and not added; the untouched stamp shows
    // that the walk did not get to it.
    EXPECT_EQ(t.a->capturedFrame, 0u);
  }
  {
    SCOPED_TRACE("a lump drawn but its children not");
    Tree t;
    t.a->SetFlags(XK_LUMP_FLAG_SKIP_CHILDREN);
    EXPECT_EQ(t.Capture(), (std::vector<Lump*>{t.root, t.a, t.b}));
  }
  {
    SCOPED_TRACE("an uncaptured lump is walked through but not drawn");
    Tree t;
    t.a->SetFlags(XK_LUMP_FLAG_NOT_CAPTURED);
    EXPECT_EQ(t.Capture(), (std::vector<Lump*>{t.root, t.a1, t.b}));
  }
  {
    SCOPED_TRACE("the walk never leaves the subtree it starts in");
    Tree t;
    // Both walker members start at a. After a1 the next lump in the whole tree would be b, a
    // sibling of a, so the second step has to return false.
    SceneWalker walker{t.a, t.a};
    ASSERT_TRUE(xk_SceneWalk_Next(&walker, true));
    EXPECT_EQ(walker.current, t.a1);
    EXPECT_FALSE(xk_SceneWalk_Next(&walker, true));
  }
}

TEST(SceneCapture, BackToFrontSortIsStableAndChildrenFollowParents) {
  Lump* root = AddLump(nullptr, XK_LUMP_TYPE_NULL);
  std::vector<Lump*> lumps;
  for (float z : {10.0f, 30.0f, 20.0f, 20.0f}) lumps.push_back(AddLump(root, XK_LUMP_TYPE_MODEL, nullptr, {0, 0, z}));
  // A child flagged to sort with its parent, placed nearer the eye than anything.
  Lump* child = AddLump(lumps[0], XK_LUMP_TYPE_MODEL, nullptr, {0, 0, -9});
  child->SetFlags(XK_LUMP_FLAG_SORT_WITH_PARENT);
  // AddLump sets just the local position, so the world matrices have to be computed before
  // sorting, parents ahead of children. The child ends at z 10 - 9 = 1.
  for (Lump* l = root; l; l = Lump_NextInTree(l, root)) Lump_UpdateWorldMatrix(nullptr, l, 1);
  std::vector<CaptureItem> list;
  for (Lump* l : {child, lumps[0], lumps[1], lumps[2], lumps[3]}) list.push_back({l, nullptr, nullptr, nullptr, 0});
  TaskCompletion done;
  StableSortingTask(&list, {0, 0, 0}, &done).Run();
  std::vector<Lump*> order;
  for (const CaptureItem& item : list) order.push_back(item.lump);
  // Farthest first; the two at 20 keep their order; the child, captured first, comes after its
  // parent although it is the nearest.
  EXPECT_EQ(order, (std::vector<Lump*>{lumps[1], lumps[2], lumps[3], lumps[0], child}));
  // Front to back the child still follows its parent.
  std::stable_sort(list.begin(), list.end(), FrontToBackSorter{{0, 0, 0}});
  order.clear();
  for (const CaptureItem& item : list) order.push_back(item.lump);
  EXPECT_EQ(order, (std::vector<Lump*>{lumps[0], child, lumps[2], lumps[3], lumps[1]}));
  delete root;
}

// The opaque list goes nearest first, unless one of its materials draws without the depth test
// or against it: then the capture's order is what the picture shows, and it stays.
TEST(SceneCapture, OpaqueItemsGoFrontToBackUnlessAMaterialDrawsInOrder) {
  Lump* root = AddLump(nullptr, XK_LUMP_TYPE_NULL);
  std::vector<Lump*> lumps;
  for (float z : {30.0f, 10.0f, 20.0f}) lumps.push_back(AddLump(root, XK_LUMP_TYPE_MODEL, nullptr, {0, 0, z}));
  for (Lump* l = root; l; l = Lump_NextInTree(l, root)) Lump_UpdateWorldMatrix(nullptr, l, 1);
  const auto sorted = [&](uint32_t farFlags) {
    std::vector<CaptureItem> list;
    for (Lump* l : lumps) list.push_back({l, nullptr, nullptr, nullptr, 0});
    // Just the farthest item, first in the list, gets the flags, so one such item has to hold back
    // the sort of the whole list.
    list[0].materialFlags = farFlags;
    xk_SortOpaqueFrontToBack(&list, {0, 0, 0});
    std::vector<Lump*> order;
    for (const CaptureItem& item : list) order.push_back(item.lump);
    return order;
  };
  EXPECT_EQ(sorted(0), (std::vector<Lump*>{lumps[1], lumps[2], lumps[0]}));
  for (uint32_t ordered : {kMaterialNoDepthTest, kMaterialDepthGreater, kMaterialNoSort})
    EXPECT_EQ(sorted(ordered), lumps) << std::hex << ordered;
  delete root;
}

// Frame tasks over the recording device: clear before draw, the sort task waited for.
class FrameTasks : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_EQ(Start(), 0);
  }
  // Viewports go while the device still exists. The loop ends because Destroy takes the viewport
  // off the front of the list.
  void TearDown() override {
    while (Viewport* v = xk_Viewport_First()) xk_Viewport_Destroy(v);
    RenderTest::TearDown();
  }
};

TEST_F(FrameTasks, ViewportFlagsChooseTheTasks) {
  World* world = xk_World_Create("FrameTasks");
  Lump* camera = Lump_CreateCamera(nullptr, 45.0f);
  Lump* scene = AddLump(nullptr, XK_LUMP_TYPE_NULL, new ListObject(kCaptureTranslucentSorted));
  Viewport* v = xk_Viewport_Create(camera, 0, scene, 0, 0, 320, 240, 0, true, world);
  // The camera was created without a parent and gets the world's root as one, which is why it is
  // unlinked before it is deleted below.
  EXPECT_EQ(camera->parent, world->root);
  size_t mark = CallMark();
  xk_Frame_RenderWorlds();
  EXPECT_EQ(CountSince(mark, "Clear"), 0);
  const uint32_t first = scene->capturedFrame;
  EXPECT_NE(scene->flags & XK_LUMP_FLAG_INSIDE, 0u);
  v->flags = kViewportClearColour | kViewportClearDepth;
  v->clearColour = 0xFF102030;
  mark = CallMark();
  // A value the next capture would not write is planted in the stamp: if it changes the scene was
  // captured, if it stays the scene was skipped.
  scene->capturedFrame = first + 100;
  xk_Frame_RenderWorlds();
  EXPECT_EQ(CountSince(mark, "Clear 3 ff102030"), 1);
  EXPECT_NE(scene->capturedFrame, first + 100);  // captured again
  // A preRender callback that returns false must stop the clear as well as the capture, although
  // both clear flags are still set.
  v->preRender = [](Viewport*, int32_t) { return false; };
  mark = CallMark();
  scene->capturedFrame = first + 100;
  xk_Frame_RenderWorlds();
  EXPECT_EQ(CountSince(mark, "Clear"), 0);
  EXPECT_EQ(scene->capturedFrame, first + 100);  // skipped
  xk_Viewport_Destroy(v);
  Lump_Unlink(camera);
  Lump_Unlink(scene);
  delete camera;
  delete scene;
}

TEST_F(FrameTasks, FogKindsCarryBothRanges) {
  Viewport* v = xk_Viewport_Create(nullptr, 0, nullptr, 0, 0, 320, 240, 0, true, nullptr);
  v->flags = kViewportFogA | kViewportFogB;
  xk_Viewport_SetFogStart(v, 10.0f);
  xk_Viewport_SetFogEnd(v, 20.0f);
  xk_RenderTask_SetupFog(v);
  // fog refers to the shared state, so the last check sees the effect of the second setup without
  // fetching it again.
  const FogState& fog = xk_Fog_Get();
  EXPECT_TRUE(fog.fogA && fog.fogB && fog.enabled);
  EXPECT_FLOAT_EQ(fog.values[0], 0.1f);
  EXPECT_FLOAT_EQ(fog.values[1], 20.0f);
  EXPECT_FLOAT_EQ(fog.values[3], 200.0f);
  // With neither fog flag the setup has to switch fog off, not leave the earlier state standing.
  v->flags = 0;
  xk_RenderTask_SetupFog(v);
  EXPECT_FALSE(fog.enabled);
}

}  // namespace
}  // namespace XK::Test
