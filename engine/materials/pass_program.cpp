/*
 * Keeps the one set of shader hooks and answers for a selection hook that is not installed: its
 * absence counts as success, so the pass still draws.
 */
#include "engine/materials/pass_program.h"

#include "engine/materials/material.h"

namespace XK {

namespace {

MaterialShaderHooks g_hooks{};

} // namespace

void xk_Material_SetShaderHooks(const MaterialShaderHooks& hooks) { g_hooks = hooks; }
const MaterialShaderHooks& xk_Material_ShaderHooks() { return g_hooks; }

bool xk_Material_SelectPassProgram(Material* material, int passIndex, const LightSet* lights, uint32_t vertexFormat) {
  return !g_hooks.selectPassProgram || g_hooks.selectPassProgram(material, passIndex, lights, vertexFormat);
}

bool xk_Material_SelectShadowProgram(Material* material, uint32_t vertexFormat) {
  return !g_hooks.selectShadowProgram || g_hooks.selectShadowProgram(material, vertexFormat);
}

// The last-used pointers are reset together with the lists, so none is left pointing at a freed
// program.
void xk_Material_ClearPassBindings(Material* material) {
  for (int i = 0; i < MaterialBaseType::kMaxPasses; ++i) {
    material->programs[i].clear();
    material->lastProgram[i] = nullptr;
  }
}

} // namespace XK
