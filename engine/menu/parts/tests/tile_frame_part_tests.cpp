/*
 * Checks the geometry that tile and frame parts put into the draw list. Scripts set up the parts
 * "t" and "f", the tests draw them, and the vertices of the resulting runs are reduced to their
 * distinct x and y values, which are the grid lines. A tile part repeats whole tiles only, while a
 * frame part keeps its corners at a fixed size and stretches what lies between. Member fields are
 * read directly where the vertices do not show enough, as for the texture fractions and the grid
 * counts.
 */
#include "engine/menu/parts/tests/drawn_part_fixture.h"

#include "engine/menu/parts/tile_grid.h"

#include <algorithm>
#include <set>

namespace XK::Test {

namespace {

using TilePart = DrawnPartTest;
using FramePart = DrawnPartTest;

// The distinct values of one coordinate over a run's vertices.
std::set<float> Lines(const std::vector<DrawVertex>& vertices, float DrawVertex::*axis)
{
    // Neighbouring quads share edges, so the set folds repeated coordinates and sorts them. The
    // comparison with the expected lines is exact, which suits the whole-number sizes used here.
    std::set<float> lines;
    for (const DrawVertex& v : vertices)
        lines.insert(v.*axis);
    return lines;
}

TEST_F(TilePart, WholeTilesFillTheBoxFromWhereThePartStands)
{
    // Tiles are 32 pixels, so 100 x 40 holds 3 across and 1 down. The grid ends at 7 + 96 = 103
    // and 9 + 32 = 41, and the remaining 4 and 8 pixels stay bare.
    Run("t:set_image('TILE32.png') t:set_size(100, 40) t:set_position(7, 9) t:set_alpha(128)");
    xkM23 world;
    tile->GetLocalTransform(world, *xk_M23_GetIdentity());
    // Drops whatever was queued before, so that the head of the list is this part's run.
    xk_DrawList_Discard();
    tile->Render(world, 255);
    const DrawCommand* run = xk_DrawList_Head();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->next, nullptr) << "one grid";
    EXPECT_EQ(run->image, images[0]) << "the extension is cut from the name";
    // The column count is twice the tile count, as the row count below is.
    EXPECT_EQ(tile->m_gridColumns, 6) << "3 tiles across";
    EXPECT_EQ(tile->m_gridRows, 2) << "1 tile down";
    const auto vertices = Vertices(run);
    EXPECT_EQ(Lines(vertices, &DrawVertex::x), (std::set<float>{7, 39, 71, 103}));
    EXPECT_EQ(Lines(vertices, &DrawVertex::y), (std::set<float>{9, 41}));
    EXPECT_EQ(vertices[0].colour >> 24, 0x7Fu) << "alpha (128 x 255) >> 8";
}

TEST_F(TilePart, ALeftEndShowsTheWholeImageBeforeTheTiles)
{
    // The tile is the last quarter of a 64-pixel image, 16 pixels wide. The left end takes 64 of
    // the 100 pixels, and the 36 left hold two tiles, from 64 to 80 and 80 to 96.
    Run("t:set_image('END64') t:set_tile_uv(0.75, 0, 1, 1) t:set_tile_alignment(1) t:set_size(100, 16)");
    const auto drawn = Draw(tile);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(Lines(Vertices(drawn[0]), &DrawVertex::x), (std::set<float>{0, 64, 80, 96}));
}

TEST_F(TilePart, NothingIsDrawnWithoutAWholeTile)
{
    const char* cases[] = {
        "t:set_size(100, 40)",                                                   // no image
        "t:set_image('TILE32') t:set_size(0, 40)",                               // no width
        "t:set_image('TILE32') t:set_size(100, 40) t:set_tile_uv(0.5, 0, 0.5, 1)",  // a tile of no width
        "t:set_image('UNSIZED') t:set_size(100, 40)",                            // an image of no size
        "t:set_image('NOT_THERE')",                                              // a name that does not load
    };
    for (const char* setup : cases) {
        // Image and tile area are reset for each case but the size is not, so the last two cases
        // fail on their image alone: the box is 100 x 40.
        ASSERT_EQ(Run(std::string("t:set_image('') t:set_tile_uv(0, 0, 1, 1) ") + setup), "nil") << setup;
        EXPECT_TRUE(Draw(tile).empty()) << setup;
    }
    // At 32 pixels a tile this box would take 31250 tiles each way; the cap bounds the grid, and
    // it still goes out as one run.
    Run("t:set_image('TILE32') t:set_size(1e6, 1e6)");
    const auto drawn = Draw(tile);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(tile->m_gridColumns, 2 * kMaxTileCount) << "capped";
    // A refused mode must leave the stored one at 0.
    EXPECT_NE(Run("t:set_blend_mode(7)").find("Invalid blend mode"), std::string::npos);
    EXPECT_EQ(Run("return t:get_blend_mode()"), "0");
}

TEST_F(FramePart, CornersKeepTheirSizeAndTheFillIsDrawnFirst)
{
    // The border's corners are 16 pixels, so the inner lines stand at 16 and at 200 - 16 = 184,
    // and down at 16 and 100 - 16 = 84. On the 64-pixel image the same 16 gives the fractions 16 /
    // 64 = 0.25 and 0.75.
    Run("f:set_fill('FILL40') f:set_border('BORDER64.png', 16) f:set_size(200, 100)");
    const auto drawn = Draw(frame);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0]->image, images[3]) << "fill first";
    EXPECT_EQ(drawn[1]->image, images[2]) << "then the border";
    const auto vertices = Vertices(drawn[1]);
    EXPECT_EQ(Lines(vertices, &DrawVertex::x), (std::set<float>{0, 16, 184, 200}));
    EXPECT_EQ(Lines(vertices, &DrawVertex::y), (std::set<float>{0, 16, 84, 100}));
    EXPECT_EQ(frame->m_columnFractions[1], 0.25f);
    EXPECT_EQ(frame->m_columnFractions[2], 0.75f);
    EXPECT_EQ(frame->m_rowFractions[1], 0.25f);

    // Only the corner's size on screen changes, moving the lines to 8 and 200 - 8 = 192. Measured
    // anew, the fraction would be 8 / 64 = 0.125.
    Run("f:set_tile_size_x(8)");
    EXPECT_EQ(Lines(Vertices(Draw(frame)[1]), &DrawVertex::x), (std::set<float>{0, 8, 192, 200}));
    EXPECT_EQ(frame->m_columnFractions[1], 0.25f) << "the fractions stay those of 16";
    EXPECT_EQ(Run("local x, y = f:get_tile_size() return x .. ',' .. y"), "8,16");
    // Prefilled with other values so that the check proves GetTypeInfo wrote the name; with both
    // images set it reports the fill's.
    PartTypeInfo info{"NONE", nullptr};
    frame->GetTypeInfo(info);
    EXPECT_STREQ(info.resourceName, "FILL40");
}

TEST_F(FramePart, FractionsAreMeasuredOnTheImageThereIs)
{
    // The expected first inner fractions; the second column fraction has to mirror the first, as 1
    // - column.
    struct Case {
        const char* setup;
        float column, row;
    };
    const Case cases[] = {
        {"f:set_fill('FILL40', 10, 5)", 0.25f, 0.25f},          // only a fill: measured on it
        {"f:set_border('NOT_THERE', 16)", 0.0f, 0.0f},          // an image that failed: (0, 0, 1, 1)
        {"f:set_border('UNSIZED') f:set_tile_size(16)", 0.0f, 0.0f},
        {"f:set_tile_size(16, 8)", 0.0f, 0.0f},                 // no image at all
    };
    for (const Case& c : cases) {
        // Clears both images and the size, so that no case is measured on what the one before it
        // left.
        Run("f:set_border('') f:set_fill('') f:set_tile_size(0)");
        ASSERT_EQ(Run(c.setup), "nil") << c.setup;
        EXPECT_EQ(frame->m_columnFractions[1], c.column) << c.setup;
        EXPECT_EQ(frame->m_columnFractions[2], 1.0f - c.column) << c.setup;
        EXPECT_EQ(frame->m_rowFractions[1], c.row) << c.setup;
    }
    Run("f:set_border('') f:set_fill('')");
    EXPECT_TRUE(Draw(frame).empty()) << "a frame without images draws nothing";
}

TEST_F(FramePart, ANilImageKeepsTheImageAndLeavesTheSizeUnread)
{
    // One size value sets both directions, as the final check's "16,16" shows.
    Run("f:set_border('BORDER64', 16)");
    // A nil image ends the reading of arguments, so the 8 stays on the stack and is reported as an
    // error instead of becoming the size.
    EXPECT_NE(Run("f:set_border(nil, 8)").find("error"), std::string::npos) << "the size is left over";
    EXPECT_EQ(Run("f:set_border(nil) local x = f:get_tile_size() return x"), "16");
    EXPECT_EQ(Draw(frame).size(), 1u) << "the border is kept";
    // Two sizes are accepted and the third value is one too many; the refused call must leave both
    // sizes at 16.
    EXPECT_NE(Run("f:set_tile_size(1, 2, 3)").find("error"), std::string::npos);
    EXPECT_EQ(Run("local x, y = f:get_tile_size() return x .. ',' .. y"), "16,16");
}

}  // namespace

}  // namespace XK::Test
