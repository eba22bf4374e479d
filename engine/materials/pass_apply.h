#pragma once
// Applying a material pass for a draw: the emulation state, the program pair, textures,
// samplers, constants, blend, alpha test and depth-stencil, each through the render layer's
// caches so that equal states cost no device call. Rendering thread, render lock held.

#include <cstdint>

#include "engine/render/state_cache.h"

namespace XK {

class Material;
struct LightSet;

// True when the pass is ready to draw; false when the draw must skip it (no such pass, a
// layered pass whose layer lost its image, or no program).
bool xk_Material_ApplyPass(Material* material, int passIndex, uint32_t vertexFormat, bool skinned,
                           const LightSet* lights);
// True when the material has a shadow pass and it was set (never for a layered material).
bool xk_Material_ApplyShadowPass(Material* material, uint32_t vertexFormat);

// After a render-mode change (xk_RenderMode, state_cache.h: 2 asks every material to be
// rebuilt), rebuilds every material of the chain (newest first); mode 1 after.
void xk_Material_ResetPassStates();

} // namespace XK
