#pragma once
// One full-screen blur pass of the glow: the source texture on all eight stages, sampled through
// the eight tap pairs of a glow tap quad (glow_setup.h) into a target surface, whose picture is
// then copied into the destination texture, unless the target is the destination's own top level
// (then the pass drew straight into it and no copy is needed).
//
// Main thread, render lock held.

#include "platform/gpu/gpu_types.h"

namespace XK {

// halfSize picks the half-size tap quads, direction the vertical (1) or horizontal (0) one and
// shaderChoice the masked filter (1: the taps are weighed by the source's glow mask in alpha) or
// the plain one (0). 0, or the error that stopped the pass (nothing is copied then).
int xk_RenderToTexturePass(GpuSurface target, GpuTexture texture, GpuTexture destination, bool halfSize,
                           int shaderChoice, int direction);
// The same through the glow tap quad of that index (xk_Glow_Quad).
int xk_RenderToTextureQuadPass(GpuSurface target, GpuTexture texture, GpuTexture destination, int quadIndex,
                               int shaderChoice);

}  // namespace XK
