// The centred point transform, about the current 2D viewport or the screen.
#include "engine/render/display.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/viewport.h"

namespace XK {

void xk_Draw2D_ViewSize(float* width, float* height) {
  if (const Viewport* v = xk_Draw2D_GetViewport()) {
    *width = float(v->width);
    *height = float(v->height);
  } else {
    *width = float(xk_Display().renderWidth);
    *height = float(xk_Display().renderHeight);
  }
}

void xk_Draw2D_ToCentred(float& x, float& y) {
  float width, height;
  xk_Draw2D_ViewSize(&width, &height);
  const float cx = width * 0.5f, cy = height * 0.5f;
  x -= cx;
  y -= cy;
  xk_Draw2D_ScaleRotate(x, y);
  x += cx;
  y += cy;
}

}  // namespace XK
