// The geometry of a frame part: a box cut into three columns and three rows (corners of fixed
// size, edges stretched along one axis, the centre along both), with the same cut applied to
// the images' texture coordinates, so a frame image keeps its corners at any box size.
//
// The grid is 4 x 4 vertices, row by row, in the part's own units (the caller transforms them),
// ready for xk_Draw2D_Frame.
#pragma once

#include "engine/maths/types.h"

namespace XK {

// Where the four lines of a tile size fall in an image, as fractions of it: (0, t / size,
// (size - t) / size, 1) across and down. An image of no size (not loaded) gives (0, 0, 1, 1).
void xk_LubeFrame_Fractions(float tileX, float tileY, int imageWidth, int imageHeight, float columns[4],
                            float rows[4]);

struct LubeFrameGrid {
    xkV2 positions[16];
    xkV2 textureCoords[16];
};

// The grid of a box w x h: the lines (0, b, w - b, w) with b the smaller of w / 2 and the tile
// size, and texture coordinates uv (u0, v0, u1, v1) cut at the fractions.
void xk_LubeFrame_BuildGrid(float width, float height, float tileX, float tileY, const float columns[4],
                            const float rows[4], const float uv[4], LubeFrameGrid* grid);

}  // namespace XK
