#pragma once
// The shader system's side of material passes: choosing or building the program pair of a pass
// for the current lights and vertex format, the per-draw pixel and animation constants, and the
// vertex components a material's passes need. Installed into the materials at start-up.
//
// Render lock held.

#include <cstdint>

namespace XK {

class Material;
class RenderingPass;
struct xkPSConstantLayout;

// Installs the functions below as the materials' shader hooks.
void xk_MaterialShaders_Install();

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
