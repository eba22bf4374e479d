#pragma once
// A model mesh drawn through the draw layer with its XK::Material: the material as the draw layer
// sees it (flags and passes applied with the lump's light set), and the three draws a mesh gets:
// through its material, depth only, and into a shadow map.
//
// Render lock held.
#include <cstdint>

#include "engine/maths/types.h"
#include "engine/render/draw_layer.h"
#include "engine/render/frame_lights.h"
#include "engine/render/light_cone.h"

namespace XK {

class Lump;
class Material;
class Model;
struct LightSet;
struct ModelMesh;

class MaterialDraw final : public RenderMaterial {
public:
  MaterialDraw(Material* material, const LightSet* lights) : m_material(material), m_lights(lights) {}
  uint32_t Flags() const override;
  uint32_t Flags2() const override;
  uint32_t PassCount() const override;
  bool ApplyPass(uint32_t pass, xkVertexFormat format, bool skinned, const void* lightRecord) override;
  // The material's view-fade word (packedValue): cone byte, faintest fade (7 bits), flatten bit.
  LightConeShape LightCone() const override;
  // The fade becomes the alpha of the material's diffuse colour, which every pass loads.
  void SetLightConeAlpha(float alpha) override;
  // A material with an effect-library entry (its attachment) draws through the entry's effect.
  bool DrawWithEffect(xkMesh* mesh, const xkM34* transform) override;

private:
  Material* m_material;
  const LightSet* m_lights;
};

// What the draw layer needs of the lump: its flags and, for object-colour materials, the colour
// the lump's override carries.
DrawObject xk_Model_DrawObject(const Lump* lump);
// The projections of the lights that reach a drawn lump (the shadow lookups of those whose maps
// it receives), in the light set's order; the record lives as long as `out`.
struct ModelDrawLights {
  LightSetup setup{};
  LightProjection lights[kMaxFrameLights]{};
};
const LightSetup* xk_Model_PrepareDrawLights(const Lump* lump, const LightSet* lights, ModelDrawLights* out);
void xk_Model_DrawMeshWithMaterial(Lump* lump, ModelMesh* mesh, Material* material, const xkM34* transform,
                                   bool twoSided);
void xk_Model_DrawMeshDepth(Lump* lump, ModelMesh* mesh, const xkM34* transform);
// The mesh's depth into a shadow map with the caster programs (depth test "less", no blending).
void xk_DrawMeshShadowPass(Lump* lump, ModelMesh* mesh, Material* material, const xkM34* transform);
// Every mesh of a model at the matrix, unlit, with an object colour (4 floats, null for white):
// markers and model particles.
void xk_Model_DrawAt(Model* model, const xkM34& matrix, const xkM44& viewProjection, const float* colour);

} // namespace XK
