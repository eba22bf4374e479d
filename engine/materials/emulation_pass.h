#pragma once
// The routines that turn a texture layer into an emulated pass's coordinate source and blend
// choices, and the global emulation state (pixel-stage description and vertex render-state word)
// that the builder fills and every emulated pass saves and restores.

#include <cstdint>

#include "engine/materials/material.h"
#include "engine/materials/shaders/shader_draw_state.h"

namespace XK {

// Copies the global pixel-stage description and render-state word into `state`, and back.
void xk_EmulationState_Save(EmulationShaderState* state);
void xk_EmulationState_Restore(const EmulationShaderState& state);
// Empty layer bytes and operations with the builder's start header.
void xk_EmulationState_ResetPixelState();

// Makes `layer` coordinate source `slot` of the pass (replacing what was there).
void xk_EmulationPass_SetLayer(RenderingPass* pass, int slot, const xkMaterialLayer& layer);
// Marks sources whose texture is padded, writes their layer bytes into coordKeys and the source
// count into the top four bits of needs2.
void xk_EmulationPass_PackLayerSources(RenderingPass* pass);

struct EmulationBlendChoice {
  bool blend;
  bool alphaTest;
  bool depthWrite;
};
// Blending, alpha test and depth writing for one layer of an emulated pass. When the loader
// defers decoding and the layer's image is not loaded yet, the material is marked as waiting.
EmulationBlendChoice xk_EmulationPass_ChooseBlend(Material* material, const xkMaterialLayer& layer, int layerIndex,
                                                  bool translucent);

} // namespace XK
