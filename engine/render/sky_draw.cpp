/*
 * Walks the sky's lump tree in pre-order, so a parent's world matrix is ready before its children
 * multiply by it, and hands model lumps to the installed callback.
 */
#include "engine/render/sky_draw.h"

#include "engine/maths/matrix.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

SkyModelDrawFn g_skyModelDraw = nullptr;

} // namespace

void xk_RenderTask_SetSkyModelDraw(SkyModelDrawFn draw) { g_skyModelDraw = draw; }

void xk_DrawSkyLumps(Lump* skyLump, Lump* camera, const RenderViewDesc& desc) {
  if (!skyLump || !camera) return;
  // The root's own parent, if any, is ignored.
  skyLump->world = skyLump->local;
  for (Lump* lump = skyLump; lump; lump = Lump_NextInTree(lump, skyLump)) {
    if (!(lump->flags & XK_LUMP_FLAG_ACTIVE)) return;
    if (lump != skyLump && lump->parent) xk_M34_Mul(&lump->world, lump->local, lump->parent->world);
    if (lump->type == XK_LUMP_TYPE_MODEL && lump->object && g_skyModelDraw) g_skyModelDraw(lump, camera, desc);
  }
}

} // namespace XK
