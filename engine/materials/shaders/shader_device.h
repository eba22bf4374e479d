#pragma once
// How the shader area reaches the display device. The device itself comes from the images layer's
// device record (xk_D3DDevice); the display layer above installs its state caches as hooks, so
// that programs, declarations, constants and textures set from here go through the same shadow
// copies as the rest of the renderer. A null hook sends the call to the device directly.
//
// Render lock held for every call.

#include <cstdint>

#include "platform/gpu/gpu_types.h"

namespace XK {

class IGpuDevice;

struct ShaderDeviceHooks {
  void (*setVertexShader)(GpuProgram program) = nullptr;
  void (*setPixelShader)(GpuProgram program) = nullptr;
  // One register of the engine's managed vertex-constant window (c0 up to the managed count).
  void (*setGlobalVertexConstant)(uint32_t reg, const float value[4]) = nullptr;
  void (*setVertexConstants)(uint32_t first, const float* data, uint32_t count) = nullptr;
  void (*setPixelConstants)(uint32_t first, const float* data, uint32_t count) = nullptr;
  // 1-based declaration index of a vertex format word, registering it on first use; 0 on failure.
  uint32_t (*registerVertexFormat)(uint32_t format) = nullptr;
  void (*setVertexDeclaration)(uint32_t index) = nullptr;
  void (*setTexture)(uint32_t stage, GpuTexture texture) = nullptr;
  void (*setSamplerState)(uint32_t sampler, GpuSamplerState state, uint32_t value) = nullptr;
  // The current render size in pixels.
  void (*renderSize)(uint32_t* width, uint32_t* height) = nullptr;
  // Marks every cached state and constant unknown, so that the next set of each reaches the device.
  void (*resetStateCache)() = nullptr;
};

// Installs the hooks (copied); null removes them all.
void xk_Shaders_SetDeviceHooks(const ShaderDeviceHooks* hooks);
// The display device, or null before the display started.
IGpuDevice* xk_Shaders_Device();

// The calls, through the hooks or straight to the device.
void xk_Shaders_SetVertexProgram(GpuProgram program);
void xk_Shaders_SetPixelProgram(GpuProgram program);
void xk_Shaders_SetGlobalVSConstant(uint32_t reg, const float value[4]);
void xk_Shaders_SetVSConstants(uint32_t first, const float* data, uint32_t count);
void xk_Shaders_SetPSConstants(uint32_t first, const float* data, uint32_t count);
uint32_t xk_Shaders_RegisterVertexFormat(uint32_t format);
void xk_Shaders_SetVertexDeclaration(uint32_t index);
void xk_Shaders_SetTexture(uint32_t stage, GpuTexture texture);
void xk_Shaders_SetSamplerState(uint32_t sampler, GpuSamplerState state, uint32_t value);
// Forgets the display's cached states and constants (display start and reset); nothing without
// the hook, since the device is then set directly.
void xk_ShaderConstants_ResetCache();
// The render size; the back buffer's when no hook says otherwise, 1 x 1 without a device.
void xk_Shaders_RenderSize(uint32_t* width, uint32_t* height);

}  // namespace XK
