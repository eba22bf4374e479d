#pragma once
// The generated pixel programs: the text matching a generated vertex program, from the pass's
// pixel state (xk_PixelState), the shader key, the light set and the device's shadow sampling,
// with per-stage texture blending, per-pixel lighting for point, directional and spot lights,
// shadow maps with splits, projected gobo textures, fog and alpha fog. The declaration and
// function sections are reused around the code of authored passes.
//
// Render lock held.

#include <cstdint>
#include <string>

#include "engine/materials/shaders/pixel_state.h"
#include "engine/materials/shaders/shader_constants.h"
#include "platform/gpu/gpu_types.h"

namespace XK {

struct LightSet;

// Everything one pixel program is made from.
struct PixelShaderJob {
  xkShaderKey key;  // expanded for lighting
  const LightSet* lights = nullptr;
  xkShadowCaps caps;
  xkPixelState state;
  uint8_t passFlags = 0;
  xkPSConstantLayout layout;

  bool perPixel = false, fog = false, alphaFog = false, normalPass = false;
  uint32_t layers = 0;    // coordinate sets passed in (0-2)
  uint32_t textures = 0;  // texture layers of the state (0-4)
};

// Expands the key and works out the rest of the job from the inputs.
void xk_PixelShaderJob_Prepare(PixelShaderJob* job, const xkShaderKey& key, const LightSet* lightSet,
                               const xkShadowCaps& caps, const xkPixelState& state, uint8_t passFlags);

// Sections, for the generator and for authored passes.
void xk_PixelShader_WriteDeclarations(const PixelShaderJob& job, std::string* text);
void xk_PixelShader_WriteFunctions(const PixelShaderJob& job, std::string* text);
void xk_PixelShader_WriteMain(const PixelShaderJob& job, std::string* text);

// The whole text for the current pixel state and pass flags.
void xk_PixelShader_GenerateText(const xkShaderKey& key, const LightSet* lightSet, const xkShadowCaps& caps,
                                 std::string* text);
// The compiled program under the caller's hash (the caller has looked it up first), or none.
GpuProgram xk_ShaderGen_GeneratePixelShader(uint64_t cacheHash, const xkShaderKey& key, const LightSet* lightSet,
                                            const xkShadowCaps& caps);

}  // namespace XK
