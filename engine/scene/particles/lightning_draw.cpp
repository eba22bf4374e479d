// Bolts as ribbons: each path segment becomes a quad across the view (or, for a ribbon style of
// n sides, n quads turned about the path), coloured and sized by its points.

#include "engine/maths/vector.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "engine/scene/particles/lightning.h"
#include "engine/scene/particles/particle_draw_local.h"

#include <algorithm>

namespace XK {
namespace {

struct RibbonFill {
  const BoltPoint* points;
  int32_t segments;
  int32_t sides;
  float radius;
  xkV3 forward;
};

xkV3 Across(const xkV3& along, const xkV3& forward, int32_t side, int32_t sides) {
  xkV3 across;
  xk_V3_Cross(&across, along, forward);
  if (xk_V3_LengthSquared(across) <= 0.0f) across = {1, 0, 0};
  xk_V3_Normalise(&across);
  if (side == 0) return across;
  xkV3 turned;
  xk_V3_RotateAboutAxisInto(&turned, across, along, 180.0f * float(side) / float(sides));
  return turned;
}

void FillRibbon(const void* user, int32_t index, ParticleVertex* out) {
  const auto& f = *static_cast<const RibbonFill*>(user);
  const int32_t segment = index % f.segments;
  const int32_t side = index / f.segments;
  const BoltPoint& a = f.points[segment];
  const BoltPoint& b = f.points[segment + 1];
  xkV3 along;
  xk_V3_SubtractInto(&along, b.position, a.position);
  if (xk_V3_LengthSquared(along) > 0.0f) xk_V3_Normalise(&along);
  const xkV3 across = Across(along, f.forward, side, f.sides);
  const float ha = (f.radius < 0.0f ? a.width : f.radius) * 0.5f;
  const float hb = (f.radius < 0.0f ? b.width : f.radius) * 0.5f;
  const xkV3 corner[4] = {
      {a.position.x - across.x * ha, a.position.y - across.y * ha, a.position.z - across.z * ha},
      {a.position.x + across.x * ha, a.position.y + across.y * ha, a.position.z + across.z * ha},
      {b.position.x + across.x * hb, b.position.y + across.y * hb, b.position.z + across.z * hb},
      {b.position.x - across.x * hb, b.position.y - across.y * hb, b.position.z - across.z * hb},
  };
  xk_Particles_WriteQuad(out, corner, a.colour, 0.0f, 1.0f);
}

}  // namespace

void xk_Bolt_DrawTree(const Bolt* bolt, DoItAllParticleEmitter* e, const ParticleView& view) {
  xk_Bolt_Draw(bolt, e, view);
  for (const Bolt* child = bolt->firstChild; child; child = child->nextSibling) xk_Bolt_DrawTree(child, e, view);
}

int32_t xk_BuildRibbonMesh(const BoltPoint* points, int32_t count, float radius, Material* material, int32_t sides,
                           const ParticleView& view) {
  if (count < 2) return 0;
  const int32_t n = sides == -1 ? 8 : (sides == 0 ? 3 : std::clamp(sides, 1, 16));
  const RibbonFill fill{points, count - 1, n, radius, view.forward};
  return xk_Particles_DrawQuads((count - 1) * n, FillRibbon, &fill, material, view.viewProjection);
}

void xk_Bolt_Draw(const Bolt* bolt, DoItAllParticleEmitter* e, const ParticleView& view) {
  xk_BuildRibbonMesh(bolt->points.get(), bolt->count, -1.0f, e->material, int32_t(e->params.bolt.ribbonStyle), view);
}

void xk_Emitter_DrawBolts(DoItAllParticleEmitter* e, const ParticleView& view) {
  for (uint32_t i = 0; e->particles && i < e->liveCount; ++i) {
    const Bolt* bolt = e->particles[i].bolt;
    if (bolt && (bolt->flags & kBoltInUse)) xk_Bolt_DrawTree(bolt, e, view);
  }
}

}  // namespace XK
