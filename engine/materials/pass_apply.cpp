/*
 * Puts one pass of a material on the device for a draw. The normal path writes the vertex render
 * state, adjusts its skinning bit and selects the program, and only then binds textures, sets
 * constants and applies the sampler, alpha and depth-stencil states. The shadow path shares the
 * helpers but binds the full range of stages and leaves blend and depth out. Either path may
 * return false after some state has already changed, so a skipped draw doesn't mean an untouched
 * device state.
 */
#include "engine/materials/pass_apply.h"

#include "engine/materials/emulation_pass.h"
#include "engine/materials/pass_build.h"
#include "engine/materials/pass_program.h"
#include "engine/render/state_cache.h"

namespace XK {

namespace {

constexpr uint16_t kRenderStateSkinned = 0x20;
constexpr uint32_t kFormatSkinningBits = 0x70;

// Bit 0x20 is set only when skinning is asked for and the format has one of the bits in 0x70.
// Otherwise it is cleared, so it can't carry over from an earlier draw.
void SetSkinning(bool skinned, uint32_t vertexFormat) {
  uint16_t& state = xk_VertexRenderState();
  if (skinned && (vertexFormat & kFormatSkinningBits))
    state |= kRenderStateSkinned;
  else
    state &= ~kRenderStateSkinned;
}

void BindTextures(const RenderingPass& pass, uint32_t stages) {
  // Stages past the pass's own textures get null, so a texture from an earlier draw doesn't stay
  // bound there.
  for (uint32_t i = 0; i < stages; ++i)
    xk_SetTextureCached(i, i < pass.textures.size() ? pass.textures[i] : nullptr);
}

void ApplyStates(const RenderingPass& pass, uint32_t alphaRef, bool withBlendAndDepth) {
  PassStates states;
  for (uint32_t i = 0; i < kStageCount; ++i) states.samplers[i] = pass.samplerStates[i];
  states.samplerCount = kStageCount;
  if (withBlendAndDepth) {
    states.alpha = pass.blendState;
    states.alphaRef = alphaRef;
    states.depthStencil = pass.depthStencilState;
  }
  xk_PassStates_Apply(states);
}

uint32_t LayerAlphaReference(const Material& material, int passIndex) {
  const xkMaterialLayer& layer = material.layers[static_cast<size_t>(passIndex)];
  if (!xk_MaterialLayer_TypeInfo(layer.type).alphaTested) return 255;
  // Truncated, not rounded: opacity 0.5 gives 127.5 and so 127. xk_Material_AnalyseLayers clamps
  // the opacity of enabled layers to 0..1, which keeps their result within 0..255.
  return static_cast<uint32_t>(layer.opacity * 255.0f);
}

void SetAnimationConstants(const RenderingPass* pass) {
  if (auto set = xk_Material_ShaderHooks().setLayerAnimationConstants) set(pass);
}

} // namespace

bool xk_Material_ApplyPass(Material* material, int passIndex, uint32_t vertexFormat, bool skinned,
                           const LightSet* lights) {
  if (!material || passIndex < 0 || passIndex >= material->passCount) return false;
  RenderingPass* pass = material->passes[passIndex];
  if (!pass) return false;
  uint32_t alphaRef = 255;
  if (material->flags2 & XK_MATFLAG2_LAYERED) {
    const xkMaterialLayer* layer = material->GetLayer(passIndex);
    // The first pass may draw without an image; later ones are skipped.
    if (passIndex > 0 && (!layer || !layer->image)) return false;
    xk_EmulationState_Restore(static_cast<EmulationMaterialRenderingPass*>(pass)->state);
    if (layer) alphaRef = LayerAlphaReference(*material, passIndex);
  } else {
    // The whole word is overwritten, so SetSkinning has to come after this.
    xk_VertexRenderState() = static_cast<Material2RenderingPass*>(pass)->stateKey;
  }
  SetSkinning(skinned, vertexFormat);
  if (!xk_Material_SelectPassProgram(material, passIndex, lights, vertexFormat)) return false;
  const MaterialShaderHooks& shaderHooks = xk_Material_ShaderHooks();
  if (const uint32_t maps = shaderHooks.lightMapStages ? shaderHooks.lightMapStages(lights) : 0) xk_StageBases() = {maps, maps};
  BindTextures(*pass, static_cast<uint32_t>(pass->textures.size()));
  SetAnimationConstants(pass);
  if (shaderHooks.setPixelConstants) {
    const xkPassProgram* program = material->lastProgram[passIndex];
    shaderHooks.setPixelConstants(program ? &program->layout : nullptr, material, pass);
  }
  ApplyStates(*pass, alphaRef, true);
  return true;
}

bool xk_Material_ApplyShadowPass(Material* material, uint32_t vertexFormat) {
  if (!material || (material->flags2 & XK_MATFLAG2_LAYERED) || !material->shadowPass) return false;
  Material2RenderingPass* pass = material->shadowPass;
  xk_VertexRenderState() = pass->stateKey & ~kRenderStateSkinned;
  SetAnimationConstants(pass);
  if (!xk_Material_SelectShadowProgram(material, vertexFormat)) return false;
  BindTextures(*pass, kStageCount);
  ApplyStates(*pass, 255, false);
  SetAnimationConstants(pass);
  return true;
}

void xk_Material_ResetPassStates() {
  if (xk_RenderMode() == 2) {
    // The mode goes back to 1 before the loop, so the rebuilds no longer see 2.
    xk_RenderMode() = 1;
    for (Material* material = xk_Materials_First(); material; material = material->next)
      xk_Material_BuildPasses(material, XK_BUILD_OPTIONS_DEFAULT);
  }
  xk_RenderMode() = 1;
}

} // namespace XK
