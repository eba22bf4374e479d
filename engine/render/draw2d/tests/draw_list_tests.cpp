// The draw list on the recording (null) device: pool refills, submission order, image
// references, the alpha-test references, the outline's corner, blend presets and shader choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/foundation/system/window.h"
#include "engine/images/image.h"
#include "engine/render/display.h"
#include "engine/render/draw2d/quad_batch.h"
#include "platform/os/os.h"
#include "engine/render/draw2d/blend_presets.h"
#include "engine/render/draw2d/draw2d_local.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/draw2d/shapes.h"
#include "engine/render/state_cache.h"
#include "engine/render/draw2d/tests/draw2d_fixture.h"

namespace XK::Test {
namespace {

// Runs the list on the recording device and checks the calls that device has logged.
class DrawList : public Draw2DTest {
 protected:
  DrawList() : Draw2DTest("DrawListImage", 16, 8) {}
  // The mark is taken before the list runs, so the caller can count only the calls of this run.
  // The lock scope covers the execution and ends with the function.
  int Execute() {
    const size_t mark = CallMark();
    RenderLockScope lock;
    xk_DrawList_Execute();
    return int(mark);
  }
  int QueuedCount() const { return int(Queued().size()); }
};

// A refill brings 128 commands. The first request needs one because the pool starts empty, and the
// request at i = 128 needs the second. The low byte of each colour carries its index, which still
// fits at 128, so walking the list proves the order.
TEST_F(DrawList, CommandsKeepSubmissionOrderAndThe129thRefillsThePool) {
  const int refills = xk_DrawList_RefillCount();
  for (int i = 0; i < 129; ++i) {
    xk_Draw2D_RectInt(i, 0, 1, 1, 0xFF000000u | uint32_t(i), nullptr);
    EXPECT_EQ(xk_DrawList_RefillCount() - refills, i < 128 ? 1 : 2) << i;
  }
  int i = 0;
  for (const DrawCommand* c = xk_DrawList_Head(); c; c = c->next, ++i) {
    EXPECT_EQ(c->data.quad.colour[0] & 0xFF, uint32_t(i));
  }
  EXPECT_EQ(i, 129);
  const int mark = Execute();
  EXPECT_EQ(QueuedCount(), 0);
  EXPECT_EQ(xk_DrawList_PoolSize(), 256) << "nothing goes back to the memory manager";
  EXPECT_EQ(CountSince(size_t(mark), "Draw "), 129);
}

// An empty list may still set states, but must record no draw and no clear.
TEST_F(DrawList, EmptyListTouchesOnlyTheStatePreparations) {
  const int mark = Execute();
  EXPECT_EQ(CountSince(size_t(mark), "Draw"), 0);
  EXPECT_EQ(CountSince(size_t(mark), "Clear"), 0);
}

// The quad is one command and the nine-patch three, each with a reference on the image, hence
// before + 4. The pool size counts free commands, so discarding raises it by the same four, and
// the shared vertex array has to be empty again.
TEST_F(DrawList, DiscardReturnsCommandsAndImageReferences) {
  const int32_t before = image->referenceCount;
  const uint32_t colours[4] = {~0u, ~0u, ~0u, ~0u};
  xk_Draw2D_Quad(0, 0, 4, 4, 0, image, colours, nullptr);
  xk_Draw2D_ImageRect(0, 0, 32, 32, image, 2, 2, 2, 2, 2, 2, 2, 2, ~0u);
  EXPECT_EQ(image->referenceCount, before + 4);
  const int32_t pool = xk_DrawList_PoolSize();
  xk_DrawList_Discard();
  EXPECT_EQ(QueuedCount(), 0);
  EXPECT_EQ(xk_DrawList_PoolSize(), pool + 4);
  EXPECT_EQ(image->referenceCount, before);
  EXPECT_EQ(xk_DrawList_VertexCount(), 0);
}

// The shapes report the same refusal differently: a polygon fails with 14 because it got no vertex
// run, while a rectangle returns 0 although nothing was queued. Both must leave the list empty.
TEST_F(DrawList, DrawingOffQueuesNothing) {
  xk_Draw2D_SetEnabled(false);
  const xkV2 points[3] = {{0, 0}, {1, 0}, {0, 1}};
  EXPECT_EQ(xk_Draw2D_Polygon(nullptr, points, nullptr, 3, ~0u, 0), 14);
  EXPECT_EQ(xk_Draw2D_RectInt(0, 0, 2, 2, ~0u, nullptr), 0);
  EXPECT_EQ(xk_DrawList_ReserveVertices(4), -1);
  EXPECT_EQ(QueuedCount(), 0);
  xk_Draw2D_SetEnabled(true);
}

// A full-screen window without the focus draws no frames while the game goes on, and every
// present hands out again the vertex buffers older than two frames. A batch queued then pointed
// at a buffer that a later, smaller batch had taken; the first frame drawn with the focus back
// drew past that buffer's end. Nothing is queued while the window's frames are not drawn, and the
// list draws again once they are.
TEST_F(DrawList, DrawingFollowsTheWindowsFramesAcrossPresents) {
  xk_Window_Reset();
  xk_Window_SetWindowed(false);
  xk_Window_SetKeepRunning(true);
  xk_Draw2D_FollowWindow();
  // Announces the number of sprites first and then adds exactly that many, so the size of the
  // batch's buffer follows the argument.
  const auto queueBatch = [this](int quads) {
    const int16_t size[2] = {16, 16};
    xk_QuadBatch_Begin(nullptr, quads, image);
    for (int i = 0; i < quads; ++i) xk_QuadBatch_AddSprite(size, {float(i), 50}, ~0u, 10, 0, 0, 16);
    xk_QuadBatch_End();
  };
  OsEvent focus;
  focus.type = OsEventType::FocusLost;
  xk_Window_HandleEvent(focus);
  EXPECT_FALSE(xk_Draw2D_IsEnabled());
  for (int frame = 0; frame < 6; ++frame) {
    // A large batch first and single sprites afterwards: should the first one be queued, a later
    // and smaller batch could be given its buffer. Six presents go well past the two frames after
    // which buffers are handed out again.
    queueBatch(frame == 0 ? 40 : 1);
    xk_Display_Present();
  }
  EXPECT_EQ(QueuedCount(), 0);

  focus.type = OsEventType::FocusGained;
  xk_Window_HandleEvent(focus);
  EXPECT_TRUE(xk_Draw2D_IsEnabled());
  queueBatch(3);
  const int mark = Execute();
  // Three sprites of one batch come out as a single draw call.
  EXPECT_EQ(CountSince(size_t(mark), "Draw "), 1);
  // The window state is global and not part of the fixture, so it is put back here for the tests
  // that follow.
  xk_Window_SetHooks(nullptr);
  xk_Window_Reset();
}

// One corner with alpha 0xFE is enough to make the command translucent and lower the reference
// from 254 to 1, and so is having no image. The last case repeats the first to show that the
// reference is set again for each list and does not stick at 1.
TEST_F(DrawList, AlphaReferenceFollowsTranslucencyOfAlphaTestedImages) {
  image->textureFlags |= XK_IMAGE_TEX_ONE_BIT_ALPHA;
  struct Case {
    const char* name;
    uint32_t corner;
    bool withImage;
    uint32_t reference;
  } cases[] = {{"opaque", 0xFFFFFFFF, true, 254}, {"one corner translucent", 0xFEFFFFFF, true, 1},
               {"no image", 0xFFFFFFFF, false, 1}, {"opaque again", 0xFFFFFFFF, true, 254}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t colours[4] = {0xFFFFFFFF, c.corner, 0xFFFFFFFF, 0xFFFFFFFF};
    xk_Draw2D_Quad(0, 0, 4, 4, 0, c.withImage ? image : nullptr, colours, nullptr);
    Execute();
    EXPECT_EQ(xk_RenderState_Get(GpuRenderState::AlphaRef), c.reference);
  }
}

// The command is inspected before Execute, which gives it back to the pool. Filtering is not set
// by the test, so the 1 expected for it is what the state reset in SetUp leaves.
TEST_F(DrawList, GlobalStateIsCopiedIntoEachCommand) {
  xk_Draw2D_SetAddressU(-1);
  xk_Draw2D_SetAddressV(3);
  xk_Draw2D_SetPixelShader(45);
  EXPECT_EQ(xk_Draw2D_SetTarget(1), 0);
  xk_Draw2D_RectInt(0, 0, 2, 2, ~0u, nullptr);
  const DrawCommand* c = xk_DrawList_Head();
  EXPECT_EQ(c->addressU, -1);
  EXPECT_EQ(c->addressV, 3);
  EXPECT_EQ(c->pixelShader, 45);
  EXPECT_EQ(c->filtering, 1);
  const int mark = Execute();
  EXPECT_GT(CountSince(size_t(mark), "SetSamplerState 0 1 1"), 0) << "address -1 samples with wrap";
}

// Needs no device, as the choice depends on the command alone. Without image and mask a chosen
// shader gives way to 32; a mask brings 37 unless 41 or 42 is set, and 42 moves the mask from
// stage 1 to stage 2. The outline has 33 for itself, and the unknown kind 3 yields -1.
TEST(DrawListShaders, ChoiceByKindImageAndMask) {
  xkImage parent{}, image{}, mask{};
  image.parentImage = &parent;
  struct Case {
    int32_t kind, set;
    xkImage* image;
    xkImage* mask;
    int32_t shader, maskStage;
  } cases[] = {
      {XK_DRAW_QUAD, 0, &image, nullptr, 16, -1}, {XK_DRAW_QUAD, 0, nullptr, nullptr, 32, -1},
      {XK_DRAW_QUAD, 45, &image, nullptr, 45, -1}, {XK_DRAW_QUAD, 45, nullptr, nullptr, 32, -1},
      {XK_DRAW_QUAD, 0, &image, &mask, 37, 1},     {XK_DRAW_QUAD, 41, &image, &mask, 41, 1},
      {XK_DRAW_QUAD, 42, &image, &mask, 42, 2},    {XK_DRAW_LINE, 0, nullptr, nullptr, 32, -1},
      {XK_DRAW_RECT_OUTLINE, 0, nullptr, nullptr, 33, -1}, {XK_DRAW_RECT_OUTLINE, 0, nullptr, &mask, 37, 1},
      {XK_DRAW_TEXT_BUFFER, 0, &image, nullptr, 16, -1},   {XK_DRAW_QUAD_BATCH, 43, &image, nullptr, 43, -1},
      {XK_DRAW_QUAD_BATCH, 0, &image, nullptr, 16, -1},    {XK_DRAW_QUAD_BATCH, 43, nullptr, nullptr, 32, -1},
      {XK_DRAW_VERTEX_RUN, 0, nullptr, &mask, 37, 1},      {3, 0, nullptr, nullptr, -1, -1},
  };
  for (const Case& c : cases) {
    DrawCommand command{};
    command.kind = c.kind;
    command.pixelShader = c.set;
    command.image = c.image;
    command.maskImage = c.mask;
    // Starts at 0, a value that no row expects, so a choice that leaves the stage unwritten fails
    // the test.
    int32_t maskStage = 0;
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " shader " << c.set);
    EXPECT_EQ(xk_DrawList_ChooseShader(command, c.image ? 2 : 0, &maskStage), c.shader);
    EXPECT_EQ(maskStage, c.maskStage);
  }
}

// The outline is four lines of two points each, going round from the top-left, half a pixel up and
// left of the given edges. Top and left take the first colour, right and bottom the second. The
// last point overshoots the starting corner by 0.51 and ends at 3.99.
TEST(DrawListOutline, EdgesAndTheLitCorner) {
  float xy[8][2];
  uint32_t colours[8];
  xk_DrawList_OutlinePoints({10, 20, 5, 15, 0xA, 0xB}, xy, colours);
  const float expected[8][2] = {{9.5f, 4.5f},  {19.5f, 4.5f},  {19.5f, 4.5f}, {19.5f, 14.5f},
                                {19.5f, 14.5f}, {9.5f, 14.5f}, {9.5f, 14.5f}, {9.5f, 4.5f - 0.51f}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(xy[i][0], expected[i][0]) << i;
    EXPECT_FLOAT_EQ(xy[i][1], expected[i][1]) << i;
    EXPECT_EQ(colours[i], i < 2 || i >= 6 ? 0xAu : 0xBu) << i;
  }
}

TEST(BlendPresets, FallbacksFollowTheCapabilities) {
  using enum GpuBlend;
  // Builds a capability mask with one bit for each factor, at the position of its enum value.
  const auto Bits = [](std::initializer_list<GpuBlend> blends) {
    uint32_t bits = 0;
    for (GpuBlend b : blends) bits |= 1u << uint32_t(b);
    return bits;
  };
  xk_RenderState_InitPresets(xk_BlendCaps_All());
  EXPECT_EQ(xk_RenderState_Preset(1).destination, uint32_t(One));
  EXPECT_EQ(xk_RenderState_Preset(3).op, uint32_t(GpuBlendOp::RevSubtract));
  EXPECT_EQ(xk_RenderState_Preset(2).source, uint32_t(DestColor));
  EXPECT_EQ(xk_RenderState_Preset(2).exact, 1);
  // A device without SRCALPHA sources, DESTCOLOR or blend operations.
  xk_RenderState_InitPresets({Bits({One, Zero, SrcColor}), Bits({One, Zero, SrcColor, InvSrcColor}), false});
  // Without SRCALPHA as a source factor the first row falls back to adding the source at full
  // strength.
  EXPECT_EQ(xk_RenderState_Preset(1).source, uint32_t(One));
  // Zero with SrcColor keeps the multiplication: the frame is scaled by the source, where
  // DestColor scales the source by the frame.
  EXPECT_EQ(xk_RenderState_Preset(2).source, uint32_t(Zero));
  EXPECT_EQ(xk_RenderState_Preset(2).destination, uint32_t(SrcColor));
  // Without blend operations the subtracting row darkens the frame through InvSrcColor. That is
  // only close to a subtraction, which the exact value of 0 records.
  EXPECT_EQ(xk_RenderState_Preset(3).destination, uint32_t(InvSrcColor));
  EXPECT_EQ(xk_RenderState_Preset(3).exact, 0);
  // Nothing at all: every row falls back to its last choice.
  xk_RenderState_InitPresets({0, 0, false});
  EXPECT_EQ(xk_RenderState_Preset(1).destination, uint32_t(InvSrcAlpha));
  EXPECT_EQ(xk_RenderState_Preset(4).destination, uint32_t(Zero));
  EXPECT_EQ(xk_RenderState_Preset(8).source, 0u);
  // The preset table is shared by the whole process, so the full set is put back for later tests.
  xk_RenderState_InitPresets(xk_BlendCaps_All());
}

}  // namespace
}  // namespace XK::Test
