#pragma once
// Binding colour targets and depth-stencil surfaces: the current pair is kept and compared
// before every bind, every texture is unbound first (a texture may not stay bound while it is
// the target), and the screen constant c3 follows the target's size. Also the depth-surface
// cache by size and multisample settings, the dummy colour targets of depth-only rendering,
// the start and end of back-buffer rendering and the screen-sized helper targets.
//
// Main thread or a render task, under the render lock.

#include <cstdint>

#include "platform/gpu/gpu_types.h"

struct xkImage;

namespace XK {

struct xkDynamicVB;
struct xkVertexBuffer;

// A begin operation's record, freed by xk_EndTargetRendering. depthImage marks a shadow map
// drawn as a depth texture (its bias states are reset at the end).
struct RenderingState {
  GpuSurface target;
  bool depthImage;
};

void xk_SetRenderTarget(uint32_t index, GpuSurface surface);
void xk_SetDepthStencilTarget(GpuSurface surface);
// None as colour means the back buffer and its depth surface. True.
bool xk_SetRenderTargets(GpuSurface colour, GpuSurface depth);
GpuSurface xk_CurrentColourTarget();
GpuSurface xk_CurrentDepthTarget();
// An image as the colour target: null means the saved back buffer; anything but a render-target
// image with its surface is refused (false).
bool xk_SetColourTarget(::xkImage* image);
// An image as the depth surface: null means the saved depth surface; only depth images count.
bool xk_SetDepthTarget(::xkImage* image);

struct Multisample {
  uint32_t type, quality;
};
// The first cached D24S8 surface at least as large with the same multisample settings, else
// a new one; none when the device refuses.
GpuSurface xk_GetDepthSurfaceForSize(uint32_t width, uint32_t height, Multisample multisample);
uint32_t xk_DepthSurfaceCache_Count();
void xk_DepthSurfaceCache_Release();
// A colour target of at least that size for depth-only drawing (the NULL format when the
// device has it).
GpuSurface xk_GetDummyRenderTarget(uint32_t width, uint32_t height);

RenderingState* xk_BeginBackBufferRendering();
void xk_EndTargetRendering(RenderingState* state);
// Copies render target 0 into level 0 of the texture with a linear filter.
bool xk_CopyRenderTargetToTexture(GpuTexture texture);
// The same into a texture image's top-level surface.
bool xk_CopyRenderTargetToTexture(::xkImage* image);
// Copies render target 0 into a colour surface, scaled to its size with a linear filter.
bool xk_CopyRenderTargetToSurface(GpuSurface surface);

// The saved back-buffer pair: taken on first use and after a reset, forgotten before one.
void xk_RenderTargets_TakeSaved();
void xk_RenderTargets_ReleaseSaved();

// The screen-sized helper targets of post-processing: the glow's half-size copy of the back
// buffer (each texel the mean of four screen pixels, so a glowing line one pixel thick still
// counts) and two quarter-size textures for its passes, whose soft result loses nothing at that
// size while a software rasteriser fills a sixteenth of the pixels. The blur passes draw straight
// into the textures' top levels.
struct ScreenTargets {
  GpuTexture half;
  GpuTexture quarter[2];
  GpuSurface halfLevel, quarterLevel[2];  // level 0 of each
  xkVertexBuffer* quad;
  uint32_t halfWidth, halfHeight, quarterWidth, quarterHeight;
};
const ScreenTargets& xk_ScreenTargets();
// Asked for by the glow-allowed bit (glow_setup.h).
bool xk_ScreenTargets_Requested();
bool xk_ScreenTargets_Exist();
void xk_Display_CreateScreenTargets();
void xk_Display_ReleaseVolatileResources();

}  // namespace XK
