// Model meshes through the draw layer with their materials.
#include "engine/scene/model/model_material_draw.h"

#include "engine/materials/effects/effect_mesh_draw.h"
#include "engine/materials/material.h"
#include "engine/materials/pass_apply.h"
#include "engine/render/shadow_maps.h"
#include "engine/render/state_cache.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"

namespace XK {

uint32_t MaterialDraw::Flags() const { return m_material->flags; }
uint32_t MaterialDraw::Flags2() const { return m_material->flags2; }
uint32_t MaterialDraw::PassCount() const { return uint32_t(m_material->passCount); }

// The light record passed in is not used: the lights come from the set given at construction.
bool MaterialDraw::ApplyPass(uint32_t pass, xkVertexFormat format, bool skinned, const void*) {
  return xk_Material_ApplyPass(m_material, int(pass), format, skinned, m_lights);
}

LightConeShape MaterialDraw::LightCone() const {
  const uint16_t word = uint16_t(m_material->packedValue);
  // For example 0x8A40 gives cone 0x40, faintest fade 0x0A and the flatten bit set.
  return {uint8_t(word & 0xFF), uint8_t((word >> 8) & 0x7F), (word & 0x8000) != 0};
}

// Writes into the material itself, so the alpha stays for later draws of whatever shares it.
void MaterialDraw::SetLightConeAlpha(float alpha) { m_material->diffuseColour.alpha = alpha; }

bool MaterialDraw::DrawWithEffect(xkMesh* mesh, const xkM34* transform) {
  // The attachment is the effect-library entry the model file named for the material.
  EffectMaterial* effect = reinterpret_cast<EffectMaterial*>(const_cast<uint8_t*>(m_material->attachment));
  // False when the material has no attachment, or when the effect draw reports false.
  return effect && xk_Mesh_DrawWithEffect(effect, mesh, transform);
}

// Gathers the lump's lights and draw data, then hands the mesh to the draw layer. A lump without
// an object is drawn with a null light set.
void xk_Model_DrawMeshWithMaterial(Lump* lump, ModelMesh* mesh, Material* material, const xkM34* transform,
                                   bool twoSided) {
  const LightSet* lights = lump->object ? lump->object->GetLightSet(lump) : nullptr;
  MaterialDraw draw(material, lights);
  ModelDrawLights projections;
  DrawObject object = xk_Model_DrawObject(lump);
  // The record points into projections, which must therefore stay in scope until the draw below
  // returns.
  object.lightRecord = xk_Model_PrepareDrawLights(lump, lights, &projections);
  xk_DrawMeshWithMaterial(object, &mesh->draw, &draw, transform, twoSided);
}

void xk_Model_DrawMeshDepth(Lump* lump, ModelMesh* mesh, const xkM34* transform) {
  xk_DrawMeshDepthTest(xk_Model_DrawObject(lump), transform, &mesh->draw);
}

// Sets its own depth and blend states, since the cache may still hold those of an earlier draw.
// The material is not consulted.
void xk_DrawMeshShadowPass(Lump* lump, ModelMesh* mesh, Material*, const xkM34* transform) {
  xk_SetDepthStates(1, 1, uint32_t(GpuCompare::Less));
  xk_RenderState_Set(GpuRenderState::AlphaBlendEnable, 0);
  xk_RenderState_Set(GpuRenderState::AlphaTestEnable, 0);
  const DrawObject object = xk_Model_DrawObject(lump);
  // Bits 4 to 6 of the vertex format hold the bone pairs. They count only when the object has
  // bones; otherwise the unskinned variant 0 is chosen.
  xk_ShadowPass_SetPrograms(object.boneCount ? (mesh->draw.format >> 4) & 7 : 0);
  xk_DrawMeshDepthTest(object, transform, &mesh->draw);
}

void xk_Model_DrawAt(Model* model, const xkM34& matrix, const xkM44& viewProjection, const float* colour) {
  if (!model || !model->geometry) return;
  DrawObject object;
  // There is no lump here, so the colour is the only object data set; the pointer must stay valid
  // through the loop.
  object.colour = colour;
  xk_SetTransformConstantsWith(&matrix, viewProjection);
  for (ModelMesh& mesh : model->geometry->meshes) {
    // A mesh without a material is skipped, as MaterialDraw dereferences its material unchecked.
    if (!mesh.material) continue;
    MaterialDraw material(mesh.material, nullptr);
    xk_DrawMeshWithMaterial(object, &mesh.draw, &material, &matrix, false);
  }
}

} // namespace XK
