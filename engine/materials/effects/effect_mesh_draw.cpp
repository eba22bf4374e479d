/*
 * Checks the material and mesh, picks the main or depth technique, then draws the mesh once per
 * pass between begin and end.
 */
#include "engine/materials/effects/effect_mesh_draw.h"

#include "engine/materials/effects/effect_material.h"
#include "engine/materials/effects/effect_shared.h"
#include "engine/maths/matrix44.h"
#include "engine/render/draw_layer.h"
#include "engine/render/state_cache.h"

namespace XK {

bool xk_Mesh_DrawWithEffect(EffectMaterial* material, xkMesh* mesh, const xkM34* transform) {
  if (!material || !material->effect || !mesh || !mesh->vertices.id) return false;
  if (!material->HasFlag(XK_EFFECTMAT_VALID) || !material->HasFlag(XK_EFFECTMAT_REGISTERED)) return false;
  const bool depth = xk_RenderOverrides().depthOnly != 0;
  if (depth && !xk_Effect_HasDepthTechnique(material)) return false;
  xk_Effect_SelectTechnique(material, depth);
  // The world matrix must be stored before xk_Effect_Begin, which uploads what the material needs,
  // derived matrices included. A null transform keeps the matrix set last.
  if (transform) {
    xkM44 world;
    xk_M34_ToM44(&world, *transform);
    xk_Effect_SetWorldMatrix(world);
  }
  uint32_t passes = 0;
  if (!xk_Effect_Begin(material, &passes)) return false;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    xk_Effect_BeginPass(material, pass);
    xk_Mesh_DrawIndexed(mesh);
    xk_Effect_EndPass(material);
  }
  xk_Effect_End(material);
  return true;
}

}  // namespace XK
