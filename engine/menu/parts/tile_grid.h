// The geometry of a tile part: its box filled with whole repeats of a rectangle of an image,
// optionally after the whole image drawn once at one end of the strip.
//
// The grid holds one quad of four vertices per tile, at grid positions (2r, 2c) top-left,
// (2r, 2c + 1) top-right, (2r + 1, 2c) bottom-left and (2r + 1, 2c + 1) bottom-right, in the
// part's own units (the caller transforms them), ready for xk_Draw2D_Frame.
#pragma once

#include "engine/maths/types.h"

#include <cstdint>
#include <vector>

namespace XK {

// Values of the script table "tile_alignment".
enum LubeTileAlignment : int { kTileNone = 0, kTileLeft = 1, kTileRight = 2, kTileTop = 3, kTileBottom = 4 };

// Tile part flags.
enum : std::uint8_t { kTileFlipX = 0x1, kTileFlipY = 0x2 };

// Most tile rows and columns of one drawing: a tile tiny against its box draws no more than this.
inline constexpr int kMaxTileCount = 64;

struct LubeTileGrid {
    int rows = 0;     // twice the tile rows
    int columns = 0;  // twice the tile columns
    std::vector<xkV2> positions;
    std::vector<xkV2> textureCoords;
};

struct LubeTileSource {
    float width = 0.0f;   // the box
    float height = 0.0f;
    int imageWidth = 0;   // the image, in pixels
    int imageHeight = 0;
    float uv[4] = {0, 0, 1, 1};  // the tile: u0, v0, u1, v1
    int alignment = kTileNone;   // another value counts as kTileNone
    std::uint8_t flags = 0;
};

// Builds the tiles of a drawing; false, with an empty grid, when there is nothing to draw (a tile
// or image of no width or height, or no whole tile fits).
bool xk_LubeTile_BuildGrid(const LubeTileSource& source, LubeTileGrid* grid);

}  // namespace XK
