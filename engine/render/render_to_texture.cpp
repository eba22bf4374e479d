// The glow's blur pass.
#include "engine/render/render_to_texture.h"

#include "engine/materials/shaders/builtin_pixel_shaders.h"
#include "engine/materials/shaders/screen_shaders.h"
#include "engine/render/device_helpers.h"
#include "engine/render/draw_layer.h"
#include "engine/render/glow_setup.h"
#include "engine/render/render_device.h"
#include "engine/render/render_targets.h"
#include "engine/render/state_cache.h"

namespace XK {
namespace {

constexpr uint32_t kTapStages = 8;

// The test runs before the decrement, so the unsigned counter covers stages 7 to 0 and stops
// without wrapping. Clamping makes taps beyond the border repeat the edge texels instead of
// fetching from the opposite side.
void BindSource(GpuTexture texture) {
  for (uint32_t stage = kTapStages; stage-- > 0;) {
    xk_SetSamplerState(stage, GpuSamplerState::AddressU, uint32_t(GpuAddress::Clamp));
    xk_SetSamplerState(stage, GpuSamplerState::AddressV, uint32_t(GpuAddress::Clamp));
    xk_SetSamplerState(stage, GpuSamplerState::MipFilter, uint32_t(GpuFilter::None));
    xk_SetSamplerState(stage, GpuSamplerState::MinFilter, uint32_t(GpuFilter::Linear));
    xk_SetSamplerState(stage, GpuSamplerState::MagFilter, uint32_t(GpuFilter::Linear));
    xk_SetDeviceTextureCached(stage, texture);
  }
}

// True when the target is the destination's own top level, so the pass leaves nothing to copy.
bool DrawsIntoTexture(GpuSurface target, GpuTexture destination) {
  // Without a device or a level the answer is false, which sends the caller on to the copy.
  IGpuDevice* device = xk_Render_Device();
  GpuSurface level;
  return device && device->GetSurfaceLevel(destination, GpuCubeFace::PositiveX, 0, &level) == kGpuOk &&
         level.id == target.id;
}

}  // namespace

int xk_RenderToTexturePass(GpuSurface target, GpuTexture texture, GpuTexture destination, bool halfSize,
                           int shaderChoice, int direction) {
  // Half size adds 2 and the vertical direction adds 1, so full-size horizontal is quad 0 and
  // half-size vertical is quad 3.
  return xk_RenderToTextureQuadPass(target, texture, destination, (halfSize ? 2 : 0) + (direction ? 1 : 0),
                                    shaderChoice);
}

int xk_RenderToTextureQuadPass(GpuSurface target, GpuTexture texture, GpuTexture destination, int quadIndex,
                               int shaderChoice) {
  xkVertexBuffer* quad = xk_Glow_Quad(quadIndex);
  // Checked before any device state is changed.
  if (!target.id || !quad) return kGpuErrorInvalidCall;
  xk_SetRenderTargets(target, {});
  xk_RenderState_Reset2D();
  // Set after the 2D reset so that the reset cannot undo it; with blending off the pass replaces
  // the target's old picture.
  xk_RenderState_Set(GpuRenderState::AlphaBlendEnable, 0);
  BindSource(texture);
  xk_SetBuiltInPixelShader(shaderChoice ? XK_PS_FILTER8_MASKED : XK_PS_FILTER8);
  xk_SetQuadVertexShader();
  if (const int result = xk_DrawFullScreenQuad(quad)) return result;
  if (DrawsIntoTexture(target, destination)) return 0;
  // Only the destination is passed, so the copy relies on the target still being the one bound
  // above.
  return xk_CopyRenderTargetToTexture(destination) ? 0 : kGpuErrorInvalidCall;
}

}  // namespace XK
