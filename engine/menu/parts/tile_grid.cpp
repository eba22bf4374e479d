/*
 * Cuts a box into a grid of textured quads, given the size of an image and a texture rectangle
 * within it. xk_LubeTile_BuildGrid first settles how many tiles fit each way, then sizes the
 * vertex arrays and has PutQuad write one quad per tile. With an alignment set, the first or last
 * slot along one axis shows the whole image. The counts must be final before the arrays are sized,
 * because every vertex index depends on the column count.
 */
#include "engine/menu/parts/tile_grid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace XK {

namespace {

// Counts whole tiles only: 100 / 30 gives 3. The absolute value keeps a negative tile size, from
// reversed texture coordinates, countable. The cap is applied while still in float, so a huge
// quotient never reaches the int conversion.
int Repeats(float length, float tile)
{
    return int(std::min(std::fabs(std::trunc(length / tile)), float(kMaxTileCount)));
}

// Count across an end: the end itself and the tiles after it.
int RepeatsAfterEnd(float length, float end, float tile)
{
    // With length 100, end 40 and tile 20 this is 1 + 60 / 20 = 4. An end that fills or exceeds
    // the box still counts as 1.
    return length - end > 0.0f ? std::min(1 + Repeats(length - end, tile), kMaxTileCount) : 1;
}

struct Range {
    float from, to;
};

void PutQuad(LubeTileGrid* grid, int r, int c, Range x, Range y, Range u, Range v)
{
    const int stride = grid->columns;
    // Each tile row takes two vertex rows. With 3 tile columns the stride is 6, so tile (1, 2)
    // starts at 2 * 6 + 4 = 16 and its lower pair at 22.
    const int top = 2 * r * stride + 2 * c;
    const int bottom = top + stride;
    grid->positions[std::size_t(top)] = {x.from, y.from};
    grid->positions[std::size_t(top + 1)] = {x.to, y.from};
    grid->positions[std::size_t(bottom)] = {x.from, y.to};
    grid->positions[std::size_t(bottom + 1)] = {x.to, y.to};
    grid->textureCoords[std::size_t(top)] = {u.from, v.from};
    grid->textureCoords[std::size_t(top + 1)] = {u.to, v.from};
    grid->textureCoords[std::size_t(bottom)] = {u.from, v.to};
    grid->textureCoords[std::size_t(bottom + 1)] = {u.to, v.to};
}

}  // namespace

bool xk_LubeTile_BuildGrid(const LubeTileSource& s, LubeTileGrid* grid)
{
    *grid = LubeTileGrid{};
    const float iw = float(s.imageWidth), ih = float(s.imageHeight);
    // The tile size in pixels: u from 0.25 to 0.75 of a 64 pixel image gives 32. An image without
    // width or height also ends up as zero here and is refused before any division.
    const float tw = (s.uv[2] - s.uv[0]) * iw;
    const float th = (s.uv[3] - s.uv[1]) * ih;
    if (tw == 0.0f || th == 0.0f)
        return false;
    const int alignment = s.alignment >= kTileNone && s.alignment <= kTileBottom ? s.alignment : kTileNone;
    const bool endAcross = alignment == kTileLeft || alignment == kTileRight;
    const bool endDown = alignment == kTileTop || alignment == kTileBottom;
    const int columns = endAcross ? RepeatsAfterEnd(s.width, iw, tw) : Repeats(s.width, tw);
    const int rows = endDown ? RepeatsAfterEnd(s.height, ih, th) : Repeats(s.height, th);
    if (columns == 0 || rows == 0)
        return false;
    grid->rows = 2 * rows;
    grid->columns = 2 * columns;
    grid->positions.resize(std::size_t(grid->rows * grid->columns));
    grid->textureCoords.resize(grid->positions.size());

    const bool flipX = s.flags & kTileFlipX, flipY = s.flags & kTileFlipY;
    auto orient = [](Range range, bool flip) { return flip ? Range{range.to, range.from} : range; };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Tiles after a left or top end must start where the end stops. With an image of 40
            // and tiles of 20 the shift is 20, so tile 1 starts at 20 + 20 = 40.
            const float ox = alignment == kTileLeft && c > 0 ? iw - tw : 0.0f;
            const float oy = alignment == kTileTop && r > 0 ? ih - th : 0.0f;
            Range x{c * tw + ox, (c + 1) * tw + ox}, y{r * th + oy, (r + 1) * th + oy};
            Range u{s.uv[0], s.uv[2]}, v{s.uv[1], s.uv[3]};
            // The end slot spans the full image instead of one tile. At the right it starts at c *
            // tw, directly after the tiles before it, so it needs no shift.
            if ((alignment == kTileLeft && c == 0) || (alignment == kTileRight && c == columns - 1)) {
                x = {c * tw, c * tw + iw};
                u = {0.0f, 1.0f};
            }
            if ((alignment == kTileTop && r == 0) || (alignment == kTileBottom && r == rows - 1)) {
                y = {r * th, r * th + ih};
                v = {0.0f, 1.0f};
            }
            // A flip swaps texture coordinates only; the quads keep their places, so an end stays
            // on its side.
            PutQuad(grid, r, c, x, y, orient(u, flipX), orient(v, flipY));
        }
    return true;
}

}  // namespace XK
