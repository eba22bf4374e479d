/*
 * Works out the vertices of a nine-cell frame in two steps. The first turns a tile size in image
 * pixels into fractions of the image and needs redoing only when the image or tile size changes;
 * the second combines those fractions with a box size and a uv rectangle into positions and
 * texture coordinates. Neither keeps any state.
 */
#include "engine/menu/parts/frame_grid.h"

#include <algorithm>

namespace XK {

void xk_LubeFrame_Fractions(float tileX, float tileY, int imageWidth, int imageHeight, float columns[4],
                            float rows[4])
{
    // Avoids dividing by zero for an image without a size; the outer cells then cover no part of
    // the texture.
    if (imageWidth <= 0 || imageHeight <= 0) {
        const float none[4] = {0, 0, 1, 1};
        std::copy(none, none + 4, columns);
        std::copy(none, none + 4, rows);
        return;
    }
    const float iw = float(imageWidth), ih = float(imageHeight);
    // A 64 pixel wide image with 16 pixel tiles gives 0, 0.25, 0.75, 1.
    const float across[4] = {0, tileX / iw, (iw - tileX) / iw, 1};
    const float down[4] = {0, tileY / ih, (ih - tileY) / ih, 1};
    std::copy(across, across + 4, columns);
    std::copy(down, down + 4, rows);
}

void xk_LubeFrame_BuildGrid(float width, float height, float tileX, float tileY, const float columns[4],
                            const float rows[4], const float uv[4], LubeFrameGrid* grid)
{
    // Capping at half the box stops the inner lines from crossing: a width of 20 with 16 pixel
    // tiles gives 0, 10, 10, 20, a middle column of no width.
    const float bx = std::min(width / 2, tileX), by = std::min(height / 2, tileY);
    const float x[4] = {0, bx, width - bx, width};
    const float y[4] = {0, by, height - by, height};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // The fractions are mapped into the uv rectangle, so a frame can come from part of a
            // larger image: uv 0.5 to 1 with fraction 0.25 gives 0.625.
            grid->positions[r * 4 + c] = {x[c], y[r]};
            grid->textureCoords[r * 4 + c] = {uv[0] + (uv[2] - uv[0]) * columns[c], uv[1] + (uv[3] - uv[1]) * rows[r]};
        }
}

}  // namespace XK
