#pragma once
// What the shader system gives material passes at draw time: choosing (or building) the program
// pair of a pass for the current lights and vertex format, and uploading the per-draw constants.
// The shader system installs its functions at start-up; without them a pass applies its textures
// and states and leaves the programs on the device as they are.

#include <cstdint>

namespace XK {

class Material;
class RenderingPass;
struct LightSet;
struct xkPSConstantLayout;

struct MaterialShaderHooks {
  // Sets the program pair of pass `passIndex` (found or built) and its light, eye and time
  // constants; false when there is none, so the pass is skipped for this draw.
  bool (*selectPassProgram)(Material* material, int passIndex, const LightSet* lights, uint32_t vertexFormat);
  // The same for the shadow pass with the engine's shadow light set.
  bool (*selectShadowProgram)(Material* material, uint32_t vertexFormat);
  // Texture matrices and animation registers of the pass's coordinate sources.
  void (*setLayerAnimationConstants)(const RenderingPass* pass);
  // Colours, ambient, model-to-world, fog and named constants of the pass, laid out as `layout`
  // (null when no program was selected).
  void (*setPixelConstants)(const xkPSConstantLayout* layout, const Material* material, const RenderingPass* pass);
  // The vertex components the XML passes of a material need.
  uint32_t (*requiredVertexFormat)(const Material* material);
  // The texture stages the lights' shadow maps take (a pass's own textures follow them).
  uint32_t (*lightMapStages)(const LightSet* lights);
};

// Installs the shader system's functions (null members: that step does nothing).
void xk_Material_SetShaderHooks(const MaterialShaderHooks& hooks);
const MaterialShaderHooks& xk_Material_ShaderHooks();

// Chooses the programs of a pass (or the shadow pass) through the installed hooks; true when no
// shader system is installed, so the pass draws with the programs already set.
bool xk_Material_SelectPassProgram(Material* material, int passIndex, const LightSet* lights, uint32_t vertexFormat);
bool xk_Material_SelectShadowProgram(Material* material, uint32_t vertexFormat);

// Frees every program of the three passes and forgets the last-used ones.
void xk_Material_ClearPassBindings(Material* material);

} // namespace XK
