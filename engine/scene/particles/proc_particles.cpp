/*
 * Keeps a fixed table of procedural emitters, each created with a lump of its own, and hands out
 * inactive entries instead of allocating. Acquiring makes an entry active with one user; it
 * becomes available again when its users are released or when an update finds its age outside its
 * life. Initialisation must come first: until then lookups and acquisitions give null and updates
 * do nothing.
 */
#include "engine/scene/particles/proc_particles.h"

#include "engine/foundation/random/random.h"
#include "engine/render/dynamic_vb.h"
#include "engine/render/render_device.h"
#include "engine/render/scene_capture.h"
#include "engine/scene/lump.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "engine/scene/particles/effect_list.h"
#include "engine/scene/particles/particle_draw_local.h"

#include <memory>

namespace XK {
namespace {

struct ProcTable {
  ProcParticleEmitter* emitters[kProcParticleCount];
  Lump* lumps[kProcParticleCount];
};

std::unique_ptr<ProcTable> g_table;
xkVertexBuffer* g_buffers[2] = {};
uint32_t g_debugWord = 0;

// Resets an entry for a new user. The owner is left alone, because OnAttach sets it.
void ResetOutputs(ProcParticleEmitter* e) {
  e->seed = uint32_t(xk_Random_Next());
  e->frameNumber = e->progress = e->outputAge = 0.0f;
  e->inUse = 1;
  e->active = 1;
  e->cullRadius = 10.0f;
  e->smallValue = 0.001f;
  e->mode = 0;
  e->life = 2.0f;
  e->age = 0.0f;
  for (float& w : e->rendererWords) w = 0.0f;
}

}  // namespace

uint32_t ProcParticleEmitter::TestVisibility(const Frustum* frustum, Lump* lump, uint32_t* result) {
  if (!frustum) return XK_CLIP_NOT_TESTED;
  const uint32_t clip = xk_Emitter_FrustumCull(lump, frustum, cullRadius);
  // A clip of 0 is the rejected case, the same one on which xk_Gather_SphereAndQueue drops an
  // emitter. The bit is added to the result without clearing others, and with no frustum the
  // result is untouched.
  if (!clip) *result |= 1;
  return clip;
}

uint32_t& xk_ProcParticles_DebugWord() { return g_debugWord; }

void xk_Particles_CreateBuffers() {
  if (!xk_Render_Device()) return;
  for (xkVertexBuffer*& buffer : g_buffers)
    if (!buffer) buffer = xk_VertexBuffer_Create(kParticleBatch * 6, kParticleVertexFormat);
}

void xk_Particles_ReleaseBuffers() {
  for (xkVertexBuffer*& buffer : g_buffers) {
    xk_RenderLock_ReleaseResource(buffer);
    buffer = nullptr;
  }
}

void xk_ProcParticles_Initialise() {
  if (g_table) return;
  g_table = std::make_unique<ProcTable>();
  for (int i = 0; i < kProcParticleCount; ++i) {
    auto* e = new ProcParticleEmitter;
    auto* lump = new Lump(XK_LUMP_TYPE_PROC_PARTICLE_EMITTER, "PPEMIT");
    lump->flags |= XK_LUMP_FLAG_ACTIVE;
    Lump_SetObject(lump, e);
    // The lump now holds the emitter, so the creation reference is given up. Doing this before
    // Lump_SetObject would leave nothing holding the emitter.
    e->Release();
    g_table->emitters[i] = e;
    g_table->lumps[i] = lump;
  }
  xk_Particles_CreateBuffers();
}

void xk_ProcParticles_Shutdown() {
  xk_Particles_ReleaseBuffers();
  if (!g_table) return;
  for (int i = 0; i < kProcParticleCount; ++i) {
    // The entry is marked inactive before its lump goes, since the emitter may go with it.
    g_table->emitters[i]->active = 0;
    delete g_table->lumps[i];
  }
  g_table.reset();
}

ProcParticleEmitter* xk_ProcParticles_Entry(int i) {
  return g_table && i >= 0 && i < kProcParticleCount ? g_table->emitters[i] : nullptr;
}
Lump* xk_ProcParticles_Lump(int i) { return g_table && i >= 0 && i < kProcParticleCount ? g_table->lumps[i] : nullptr; }

ProcParticleEmitter* xk_ProcParticles_Acquire() {
  if (!g_table) return nullptr;
  for (ProcParticleEmitter* e : g_table->emitters) {
    // The active flag alone decides availability. An entry that aged out may still have a user
    // count, which the reset sets back to 1.
    if (e->active) continue;
    ResetOutputs(e);
    return e;
  }
  return nullptr;
}

ProcParticleEmitter* xk_ProcParticles_AcquireCopy(const ProcParticleEmitter* source) {
  ProcParticleEmitter* e = xk_ProcParticles_Acquire();
  if (!e || !source) return e;
  Lump* owner = e->owner;
  // The source's seed replaces the one just drawn, so both entries share the same random start.
  // The user count and active flag are not copied.
  e->seed = source->seed;
  e->frameNumber = source->frameNumber;
  e->progress = source->progress;
  e->outputAge = source->outputAge;
  e->cullRadius = source->cullRadius;
  e->smallValue = source->smallValue;
  e->mode = source->mode;
  e->life = source->life;
  e->age = source->age;
  std::copy(source->rendererWords, source->rendererWords + 8, e->rendererWords);
  e->owner = owner;
  return e;
}

void xk_ProcParticles_Release(ProcParticleEmitter* e) {
  // A count already at 0 must stay there: lowering the unsigned byte would wrap it to 255.
  if (!e || !e->inUse) return;
  if (--e->inUse == 0) e->active = 0;
}

void xk_ProcParticles_UpdateAllWith(float dt) {
  if (!g_table) return;
  for (int i = 0; i < kProcParticleCount; ++i) {
    ProcParticleEmitter* e = g_table->emitters[i];
    Lump* lump = g_table->lumps[i];
    // While the table's lump is inactive the age stands still, so the entry pauses rather than
    // expires.
    if (!e->active || e->mode == 3 || !(lump->flags & XK_LUMP_FLAG_ACTIVE)) continue;
    e->age += dt;
    // The pin comes before the life test, so an entry with a life below 1 still ends.
    if (g_debugWord) e->age = 1.0f;
    // An age equal to life survives one more pass, letting progress reach exactly 1. In mode 1,
    // age 0.5 with life 2 gives progress 0.25 and frame number 30.
    if (e->age > e->life || e->age < 0.0f) {
      e->active = 0;
      // The user count is not lowered here; only the active flag frees the entry.
      Lump_Unlink(lump);
    } else if (e->mode == 1) {
      e->progress = e->age / e->life;
      e->frameNumber = e->age * 60.0f;
      e->outputAge = e->age;
    }
  }
}

void xk_ProcParticles_UpdateAll() { xk_ProcParticles_UpdateAllWith(xk_Particles_FrameStep()); }

}  // namespace XK
