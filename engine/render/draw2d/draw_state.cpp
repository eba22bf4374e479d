// The global 2D drawing state and the scale-and-turn point transform.
#include "engine/render/draw2d/draw_state.h"

#include "engine/foundation/log/log.h"
#include "engine/foundation/system/window.h"
#include "engine/maths/scalar.h"

namespace XK {
namespace {

// Holds the settings that new 2D commands inherit, and scales and turns points for the shapes.
// Setters only store values in one static instance; xk_DrawList_AllocCommand reads them when a
// command is queued, so a setting must be made before the commands it is meant for. Scale and
// rotation are not copied into commands: they act on coordinates through xk_Draw2D_ScaleRotate.
struct DrawState {
  Viewport* viewport = nullptr;
  int32_t filtering = 0;
  int32_t addressU = 1, addressV = 1;
  int32_t pixelShader = 0;
  float scaleX = 1.0f, scaleY = 1.0f;
  float rotation = 0.0f, sine = 0.0f, cosine = 1.0f;
  bool enabled = true;
};

DrawState& State() {
  static DrawState state;
  return state;
}

void FollowRenderEnabled(bool enabled) {
  xk_Draw2D_SetEnabled(enabled);
  xk_Log_Printf("RENDER: [2d] drawing %s with the window's frames", enabled ? "on" : "off");
}

}  // namespace

void xk_Draw2D_SetViewport(Viewport* viewport) { State().viewport = viewport; }
Viewport* xk_Draw2D_GetViewport() { return State().viewport; }

int32_t xk_Draw2D_SetTarget(int32_t flag) {
  const int32_t previous = State().filtering;
  State().filtering = flag;
  // The old flag lets a caller restore it after drawing.
  return previous;
}
int32_t xk_Draw2D_GetFiltering() { return State().filtering; }
void xk_Draw2D_SetAddressU(int32_t mode) { State().addressU = mode; }
int32_t xk_Draw2D_GetAddressU() { return State().addressU; }
void xk_Draw2D_SetAddressV(int32_t mode) { State().addressV = mode; }
int32_t xk_Draw2D_GetAddressV() { return State().addressV; }
void xk_Draw2D_SetPixelShader(int32_t number) { State().pixelShader = number; }
int32_t xk_Draw2D_GetPixelShader() { return State().pixelShader; }

void xk_Draw2D_SetRotation(float degrees) {
  DrawState& s = State();
  s.rotation = degrees;
  // Sine and cosine are kept with the angle so that transforming a point needs no trigonometry;
  // the three must change together.
  s.sine = xk_SinDeg(degrees);
  s.cosine = xk_CosDeg(degrees);
}
float xk_Draw2D_GetRotation() { return State().rotation; }

void xk_Draw2D_SetScale(float x, float y) {
  State().scaleX = x;
  State().scaleY = y;
}
float xk_Draw2D_ScaleX() { return State().scaleX; }
float xk_Draw2D_ScaleY() { return State().scaleY; }
void xk_Draw2D_SetEnabled(bool enabled) { State().enabled = enabled; }
bool xk_Draw2D_IsEnabled() { return State().enabled; }
// Also drops the viewport and turns drawing back on.
void xk_Draw2D_ResetState() { State() = DrawState{}; }

void xk_Draw2D_FollowWindow() {
  // The current hooks are read, changed in one field and written back, so the others survive.
  WindowHooks hooks = xk_Window_GetHooks();
  hooks.renderEnabled = FollowRenderEnabled;
  xk_Window_SetHooks(&hooks);
  // Takes over the present value, without waiting for the hook's first call.
  xk_Draw2D_SetEnabled(xk_Window_IsRenderEnabled());
}

void xk_Draw2D_ScaleRotate(float& x, float& y) {
  const DrawState& s = State();
  x *= s.scaleX;
  y *= s.scaleY;
  if (s.rotation != 0.0f) {
    // Scaling comes first. With scale (2, 1) and 90 degrees, (3, 0) becomes (6, 0), then (0, 6).
    // rx holds the new x because y still needs the old one.
    const float rx = x * s.cosine - y * s.sine;
    y = y * s.cosine + x * s.sine;
    x = rx;
  }
}

}  // namespace XK
