#pragma once
// The global 2D drawing state that every new draw command copies, and the two point transforms
// the shapes put their positions and sizes through. Main thread; no lock.

#include <cstdint>

namespace XK {

struct Viewport;

void xk_Draw2D_SetViewport(Viewport* viewport);
Viewport* xk_Draw2D_GetViewport();
// Sets the filtering flag (0 point, otherwise bilinear); returns the previous one.
int32_t xk_Draw2D_SetTarget(int32_t flag);
int32_t xk_Draw2D_GetFiltering();
void xk_Draw2D_SetAddressU(int32_t mode);
int32_t xk_Draw2D_GetAddressU();
void xk_Draw2D_SetAddressV(int32_t mode);
int32_t xk_Draw2D_GetAddressV();
void xk_Draw2D_SetPixelShader(int32_t number);
int32_t xk_Draw2D_GetPixelShader();
void xk_Draw2D_SetRotation(float degrees);
float xk_Draw2D_GetRotation();
// The 2D scale the shapes and the text apply (1, 1 at start).
void xk_Draw2D_SetScale(float x, float y);
float xk_Draw2D_ScaleX();
float xk_Draw2D_ScaleY();
// The drawing-enabled flag of the window layer: while off no command is taken.
void xk_Draw2D_SetEnabled(bool enabled);
bool xk_Draw2D_IsEnabled();
// From now on the drawing-enabled flag follows the window's render-enabled flag: while frames
// are not drawn (a full-screen window without the focus) nothing queues commands whose vertex
// buffers the presents would hand out again before they are drawn. Called once the window's
// hooks are set up (the display start).
void xk_Draw2D_FollowWindow();
// Back to the start values (tests; display start).
void xk_Draw2D_ResetState();

// x, y scaled by the 2D scale, then turned by the 2D rotation.
void xk_Draw2D_ScaleRotate(float& x, float& y);
// The same about the centre of the current 2D viewport (or the screen).
void xk_Draw2D_ToCentred(float& x, float& y);
// Width and height of the current 2D viewport, or of the screen.
void xk_Draw2D_ViewSize(float* width, float* height);

}  // namespace XK
