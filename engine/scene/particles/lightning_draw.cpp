// Bolts as bladed ribbons through their points: the ribbon style word gives the blades, the
// emitter's material its first texture and blend.

#include "engine/materials/material.h"
#include "engine/render/draw2d/ribbon_mesh.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "engine/scene/particles/lightning.h"
#include "engine/scene/particles/particle_draw_local.h"

#include <algorithm>
#include <vector>

namespace XK {

// Draws the bolt itself first and then its branches, depth first. Siblings of the bolt passed in
// are left out, because each parent walks its own chain of children.
void xk_Bolt_DrawTree(const Bolt* bolt, DoItAllParticleEmitter* e, const ParticleView& view) {
  xk_Bolt_Draw(bolt, e, view);
  for (const Bolt* child = bolt->firstChild; child; child = child->nextSibling) xk_Bolt_DrawTree(child, e, view);
}

void xk_Bolt_Draw(const Bolt* bolt, DoItAllParticleEmitter* e, const ParticleView& view) {
  // Points past kRibbonMaxPoints are dropped from the end. A ribbon needs two points to span, so a
  // bolt with none or one draws nothing.
  const int32_t count = std::min(bolt->count, kRibbonMaxPoints);
  if (count < 2) return;
  std::vector<RibbonPoint> points(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const BoltPoint& p = bolt->points[size_t(i)];
    points[size_t(i)] = {p.position.x, p.position.y, p.position.z, p.colour, p.colour2, p.width};
  }
  const xkMaterialLayer* layer = e->material ? e->material->GetLayer(0) : nullptr;
  xk_BuildRibbonMesh(view.viewProjection, points.data(), count, -1.0f, layer ? layer->image : nullptr,
                     layer ? layer->blendMode : 0, int32_t(e->params.bolt.ribbonStyle), 0.0f, 0.0f, 0.0f);
}

void xk_Emitter_DrawBolts(DoItAllParticleEmitter* e, const ParticleView& view) {
  for (uint32_t i = 0; e->particles && i < e->liveCount; ++i) {
    const Bolt* bolt = e->particles[i].bolt;
    // The in-use flag is tested on the root bolt alone; the tree walk follows the children without
    // looking at their flags.
    if (bolt && (bolt->flags & kBoltInUse)) xk_Bolt_DrawTree(bolt, e, view);
  }
}

}  // namespace XK
