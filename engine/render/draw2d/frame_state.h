#pragma once
// The device state the 2D draw list starts from each frame, and the full-screen viewport.
// Render lock held.

#include <cstdint>

namespace XK {

// The two preparations every draw-list execution runs first, in this order.
void xk_DrawList_BeginFrame();
void xk_DrawList_SetupState();
// Viewport (0, 0, back-buffer size), depth 0 to 1, and the screen constant (2/w, 2/h, -0.5, 1).
void xk_SetFullScreenViewport();

// Sets the four low bits of the shader state word to 5 (bits 0x1, 0x4 on, 0x2, 0x8 off) and
// clears the extra bits given.
void xk_ShaderState_Set2D(uint16_t alsoClear);
// Stage 0 address modes from a 2D address value (-1 means wrap).
void xk_Draw2D_ApplyAddress(uint32_t stage, int32_t addressU, int32_t addressV);
// Minification and magnification of a stage: point for 0, else linear.
void xk_Draw2D_ApplyFiltering(uint32_t stage, int32_t filtering);

}  // namespace XK
