#include "engine/scene/model/sky_model_draw.h"

#include "engine/materials/material.h"
#include "engine/render/draw_layer.h"
#include "engine/render/render_tasks.h"
#include "engine/render/shader_state.h"
#include "engine/render/sky_draw.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_material_draw.h"

namespace XK {
namespace {

// The sky form of a material: what it must hold in both flag words, and the lighting bits it
// loses. A material already in that form, or one without the lighting bits, is left alone, so
// the conversion and its pass rebuild happen once.
constexpr uint32_t kSkyFlags = 0x2100400;
constexpr uint32_t kSkyFlags2 = 0x40;
constexpr uint32_t kLitFlags = 0x20000 | 0x4000000;
constexpr int32_t kSkyBuildOptions = 0x80;

void ConvertToSkyMaterial(Material* material) {
  const bool isSky = (material->flags & kSkyFlags) == kSkyFlags && (material->flags2 & kSkyFlags2);
  if (isSky || !(material->flags & kLitFlags)) return;
  material->flags = (material->flags & ~kLitFlags) | kSkyFlags;
  material->flags2 |= kSkyFlags2;
  xk_Material_BuildPasses(material, kSkyBuildOptions);
}

} // namespace

void xk_Model_DrawFirstMesh(Lump* lump, Lump* camera, const RenderViewDesc& viewDesc) {
  Model* model = lump->GetModel();
  if (!model || !model->geometry) return;
  for (int i = 0; i < model->geometry->MeshCount(); ++i) {
    Material* material = xk_Model_GetMeshMaterial(model, i, lump);
    if (!material) continue;
    ConvertToSkyMaterial(material);
    xk_ShaderStateWord() &= uint16_t(~kShaderStateNoMaterialTint);
    xkM34 transform;
    static_cast<xkM33&>(transform) = lump->local;
    transform.t = camera->world.t;
    xk_SetTransformConstantsWith(&transform, viewDesc.projection);
    xk_Model_DrawMeshWithMaterial(lump, &model->geometry->meshes[size_t(i)], material, &transform, false);
    return;
  }
}

void xk_SkyModel_InstallRenderHook() { xk_RenderTask_SetSkyModelDraw(xk_Model_DrawFirstMesh); }

} // namespace XK
