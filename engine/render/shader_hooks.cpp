/*
 * Connects the display's cached device setters to the shader area and takes them away again.
 * Start-up installs the setter hooks and the pixel program generator, then builds the built-in
 * programs, resets the shader cache and returns the result of the vertex profile check; stopping
 * removes the hooks last. The generator refills the shared pixel state from the current stage
 * description on each call, so the key it is given has to belong to that description.
 */
#include "engine/render/shader_hooks.h"

#include <cstring>

#include "engine/foundation/core/hash.h"
#include "engine/materials/shaders/builtin_pixel_shaders.h"
#include "engine/materials/shaders/pixel_shader.h"
#include "engine/materials/shaders/shader_compile.h"
#include "engine/materials/shaders/shader_device.h"
#include "engine/materials/shaders/shader_profile.h"
#include "engine/materials/shaders/shader_table.h"
#include "engine/render/device_helpers.h"
#include "engine/scene/light.h"
#include "engine/render/display.h"
#include "engine/render/pixel_shader_desc.h"
#include "engine/render/state_cache.h"
#include "engine/render/vertex_format.h"

namespace XK {
namespace {

// The pixel programs of stage descriptions: the description becomes the generator's pixel
// state, the value its shader key, the light record the light key (without the lights
// themselves, so split lights count one map).
GpuProgram GeneratePixelProgram(const uint8_t* key, const void* lightRecord, uint64_t value, const ShadowCaps& caps) {
  // The key bytes are only hashed below; the stages themselves come from the current description,
  // copied here first.
  xk_Render_PixelStateFromDesc();
  LightSet lights;
  if (lightRecord) std::memcpy(lights.header, lightRecord, XK_LIGHT_KEY_SIZE);
  xkShaderKey shaderKey;
  // The 64-bit value is split into two words: 0x0000000500000003 gives low 3 and high 5.
  shaderKey.low = uint32_t(value);
  shaderKey.high = uint32_t(value >> 32);
  const xkShadowCaps shadowCaps{caps.depthTextureD24S8 != 0, caps.depthTextureDF24 != 0, caps.shadowDepthBits > 0};
  return xk_ShaderGen_GeneratePixelShader(xk_Hash_Block64(key), shaderKey, &lights, shadowCaps);
}

}  // namespace

void xk_Render_PixelStateFromDesc() {
  const PixelShaderDesc& desc = xk_PixelShaderDesc_Get();
  xkPixelState& state = xk_PixelState();
  // Emptied first, so that no field the copies below leave out keeps a value from the previous
  // description.
  state = {};
  state.header = desc.word;
  for (int i = 0; i < 3; ++i) state.layers[i] = desc.sets[i];
  for (int i = 0; i < 8; ++i) state.operations[i] = desc.stages[i];
}

xkShadowCaps xk_Render_ShadowCaps() {
  const ShadowCaps& caps = xk_GetShadowCaps();
  return {caps.depthTextureD24S8 != 0, caps.depthTextureDF24 != 0, caps.shadowDepthBits > 0};
}

int xk_Render_StartShaders() {
  ShaderDeviceHooks hooks;
  hooks.setVertexShader = xk_SetVertexShaderCached;
  hooks.setPixelShader = xk_SetPixelShader;
  hooks.setGlobalVertexConstant = xk_SetGlobalVSConstant;
  hooks.setVertexConstants = xk_SetVSConstantsCached;
  hooks.setPixelConstants = xk_SetPSConstantsCached;
  hooks.registerVertexFormat = xk_VertexFormat_Register;
  hooks.setVertexDeclaration = xk_SetVertexDeclarationCached;
  hooks.setTexture = xk_SetDeviceTextureCached;
  hooks.setSamplerState = xk_SetSamplerState;
  // Reads the display at each call, so a later change of render size is seen without installing
  // the hooks again.
  hooks.renderSize = [](uint32_t* width, uint32_t* height) {
    *width = uint32_t(xk_Display().renderWidth);
    *height = uint32_t(xk_Display().renderHeight);
  };
  hooks.resetStateCache = xk_RenderState_InvalidateCache;
  xk_Shaders_SetDeviceHooks(&hooks);
  xk_PixelShaderDesc_SetGenerator(GeneratePixelProgram);
  // A nonzero code returns at once, before the cache reset and the vertex profile check.
  if (int code = xk_PixelShaders_BuildBuiltIn()) return code;
  xk_ShaderCache_Reset();
  return xk_Shader_DetectVertexProfile();
}

void xk_Render_StopShaders() {
  xk_PixelShaders_ForgetBuiltIn();
  xk_ShaderCache_Shutdown();
  xk_PixelShaderDesc_SetGenerator(nullptr);
  xk_Shaders_SetDeviceHooks(nullptr);
}

}  // namespace XK
