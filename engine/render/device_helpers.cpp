/*
 * Answers what the device can do and wraps small pieces of work on it. Each format question is put
 * to xk_CheckDeviceFormat through Cached and its answer kept; xk_GetShadowCaps gathers three of
 * them into one record. The Fetch4 pair shares a mask with one bit a sampler, set by the enable
 * and cleared by the flush. State resets go through the state cache, while clears, viewports and
 * the Fetch4 switch go straight to the device and are skipped while there is none.
 */
#include "engine/render/device_helpers.h"

#include <string>

#include "engine/foundation/log/log.h"
#include "engine/images/image_device.h"
#include "engine/render/display.h"
#include "engine/render/render_device.h"
#include "engine/render/shader_state.h"
#include "engine/render/state_cache.h"
#include "platform/gpu/shader/hlsl_translate.h"

namespace XK {
namespace {

GpuCaps g_caps{};
int g_shadowBits = -1;
int g_nullTarget = -1;
int g_df24 = -1;
int g_depthTexture = -1;
ShadowCaps g_shadowCaps{};
bool g_shadowCapsRead = false;
GpuSurface g_backBuffer, g_backDepth;

bool DepthTexture(GpuFormat format) {
  return ::xk_CheckDeviceFormat(format, GpuResourceType::Texture, kGpuUsageDepthStencil);
}

// Any negative slot means not asked, so ask must return 0 or more; a "no" is kept as 0 and not
// asked again.
template <class Ask>
int Cached(int& slot, Ask ask) {
  if (slot < 0) slot = ask();
  return slot;
}

}  // namespace

const GpuCaps& xk_DeviceCaps() { return g_caps; }

void xk_DeviceCaps_Read() {
  // Without a system the record keeps what it held.
  if (IGpuSystem* s = xk_Render_System()) s->GetCaps(&g_caps);
}

bool xk_SupportsBorderAddressing() { return g_caps.addressBorder; }
bool xk_SupportsNonPow2Textures() { return g_caps.textureNonPow2; }

uint32_t xk_GetMaxVSConstants() {
  // The major version sits above the low byte: 0x0300 >> 8 is 3.
  return (g_caps.vertexShaderVersion >> 8) > 1 ? g_caps.maxVertexShaderConstants : 256;
}

uint32_t xk_GetMaxPSConstants() {
  if ((g_caps.pixelShaderVersion >> 8) >= 3) return kGpuPixelConstantCount;
  return (g_caps.pixelShaderVersion >> 8) == 2 ? 32 : 0;
}

int xk_ShadowDepthBits() {
  // The order decides the answer: a device with D16 and DF24 but no D24S8 gets 16, although DF24
  // has more bits.
  return Cached(g_shadowBits, [] {
    if (DepthTexture(GpuFormat::D24S8)) return 24;
    if (DepthTexture(GpuFormat::D16)) return 16;
    if (DepthTexture(GpuFormat::DF24)) return 24;
    if (DepthTexture(GpuFormat::DF16)) return 16;
    return 0;
  });
}

bool xk_SupportsNullRenderTarget() {
  return Cached(g_nullTarget, [] {
    return int(::xk_CheckDeviceFormat(GpuFormat::Null, GpuResourceType::Surface, kGpuUsageRenderTarget));
  }) != 0;
}

bool xk_SupportsDF24() {
  return Cached(g_df24, [] { return int(DepthTexture(GpuFormat::DF24)); }) != 0;
}

bool xk_SupportsDepthTexture() {
  return Cached(g_depthTexture, [] { return int(DepthTexture(GpuFormat::D24S8)); }) != 0;
}

const ShadowCaps& xk_GetShadowCaps() {
  if (!g_shadowCapsRead) {
    g_shadowCaps = {uint8_t(xk_SupportsDepthTexture()), uint8_t(xk_SupportsDF24()), xk_ShadowDepthBits()};
    g_shadowCapsRead = true;
  }
  return g_shadowCaps;
}

void xk_Caps_Forget() {
  // The capability record g_caps is not touched; xk_DeviceCaps_Read renews that.
  g_shadowBits = g_nullTarget = g_df24 = g_depthTexture = -1;
  g_shadowCapsRead = false;
}

void xk_Fetch4_Enable(uint32_t sampler) {
  // The mask bit makes a second enable free, and it is what xk_DepthTexture_FlushStage looks at to
  // know there is something to undo.
  if (sampler >= kStageCount || !xk_SupportsDF24() || (xk_Fetch4Mask() & (1u << sampler))) return;
  // The switch is a four-character code written in place of a LOD bias, so it bypasses the state
  // cache, which deals in real values.
  if (IGpuDevice* d = xk_Render_Device()) d->SetSamplerState(sampler, GpuSamplerState::MipMapLodBias, kFourCCGet4);
  xk_Fetch4Mask() |= 1u << sampler;
}

void xk_DepthTexture_FlushStage(uint32_t sampler) {
  if (sampler >= kStageCount || !(xk_Fetch4Mask() & (1u << sampler)) || !xk_SupportsDF24()) return;
  if (IGpuDevice* d = xk_Render_Device()) d->SetSamplerState(sampler, GpuSamplerState::MipMapLodBias, kFourCCGet1);
  xk_Fetch4Mask() &= ~(1u << sampler);
}

GpuProgram xk_CompilePixelShader(std::string_view source, std::string_view profile) {
  IGpuDevice* d = xk_Render_Device();
  std::string glsl, errors;
  // Without a device nothing is translated, and the log line ends with an empty reason.
  if (!d || xk_Shader_TranslateHlsl(source, "ps_main", profile, &glsl, &errors) != 0) {
    xk_Log_Printf("RENDER: [pixel shader] compile failed: %s", errors.c_str());
    return {};
  }
  GpuProgram program;
  if (d->CreatePixelProgram(glsl, &program, &errors) != kGpuOk) {
    xk_Log_Printf("RENDER: [pixel shader] create failed: %s", errors.c_str());
    return {};
  }
  return program;
}

void xk_ClearTarget(bool colour, bool depth, uint32_t clearColour, uint32_t clearStencil, float z) {
  uint32_t flags = 0;
  if (colour) {
    flags |= kGpuClearTarget;
    // Stencil goes with the colour flag, not with depth: a clear of depth alone leaves the stencil
    // as it is.
    if (xk_Display_DepthHasStencil() && xk_Display_StencilRequested()) flags |= kGpuClearStencil;
  }
  if (depth) flags |= kGpuClearDepth;
  if (!flags) return;
  if (IGpuDevice* d = xk_Render_Device()) d->Clear(flags, clearColour, z, clearStencil);
}

void xk_SetViewportRect(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (IGpuDevice* d = xk_Render_Device())
    d->SetViewport({uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height), 0.0f, 1.0f});
}

void xk_ResetDepthBias() {
  xk_RenderState_Set(GpuRenderState::DepthBias, 0);
  xk_RenderState_Set(GpuRenderState::SlopeScaleDepthBias, 0);
}

void xk_RenderState_Reset2D() {
  xk_RenderState_Set(GpuRenderState::AlphaTestEnable, 0);
  xk_RenderState_Set(GpuRenderState::FillMode, uint32_t(GpuFill::Solid));
  xk_SetDepthStates(0, 0, uint32_t(GpuCompare::Always));
  xk_RenderState_Set(GpuRenderState::CullMode, uint32_t(GpuCull::None));
  // Drops the skinning and clip-plane bits and keeps the rest of the word.
  xk_ShaderStateWord() &= uint16_t(~(kShaderStateSkinned | kShaderStateClipPlane));
}

void xk_TextureStage_Reset(uint32_t stage) {
  xk_SetSamplerState(stage, GpuSamplerState::AddressU, uint32_t(GpuAddress::Wrap));
  xk_SetSamplerState(stage, GpuSamplerState::AddressV, uint32_t(GpuAddress::Wrap));
  xk_SetSamplerState(stage, GpuSamplerState::MipFilter, uint32_t(GpuFilter::Linear));
  xk_SetSamplerState(stage, GpuSamplerState::MinFilter, uint32_t(GpuFilter::Linear));
  xk_SetSamplerState(stage, GpuSamplerState::MagFilter, uint32_t(GpuFilter::Linear));
}

void xk_Device_GetBackBufferSurfaces() {
  if (IGpuDevice* d = xk_Render_Device()) {
    g_backBuffer = d->GetBackBuffer();
    g_backDepth = d->GetAutoDepthStencil();
  }
}

void xk_Device_ReleaseBackBufferSurfaces() { g_backBuffer = g_backDepth = {}; }
GpuSurface xk_Device_BackBuffer() { return g_backBuffer; }
GpuSurface xk_Device_BackBufferDepth() { return g_backDepth; }

OldMaterialFlags xk_Material_ReadOldFlags(const uint8_t** cursor) {
  const uint8_t* p = *cursor;
  // Put together byte by byte, lowest first, so the cursor needs no alignment: 01 02 00 00 reads
  // as 0x201.
  const uint32_t old = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  *cursor = p + 4;
  static constexpr uint32_t kMap[][2] = {
      {0x1, 0x1},           {0x2, 0x80},         {0x4, 0x2},          {0x8, 0x80000},
      {0x10, 0x10},         {0x20, 0x100000},    {0x40, 0x2000},      {0x80, 0x2000000},
      {0x200, 0x200},       {0x400, 0x8},        {0x800, 0x4},        {0x10000, 0x100},
      {0x40000, 0x40},      {0x80000, 0x4000},   {0x800000, 0x8000},  {0x2000000, 0x10000},
      {0x8000000, 0x4000000}, {0x10000000, 0x20000}, {0x20000000, 0x40000},
  };
  // Old bit 0x100 is the one flag that moves to the second word.
  OldMaterialFlags out{0, (old & 0x100) ? 0x2u : 0u};
  for (const auto& m : kMap)
    if (old & m[0]) out.flags |= m[1];
  // Runs after the table, as it replaces the low four bits the table may have set; 0x100000 wins
  // over 0x8000. Old 0x100003 maps to 0x81 and ends as 0x84.
  if (old & 0x100000) {
    out.flags = (out.flags & ~0xFu) | 4;
  } else if (old & 0x8000) {
    out.flags = (out.flags & ~0xFu) | 2;
  }
  return out;
}

}  // namespace XK
