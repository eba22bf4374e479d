#include <gtest/gtest.h>

#include <string>

#include "engine/render/render_tasks.h"
#include "engine/render/scene_capture.h"
#include "engine/render/viewport.h"
#include "engine/render/tests/render_tests_fixture.h"
#include "engine/render/tests/scene_stand_ins.h"

namespace XK::Test {
namespace {

// root - a - a1
//      \ b (sort-with-parent child of root)
struct Tree {
  Tree() {
    root.object = &opaque;
    a = root.Add(std::make_unique<StandInLump>(RenderLumpType::Model));
    a->object = &opaque;
    a1 = a->Add(std::make_unique<StandInLump>(RenderLumpType::Model));
    a1->object = &opaque;
    b = root.Add(std::make_unique<StandInLump>(RenderLumpType::Model));
    b->object = &opaque;
  }
  std::vector<RenderLump*> Capture() {
    xkM44 identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    Frustum frustum;
    xk_Frustum_FromMatrix(identity, &frustum);
    SceneCapture capture(identity, *xk_M34_GetIdentity(), nullptr, nullptr, 1, frustum, {}, {});
    xk_SceneCapture_Walk(&capture, &root);
    std::vector<RenderLump*> out;
    for (const CapturedItem& item : capture.lists[kCaptureOpaque]) out.push_back(item.lump);
    return out;
  }
  ListObject opaque{kCaptureOpaque};
  StandInLump root{RenderLumpType::Null};
  StandInLump *a, *a1, *b;
};

TEST(SceneCapture, WalkRows) {
  {
    Tree t;
    EXPECT_EQ(t.Capture(), (std::vector<RenderLump*>{&t.root, t.a, t.a1, t.b}));
  }
  {
    SCOPED_TRACE("a disabled root gives nothing");
    Tree t;
    t.root.flags = 0;
    EXPECT_TRUE(t.Capture().empty());
    EXPECT_EQ(t.a->captures, 0);
  }
  {
    SCOPED_TRACE("a lump drawn but its children not");
    Tree t;
    t.a->flags |= kLumpNoDescend;
    EXPECT_EQ(t.Capture(), (std::vector<RenderLump*>{&t.root, t.a, t.b}));
  }
  {
    SCOPED_TRACE("an excluded lump is walked through but not drawn");
    Tree t;
    t.a->flags |= kLumpExcluded;
    EXPECT_EQ(t.Capture(), (std::vector<RenderLump*>{&t.root, t.a1, t.b}));
  }
  {
    SCOPED_TRACE("the walk never leaves the subtree it starts in");
    Tree t;
    SceneWalker walker{t.a, t.a};
    ASSERT_TRUE(xk_SceneWalk_Next(&walker, true));
    EXPECT_EQ(walker.current, t.a1);
    EXPECT_FALSE(xk_SceneWalk_Next(&walker, true));
  }
}

TEST(SceneCapture, BackToFrontSortIsStableAndChildrenFollowParents) {
  StandInLump root;
  std::vector<StandInLump*> lumps;
  for (float z : {10.0f, 30.0f, 20.0f, 20.0f}) {
    StandInLump* l = root.Add(std::make_unique<StandInLump>(RenderLumpType::Model));
    l->Place(0, 0, z);
    l->UpdateWorldMatrix(0);
    lumps.push_back(l);
  }
  // A child flagged to sort with its parent, placed nearer the eye than anything.
  StandInLump* child = lumps[0]->Add(std::make_unique<StandInLump>(RenderLumpType::Model));
  child->flags |= kLumpSortWithParent;
  child->Place(0, 0, -9);
  child->UpdateWorldMatrix(0);
  std::vector<CapturedItem> list;
  for (RenderLump* l : {static_cast<RenderLump*>(child), static_cast<RenderLump*>(lumps[0]),
                        static_cast<RenderLump*>(lumps[1]), static_cast<RenderLump*>(lumps[2]),
                        static_cast<RenderLump*>(lumps[3])})
    list.push_back({l, nullptr, nullptr, nullptr, 0});
  TaskCompletion done;
  StableSortingTask(&list, {0, 0, 0}, &done).Run();
  std::vector<RenderLump*> order;
  for (const CapturedItem& item : list) order.push_back(item.lump);
  // Farthest first; the two at 20 keep their order; the child, captured first, comes after its
  // parent although it is the nearest.
  EXPECT_EQ(order, (std::vector<RenderLump*>{lumps[1], lumps[2], lumps[3], lumps[0], child}));
}

// Frame tasks over the recording device: clear before draw, the sort task waited for.
class FrameTasks : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ASSERT_EQ(Start(), 0);
    xk_RenderWorld_Register(&world);
  }
  void TearDown() override {
    while (Viewport* v = xk_Viewport_First()) xk_Viewport_Destroy(v);
    xk_RenderWorld_Unregister(&world);
    RenderTest::TearDown();
  }
  StandInWorld world;
};

TEST_F(FrameTasks, ViewportFlagsChooseTheTasks) {
  StandInLump cameraLump(RenderLumpType::Camera);
  StandInCamera camera(&cameraLump);
  cameraLump.camera = &camera;
  StandInLump scene;
  ListObject translucent(kCaptureTranslucentSorted);
  scene.object = &translucent;
  Viewport* v = xk_Viewport_Create(&cameraLump, 0, &scene, 0, 0, 320, 240, 0, true, &world);
  size_t mark = CallMark();
  xk_Frame_RenderWorlds();
  EXPECT_EQ(CountSince(mark, "Clear"), 0);
  EXPECT_EQ(scene.captures, 1);
  EXPECT_EQ(world.lightPasses, 1);
  v->flags = kViewportClearColour | kViewportClearDepth;
  v->clearColour = 0xFF102030;
  mark = CallMark();
  xk_Frame_RenderWorlds();
  EXPECT_EQ(CountSince(mark, "Clear 3 ff102030"), 1);
  EXPECT_EQ(scene.captures, 2);
  v->preRender = [](Viewport*, int32_t) { return false; };
  mark = CallMark();
  xk_Frame_RenderWorlds();
  EXPECT_EQ(CountSince(mark, "Clear"), 0);
  EXPECT_EQ(scene.captures, 2);
}

TEST_F(FrameTasks, FogKindsCarryBothRanges) {
  Viewport* v = xk_Viewport_Create(nullptr, 0, nullptr, 0, 0, 320, 240, 0, true, &world);
  v->flags = kViewportFogA | kViewportFogB;
  xk_Viewport_SetFogStart(v, 10.0f);
  xk_Viewport_SetFogEnd(v, 20.0f);
  xk_RenderTask_SetupFog(v);
  const FogState& fog = xk_Fog_Get();
  EXPECT_TRUE(fog.fogA && fog.fogB && fog.enabled);
  EXPECT_FLOAT_EQ(fog.values[0], 0.1f);
  EXPECT_FLOAT_EQ(fog.values[1], 20.0f);
  EXPECT_FLOAT_EQ(fog.values[3], 200.0f);
  v->flags = 0;
  xk_RenderTask_SetupFog(v);
  EXPECT_FALSE(fog.enabled);
}

}  // namespace
}  // namespace XK::Test
