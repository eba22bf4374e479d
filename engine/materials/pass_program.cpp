#include "engine/materials/pass_program.h"

#include "engine/materials/material.h"

namespace XK {

namespace {

MaterialShaderHooks g_hooks{};

} // namespace

void xk_Material_SetShaderHooks(const MaterialShaderHooks& hooks) { g_hooks = hooks; }
const MaterialShaderHooks& xk_Material_ShaderHooks() { return g_hooks; }

void xk_Material_ClearPassBindings(Material* material) {
  for (int i = 0; i < MaterialBaseType::kMaxPasses; ++i) {
    material->programs[i].clear();
    material->lastProgram[i] = nullptr;
  }
}

} // namespace XK
