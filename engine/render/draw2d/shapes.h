#pragma once
// 2D shapes: screen-space requests turned into draw commands. Screen coordinates are back-buffer
// pixels, x right and y down; colours packed ARGB. Positions go through xk_Draw2D_ToCentred and
// sizes through xk_Draw2D_ScaleRotate unless a shape takes its vertices as given. A shape given an
// image takes one reference on its root image for its command. Main thread.

#include <cstdint>

#include "engine/maths/types.h"

struct xkImage;

namespace XK {

struct Lump;

// Texture rectangle of the quads: uLeft, vTop, uRight, vBottom.
struct TextureRect {
  float uLeft, vTop, uRight, vBottom;
};

// Error code of a ribbon without points or image, or with a middle below 1 (no message text).
inline constexpr int kDraw2DErrorShape = 79;

// colours: top-left, top-right, bottom-right, bottom-left. Returns 0.
int xk_Draw2D_Quad(float x, float y, float w, float h, int32_t blendMode, xkImage* image, const uint32_t colours[4],
                   const TextureRect* rect);
int xk_Draw2D_ColouredRect(uint32_t colour, int32_t blendMode, float x, float y, float w, float h, xkImage* image,
                           const TextureRect* rect);
int xk_Draw2D_RectInt(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, xkImage* image);
// points and texture points as a 2 x 2 grid: top-left, top-right, bottom-left, bottom-right.
// The mask image is kept without a reference.
int xk_Draw2D_Image(xkImage* image, const xkV2 points[4], const xkV2 texturePoints[4], const xkV2* maskPoints,
                    uint32_t colour, int32_t blendMode, xkImage* maskImage);
// A turned sprite. pivot (texels) and source (x, y, w, h in texels) may be null; flags bit 0
// keeps fractional positions. 0, or 30 without an image.
int xk_Draw2D_TexturedQuadUV(float x, float y, float scaleX, float scaleY, float angle, int32_t blendMode,
                             const int32_t* pivot, const float* source, uint32_t flags, const uint32_t colours[4],
                             xkImage* image);
int xk_Draw2D_TexturedRect(uint32_t colour, float x, float y, float scaleX, float scaleY, float angle,
                           int32_t blendMode, const int32_t* pivot, const float* source, uint32_t flags,
                           xkImage* image);
// A triangle strip of count vertices as given. 0, or 14 while drawing is off.
int xk_Draw2D_Polygon(xkImage* image, const xkV2* positions, const xkV2* textureCoords, int32_t count,
                      uint32_t colour, int32_t blendMode);
// A grid of rows x columns points (row-major) drawn as one serpentine strip. 0, or 14.
int xk_Draw2D_Frame(int32_t rows, const xkV2* positions, const xkV2* textureCoords, int32_t columns, uint32_t colour,
                    int32_t blendMode, xkImage* image);
// A nine-patch: screen borders in pixels, texture borders in texels. 0, or 14.
int xk_Draw2D_ImageRect(float x, float y, float w, float h, xkImage* image, float left, float top, float right,
                        float bottom, float textureLeft, float textureTop, float textureRight, float textureBottom,
                        uint32_t colour);
// A ribbon along a polyline: start cap, middle and end cap in texel columns. 0, 79 or 14.
int xk_Draw2D_Shape(const xkV2* points, int32_t count, float width, uint32_t colour, int32_t blendMode,
                    xkImage* image, int32_t startCap, int32_t middle, int32_t endCap, float fill, float skew,
                    xkV2* endCentre);
// A red rectangle outline. Returns 0.
int xk_Draw2D_Rect(float x, float y, float w, float h);

// The joint offset of point i of a polyline (half width applied).
xkV2 xk_Draw2D_PolylineJoins(const xkV2* points, int32_t count, int32_t i, float halfWidth, float skew);

// Padding ratio of an image per axis: size / next power of two for padded images, else 1.
xkV2 xk_Image_PaddingRatio(const xkImage* image);

}  // namespace XK
