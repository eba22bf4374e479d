/*
 * Checks the vertex grids behind tiled and framed images, which are computed from the box size,
 * the image size and the uv range without a device. A tile grid gives each tile its own two vertex
 * columns and two vertex rows, so neighbours can meet at one position with different texture
 * coordinates. A frame grid has four lines each way, cutting the box into corners, edges and a
 * middle. Both are stored row by row, so a vertex's index is its row times the column count plus
 * its column.
 */
#include "engine/menu/parts/frame_grid.h"
#include "engine/menu/parts/tile_grid.h"

#include <gtest/gtest.h>

namespace XK::Test {

namespace {

// The x range of tile (0, c) and the u at its left and right.
struct Span {
    float x0, x1, u0, u1;
};

Span TileSpan(const LubeTileGrid& grid, int c)
{
    // Tile c has its left vertex at 2c and its right at 2c + 1 in the first vertex row; tile 1
    // uses vertices 2 and 3.
    const xkV2* p = &grid.positions[std::size_t(2 * c)];
    const xkV2* t = &grid.textureCoords[std::size_t(2 * c)];
    return {p[0].x, p[1].x, t[0].x, t[1].x};
}

TEST(TileGrid, WholeTilesFillTheBox)
{
    LubeTileSource source;
    source.width = 100;
    source.height = 40;
    source.imageWidth = source.imageHeight = 32;
    LubeTileGrid grid;
    ASSERT_TRUE(xk_LubeTile_BuildGrid(source, &grid));
    // Only whole tiles count: 100 / 32 gives 3 and 40 / 32 gives 1, with two vertex lines for each
    // tile.
    EXPECT_EQ(grid.columns, 6) << "three tiles across";
    EXPECT_EQ(grid.rows, 2) << "one tile down";
    EXPECT_EQ(TileSpan(grid, 2).x1, 96.0f) << "the last 4 x 8 units stay empty";
    EXPECT_EQ(grid.positions.back().y, 32.0f);
}

TEST(TileGrid, AnEndShowsTheWholeImageAndTheTilesFollowIt)
{
    LubeTileSource source;
    source.width = 100;
    source.height = 16;
    source.imageWidth = 64;
    source.imageHeight = 16;
    // The tile's width is its share of the image, 0.25 * 64 = 16. After the 64-unit end, 36 units
    // remain and hold two tiles, so the grid stops at 96.
    source.uv[2] = 0.25f;  // a 16-pixel tile
    source.alignment = kTileLeft;
    LubeTileGrid grid;
    ASSERT_TRUE(xk_LubeTile_BuildGrid(source, &grid));
    ASSERT_EQ(grid.columns, 6);
    const Span expected[] = {{0, 64, 0, 1}, {64, 80, 0, 0.25f}, {80, 96, 0, 0.25f}};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const Span span = TileSpan(grid, c);
        EXPECT_EQ(span.x0, expected[c].x0);
        EXPECT_EQ(span.x1, expected[c].x1);
        EXPECT_EQ(span.u0, expected[c].u0);
        EXPECT_EQ(span.u1, expected[c].u1);
    }

    source.width = 64;
    ASSERT_TRUE(xk_LubeTile_BuildGrid(source, &grid));
    EXPECT_EQ(grid.columns, 2) << "a box no wider than the image holds the end alone";
}

TEST(TileGrid, FlipsExchangeTheRangesOfEveryTile)
{
    LubeTileSource source;
    source.width = 32;
    source.height = 40;
    source.imageWidth = 32;
    source.imageHeight = 16;
    // 0.5 * 16 = 8 units a tile. The end takes 16 of the 40 units, and the other 24 hold three
    // rows.
    source.uv[3] = 0.5f;  // an 8-pixel tile down
    source.alignment = kTileBottom;
    source.flags = kTileFlipX | kTileFlipY;
    LubeTileGrid grid;
    ASSERT_TRUE(xk_LubeTile_BuildGrid(source, &grid));
    ASSERT_EQ(grid.rows, 2 * 4) << "three rows of 8 and the 16-unit end";
    // With the end at the bottom it is tile row 3, so its vertex rows are 6 and 7.
    const std::size_t endTop = std::size_t(6 * grid.columns), endBottom = std::size_t(7 * grid.columns);
    EXPECT_EQ(grid.positions[endTop].y, 24.0f);
    EXPECT_EQ(grid.positions[endBottom].y, 40.0f) << "the end spans the image's height";
    EXPECT_EQ(grid.textureCoords[endTop].x, 1.0f) << "u exchanged";
    EXPECT_EQ(grid.textureCoords[endBottom + 1].x, 0.0f);
    EXPECT_EQ(grid.textureCoords[endTop].y, 1.0f) << "the end's v runs from 1 to 0";
    EXPECT_EQ(grid.textureCoords[0].y, 0.5f) << "an ordinary tile's v runs from v1 to v0";
    EXPECT_EQ(grid.textureCoords[std::size_t(grid.columns)].y, 0.0f);
}

TEST(TileGrid, DegenerateTilesDrawNothingAndCountsAreCapped)
{
    LubeTileSource source;
    source.width = source.height = 100;
    source.imageWidth = source.imageHeight = 32;
    // A tile of no width cannot be counted into the box, so the build reports false.
    source.uv[2] = source.uv[0];
    LubeTileGrid grid;
    EXPECT_FALSE(xk_LubeTile_BuildGrid(source, &grid));
    source.uv[2] = 1;
    source.imageHeight = 0;
    EXPECT_FALSE(xk_LubeTile_BuildGrid(source, &grid));
    source.imageHeight = 32;
    source.width = 10;
    EXPECT_FALSE(xk_LubeTile_BuildGrid(source, &grid)) << "no whole tile fits";
    // 1e9 / 32 is over 31 million tiles each way; the cap on each axis keeps the grid's memory
    // bounded.
    source.width = source.height = 1e9f;
    ASSERT_TRUE(xk_LubeTile_BuildGrid(source, &grid));
    EXPECT_EQ(grid.columns, 2 * kMaxTileCount);
    EXPECT_EQ(grid.rows, 2 * kMaxTileCount);
}

TEST(FrameGrid, CornersKeepTheirSizeAtAnyBoxSize)
{
    float columns[4], rows[4];
    // The cuts are 16 / 64 = 0.25 from either side, at 0.25 and 0.75.
    xk_LubeFrame_Fractions(16, 16, 64, 64, columns, rows);
    const float quarters[4] = {0, 0.25f, 0.75f, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(columns[i], quarters[i]);
        EXPECT_EQ(rows[i], quarters[i]);
    }
    const float uv[4] = {0, 0, 1, 1};
    LubeFrameGrid grid;
    // The corners keep 16 units and the middle stretches: 200 - 16 = 184 across and 100 - 16 = 84
    // down.
    xk_LubeFrame_BuildGrid(200, 100, 16, 16, columns, rows, uv, &grid);
    const float lines[4] = {0, 16, 184, 200}, rowLines[4] = {0, 16, 84, 100};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(grid.positions[i].x, lines[i]);
        // Four vertices make a row, so i * 4 walks down the left edge.
        EXPECT_EQ(grid.positions[i * 4].y, rowLines[i]);
        EXPECT_EQ(grid.textureCoords[i].x, quarters[i]);
    }

    // Two 16-unit corners need 32, more than 20, so both cuts meet at 10 and the middle has no
    // width. The texture cut stays at 0.25, which squeezes the corners rather than cropping them.
    xk_LubeFrame_BuildGrid(20, 100, 16, 16, columns, rows, uv, &grid);
    EXPECT_EQ(grid.positions[1].x, 10.0f) << "a narrow box shares its width between the corners";
    EXPECT_EQ(grid.positions[2].x, 10.0f);
    EXPECT_EQ(grid.textureCoords[1].x, 0.25f);

    // Dividing 16 by an image size of 0 has no usable result, so the cuts fall back to the outer
    // edges, 0 and 1.
    xk_LubeFrame_Fractions(16, 16, 0, 0, columns, rows);
    EXPECT_EQ(columns[1], 0.0f) << "an image that did not load has no cut";
    EXPECT_EQ(rows[2], 1.0f);
}

}  // namespace

}  // namespace XK::Test
