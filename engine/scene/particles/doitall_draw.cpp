// The general emitter in the renderer's passes: visibility, capture, sorted drawing of sprites,
// model particles and bolts.

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/render/hierarchy_update.h"
#include "engine/render/scene_capture.h"
#include "engine/render/scene_view.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_material_draw.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "engine/scene/particles/lightning.h"
#include "engine/scene/particles/particle_draw_local.h"
#include "engine/scene/particles/particle_switches.h"
#include "engine/scene/world.h"

#include <algorithm>
#include <cmath>

namespace XK {
namespace {

// Clamping comes first so that a value above 1 cannot spill into the next channel's bits. The
// product is truncated, not rounded: r = 1, g = 0.5, b = 0, a = 1 gives 0xFFFF7F00.
uint32_t PackColour(const ParticleColour& c) {
  auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// The axes already carry the emitter's spriteScale, so FillSprite multiplies by half the particle
// size alone. The struct lives on Render's stack and is good for that one draw call.
struct SpriteFill {
  const DoItAllParticleEmitter* emitter;
  xkV3 right, up;
};

// Corners 0 and 1 sit around the tail and corners 2 and 3 around the position. Without a trail the
// two points coincide and the quad is a square.
void FillSprite(const void* user, int32_t index, ParticleVertex* out) {
  const auto& f = *static_cast<const SpriteFill*>(user);
  const DoItAllParticle& p = f.emitter->particles[index];
  const float half = p.size * 0.5f;
  xkV3 tail = p.position;
  // The tail reaches back past the previous position by the stretch. With x moving from 8 to 10
  // and a stretch of 0.01, it lands at 10 - 2 * 1.01 = 7.98.
  if (f.emitter->flags & kEmitterTrail) xk_V3_AddScaled(&tail, {p.previous.x - p.position.x, p.previous.y - p.position.y,
                                                               p.previous.z - p.position.z}, 1.0f + p.trailStretch);
  const xkV3& r = f.right;
  const xkV3& u = f.up;
  const xkV3 corner[4] = {
      {tail.x - (r.x + u.x) * half, tail.y - (r.y + u.y) * half, tail.z - (r.z + u.z) * half},
      {tail.x + (r.x - u.x) * half, tail.y + (r.y - u.y) * half, tail.z + (r.z - u.z) * half},
      {p.position.x + (r.x + u.x) * half, p.position.y + (r.y + u.y) * half, p.position.z + (r.z + u.z) * half},
      {p.position.x - (r.x - u.x) * half, p.position.y - (r.y - u.y) * half, p.position.z - (r.z - u.z) * half},
  };
  const bool spin = f.emitter->flags & kEmitterSpin;
  xk_Particles_WriteQuad(out, corner, PackColour(p.colour), spin ? -1.0f : 0.0f, 1.0f);
}

// The lump matrix of a model particle: base (or facing its velocity), turned by its angles,
// scaled by its size, at its position.
void ModelParticleMatrix(const DoItAllParticleEmitter* e, const DoItAllParticle& p, xkM34* m) {
  if (e->flags & kEmitterFaceVelocity) {
    xkM33 turn;
    xkV3 heading = p.velocity;
    // A particle at rest has no direction to normalise, so it keeps +z, the axis the turn starts
    // from, and is not turned.
    if (xk_V3_LengthSquared(heading) > 0.0f) xk_V3_Normalise(&heading);
    else heading = {0, 0, 1};
    xk_M33_RotationBetween(&turn, {0, 0, 1}, heading);
    xk_M34_SetIdentity(m);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m->m[r][c] = turn.m[r][c];
  } else {
    *m = p.base;
  }
  // The translation is cleared while the turns and the scale are applied and set at the very end,
  // so neither can move the particle.
  m->t = {0, 0, 0};
  xk_M34_PreRotateX(m, p.angles.x);
  xk_M34_PreRotateY(m, p.angles.y);
  xk_M34_PreRotateZ(m, p.angles.z);
  xk_M34_PreScale(m, p.size, p.size, p.size);
  m->t = p.position;
}

// Each particle's copy of the model tree is placed whole, so lumps under its root follow it.
void PlaceModelParticles(DoItAllParticleEmitter* e, Lump* lump, const Viewport* viewport) {
  // DoItAllParticleEmitter::Update stops ticking when this stamp gets too old, so placing the
  // particles has to count as the lump being seen.
  lump->capturedFrame = xk_World_FrameStamp();
  for (uint32_t i = 0; i < e->liveCount; ++i) {
    DoItAllParticle& p = e->particles[i];
    if (!p.model) continue;
    // The matrix is built from the particle alone; the emitter lump's own matrix plays no part in
    // it.
    ModelParticleMatrix(e, p, &p.model->local);
    xk_Hierarchy_UpdatePositions(p.model->local, viewport, p.model);
  }
}

}  // namespace

uint32_t xk_Emitter_FrustumCull(Lump* lump, const Frustum* frustum, float radius) {
  const uint32_t clip = xk_Frustum_TestSphere(frustum, lump->world.t, radius);
  if (clip & XK_CLIP_INSIDE) lump->flags |= XK_LUMP_FLAG_INSIDE;
  else if (clip) lump->flags |= XK_LUMP_FLAG_CROSSING;
  return clip;
}

// Bit 1 of the result is set when the sphere lies outside. When no test is made, the result and
// the lump's flags are left untouched.
uint32_t DoItAllParticleEmitter::TestVisibility(const Frustum* frustum, Lump* lump, uint32_t* result) {
  if ((flags & kEmitterNeverCulled) || !frustum) return XK_CLIP_NOT_TESTED;
  const uint32_t clip = xk_Emitter_FrustumCull(lump, frustum, cullRadius);
  if (!clip) *result |= 1;
  return clip;
}

int DoItAllParticleEmitter::Capture(Lump* lump, uint32_t clip, SceneCaptureState* capture) {
  if (xk_Particles_Switches().captureDisabled) return 2;
  if (flags & kEmitterModelParticles) {
    // With an array present, the clones' lumps are placed and nothing is added to a capture list;
    // before that, the emitter itself goes in as a sorted item.
    if (particles) PlaceModelParticles(this, lump, nullptr);
    else xk_SceneCapture_Add(capture, kCaptureTranslucentSorted, {lump, this, nullptr, this, clip});
    return 2;
  }
  const CaptureList list = (flags & kEmitterSortedMaterial) ? kCaptureTranslucentSorted : kCaptureTranslucentLate;
  xk_SceneCapture_Add(capture, list, {lump, this, nullptr, this, clip});
  return 0;
}

// `user` is the camera's lump. An emitter that is off the effect list draws nothing, and the
// lightning flag wins when the model flag is set too.
void DoItAllParticleEmitter::RenderSorted(void* user, CaptureItem* item, int) {
  if (!IsLinked() || xk_Particles_Switches().drawDisabled) return;
  ParticleView view;
  if (!xk_ParticleView_FromCamera(static_cast<Lump*>(user), &view)) return;
  if (flags & kEmitterLightning) xk_Emitter_DrawBolts(this, view);
  else if (flags & kEmitterModelParticles) xk_Emitter_DrawModelParticles(this, static_cast<Lump*>(user), view.viewProjection);
  else Render(item ? item->lump : owner, static_cast<Lump*>(user), view.viewProjection);
}

void DoItAllParticleEmitter::Render(Lump*, Lump* camera, const xkM44& viewProjection) {
  if (!particles || !liveCount || !camera) return;
  // Rows 0 and 1 of the camera's world matrix serve as its right and up axes, which is what turns
  // every quad to face the camera.
  const xkM34& m = camera->world;
  const float scale = params.spriteScale;
  SpriteFill fill{this, {m.m[0][0] * scale, m.m[0][1] * scale, m.m[0][2] * scale},
                  {m.m[1][0] * scale, m.m[1][1] * scale, m.m[1][2] * scale}};
  xk_Particles_DrawQuads(int32_t(liveCount), FillSprite, &fill, material, viewProjection);
}

int xk_Emitter_QueueDraw(DoItAllParticleEmitter* emitter, Lump* lump, const Viewport* viewport) {
  if ((emitter->flags & kEmitterModelParticles) && emitter->particles) {
    PlaceModelParticles(emitter, lump, viewport);
    return 2;
  }
  xk_Emitter_InsertSorted(viewport, lump, emitter->sortBias);
  return (emitter->flags & kEmitterModelParticles) ? 2 : 0;
}

// Draws the emitter's shared model once per live particle, taking just the world matrix from the
// particle's clone and the tint from its colour.
void xk_Emitter_DrawModelParticles(DoItAllParticleEmitter* e, Lump* cameraLump, const xkM44& viewProjection) {
  auto* camera = cameraLump ? dynamic_cast<Camera*>(cameraLump->object) : nullptr;
  if (!e->model || !e->model->geometry || !camera || !e->particles) return;
  xkM34 view;
  // This inverse holds for a camera matrix of rotation and translation; a scaled camera lump would
  // give wrong depths.
  xk_M34_InvertOrthonormal(&view, cameraLump->world);
  for (uint32_t i = 0; i < e->liveCount; ++i) {
    const DoItAllParticle& p = e->particles[i];
    if (!p.model) continue;
    xkV3 inView;
    xk_M34_TransformPoint(&inView, p.model->world.t, view);
    // The test looks at the depth of the clone's origin alone, so a model whose origin is nearer
    // than nearZ is dropped whole, even if part of it reaches further. Written as a negated range,
    // it also rejects a NaN depth.
    if (!(inView.z > camera->nearZ && inView.z < camera->farZ)) continue;
    const float colour[4] = {p.colour.r, p.colour.g, p.colour.b, p.colour.a};
    xk_Model_DrawAt(e->model, p.model->world, viewProjection, colour);
  }
}

}  // namespace XK
