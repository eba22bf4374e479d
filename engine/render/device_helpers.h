#pragma once
// Capability questions answered once and kept for the life of the program (a device reset
// does not clear them), the Fetch4 switch of DF24 depth textures, pixel-program compiles,
// clears, viewports and a few state resets. Render lock held for everything that touches
// the device; the capability answers may be read by any thread once asked.

#include <cstdint>
#include <string_view>

#include "platform/gpu/gpu_types.h"

namespace XK {

// The device's capability record, read at display start (zeroes before).
const GpuCaps& xk_DeviceCaps();
void xk_DeviceCaps_Read();

// Format questions go to the images area's cached xk_CheckDeviceFormat (image_device.h).
bool xk_SupportsBorderAddressing();
bool xk_SupportsNonPow2Textures();
// Vertex-program constants: the device's count with vertex programs 2.0 or later, else 256.
uint32_t xk_GetMaxVSConstants();
// Pixel-program constants: 256 for 3.0 or later (as many as the device holds), 32 for 2.x, else 0.
uint32_t xk_GetMaxPSConstants();

// Cached answers (-1 not asked yet).
int xk_ShadowDepthBits();  // 24 D24S8, 16 D16, 24 DF24, 16 DF16, else 0
bool xk_SupportsNullRenderTarget();
bool xk_SupportsDF24();
bool xk_SupportsDepthTexture();
struct ShadowCaps {
  uint8_t depthTextureD24S8;
  uint8_t depthTextureDF24;
  int32_t shadowDepthBits;
};
const ShadowCaps& xk_GetShadowCaps();
// Forgets the cached answers (a new adapter: tests).
void xk_Caps_Forget();

inline constexpr uint32_t kFourCCGet4 = 0x34544547;
inline constexpr uint32_t kFourCCGet1 = 0x31544547;
// Fetch4 on for a sampler (DF24 only) / off again; every texture bind calls the second.
void xk_Fetch4_Enable(uint32_t sampler);
void xk_DepthTexture_FlushStage(uint32_t sampler);

// Compiles a pixel program from HLSL with entry point "ps_main"; none on failure.
GpuProgram xk_CompilePixelShader(std::string_view source, std::string_view profile);
// Clears the colour (and stencil with a D24S8 surface when stencil was asked for) and depth.
void xk_ClearTarget(bool colour, bool depth, uint32_t clearColour, uint32_t clearStencil, float z);
void xk_SetViewportRect(int32_t x, int32_t y, int32_t width, int32_t height);
void xk_ResetDepthBias();
void xk_RenderState_Reset2D();
void xk_TextureStage_Reset(uint32_t stage);
// References to the colour target and depth surface the device draws to by default.
void xk_Device_GetBackBufferSurfaces();
void xk_Device_ReleaseBackBufferSurfaces();
GpuSurface xk_Device_BackBuffer();
GpuSurface xk_Device_BackBufferDepth();

// An old material file's flag word as the current two flag words; advances the cursor by 4.
struct OldMaterialFlags {
  uint32_t flags;
  uint32_t second;
};
OldMaterialFlags xk_Material_ReadOldFlags(const uint8_t** cursor);

}  // namespace XK
