// Shapes as the commands and vertices they queue: quads, sprites, grids, nine-patches, ribbons.
#include <gtest/gtest.h>

#include <vector>

#include "engine/images/image.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/draw2d/quad_batch.h"
#include "engine/render/draw2d/shapes.h"
#include "engine/render/draw2d/tests/draw2d_fixture.h"

namespace XK::Test {
namespace {

// Checks what shape calls leave in the draw list, without looking at pixels: corners, texture
// positions, translucency and counts. Tests call a shape with round numbers and read the command
// back through Queued, following runs into the vertex array with RunVertices. The fixture's 64 x
// 32 image sets the texel scale of the expected values. The full-screen image is the exception,
// since it draws at once and is checked through the recorded device calls.
class Shapes : public Draw2DTest {
 protected:
  Shapes() : Draw2DTest("ShapesImage", 64, 32) {}
  // The list's runs share one vertex array, and first is this run's offset into it.
  const DrawVertex* RunVertices(const DrawCommand* c) const { return xk_DrawList_Vertices() + c->data.run.first; }
};

TEST_F(Shapes, QuadCornersSizesAndTranslucency) {
  const uint32_t opaque[4] = {~0u, ~0u, ~0u, ~0u};
  EXPECT_EQ(xk_Draw2D_Quad(10, 20, 0, 5, 0, image, opaque, nullptr), 0);  // width from the image
  EXPECT_EQ(xk_Draw2D_Quad(10, 20, 0, 5, 0, nullptr, opaque, nullptr), 0);  // nothing
  // One corner at alpha 0x80 is enough to mark the whole quad translucent.
  const uint32_t translucent[4] = {~0u, ~0u, 0x80FFFFFF, ~0u};
  xk_Draw2D_Quad(0, 0, 2, 2, 1, nullptr, translucent, nullptr);
  const auto q = Queued();
  ASSERT_EQ(q.size(), 2u);
  // Corners move back half a pixel: 10 - 0.5 = 9.5, and with the image's width of 64, 73.5.
  EXPECT_FLOAT_EQ(q[0]->data.quad.x[0], 9.5f);
  EXPECT_FLOAT_EQ(q[0]->data.quad.x[1], 73.5f);
  EXPECT_FLOAT_EQ(q[0]->data.quad.y[2], 24.5f);
  EXPECT_FLOAT_EQ(q[0]->data.quad.u[2], 1.0f);
  EXPECT_EQ(q[0]->translucent, 0);
  EXPECT_EQ(q[1]->translucent, 1);
  EXPECT_EQ(q[1]->blendMode, 1);
}

TEST_F(Shapes, FourPointImageTakesTheGridInCornerOrder) {
  const xkV2 points[4] = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};
  const xkV2 uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  xk_Draw2D_Image(image, points, uv, nullptr, 0x80FFFFFF, 0, image);
  const DrawQuadData& q = Queued()[0]->data.quad;
  // Input runs row by row, but the quad is stored around its edge, so input points 2 and 3 swap
  // places.
  const float xs[4] = {-0.5f, 9.5f, 9.5f, -0.5f}, ys[4] = {-0.5f, -0.5f, 9.5f, 9.5f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(q.x[i], xs[i]) << i;
    EXPECT_FLOAT_EQ(q.y[i], ys[i]) << i;
    EXPECT_FLOAT_EQ(q.maskU[i], q.u[i]) << "mask points default to the texture points";
  }
  EXPECT_EQ(Queued()[0]->translucent, 1);
  EXPECT_EQ(Queued()[0]->maskImage, image);
}

TEST_F(Shapes, TurnedSpriteSnapsUnlessAskedNotTo) {
  const uint32_t colours[4] = {~0u, ~0u, ~0u, ~0u};
  EXPECT_EQ(xk_Draw2D_TexturedQuadUV(10.7f, 5.2f, 1, 1, 0, 0, nullptr, nullptr, 0, colours, nullptr), 30);
  xk_Draw2D_TexturedQuadUV(10.7f, 5.2f, 1, 1, 0, 0, nullptr, nullptr, 0, colours, image);
  xk_Draw2D_TexturedQuadUV(10.7f, 5.2f, 1, 1, 0, 0, nullptr, nullptr, 1, colours, image);
  const auto q = Queued();
  ASSERT_EQ(q.size(), 2u);
  // The centre snaps from (10.7, 5.2) to (10, 5) before half the image's size, 32 by 16, is taken
  // off.
  EXPECT_FLOAT_EQ(q[0]->data.quad.x[0], 10.0f - 32.0f);
  EXPECT_FLOAT_EQ(q[0]->data.quad.y[0], 5.0f - 16.0f);
  EXPECT_FLOAT_EQ(q[1]->data.quad.x[0], 10.7f - 32.0f);
  // Here the half goes into the texture positions, 64 + 0.5 texels, and not into the corners.
  EXPECT_FLOAT_EQ(q[0]->data.quad.u[1], 64.5f / 64.0f);
}

TEST_F(Shapes, GridOfThreeRowsAndTwoColumnsIsOneSerpentineStrip) {
  xkV2 positions[6], uv[6];
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 2; ++column) {
      // A point's coordinates are its column and row, so a vertex tells which grid point it came
      // from.
      positions[row * 2 + column] = {float(column), float(row)};
      uv[row * 2 + column] = {0, 0};
    }
  }
  ASSERT_EQ(xk_Draw2D_Frame(3, positions, uv, 2, ~0u, 0, nullptr), 0);
  const DrawCommand* c = Queued()[0];
  ASSERT_EQ(c->data.run.vertexCount, 7);
  EXPECT_EQ(c->data.run.primitiveCount, 5);
  // The first band runs left to right and the second comes back, reusing (1, 1): 4 + 3 = 7
  // vertices. The triangle (0, 1), (1, 1), (2, 1) at the turn has no area, leaving four that cover
  // the two cells.
  const int expected[7][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 0}, {2, 0}};  // (row, column)
  const DrawVertex* v = RunVertices(c);
  for (int i = 0; i < 7; ++i) {
    EXPECT_FLOAT_EQ(v[i].y, float(expected[i][0])) << i;
    EXPECT_FLOAT_EQ(v[i].x, float(expected[i][1])) << i;
  }
  EXPECT_EQ(xk_Draw2D_Frame(1, positions, uv, 2, ~0u, 0, nullptr), 0);
  EXPECT_EQ(Queued().size(), 1u) << "one row draws nothing";
}

TEST_F(Shapes, NinePatchKeepsTheInnerRightEdgeInEveryBand) {
  // Left 4, top 5, right 12 and bottom 6 all differ, so mixed-up margins would show.
  ASSERT_EQ(xk_Draw2D_ImageRect(10, 20, 100, 50, image, 4, 5, 12, 6, 4, 5, 12, 6, ~0u), 0);
  const auto q = Queued();
  ASSERT_EQ(q.size(), 3u);
  const float rows[4] = {20, 25, 64, 70};
  for (int band = 0; band < 3; ++band) {
    const DrawVertex* v = RunVertices(q[band]);
    EXPECT_EQ(q[band]->data.run.primitiveCount, 6);
    // Vertices come in top and bottom pairs for four columns, so v[4] is on the inner right edge:
    // 10 + 100 - 12 = 98.
    EXPECT_FLOAT_EQ(v[4].x, 98.0f) << "x + w - right";
    EXPECT_FLOAT_EQ(v[2].x, 14.0f);
    EXPECT_FLOAT_EQ(v[0].y, rows[band]);
    EXPECT_FLOAT_EQ(v[1].y, rows[band + 1]);
    EXPECT_FLOAT_EQ(v[4].u, (64.0f - 12.0f + 0.5f) / 64.0f);
  }
}

// Where along x a ribbon's inserted pairs fall, and the texture position p each carries.
struct RibbonCase {
  const char* name;
  // Share of the path's length that is drawn, from its start.
  float fill;
  std::vector<float> xs;
  std::vector<float> ps;
};

TEST_F(Shapes, RibbonCapsAndSqueeze) {
  // Image height 32 = ribbon width: one pixel per texel.
  const xkV2 points[2] = {{0, 100}, {100, 100}};
  // The texture is read as 32 + 1 + 32 = 65 texels: cap, stretched middle, cap. Drawn whole, the
  // middle texel spans the 36 pixels from 32 to 68. At half, 50 pixels cannot hold 64 of caps, so
  // each gets 25 and is cropped, not shrunk: the first stops at texel 25 and the last begins at 65
  // - 25 = 40.
  const RibbonCase cases[] = {{"whole", 1.0f, {0, 32, 68, 100}, {0.5f, 32, 33, 65}},
                              {"half", 0.5f, {0, 25, 25, 50}, {0.5f, 25, 40, 65}}};
  for (const RibbonCase& c : cases) {
    SCOPED_TRACE(c.name);
    xk_DrawList_Discard();
    xkV2 end{};
    ASSERT_EQ(xk_Draw2D_Shape(points, 2, 32, ~0u, 0, image, 32, 1, 32, c.fill, 0, &end), 0);
    const DrawCommand* cmd = Queued()[0];
    ASSERT_EQ(cmd->data.run.vertexCount, int32_t(2 * c.xs.size()));
    const DrawVertex* v = RunVertices(cmd);
    for (size_t i = 0; i < c.xs.size(); ++i) {
      EXPECT_FLOAT_EQ(v[2 * i].x, c.xs[i]) << i;
      EXPECT_FLOAT_EQ(v[2 * i].u * 64.0f, c.ps[i]) << i;
      EXPECT_FLOAT_EQ(v[2 * i].y, 84.0f) << "left side above the path";
    }
    // The end point is where the drawn part stops, x = 50 for the half ribbon.
    EXPECT_FLOAT_EQ(end.x, c.xs.back());
  }
  // No image, or a middle of no texels, is refused.
  EXPECT_EQ(xk_Draw2D_Shape(points, 2, 32, ~0u, 0, nullptr, 32, 1, 32, 1, 0, nullptr), 79);
  EXPECT_EQ(xk_Draw2D_Shape(points, 2, 32, ~0u, 0, image, 32, 0, 32, 1, 0, nullptr), 79);
}

TEST_F(Shapes, MitredJointOfARightAngle) {
  const xkV2 points[3] = {{0, 0}, {10, 0}, {10, 10}};
  // A side kept 2 away from both segments runs along y = -2 and then x = 12. The two meet at (12,
  // -2), which is (2, -2) from the joint.
  const xkV2 offset = xk_Draw2D_PolylineJoins(points, 3, 1, 2.0f, 0.0f);
  EXPECT_NEAR(offset.x, 2.0f, 1e-5f);  // the outer corner of a turn to the right
  EXPECT_NEAR(offset.y, -2.0f, 1e-5f);
}

TEST_F(Shapes, SpriteAt100By50OfSize10) {
  RenderLockScope lock;
  const int16_t size[2] = {16, 16};
  xk_QuadBatch_Begin(nullptr, 1, image);
  xk_QuadBatch_AddSprite(size, {100, 50}, ~0u, 10, 0, 0, 16);
  ASSERT_EQ(xk_QuadBatch_End(), 0);
  const DrawCommand* c = Queued()[0];
  EXPECT_EQ(c->kind, XK_DRAW_QUAD_BATCH);
  EXPECT_EQ(c->data.buffer.triangleCount, 2);
  EXPECT_EQ(c->image, image);
}

TEST_F(Shapes, ScreenBlitNeedsATexture) {
  RenderLockScope lock;
  xkImage* cpu = xk_Image_Create(XK_IMAGE_CREATE_CPU, "CpuOnly", 4, 4, XK_IMAGE_8888);
  EXPECT_EQ(xk_Draw2D_FullScreenImage(0, 0, cpu, true), 30);
  EXPECT_EQ(xk_Draw2D_FullScreenImage(0, 0, nullptr, true), 30);
  // Nothing executes the list here, so the counted draw has to be made by the call itself.
  const size_t mark = CallMark();
  EXPECT_EQ(xk_Draw2D_FullScreenImage(10, 10, image, true), 0);
  EXPECT_EQ(CountSince(mark, "Draw 6 4 "), 1);
  xk_Image_Release(cpu);
}

TEST_F(Shapes, OutlineIsRedAndTranslucent) {
  EXPECT_EQ(xk_Draw2D_Rect(5, 6, 0, 0), 0);
  xk_Draw2D_Rect(5, 6, 10, 4);
  ASSERT_EQ(Queued().size(), 1u);
  const DrawOutlineData& o = Queued()[0]->data.outline;
  // Edges name the last pixel covered: 5 + 10 - 1 = 14 and 6 + 4 - 1 = 9.
  EXPECT_FLOAT_EQ(o.right, 14.0f);
  EXPECT_FLOAT_EQ(o.bottom, 9.0f);
  EXPECT_EQ(o.colourA, 0xFFFF0000u);
  // Set although the red is fully opaque.
  EXPECT_EQ(Queued()[0]->translucent, 1);
}

TEST_F(Shapes, ScaleAndRotationAboutTheScreenCentre) {
  xk_Draw2D_SetScale(2.0f, 2.0f);
  float x = 170, y = 120;  // 10 right of the centre of 320 x 240
  xk_Draw2D_ToCentred(x, y);
  // 10 from the centre doubles to 20, giving 160 + 20 = 180, while y on the centre stays put.
  EXPECT_FLOAT_EQ(x, 180.0f);
  EXPECT_FLOAT_EQ(y, 120.0f);
  xk_Draw2D_SetScale(1.0f, 1.0f);
  xk_Draw2D_SetRotation(90.0f);
  float w = 10, h = 0;
  xk_Draw2D_ScaleRotate(w, h);
  // The pair is an offset, not a point, so it turns about zero and not about the screen's centre.
  EXPECT_NEAR(w, 0.0f, 1e-5f);
  EXPECT_NEAR(h, 10.0f, 1e-5f);
}

}  // namespace
}  // namespace XK::Test
