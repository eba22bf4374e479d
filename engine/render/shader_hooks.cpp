#include "engine/render/shader_hooks.h"

#include "engine/materials/shaders/builtin_pixel_shaders.h"
#include "engine/materials/shaders/shader_compile.h"
#include "engine/materials/shaders/shader_device.h"
#include "engine/render/display.h"
#include "engine/render/state_cache.h"
#include "engine/render/vertex_format.h"

namespace XK {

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
  hooks.renderSize = [](uint32_t* width, uint32_t* height) {
    *width = uint32_t(xk_Display().renderWidth);
    *height = uint32_t(xk_Display().renderHeight);
  };
  xk_Shaders_SetDeviceHooks(&hooks);
  return xk_PixelShaders_BuildBuiltIn();
}

void xk_Render_StopShaders() {
  xk_PixelShaders_ForgetBuiltIn();
  xk_ShaderCaches_Release();
  xk_Shaders_SetDeviceHooks(nullptr);
}

}  // namespace XK
