// Vertex strips: polygons, serpentine grids and nine-patches.
#include <cmath>

#include "engine/foundation/core/error.h"
#include "engine/images/image.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/draw2d/shapes.h"
#include "engine/render/draw2d/shapes_local.h"

namespace XK {

// Vertices are reserved before the command, so a refused reservation leaves no command in the
// list.
DrawCommand* xk_Draw2D_TakeRun(int32_t count, xkImage* image, int32_t blendMode, uint32_t colour, DrawVertex** vertices) {
  const int32_t first = xk_DrawList_ReserveVertices(count);
  if (first < 0) return nullptr;
  DrawCommand* c = xk_DrawList_AllocCommand();
  if (!c) return nullptr;
  c->kind = XK_DRAW_VERTEX_RUN;
  c->blendMode = blendMode;
  c->translucent = colour >> 24 != 0xFF;
  xk_DrawList_HoldImage(c, image);
  c->data.run = {first, count, count >= 3 ? count - 2 : 0};
  *vertices = xk_DrawList_Vertices() + first;
  // Each vertex starts with the run's colour and zeros elsewhere, so callers write only what
  // differs. The ribbon reads its colour back from vertex 0, and a polygon without texture
  // coordinates relies on the zeros.
  for (int32_t i = 0; i < count; ++i) (*vertices)[i] = {0.0f, 0.0f, 0.0f, colour, 0.0f, 0.0f};
  return c;
}

int xk_Draw2D_Polygon(xkImage* image, const xkV2* positions, const xkV2* textureCoords, int32_t count,
                      uint32_t colour, int32_t blendMode) {
  DrawVertex* v = nullptr;
  if (!xk_Draw2D_TakeRun(count, image, blendMode, colour, &v)) return xk_SetLastError(ERR_OUT_OF_MEMORY);
  for (int32_t i = 0; i < count; ++i) {
    v[i].x = positions[i].x;
    v[i].y = positions[i].y;
    if (textureCoords) {
      v[i].u = textureCoords[i].x;
      v[i].v = textureCoords[i].y;
    }
  }
  return 0;
}

int xk_Draw2D_Frame(int32_t rows, const xkV2* positions, const xkV2* textureCoords, int32_t columns, uint32_t colour,
                    int32_t blendMode, xkImage* image) {
  if (rows < 2 || columns < 1) return 0;
  // One opening point, then 2 x columns - 1 points for each band between two rows. Three rows of
  // four columns give 1 + 2 x 7 = 15, the same as 3 + 6 x 2. This must match the number of Put
  // calls below, which do not check the range.
  const int32_t count = rows + (2 * columns - 2) * (rows - 1);
  DrawVertex* v = nullptr;
  if (!xk_Draw2D_TakeRun(count, image, blendMode, colour, &v)) return xk_SetLastError(ERR_OUT_OF_MEMORY);
  const xkV2 ratio = xk_Image_PaddingRatio(image);
  const float du = image ? 0.5f / float(image->width) : 0.0f, dv = image ? 0.5f / float(image->height) : 0.0f;
  int32_t n = 0;
  const auto Put = [&](int32_t row, int32_t column) {
    const int32_t i = row * columns + column;
    v[n].x = positions[i].x;
    v[n].y = positions[i].y;
    const xkV2 t = textureCoords ? textureCoords[i] : xkV2{0.0f, 0.0f};
    v[n].u = (t.x + du) * ratio.x;
    v[n].v = (t.y + dv) * ratio.y;
    ++n;
  };
  Put(0, 0);
  for (int32_t band = 0; band + 1 < rows; ++band) {
    // Even bands run left to right and odd ones back. A band ends on its lower row, which is the
    // upper row of the next, so the strip goes on without a repeated vertex at the turn. Three
    // rows of two columns visit points 0, 2, 1, 3, 5, 2, 4.
    const bool forward = band % 2 == 0;
    const int32_t start = forward ? 0 : columns - 1, step = forward ? 1 : -1;
    Put(band + 1, start);
    for (int32_t k = 1; k < columns; ++k) {
      Put(band, start + k * step);
      Put(band + 1, start + k * step);
    }
  }
  return 0;
}

// Draws three strips, one for each horizontal band, every one of them a command with its own image
// reference. A strip has a top and a bottom vertex on each of the four column lines, which makes
// six triangles.
int xk_Draw2D_ImageRect(float x, float y, float w, float h, xkImage* image, float left, float top, float right,
                        float bottom, float textureLeft, float textureTop, float textureRight, float textureBottom,
                        uint32_t colour) {
  if (w == 0.0f || h == 0.0f || !image) return 0;
  x = std::round(x);
  y = std::round(y);
  xk_Draw2D_ToCentred(x, y);
  xk_Draw2D_ScaleRotate(w, h);
  // A negative size is turned round so that the same area is covered without mirroring: x = 100, w
  // = -40 becomes x = 60, w = 40. This follows the scaling, which may itself change the sign.
  if (w < 0.0f) {
    w = -w;
    x -= w;
  }
  if (h < 0.0f) {
    h = -h;
    y -= h;
  }
  const float iw = float(image->width), ih = float(image->height);
  // The borders are used as back-buffer pixels, without the scale that x, y, w and h went through,
  // so corners keep their size.
  const float xs[4] = {x, x + left, x + w - right, x + w}, ys[4] = {y, y + top, y + h - bottom, y + h};
  const float us[4] = {0.5f / iw, (textureLeft + 0.5f) / iw, (iw - textureRight + 0.5f) / iw, (iw + 0.5f) / iw};
  const float vs[4] = {0.5f / ih, (textureTop + 0.5f) / ih, (ih - textureBottom + 0.5f) / ih, (ih + 0.5f) / ih};
  for (int band = 0; band < 3; ++band) {
    DrawVertex* v = nullptr;
    if (!xk_Draw2D_TakeRun(8, image, 0, colour, &v)) return xk_SetLastError(ERR_OUT_OF_MEMORY);
    for (int column = 0; column < 4; ++column) {
      for (int edge = 0; edge < 2; ++edge) {
        DrawVertex& out = v[column * 2 + edge];
        out.x = xs[column];
        out.y = ys[band + edge];
        out.u = us[column];
        out.v = vs[band + edge];
      }
    }
  }
  return 0;
}

}  // namespace XK
