// The classic emitter in the renderer's passes: visibility, capture and its two quad styles
// (camera-facing billboards and velocity streaks), both layers, last layer first.

#include "engine/maths/vector.h"
#include "engine/render/scene_view.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "engine/scene/particles/particle_draw_local.h"
#include "engine/scene/particles/particle_emitter.h"
#include "engine/scene/particles/particle_switches.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace XK {
namespace {

struct LayerFill {
  const ParticleEmitter* emitter;
  // Rebuilt for each layer from the linked particle list, because the fill callbacks ask for
  // particles by index.
  std::vector<const EmitParticle*> particles;
  ParticleView view;
};

void FillBillboard(const void* user, int32_t index, ParticleVertex* out) {
  const auto& f = *static_cast<const LayerFill*>(user);
  const ParticleEmitter& e = *f.emitter;
  const EmitParticle& p = *f.particles[size_t(index)];
  // Size runs from birth to death with age, and the half makes it an offset from the centre: birth
  // 2, death 4 and age 0.5 give 1.5. spriteAspect changes the width alone.
  const float size = (e.sizeBirth + (e.sizeDeath - e.sizeBirth) * p.age) * 0.5f;
  const float w = size * e.spriteAspect;
  const xkV3& r = f.view.right;
  const xkV3& u = f.view.up;
  const xkV3& c = p.position;
  const xkV3 corner[4] = {
      {c.x - r.x * w - u.x * size, c.y - r.y * w - u.y * size, c.z - r.z * w - u.z * size},
      {c.x + r.x * w - u.x * size, c.y + r.y * w - u.y * size, c.z + r.z * w - u.z * size},
      {c.x + r.x * w + u.x * size, c.y + r.y * w + u.y * size, c.z + r.z * w + u.z * size},
      {c.x - r.x * w + u.x * size, c.y - r.y * w + u.y * size, c.z - r.z * w + u.z * size},
  };
  xk_Particles_WriteQuad(out, corner, xk_EmitParticle_Colour(e, p), 0.0f, 1.0f);
}

void FillStreak(const void* user, int32_t index, ParticleVertex* out) {
  const auto& f = *static_cast<const LayerFill*>(user);
  const ParticleEmitter& e = *f.emitter;
  const EmitParticle& p = *f.particles[size_t(index)];
  xkV3 w;
  // The width runs across both the motion and the view direction, which turns the flat side to the
  // camera. For a particle at rest or moving along the view direction the product is zero and has
  // no direction, so the x axis stands in.
  xk_V3_Cross(&w, p.velocity, f.view.forward);
  if (xk_V3_LengthSquared(w) > 0.0f) xk_V3_Normalise(&w);
  else w = {1, 0, 0};
  xk_V3_Scale(&w, e.streakWidth * 0.5f);
  const float speedSquared = xk_V3_LengthSquared(p.velocity);
  xkV3 l{-p.velocity.x, -p.velocity.y, -p.velocity.z};
  if (speedSquared > 0.0f) xk_V3_Normalise(&l);
  // The streak trails behind the position, and its length grows with the square of the speed:
  // speed 3, streakPerSpeed 0.1 and streakBase 0.5 give 1.4. At rest l is zero, so the quad has no
  // length whatever streakBase is.
  xk_V3_Scale(&l, speedSquared * e.streakPerSpeed + e.streakBase);
  const xkV3& c = p.position;
  const xkV3 corner[4] = {
      {c.x - w.x, c.y - w.y, c.z - w.z},
      {c.x + w.x, c.y + w.y, c.z + w.z},
      {c.x + w.x + l.x, c.y + w.y + l.y, c.z + w.z + l.z},
      {c.x - w.x + l.x, c.y - w.y + l.y, c.z - w.z + l.z},
  };
  xk_Particles_WriteQuad(out, corner, xk_EmitParticle_Colour(e, p), 0.0f, 1.0f);
}

void DrawLayers(ParticleEmitter* e, Lump* camera, QuadFill fill) {
  LayerFill f{e, {}, {}};
  if (!xk_ParticleView_FromCamera(camera, &f.view)) return;
  for (int layer = 1; layer >= 0; --layer) {
    f.particles.clear();
    for (const EmitParticle* p = e->layers[layer].first; p; p = p->next) f.particles.push_back(p);
    xk_Particles_DrawQuads(int32_t(f.particles.size()), fill, &f, e->layers[layer].material, f.view.viewProjection);
  }
}

}  // namespace

uint32_t xk_EmitParticle_Colour(const ParticleEmitter& e, const EmitParticle& p) {
  const float t = p.age;
  float factor;
  if (e.flags & kEmitWholeLifeColour) {
    factor = t;
  } else {
    // The birth colour holds until age 0.75, then moves to the full delta at 1: age 0.9 gives 0.6.
    // Young fade starts at the full delta and reaches the birth colour at 0.25, so age 0.1 also
    // gives 0.6.
    factor = std::max(0.0f, 4.0f * (t - 0.75f));
    if ((e.flags & kEmitYoungFade) && t < 0.25f) factor = 1.0f - 4.0f * t;
  }
  // Fixed point with 16 fraction bits: a factor of 1 becomes 65791, a little over 65536, so the
  // shift below does not lose the last unit of a positive delta. Negative products round down, so
  // -100 gives -101 and the result needs its clamp.
  const int32_t scale = int32_t(factor * 256.999f * 256.0f);
  uint32_t colour = 0;
  for (int i = 0; i < 4; ++i) {
    const int shift = i == 3 ? 24 : 16 - 8 * i;
    const int32_t base = int32_t((p.sprite.birth >> shift) & 0xFF);
    const int32_t value = base + ((int32_t(p.sprite.delta[i]) * scale) >> 16);
    colour |= uint32_t(std::clamp(value, 0, 255)) << shift;
  }
  return colour;
}

uint32_t ParticleEmitter::TestVisibility(const Frustum* frustum, Lump* lump, uint32_t* result) {
  if (!frustum) return XK_CLIP_NOT_TESTED;
  const uint32_t clip = xk_Emitter_FrustumCull(lump, frustum, cullRadius);
  if (!clip) *result |= 1;
  return clip;
}

int ParticleEmitter::Capture(Lump* lump, uint32_t clip, SceneCaptureState* capture) {
  if (xk_Particles_Switches().captureDisabled) return 0;
  xk_SceneCapture_Add(capture, kCaptureTranslucentSorted, {lump, this, nullptr, this, clip});
  return 0;
}

void ParticleEmitter::RenderSorted(void* user, CaptureItem*, int) {
  // Capture only queues the item, so the emitter's state is tested here, at draw time. A
  // renderMode other than 0 or 2 draws nothing.
  if (!IsLinked() || !(flags & kEmitAlive) || xk_Particles_Switches().drawDisabled) return;
  if (renderMode == 0) RenderBillboards(owner, static_cast<Lump*>(user));
  else if (renderMode == 2) RenderStreaks(owner, static_cast<Lump*>(user));
}

void ParticleEmitter::RenderBillboards(Lump*, Lump* camera) { DrawLayers(this, camera, FillBillboard); }
void ParticleEmitter::RenderStreaks(Lump*, Lump* camera) { DrawLayers(this, camera, FillStreak); }

}  // namespace XK
