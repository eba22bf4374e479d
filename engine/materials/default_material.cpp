// The engine's default material, and the materials' start-up and shut-down hooks: the XML
// element tables, the loader's rebuild of waiting materials, the default material.
#include "engine/materials/material.h"
#include "engine/materials/shaders/material_programs.h"
#include "engine/materials/mt2_handler.h"
#include "engine/startup/engine_hooks.h"

namespace XK {

namespace {

Material* g_default = nullptr;

} // namespace

Material* xk_Material_CreateDefault() {
  xk_Material_ReleaseDefault();
  g_default = new Material("Default", 0xFFA0A0A0u);
  g_default->AddFlags(XK_MATFLAG_OBJECT_COLOUR | XK_MATFLAG_DEFAULT, 0);
  return g_default;
}

Material* xk_Material_GetDefault() { return g_default; }

void xk_Material_ReleaseDefault() {
  ReferenceCount::Release(g_default);
  g_default = nullptr;
}

void xk_Materials_InstallEngineHooks() {
  xk_MaterialShaders_Install();
  xk_Engine_SetHook(EngineHook::MaterialReaderHandlers, [](const EngineSettings*) {
    xk_Mat2XML_RegisterHandlers();
    return 0;
  });
  xk_Engine_SetHook(EngineHook::DefaultMaterial, [](const EngineSettings*) {
    xk_Materials_InstallLoaderRebuild();
    xk_Material_CreateDefault();
    return 0;
  });
  xk_Engine_SetHook(EngineHook::DefaultMaterialRelease, [](const EngineSettings*) {
    xk_Material_ReleaseDefault();
    return 0;
  });
}

} // namespace XK
