/*
 * Sends each program, constant, texture and sampler call to one of two places: the hook installed
 * for it or, when that hook is null, the device. A hook replaces the device call entirely, so
 * nothing here touches the device after it. Vertex formats and declarations have no device route
 * and do nothing without their hooks. The device is looked up anew whenever it is needed, so no
 * pointer to it is kept here.
 */
#include "engine/materials/shaders/shader_device.h"

#include "engine/images/image_device.h"
#include "platform/gpu/gpu.h"

namespace XK {
namespace {

ShaderDeviceHooks g_hooks;

}  // namespace

// The whole table is replaced, so a hook left null in the new one is dropped even if the old table
// had it.
void xk_Shaders_SetDeviceHooks(const ShaderDeviceHooks* hooks) { g_hooks = hooks ? *hooks : ShaderDeviceHooks{}; }

IGpuDevice* xk_Shaders_Device() { return xk_D3DDevice().device; }

void xk_Shaders_SetVertexProgram(GpuProgram program) {
  if (g_hooks.setVertexShader) return g_hooks.setVertexShader(program);
  if (IGpuDevice* d = xk_Shaders_Device()) d->SetVertexProgram(program);
}

void xk_Shaders_SetPixelProgram(GpuProgram program) {
  if (g_hooks.setPixelShader) return g_hooks.setPixelShader(program);
  if (IGpuDevice* d = xk_Shaders_Device()) d->SetPixelProgram(program);
}

void xk_Shaders_SetGlobalVSConstant(uint32_t reg, const float value[4]) {
  if (g_hooks.setGlobalVertexConstant) return g_hooks.setGlobalVertexConstant(reg, value);
  // Falls back to the block setter, not the device, so a setVertexConstants hook still sees the
  // single register.
  xk_Shaders_SetVSConstants(reg, value, 1);
}

void xk_Shaders_SetVSConstants(uint32_t first, const float* data, uint32_t count) {
  if (g_hooks.setVertexConstants) return g_hooks.setVertexConstants(first, data, count);
  if (IGpuDevice* d = xk_Shaders_Device()) d->SetVertexConstants(first, data, count);
}

void xk_Shaders_SetPSConstants(uint32_t first, const float* data, uint32_t count) {
  if (g_hooks.setPixelConstants) return g_hooks.setPixelConstants(first, data, count);
  if (IGpuDevice* d = xk_Shaders_Device()) d->SetPixelConstants(first, data, count);
}

uint32_t xk_Shaders_RegisterVertexFormat(uint32_t format) {
  return g_hooks.registerVertexFormat ? g_hooks.registerVertexFormat(format) : 0;
}

void xk_Shaders_SetVertexDeclaration(uint32_t index) {
  if (g_hooks.setVertexDeclaration) g_hooks.setVertexDeclaration(index);
}

void xk_Shaders_SetTexture(uint32_t stage, GpuTexture texture) {
  if (g_hooks.setTexture) return g_hooks.setTexture(stage, texture);
  if (IGpuDevice* d = xk_Shaders_Device()) d->SetTexture(stage, texture);
}

void xk_Shaders_SetSamplerState(uint32_t sampler, GpuSamplerState state, uint32_t value) {
  if (g_hooks.setSamplerState) return g_hooks.setSamplerState(sampler, state, value);
  if (IGpuDevice* d = xk_Shaders_Device()) d->SetSamplerState(sampler, state, value);
}

void xk_ShaderConstants_ResetCache() {
  if (g_hooks.resetStateCache) g_hooks.resetStateCache();
}

void xk_Shaders_RenderSize(uint32_t* width, uint32_t* height) {
  if (g_hooks.renderSize) return g_hooks.renderSize(width, height);
  *width = *height = 1;
  // Without a device the 1 x 1 above stands, so both outputs are set and non-zero.
  IGpuDevice* d = xk_Shaders_Device();
  GpuFormat format;
  if (d) d->GetSurfaceDesc(d->GetBackBuffer(), width, height, &format);
}

}  // namespace XK
