#pragma once
// The shader system's side of material passes: choosing or building the program pair of a pass
// for the current lights and vertex format, the per-draw pixel and animation constants, and the
// vertex components a material's passes need. Installed into the materials at start-up.
//
// Render lock held.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/materials/shaders/shader_key.h"

namespace XK {

class Material;
class Material2RenderingPass;
class RenderingPass;
struct LightSet;
struct xkPassProgram;
struct xkPSConstantLayout;

// Installs the functions below as the materials' shader hooks.
void xk_MaterialShaders_Install();

// A new program pair for pass `passIndex` (which must exist) under these lights and vertex format:
// a layered pass's from the current pixel state, an authored pass's pixel program compiled from
// xk_Material_WritePassShaderText. A program that failed to build is left as none in the pair.
std::unique_ptr<xkPassProgram> xk_Material_BuildPassProgram(Material* material, int passIndex, const LightSet* lights,
                                                           uint32_t vertexFormat);
// The same for the shadow pass (which must exist): no lights, the depth pair in the key, the pixel
// program from xk_Material_WriteShadowShaderText.
std::unique_ptr<xkPassProgram> xk_Material_BuildShadowProgram(Material* material, uint32_t vertexFormat);
// An authored pass's pixel-program text: the generator's declarations, the pass's samplers and
// named constants, the generator's functions, then the pass's code, which defines ps_main.
std::string xk_Material_WritePassShaderText(const Material2RenderingPass& pass, const xkShaderKey& key,
                                            const LightSet* lights);
// A shadow pass's text: as above without constants and with the depth pair, then an entry function
// that calls the pass's ShadowCull and returns the depth.
std::string xk_Material_WriteShadowShaderText(const Material2RenderingPass& pass, xkShaderKey key);

uint32_t xk_Material_RequiredVertexFormat(const Material* material);
void xk_Material_SetLayerAnimationConstants(const RenderingPass* pass);
void xk_Pass_SetPixelConstants(const xkPSConstantLayout* layout, const Material* material, const RenderingPass* pass);
// Emulated passes: the vertex colour registers (c20-c22) and, with per-pixel colours, the pixel
// colours, layer opacities and fog.
void xk_EmulationPass_SetColourConstants(const Material* material, const RenderingPass* pass,
                                         const xkPSConstantLayout* layout);
// The named constants of an authored pass at the layout's named slot.
void xk_XMLPass_SetNamedConstants(const xkPSConstantLayout* layout, const RenderingPass* pass);
// The named constant of an authored pass, or null (layered materials have none).
const struct xkPassConstant* xk_Material_FindPassConstant(const Material* material, int passIndex, const char* name);

}  // namespace XK
