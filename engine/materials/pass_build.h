#pragma once
// Turning a material's description into device passes: emulated passes from texture layers, or
// the finishing of the passes an XML material file gave. And the records the builders describe
// their blend, depth-stencil and sampler states in before asking for shared state objects.
//
// Threads: under the render lock (xk_Material_BuildPasses takes it), on the main thread, a
// loading thread or the image loader's thread.

#include <cstdint>

#include "engine/materials/material.h"
#include "engine/render/state_objects.h"

namespace XK {

// The default build options: every bit but bit 4. Bit 5 rewrites coordSet from the layer type.
inline constexpr int32_t XK_BUILD_OPTIONS_DEFAULT = -17;
inline constexpr int32_t XK_BUILD_OPTION_COORD_REWRITE = 0x20;

// Source alpha, inverse source alpha, add, for colour and alpha; alpha test off (always); all
// colour channels written; blending on.
xkAlphaDesc xk_BlendRecord_Start();
// Depth on, less-or-equal, write on; stencil off, masks all ones, operations keep, always.
xkDepthStencilDesc xk_DepthStencilRecord_Start();
void xk_DepthStencilRecord_SetDepth(xkDepthStencilDesc* record, uint32_t enable, uint32_t func, uint32_t write);

// Vertex components a layered material needs (vertex-format bits).
uint32_t xk_Material_LayerVertexNeeds(const Material* material);
// Coordinate-set mask, environment mapping and translucency from the layers.
void xk_Material_AnalyseLayers(Material* material);
// Rebuilds the passes of a layered material: 0, or 30 when a sampler state cannot be made.
int xk_Material_BuildEmulationPasses(Material* material, int32_t options);
// Analysis and emulation; a material whose first image is still loading is queued on the loader
// thread to be built again once the images before it are decoded.
int xk_Material_BuildLayeredPasses(Material* material, int32_t options);
// Finishes the passes read from an XML material file.
void xk_Material_PrepareXMLPasses(Material* material);

} // namespace XK
