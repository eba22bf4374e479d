/*
 * Finds, builds and applies the vertex and pixel program pair of a material pass. A caller
 * searches the pass's list with one of the find functions and, on a miss, creates a binding from a
 * request. Applying it binds both programs and then uploads the lights through the binding's own
 * layout. Lookup and creation both read the current pass flags, so these must not change between
 * the two. The remaining functions write sampler and constant declarations for authored passes.
 */
#include "engine/materials/shaders/light_key.h"
#include "engine/materials/shaders/pass_binding.h"

#include <cstring>

#include "engine/materials/shaders/pass_constants.h"
#include "engine/materials/shaders/pixel_shader.h"
#include "engine/materials/shaders/shader_device.h"
#include "engine/materials/shaders/shader_table.h"

namespace XK {

const uint8_t* xk_LightSet_Key(const LightSet* lightSet) { return lightSet ? lightSet->header : nullptr; }

const xkPassProgram* xk_Pass_FindShaderBindingByKey(int, const xkPassPrograms& bindings, const uint8_t* lightKey,
                                                    uint32_t vertexFormat) {
  // Stands in for a null key, so a draw without lights matches bindings whose lightKey kept its
  // zero initialiser in xk_Pass_CreateShaderBinding.
  static const uint8_t kNoLights[kShaderLightKeySize] = {};
  const uint8_t* key = lightKey ? lightKey : kNoLights;
  for (const auto& b : bindings)
    if (b->outputFlags == xk_PassOutputFlags() && b->vertexFormat == vertexFormat &&
        std::memcmp(b->lightKey, key, kShaderLightKeySize) == 0)
      return b.get();
  return nullptr;
}

const xkPassProgram* xk_Pass_FindShaderBinding(const xkPassPrograms& shadowBindings, uint32_t vertexFormat) {
  for (const auto& b : shadowBindings)
    if (b->outputFlags == xk_PassOutputFlags() && b->vertexFormat == vertexFormat) return b.get();
  return nullptr;
}

std::unique_ptr<xkPassProgram> xk_Pass_CreateShaderBinding(const xkPassProgramRequest& r) {
  auto binding = std::make_unique<xkPassProgram>();
  xkPassProgram& b = *binding;
  xkShaderKey key = r.key;
  xk_ShaderKey_ExpandForLighting(&key, r.lightSet, r.shadowCaps);
  if (r.lightSet) std::memcpy(b.lightKey, r.lightSet->header, kShaderLightKeySize);
  b.vertexFormat = r.vertexFormat;
  b.outputFlags = xk_PassOutputFlags();
  b.vertexRecord = xk_ShaderRecord_FindOrCreate(r.vertexFormat, r.lightSet, r.sources.words[0], r.sources.words[1], key);
  // Without a record vertexShader stays empty, and the binding is still returned.
  if (const xkShaderRecord* record = xk_ShaderRecord_Get(b.vertexRecord)) b.vertexShader = record->shader;
  xkShaderKey pixelKey = key;
  // Set only after the vertex record was requested, so the depth pair reaches the pixel program
  // and its layout but not the vertex key.
  if (b.outputFlags & XK_PASS_DEPTH) pixelKey.Set(XK_KEY_DEPTH_PAIR);
  b.pixelShader = xk_ShaderGen_GeneratePixelShader(r.pixelHash, pixelKey, r.lightSet, r.shadowCaps);
  xk_ShaderConstants_BuildLayout(&b.layout, pixelKey, r.lightSet);
  return binding;
}

// The light set should have the light key the binding was built for: registers are filled by the
// set's flags, starting at the layout's light slot.
void xk_Pass_ApplyShaderBinding(const xkPassProgram& b, const LightSet* lightSet) {
  xk_ShaderRecord_Bind(b.vertexRecord);
  xk_Shaders_SetPixelProgram(b.pixelShader);
  xk_ShaderConstants_SetLights(lightSet, b.layout);
}

void xk_XMLPass_EmitSamplers(std::string* text, const std::vector<std::string>& aliases, const LightSet* lightSet,
                             const xkShaderKey& key) {
  // An empty alias still uses up its number: with base 3, the aliases A, empty, B become s3 and
  // s5.
  const size_t base = xk_ShaderKey_PerPixelLighting(key) && lightSet ? size_t(xk_CountLightShadowMaps(lightSet->lights)) : 0;
  for (size_t i = 0; i < aliases.size(); ++i)
    if (!aliases[i].empty()) *text += "sampler " + aliases[i] + ": register(s" + std::to_string(base + i) + ");\n";
}

void xk_XMLPass_EmitConstants(std::string* text, const std::vector<xkNamedConstant>& constants,
                              const xkPSConstantLayout& layout) {
  const int first = layout.slots[XK_PSC_NAMED].reg;
  if (first < 0) return;
  // With the first named constant at c10, an offset of 2 is declared at c12.
  for (const xkNamedConstant& c : constants)
    *text += c.type + " " + c.alias + ": register(c" + std::to_string(first + c.offset) + ");\n";
}

uint32_t xk_LightSet_MapStages(const LightSet* lights) {
  return lights ? uint32_t(xk_CountLightShadowMaps(lights->lights)) : 0;
}

}  // namespace XK
