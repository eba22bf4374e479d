// The per-frame 2D state preparations and the full-screen viewport.
#include "engine/render/draw2d/frame_state.h"

#include "engine/render/device_helpers.h"
#include "engine/render/display.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/render_device.h"
#include "engine/render/shader_state.h"
#include "engine/render/state_cache.h"

namespace XK {
namespace {

// Puts the device into the state 2D drawing expects, through the cached state setters.
// xk_DrawList_BeginFrame applies a base from the global 2D settings, then xk_DrawList_SetupState
// overrides part of it, so their order matters. The stage helpers are shared with the execution of
// single commands, which sets most of these states again. xk_SetFullScreenViewport also supplies
// the constant that the 2D vertex programs use to turn pixels into clip space.
uint32_t Address(int32_t mode) { return mode == -1 ? uint32_t(GpuAddress::Wrap) : uint32_t(mode); }
uint32_t Filter(int32_t filtering) { return uint32_t(filtering ? GpuFilter::Linear : GpuFilter::Point); }
void Set(GpuRenderState state, uint32_t value) { xk_RenderState_Set(state, value); }
void Set(GpuRenderState state, GpuCompare value) { xk_RenderState_Set(state, uint32_t(value)); }
void Sampler(uint32_t stage, GpuSamplerState state, uint32_t value) { xk_SetSamplerState(stage, state, value); }

}  // namespace

void xk_ShaderState_Set2D(uint16_t alsoClear) {
  uint16_t& word = xk_ShaderStateWord();
  // The accessor returns a reference, so this changes the shared word itself. With alsoClear
  // 0x2000, 0x2013 becomes 0x0015: bit 0x2000 and the low four bits are cleared, then 0x5 is set.
  word = uint16_t((word & ~(0xF | alsoClear)) | 0x5);
}

void xk_Draw2D_ApplyAddress(uint32_t stage, int32_t addressU, int32_t addressV) {
  Sampler(stage, GpuSamplerState::AddressU, Address(addressU));
  Sampler(stage, GpuSamplerState::AddressV, Address(addressV));
}

void xk_Draw2D_ApplyFiltering(uint32_t stage, int32_t filtering) {
  Sampler(stage, GpuSamplerState::MinFilter, Filter(filtering));
  Sampler(stage, GpuSamplerState::MagFilter, Filter(filtering));
}

void xk_DrawList_BeginFrame() {
  using enum GpuRenderState;
  const bool depthOnly = xk_RenderOverrides().depthOnly;
  xk_Draw2D_ApplyAddress(0, xk_Draw2D_GetAddressU(), xk_Draw2D_GetAddressV());
  Set(AlphaBlendEnable, depthOnly ? 0 : 1);
  Set(AlphaTestEnable, 1);
  Set(AlphaFunc, GpuCompare::Greater);
  Set(SeparateAlphaBlendEnable, 1);
  Set(SrcBlendAlpha, uint32_t(GpuBlend::One));
  Set(DestBlendAlpha, uint32_t(GpuBlend::One));
  Set(BlendOpAlpha, uint32_t(GpuBlendOp::Add));
  Set(ColorWriteEnable, 0xF);
  xk_Draw2D_ApplyFiltering(0, xk_Draw2D_GetFiltering());
  Sampler(0, GpuSamplerState::MipFilter, uint32_t(GpuFilter::None));
  Set(FillMode, uint32_t(GpuFill::Solid));
  xk_SetDepthStates(1, 1, uint32_t(GpuCompare::LessEqual));
  Set(CullMode, uint32_t(GpuCull::None));
  xk_ShaderState_Set2D(0x2000);
}

// Where a state is set twice, the later call wins: stage 0 ends up clamped and linear with point
// mip filtering, whatever the global filtering flag says.
void xk_DrawList_SetupState() {
  using enum GpuRenderState;
  // Leaves alpha unwritten until a command sets the mask to 0xF.
  Set(ColorWriteEnable, 0x7);
  xk_Draw2D_ApplyFiltering(0, xk_Draw2D_GetFiltering());
  Sampler(0, GpuSamplerState::MipFilter, uint32_t(GpuFilter::None));
  Set(CullMode, uint32_t(GpuCull::None));
  xk_SetDepthStates(0, 0, uint32_t(GpuCompare::LessEqual));
  xk_ShaderState_Set2D(0);
  Set(AlphaBlendEnable, xk_RenderOverrides().depthOnly ? 0 : 1);
  Set(AlphaTestEnable, 0);
  xk_Draw2D_ApplyAddress(0, int32_t(GpuAddress::Clamp), int32_t(GpuAddress::Clamp));
  xk_Draw2D_ApplyFiltering(0, 1);
  Sampler(0, GpuSamplerState::MipFilter, uint32_t(GpuFilter::Point));
}

void xk_SetFullScreenViewport() {
  IGpuDevice* device = xk_Render_Device();
  if (!device) return;
  uint32_t width = 0, height = 0;
  GpuFormat format;
  // Falls back to the display's render size when the query fails or a side is zero, which the
  // divisions below could not take.
  if (device->GetSurfaceDesc(device->GetBackBuffer(), &width, &height, &format) != kGpuOk || !width || !height) {
    width = uint32_t(xk_Display().renderWidth);
    height = uint32_t(xk_Display().renderHeight);
  }
  xk_SetViewportRect(0, 0, int32_t(width), int32_t(height));
  // At 1280 by 720 the factors are 0.0015625 and about 0.00278, so x = 640 maps to 640 * 0.0015625
  // - 1 = 0, the middle of the screen.
  const float screen[4] = {2.0f / float(width), 2.0f / float(height), -0.5f, 1.0f};
  xk_SetGlobalVSConstant(kVsScreen, screen);
}

}  // namespace XK
