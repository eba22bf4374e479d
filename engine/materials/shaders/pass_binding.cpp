#include "engine/materials/shaders/pass_binding.h"

#include <cstring>

#include "engine/materials/shaders/pass_constants.h"
#include "engine/materials/shaders/pixel_shader.h"
#include "engine/materials/shaders/shader_device.h"
#include "engine/materials/shaders/shader_table.h"

namespace XK {

const xkShaderBinding* xk_Pass_FindShaderBindingByKey(int, const std::vector<xkShaderBinding>& bindings,
                                                      const uint8_t* lightKey, uint32_t vertexFormat) {
  static const uint8_t kNoLights[XK_LIGHT_KEY_SIZE] = {};
  const uint8_t* key = lightKey ? lightKey : kNoLights;
  for (const xkShaderBinding& b : bindings)
    if (b.passFlags == xk_PassOutputFlags() && b.vertexFormat == vertexFormat &&
        std::memcmp(b.lightKey, key, XK_LIGHT_KEY_SIZE) == 0)
      return &b;
  return nullptr;
}

const xkShaderBinding* xk_Pass_FindShaderBinding(const std::vector<xkShaderBinding>& shadowBindings,
                                                 uint32_t vertexFormat) {
  for (const xkShaderBinding& b : shadowBindings)
    if (b.passFlags == xk_PassOutputFlags() && b.vertexFormat == vertexFormat) return &b;
  return nullptr;
}

xkShaderBinding xk_Pass_CreateShaderBinding(const xkPassProgramRequest& r) {
  xkShaderBinding b;
  xkShaderKey key = r.key;
  xk_ShaderKey_ExpandForLighting(&key, r.lightSet, r.shadowCaps);
  if (r.lightSet) std::memcpy(b.lightKey, r.lightSet->header, XK_LIGHT_KEY_SIZE);
  b.vertexFormat = r.vertexFormat;
  b.passFlags = xk_PassOutputFlags();
  b.vertexIndex = xk_ShaderRecord_FindOrCreate(r.vertexFormat, r.lightSet, r.sources.words[0], r.sources.words[1], key);
  xkShaderKey pixelKey = key;
  if (b.passFlags & XK_PASS_DEPTH) pixelKey.Set(XK_KEY_DEPTH_PAIR);
  b.pixelShader = xk_ShaderGen_GeneratePixelShader(r.pixelHash, pixelKey, r.lightSet, r.shadowCaps);
  xk_ShaderConstants_BuildLayout(&b.layout, pixelKey, r.lightSet);
  return b;
}

void xk_Pass_ApplyShaderBinding(const xkShaderBinding& b, const LightSet* lightSet) {
  xk_ShaderRecord_Bind(b.vertexIndex);
  xk_Shaders_SetPixelProgram(b.pixelShader);
  xk_ShaderConstants_SetLights(lightSet, b.layout);
}

void xk_XMLPass_EmitSamplers(std::string* text, const std::vector<std::string>& aliases, const LightSet* lightSet,
                             const xkShaderKey& key) {
  const size_t base = xk_ShaderKey_PerPixelLighting(key) && lightSet ? size_t(xk_CountLightShadowMaps(lightSet->lights)) : 0;
  for (size_t i = 0; i < aliases.size(); ++i)
    if (!aliases[i].empty()) *text += "sampler " + aliases[i] + ": register(s" + std::to_string(base + i) + ");\n";
}

void xk_XMLPass_EmitConstants(std::string* text, const std::vector<xkNamedConstant>& constants,
                              const xkPSConstantLayout& layout) {
  const int first = layout.slots[XK_PSC_NAMED].reg;
  if (first < 0) return;
  for (const xkNamedConstant& c : constants)
    *text += c.type + " " + c.alias + ": register(c" + std::to_string(first + c.offset) + ");\n";
}

}  // namespace XK
