#pragma once
// A model mesh drawn through the draw layer with its XK::Material: the material as the draw layer
// sees it (flags and passes applied with the lump's light set), and the three draws a mesh gets:
// through its material, depth only, and into a shadow map.
//
// Render lock held.
#include <cstdint>

#include "engine/maths/types.h"
#include "engine/render/draw_layer.h"

namespace XK {

class Lump;
class Material;
struct LightSet;
struct ModelMesh;

class MaterialDraw final : public RenderMaterial {
public:
  MaterialDraw(Material* material, const LightSet* lights) : m_material(material), m_lights(lights) {}
  uint32_t Flags() const override;
  uint32_t Flags2() const override;
  uint32_t PassCount() const override;
  bool ApplyPass(uint32_t pass, xkVertexFormat format, bool skinned, const void* lightRecord) override;

private:
  Material* m_material;
  const LightSet* m_lights;
};

// What the draw layer needs of the lump: its flags and, for object-colour materials, the colour
// the lump's override carries.
DrawObject xk_Model_DrawObject(const Lump* lump);
void xk_Model_DrawMeshWithMaterial(Lump* lump, ModelMesh* mesh, Material* material, const xkM34* transform,
                                   bool twoSided);
void xk_Model_DrawMeshDepth(Lump* lump, ModelMesh* mesh, const xkM34* transform);
// Depth test "less", the material's shadow pass when it has one, then the mesh.
void xk_DrawMeshShadowPass(Lump* lump, ModelMesh* mesh, Material* material, const xkM34* transform);

} // namespace XK
