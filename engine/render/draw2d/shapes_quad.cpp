// Quads: axis-aligned, from four points, turned sprites, and the rectangle outline.
#include <cmath>

#include "engine/foundation/core/error.h"
#include "engine/foundation/system/system_info.h"
#include "engine/images/image.h"
#include "engine/maths/scalar.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/draw2d/shapes.h"

namespace XK {
namespace {

// The AND keeps a bit only when all four colours have it, so the top byte is 0xFF only if every
// alpha is.
bool AllOpaque(const uint32_t colours[4]) {
  return (colours[0] & colours[1] & colours[2] & colours[3]) >> 24 == 0xFF;
}

// Takes a command and fills in what the textured and plain quads share; positions and texture
// coordinates are left to the caller. Translucency follows the corner alphas alone, not the
// image's contents. Null means nothing was queued.
DrawCommand* TakeQuad(int32_t blendMode, xkImage* image, const uint32_t colours[4]) {
  DrawCommand* c = xk_DrawList_AllocCommand();
  if (!c) return nullptr;
  c->kind = XK_DRAW_QUAD;
  c->blendMode = blendMode;
  xk_DrawList_HoldImage(c, image);
  for (int i = 0; i < 4; ++i) c->data.quad.colour[i] = colours[i];
  c->translucent = AllOpaque(colours) ? 0 : 1;
  return c;
}

}  // namespace

// Scales texture coordinates so that 1 means the edge of the picture and not of its padding: a
// padded width of 100 gives 100 / 128 = 0.78125.
xkV2 xk_Image_PaddingRatio(const xkImage* image) {
  if (!image || !(image->stateFlags.load() & XK_IMAGE_STATE_PADDED)) return {1.0f, 1.0f};
  return {float(image->width) / float(xk_NextPowerOfTwo(image->width)),
          float(image->height) / float(xk_NextPowerOfTwo(image->height))};
}

int xk_Draw2D_Quad(float x, float y, float w, float h, int32_t blendMode, xkImage* image, const uint32_t colours[4],
                   const TextureRect* rect) {
  // A zero side is taken from the image, before the scale is applied, so the natural size is
  // scaled as well: 0 x 20 with a 64 x 32 image becomes 64 x 20. Without an image there is no size
  // to take and nothing is drawn.
  if (w == 0.0f || h == 0.0f) {
    if (!image) return 0;
    if (w == 0.0f) w = float(image->width);
    if (h == 0.0f) h = float(image->height);
  }
  xk_Draw2D_ToCentred(x, y);
  xk_Draw2D_ScaleRotate(w, h);
  DrawCommand* c = TakeQuad(blendMode, image, colours);
  if (!c) return 0;
  DrawQuadData& q = c->data.quad;
  // The half pixel comes off after scaling, so it stays half a back-buffer pixel at any scale.
  // With x = 10 and w = 4 after the transform, the quad spans 9.5 to 13.5.
  const float left = x - 0.5f, right = x + w - 0.5f, top = y - 0.5f, bottom = y + h - 0.5f;
  const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
  const xkV2 ratio = xk_Image_PaddingRatio(image);
  const TextureRect t = rect ? *rect : TextureRect{0.0f, 0.0f, 1.0f, 1.0f};
  const float us[4] = {t.uLeft, t.uRight, t.uRight, t.uLeft}, vs[4] = {t.vTop, t.vTop, t.vBottom, t.vBottom};
  for (int i = 0; i < 4; ++i) {
    q.x[i] = xs[i];
    q.y[i] = ys[i];
    q.u[i] = us[i] * ratio.x;
    q.v[i] = vs[i] * ratio.y;
  }
  return 0;
}

int xk_Draw2D_ColouredRect(uint32_t colour, int32_t blendMode, float x, float y, float w, float h, xkImage* image,
                           const TextureRect* rect) {
  const uint32_t colours[4] = {colour, colour, colour, colour};
  return xk_Draw2D_Quad(x, y, w, h, blendMode, image, colours, rect);
}

int xk_Draw2D_RectInt(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour, xkImage* image) {
  return xk_Draw2D_ColouredRect(colour, 0, float(x), float(y), float(w), float(h), image, nullptr);
}

int xk_Draw2D_Image(xkImage* image, const xkV2 points[4], const xkV2 texturePoints[4], const xkV2* maskPoints,
                    uint32_t colour, int32_t blendMode, xkImage* maskImage) {
  const uint32_t colours[4] = {colour, colour, colour, colour};
  DrawCommand* c = TakeQuad(blendMode, image, colours);
  if (!c) return 0;
  // As no reference is taken, the mask has to outlive the queued command.
  c->maskImage = maskImage;
  DrawQuadData& q = c->data.quad;
  // The points come as a grid, bottom-left before bottom-right, while a quad's corners run round
  // its edge, so the last two change places.
  static constexpr int kGridToCorner[4] = {0, 1, 3, 2};
  const xkV2 ratio = xk_Image_PaddingRatio(image), maskRatio = xk_Image_PaddingRatio(maskImage);
  // Without mask points the mask reuses the image's coordinates, but still scaled by its own
  // padding ratio.
  const xkV2* masks = maskPoints ? maskPoints : texturePoints;
  for (int corner = 0; corner < 4; ++corner) {
    const int i = kGridToCorner[corner];
    float px = points[i].x - 0.5f, py = points[i].y - 0.5f;
    xk_Draw2D_ToCentred(px, py);
    q.x[corner] = px;
    q.y[corner] = py;
    if (image) {
      q.u[corner] = texturePoints[i].x * ratio.x;
      q.v[corner] = texturePoints[i].y * ratio.y;
    }
    if (maskImage) {
      q.maskU[corner] = masks[i].x * maskRatio.x;
      q.maskV[corner] = masks[i].y * maskRatio.y;
    }
  }
  return 0;
}

// Builds the corners relative to the pivot, turns them and then moves them to (x, y), so the pivot
// is what lands on that position. The global rotation and scale are added to the sprite's own.
int xk_Draw2D_TexturedQuadUV(float x, float y, float scaleX, float scaleY, float angle, int32_t blendMode,
                             const int32_t* pivot, const float* source, uint32_t flags, const uint32_t colours[4],
                             xkImage* image) {
  if (!image) return xk_SetLastError(ERR_INVALID_PARAMETER);
  const bool snap = !(flags & 1);
  // Rounds down, so 10.7 becomes 10 and -0.5 becomes -1. It is applied to position, size and pivot
  // before the turn; the corners of a turned sprite may still be fractional.
  const auto Snap = [snap](float v) { return snap ? std::floor(v) : v; };
  angle += xk_Draw2D_GetRotation();
  xk_Draw2D_ToCentred(x, y);
  scaleX *= xk_Draw2D_ScaleX();
  scaleY *= xk_Draw2D_ScaleY();
  x = Snap(x);
  y = Snap(y);
  const float imageW = float(image->width), imageH = float(image->height);
  const float srcX = source ? source[0] : 0.0f, srcY = source ? source[1] : 0.0f;
  const float srcW = source ? source[2] : imageW, srcH = source ? source[3] : imageH;
  const float w = Snap(srcW * scaleX), h = Snap(srcH * scaleY);
  // A given pivot is in texels and is scaled with the sprite; the default is the middle of the
  // size already scaled. A negative scale makes size and default pivot negative together, which
  // mirrors the sprite in place.
  const float px = Snap(pivot ? float(pivot[0]) * scaleX : w * 0.5f);
  const float py = Snap(pivot ? float(pivot[1]) * scaleY : h * 0.5f);
  DrawCommand* c = TakeQuad(blendMode, image, colours);
  if (!c) return 0;
  DrawQuadData& q = c->data.quad;
  const float s = xk_SinDeg(angle), co = xk_CosDeg(angle);
  const float cx[4] = {-px, w - px, w - px, -px}, cy[4] = {-py, -py, h - py, h - py};
  const xkV2 ratio = xk_Image_PaddingRatio(image);
  const float u[4] = {srcX, srcX + srcW, srcX + srcW, srcX}, v[4] = {srcY, srcY, srcY + srcH, srcY + srcH};
  for (int i = 0; i < 4; ++i) {
    // With y running down, a positive angle turns clockwise on the screen: at 90 degrees the
    // corner (1, 0) goes to (0, 1).
    q.x[i] = cx[i] * co - cy[i] * s + x;
    q.y[i] = cx[i] * s + cy[i] * co + y;
    // Source coordinates are texels, so they are divided by the image size here, half a texel in:
    // texel 16 of an unpadded 64 wide image gives 16.5 / 64.
    q.u[i] = (u[i] * ratio.x + 0.5f) / imageW;
    q.v[i] = (v[i] * ratio.y + 0.5f) / imageH;
  }
  return 0;
}

int xk_Draw2D_TexturedRect(uint32_t colour, float x, float y, float scaleX, float scaleY, float angle,
                           int32_t blendMode, const int32_t* pivot, const float* source, uint32_t flags,
                           xkImage* image) {
  const uint32_t colours[4] = {colour, colour, colour, colour};
  return xk_Draw2D_TexturedQuadUV(x, y, scaleX, scaleY, angle, blendMode, pivot, source, flags, colours, image);
}

int xk_Draw2D_Rect(float x, float y, float w, float h) {
  if (w == 0.0f && h == 0.0f) return 0;
  xk_Draw2D_ToCentred(x, y);
  xk_Draw2D_ScaleRotate(w, h);
  DrawCommand* c = xk_DrawList_AllocCommand();
  if (!c) return 0;
  c->kind = XK_DRAW_RECT_OUTLINE;
  c->translucent = 1;
  // Left, right, top, bottom, with right and bottom naming the last pixel inside: x = 10 and w =
  // 11 give 10 and 20.
  c->data.outline = {x, x + w - 1.0f, y, y + h - 1.0f, 0xFFFF0000, 0xFFFF0000};
  return 0;
}

}  // namespace XK
