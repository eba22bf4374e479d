#pragma once
// Fast paths for many textured quads: the sprite batch (rotated sprites written straight into a
// dynamic buffer and queued as one draw command), the screen blit of a texture at its own size,
// and the quad list of a quad block array (quad_block_array.h). Main thread; the blit and the
// quad list draw under the render lock held by their callers.

#include <cstdint>

#include "engine/maths/types.h"

struct xkImage;

namespace XK {

class Lump;

// One quad of a quad block array.
struct QuadBlockQuad {
  float x, y, z;             // centre
  uint32_t flags;            // bit 0 visible; bit 1 four corner colours
  float width, height;       // full sizes
  uint32_t colour;           // all corners without bit 1
  uint32_t alpha;            // low byte: the quad's alpha
  uint32_t cornerColours[4]; // (-w/2, +h/2), (+w/2, +h/2), (+w/2, -h/2), (-w/2, -h/2)
};

inline constexpr int32_t kQuadListBatch = 4096;

// transform: six floats (x' = t0 x + t2 y + t4, y' = t1 x + t3 y + t5) or null.
void xk_QuadBatch_Begin(const float* transform, int32_t quadCount, xkImage* image);
// imageSize: the image's width and height; the image is a strip of frames frameWidth wide.
void xk_QuadBatch_AddSprite(const int16_t imageSize[2], xkV2 position, uint32_t colour, float size, float angle,
                            int32_t frame, int32_t frameWidth);
// Queues the batch as one draw command (dropped when none can be taken). Returns 0.
int xk_QuadBatch_End();

// Draws a texture at (x, y) with its own size: 0, 30 without a texture, 10 without a buffer or size.
int xk_Draw2D_FullScreenImage(float x, float y, xkImage* image, bool blend);
// Draws the visible quads of a quad block array lump in batches of at most 4096, in the lump's
// world space for the camera lump's view (corners spread along the camera's right and up axes);
// returns the draws made. Nothing without an array or a camera.
int32_t xk_QuadList_Draw(Lump* lump, Lump* camera);

}  // namespace XK
