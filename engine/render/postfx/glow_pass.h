#pragma once
// The glow post-process: the finished back buffer is copied into the half-size screen helper
// texture, blurred by passes each drawn straight into its destination: the first (horizontal)
// into a quarter-size helper texture, weighing every tap by the back buffer's alpha (the glow
// mask), then the three vertical ones between the two quarter-size textures (render_targets.h),
// made as one pass where the merged taps hold the blur (glow_setup.h); then the result is added
// back onto the screen three times in the glow tint, in one draw that adds three times the tint
// where the device makes the program for it. The back buffer's alpha is never written.
//
// Main thread, render lock held (the frame's overlay pass).

#include "platform/gpu/gpu_types.h"

namespace XK {

void xk_Glow_Render();
// Adds the texture over the back buffer three times (blending one, one) in the glow tint, then
// runs the frame's 2D draw list unless it already ran.
void xk_Glow_Composite(GpuTexture texture);
// xk_Glow_Render when some world drew a glowing material and the render mode is 1.
void xk_Glow_RenderIfEnabled();

// The target pair xk_Glow_Render keeps to restore; none outside it.
struct GlowKeptTargets {
  GpuSurface colour, depth;
};
const GlowKeptTargets& xk_Glow_KeptTargets();

}  // namespace XK
