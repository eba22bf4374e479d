#pragma once
// The programs of a material pass: the small interface the material passes call. A pass keeps
// one binding per combination of pass flags, vertex format and light key it has been drawn with;
// the first draw of a new combination selects (generating where needed) its vertex and pixel
// programs and builds its pixel constant layout.
//
// Render lock held.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/materials/shaders/shader_constants.h"
#include "platform/gpu/gpu_types.h"

namespace XK {

// One program pair built for a pass: what it was built for, the two programs and the layout of
// the pixel program's constants.
struct xkPassProgram {
  xkPSConstantLayout layout;
  uint32_t lightKey[7] = {};
  GpuProgram vertexShader;
  GpuProgram pixelShader;
  uint32_t vertexFormat = 0;
  uint32_t outputFlags = 0;  // xk_PassOutputFlags when it was built
  int vertexRecord = 0;      // the vertex program's shader-table record (its declaration with it)
};
using xkPassPrograms = std::vector<std::unique_ptr<xkPassProgram>>;

// What a pass asks for: its key (before the implied bits), layer sources and pixel-state hash.
struct xkPassProgramRequest {
  xkShaderKey key;
  xkLayerCoordSources sources;
  uint32_t vertexFormat = 0;
  const LightSet* lightSet = nullptr;
  xkShadowCaps shadowCaps;
  uint64_t pixelHash = 0;  // 0: the hash of the pixel text
};

// The 28-byte light key of a set, or null for none.
const uint8_t* xk_LightSet_Key(const LightSet* lightSet);

// The first binding of the list made for the current pass flags, this vertex format and light
// key; null when none is.
const xkPassProgram* xk_Pass_FindShaderBindingByKey(int passIndex, const xkPassPrograms& bindings,
                                                    const uint8_t* lightKey, uint32_t vertexFormat);
// The same over a shadow pass's bindings, by pass flags and vertex format only.
const xkPassProgram* xk_Pass_FindShaderBinding(const xkPassPrograms& shadowBindings, uint32_t vertexFormat);
// Makes the binding of a request for the current draw state (xk_PixelState, xk_PassOutputFlags,
// xk_VertexRenderState, xk_VertexLights): the key expanded for lighting, the vertex program from
// the table, the pixel program from the pixel cache and the constant layout.
std::unique_ptr<xkPassProgram> xk_Pass_CreateShaderBinding(const xkPassProgramRequest& request);
// Binds a binding's programs (the vertex declaration with them) and uploads its light registers.
void xk_Pass_ApplyShaderBinding(const xkPassProgram& binding, const LightSet* lightSet);
// The texture stages the shadow maps of a light set take when a pass binds them.
uint32_t xk_LightSet_MapStages(const LightSet* lights);

// The declarations of an authored pass's own samplers and named constants.
// Samplers: "sampler <alias>: register(s<n>);" for each non-empty alias, n its index plus, with
// per-pixel lighting, the light set's shadow and gobo samplers in front.
void xk_XMLPass_EmitSamplers(std::string* text, const std::vector<std::string>& aliases, const LightSet* lightSet,
                             const xkShaderKey& key);
struct xkNamedConstant {
  std::string type;   // as written in the material file ("float4")
  std::string alias;
  int32_t offset = 0; // registers from the first named constant
};
// Nothing when the layout has no named constants (slot -1).
void xk_XMLPass_EmitConstants(std::string* text, const std::vector<xkNamedConstant>& constants,
                              const xkPSConstantLayout& layout);

}  // namespace XK
