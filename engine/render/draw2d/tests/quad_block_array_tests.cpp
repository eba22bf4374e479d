// Quad block arrays on the recording device: batches of the quad list, the once-a-frame sort,
// the gather's frustum flags and depth buckets, the grid templates and the image reference.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/images/image.h"
#include "engine/render/draw2d/quad_block_array.h"
#include "engine/render/draw2d/tests/draw2d_fixture.h"
#include "engine/render/scene_capture.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"

namespace XK::Test {
namespace {

// Checks quad block arrays through return values, the calls the recording device logs and the
// arrays' own fields. Tests that need a placed array hand it to ArrayLump, which passes its
// ownership to a lump, and then run one stage on it: drawing, capture or gather. The quads made
// here share one size and colour and differ in position, so their order can be read from z alone.
QuadBlockQuad Visible(float x, float y, float z) { return QuadBlockQuad{x, y, z, 1, 2, 2, ~0u, 0xFF, {}}; }

class QuadBlockArrays : public Draw2DTest {
 protected:
  QuadBlockArrays() : Draw2DTest("QuadBlockImage", 16, 16) {}
  // An array lump at position, owned by the test, and a camera at the origin looking along +z.
  Lump* ArrayLump(QuadBlockArray* array, const xkV3& position) {
    // Held by pointer, so the raw pointer returned below stays valid when the vector grows.
    lumps_.push_back(std::make_unique<Lump>(XK_LUMP_TYPE_QUADBLOCKARRAY));
    Lump* lump = lumps_.back().get();
    Lump_SetObject(lump, array);
    // Drops the creator's reference. The lump's own keeps the array alive, so a test may go on
    // using its raw pointer until TearDown.
    array->Release();
    lump->world.t = position;
    return lump;
  }
  // The lumps go first because their arrays may hold the fixture's image, which has to outlast
  // them until the base class is torn down.
  void TearDown() override {
    lumps_.clear();
    camera.reset();
    Draw2DTest::TearDown();
  }
  std::unique_ptr<Lump> camera{Lump_CreateCamera(nullptr, 45.0f)};

 private:
  std::vector<std::unique_ptr<Lump>> lumps_;
};

TEST_F(QuadBlockArrays, TheQuadListDrawsVisibleQuadsInBatchesOf4096) {
  std::vector<QuadBlockQuad> quads(4100, Visible(0, 0, 5));
  // Three hidden out of 4100 leave 4097. Quads 5 and 600 are skipped in the first batch, which
  // therefore reaches index 4097; index 4098 is left for the second, and hidden 4099 must add
  // nothing.
  for (int i : {5, 600, 4099}) quads[size_t(i)].flags = 0;
  Lump* lump = ArrayLump(xk_QuadBlockArray_CreateFrom({image, int32_t(quads.size()), 16, 16, 0, quads.data()}), {});
  RenderLockScope lock;
  const size_t mark = CallMark();
  EXPECT_EQ(xk_QuadList_Draw(lump, camera.get()), 2);
  // Six per quad: 4096 * 6 = 24576.
  EXPECT_EQ(CountSince(mark, "Draw 4 24576 "), 1);
  EXPECT_EQ(CountSince(mark, "Draw 4 6 "), 1) << "the 4097th visible quad alone";
  EXPECT_EQ(xk_QuadList_Draw(lump, nullptr), 0) << "no camera";
  Lump* empty = ArrayLump(new QuadBlockArray(nullptr, 0, 16, 16, 0), {});
  EXPECT_EQ(xk_QuadList_Draw(empty, camera.get()), 0);
}

TEST_F(QuadBlockArrays, SortingOnReappearanceSortsOnceWhileTheArrayStaysInView) {
  // Camera at (0, 0, -10): the sort point is the array's position less the eye.
  camera->world.t = {0, 0, -10};
  // From the sort point (0, 0, 10), z = 5, 0 and -5 lie 5, 10 and 15 away, so ascending distance
  // gives back-to-front order. The list starts out of order to make the sort show.
  const QuadBlockQuad quads[3] = {Visible(0, 0, 5), Visible(0, 0, -5), Visible(0, 0, 0)};
  auto* array = xk_QuadBlockArray_CreateFrom({nullptr, 3, 16, 16, 0, quads});
  array->sortFlags = kQuadSortOnReappear;
  Lump* lump = ArrayLump(array, {});
  auto capture = [&](uint32_t frame) {
    SceneCapture c(xkM44{}, xkM34{}, camera.get(), nullptr, frame, Frustum{}, {}, {});
    array->Capture(lump, XK_CLIP_INSIDE, &c);
    EXPECT_EQ(c.lists[kCaptureTranslucentSorted].size(), 1u);
  };
  capture(10);
  EXPECT_EQ(array->lastSortFrame, 10u);
  // Smallest distance from (0, 0, 10) first: the quad farthest from the eye.
  EXPECT_EQ(array->quads[0].z, 5.0f);
  EXPECT_EQ(array->quads[2].z, -5.0f);
  array->quads[0].z = -7;  // a sort would move it
  capture(11);
  // Frame 12 is two after the last sort but one after the last capture, so staying in view has to
  // be judged by captures.
  capture(12);
  EXPECT_EQ(array->lastSortFrame, 10u) << "still in view: not sorted again";
  EXPECT_EQ(array->quads[0].z, -7.0f);
  // z = -7 is 17 from the sort point, the largest distance, so this sort moves it to the end.
  capture(20);
  EXPECT_EQ(array->lastSortFrame, 20u) << "back in view after a gap";
  EXPECT_EQ(array->quads[2].z, -7.0f);
  array->sortFlags = kQuadSortEveryFrame;
  capture(21);
  EXPECT_EQ(array->lastSortFrame, 21u);
  // Overrides the every-frame flag, which is still set.
  array->noSort = true;
  capture(22);
  EXPECT_EQ(array->lastSortFrame, 21u);
}

TEST_F(QuadBlockArrays, TheGatherFlagsTheLumpAndQueuesADepthEntry) {
  Viewport* viewport = xk_Viewport_Create(camera.get(), 0, nullptr, 0, 0, 320, 240, 0, true, nullptr);
  ASSERT_TRUE(viewport);
  xk_DepthSort_Init();
  xk_DepthSort_BeginFrame();
  auto* array = new QuadBlockArray(nullptr, 1, 16, 16, 0);
  array->boundingRadius = 1;
  struct Case {
    xkV3 position;
    uint32_t flag;
  };
  // With radius 1 the spheres lie wholly in front of the eye, around it, and wholly behind it.
  const Case cases[] = {{{0, 0, 50}, XK_LUMP_FLAG_INSIDE}, {{0, 0, 0.5f}, XK_LUMP_FLAG_CROSSING}, {{0, 0, -50}, 0}};
  Lump* lump = ArrayLump(array, {});
  GatherContext context{camera.get(), viewport, nullptr, {}};
  uint32_t queued = 0;
  for (const Case& c : cases) {
    lump->world.t = c.position;
    // The lump is reused, so the last case's flags are cleared to show what this gather sets.
    lump->flags &= ~(XK_LUMP_FLAG_INSIDE | XK_LUMP_FLAG_CROSSING);
    EXPECT_EQ(array->Gather(&context, lump), 0);
    EXPECT_EQ(lump->flags & (XK_LUMP_FLAG_INSIDE | XK_LUMP_FLAG_CROSSING), c.flag) << c.position.z;
    if (c.flag) ++queued;
    // Entries pile up within the frame: 1, 2, and still 2 after the culled case.
    EXPECT_EQ(xk_DepthSort_Array(0)->count, queued);
  }
  xk_Viewport_Destroy(viewport);
  xk_DepthSort_Shutdown();
}

TEST_F(QuadBlockArrays, GridTemplatesSpanTheirCells) {
  xk_InstanceGrids_Build();
  const InstanceGrid* grid = xk_InstanceGrids_Find(3);
  ASSERT_TRUE(grid);
  ASSERT_EQ(grid->cells.size(), 9u * 8u);
  // A cell holds four corner pairs, eight floats, so cell 4 of the 3 x 3 starts at float 32.
  const float* middle = &grid->cells[4 * 8];
  const float want[8] = {1 / 3.0f, 1 / 3.0f, 2 / 3.0f, 1 / 3.0f, 2 / 3.0f, 2 / 3.0f, 1 / 3.0f, 2 / 3.0f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(middle[i], want[i]) << i;
  EXPECT_EQ(xk_InstanceGrids_Find(6)->cells.size(), 36u * 8u);
  EXPECT_FALSE(xk_InstanceGrids_Find(7));
  xk_InstanceGrids_Free();
  EXPECT_FALSE(xk_InstanceGrids_Find(3));
}

TEST_F(QuadBlockArrays, TheLastArrayOnAnImageFreesItAndClonesCopyTheQuads) {
  xkImage* own = xk_Image_Create(XK_IMAGE_CREATE_MANAGED | XK_IMAGE_CREATE_SINGLE_LEVEL, "QuadBlockOwn", 4, 4, XK_IMAGE_8888);
  ASSERT_TRUE(own);
  const int live = xk_Images_LiveCount();
  const QuadBlockQuad quads[2] = {Visible(1, 2, 3), Visible(4, 5, 6)};
  auto* array = xk_QuadBlockArray_CreateFrom({own, 2, 4, 4, 1, quads});
  xk_Image_Release(own);  // the array holds the only reference now
  EXPECT_EQ(xk_Images_LiveCount(), live);
  {
    Lump source(XK_LUMP_TYPE_QUADBLOCKARRAY);
    Lump_SetObject(&source, array);
    array->Release();
    // Starts true, so the check below proves that Clone wrote to it.
    bool shared = true;
    LumpObject* clone = xk_QuadBlockArray_Clone(&source, nullptr, &shared);
    EXPECT_FALSE(shared);
    auto* copy = dynamic_cast<QuadBlockArray*>(clone);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->image, own);
    EXPECT_EQ(copy->quads[1].y, 5.0f);
    EXPECT_EQ(copy->blendMode, 1);
    clone->Release();
    EXPECT_EQ(xk_Images_LiveCount(), live) << "the source still holds the image";
  }
  // The source lump went with the block and took the array's last reference, and with it the
  // image's.
  EXPECT_EQ(xk_Images_LiveCount(), live - 1);
}

}  // namespace
}  // namespace XK::Test
