// The general emitter's object life: construction, defaults, its material, destruction, the
// pool of 200, cloning, resets and the effect-list update slot.

#include "engine/scene/particles/doitall_emitter.h"

#include "engine/foundation/time/clock.h"
#include "engine/scene/particles/particle_record_local.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "engine/scene/particles/lightning.h"
#include "engine/scene/world.h"

#include <algorithm>
#include <array>

namespace XK {
namespace {

// Entries below g_inUse are handed out and each one's poolSlot is its index; entries from g_inUse
// on are free. Cloning and returning both rely on this split.
std::array<DoItAllParticleEmitter*, kEmitterPoolSize> g_pool{};
int g_inUse = 0;

// The key is zeroed first, so every field not named below starts at 0. Both colours are the same
// opaque red.
void SetKeyDefaults(DoItAllKey* k) {
  *k = {};
  k->channel[0] = 1.0f;
  k->channel[1] = 2.0f;
  k->channel[2] = 10.0f;
  k->channel[3] = 20.0f;
  k->sizeMax = 0.1f;
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  std::copy(red, red + 4, k->colourA);
  std::copy(red, red + 4, k->colourB);
}

void SetBoltDefaults(BoltParams* b) {
  *b = {};
  b->ribbonStyle = 1;
  b->maxDepth = 3;
  b->boltWidthMin = 1.5f;
  b->boltWidthMax = 2.5f;
  // Minimum and maximum are equal here and for the segments below, so by default these ranges hold
  // a single value.
  std::fill(b->fadeLimitMin, b->fadeLimitMin + 4, 0.8f);
  std::fill(b->fadeLimitMax, b->fadeLimitMax + 4, 0.8f);
  std::fill(b->segmentMin, b->segmentMin + 4, 5.0f);
  std::fill(b->segmentMax, b->segmentMax + 4, 5.0f);
  b->rootStopDistance = 2.5f;
  b->branchStopDistance = 10.0f;
  const float root[4] = {0.2f, 0.005f, 20.0f, 0.6f};
  const float branch[4] = {0.5f, 0.005f, 5.0f, 0.4f};
  std::copy(root, root + 4, b->rootPath);
  std::copy(branch, branch + 4, b->branchPath);
  b->reseedA[0] = 0.01f;
  b->reseedA[1] = 0.3f;
  b->reseedB[0] = 0.01f;
  b->reseedB[1] = 0.05f;
  b->reserved22 = 6;
  b->branchPosition[0] = 15;
  b->branchPosition[1] = 85;
  b->rootCapacity = 100;
  b->branchCapacity = 20;
  b->endJitter[0] = 0.1f;
  b->endJitter[1] = 3.0f;
  b->directionJitter[0] = 0.01f;
  b->directionJitter[1] = 0.3f;
  b->thinWidth = 0.333f;
  b->branchStartWidth = 0.75f;
  b->branchEndWidth = 0.01f;
  b->baseBrightness = 0.5f;
  b->flashBrightness = 2.0f;
  b->leaderFraction = 0.1f;
  b->flashFraction = 0.5f;
  b->reserved38 = 1;
  b->growthFraction = 0.7f;
  b->fadeTime = 2.0f;
}

// The type check is what justifies the callers' static_cast of the lump's object to this emitter
// class.
bool IsEmitterLump(const Lump* lump) {
  return lump && lump->type == XK_LUMP_TYPE_PARTICLE_EMITTER2 && lump->object;
}

}  // namespace

DoItAllParticleEmitter::DoItAllParticleEmitter(int32_t capacity_) : capacity(capacity_) {
  xk_Emitter_Construct(this, capacity_);
}

DoItAllParticleEmitter::~DoItAllParticleEmitter() { xk_Emitter_Destroy(this); }

// Clearing the whole block has to come first, or it would wipe the defaults set after it.
void xk_DoItAllParams_SetDefaults(DoItAllParams* params) {
  DoItAllParams& p = *params;
  p = {};
  std::fill(p.spreadMax, p.spreadMax + 3, 360.0f);
  p.lifeMin = 5.0f;
  p.lifeMax = 10.0f;
  p.split1[0] = p.split1[1] = 10.0f;
  p.split2[0] = p.split2[1] = 90.0f;
  for (DoItAllKey& k : p.keys) SetKeyDefaults(&k);
  p.particleLife[0] = 1.0f;
  p.particleLife[1] = 3.0f;
  p.particleSplit1[0] = p.particleSplit1[1] = 10.0f;
  p.particleSplit2[0] = p.particleSplit2[1] = 90.0f;
  p.trailStretch = 0.01f;
  p.spriteScale = 1.0f;
  SetBoltDefaults(&p.bolt);
}

void xk_Emitter_SetDefaults(DoItAllParticleEmitter* e) {
  xk_DoItAllParams_SetDefaults(&e->params);
  e->flags = kEmitterDefaultFlags;
  // Reads the bolt defaults, so it must follow the parameter reset; the value is 0.8.
  e->fadeLimit = e->params.bolt.fadeLimitMin[0];
}

// Leaves the emitter on the effect list with a material but no particle array. The pool takes its
// idle entries off that list again.
void xk_Emitter_Construct(DoItAllParticleEmitter* e, int32_t capacity) {
  e->accumulator = 0.0f;
  e->particles.reset();
  e->liveCount = 0;
  e->owner = nullptr;
  e->poolSlot = -1;
  e->explicitTarget = 0;
  e->capacity = capacity;
  xk_Emitter_SetDefaults(e);
  xk_EffectList_Add(e);
  e->lastLiveTime = 0.0f;
  xk_Emitter_CreateMaterial(e);
}

void xk_Emitter_CreateMaterial(DoItAllParticleEmitter* e) {
  if (!e->material) e->material = xk_Record_MakeMaterial("Created Particle 2 Material", nullptr, 1, true);
}

// Visits the particles below liveCount, so callers must run it before they zero the count, or
// bolts and model lumps would be left behind. The pointers are cleared, so a second run finds
// nothing to release.
void xk_Emitter_KillParticleAttachments(DoItAllParticleEmitter* e) {
  for (uint32_t i = 0; e->particles && i < e->liveCount; ++i) {
    DoItAllParticle& p = e->particles[i];
    if (p.bolt) xk_Bolt_Release(p.bolt, false);
    p.bolt = nullptr;
    delete p.model;
    p.model = nullptr;
  }
}

void xk_Emitter_FreeParticleArray(DoItAllParticleEmitter* e) {
  xk_Emitter_KillParticleAttachments(e);
  e->particles.reset();
  e->liveCount = 0;
}

// An attached emitter with live particles keeps its array; a detached one gives it up whatever the
// count.
void DoItAllParticleEmitter::ReleaseParticles() {
  if (owner && liveCount) return;
  xk_Emitter_FreeParticleArray(this);
}

// The emitter leaves the effect list before anything is torn down. The particles then let go of
// their bolts before xk_Bolt_FreeAll frees the records those pointers refer to.
void xk_Emitter_Destroy(DoItAllParticleEmitter* e) {
  xk_EffectList_Remove(e);
  xk_Emitter_FreeParticleArray(e);
  e->accumulator = 0.0f;
  xk_Bolt_FreeAll(e);
  xk_Record_ReleaseMaterial(e->material);
  ReferenceCount::Release(e->model);
  e->material = nullptr;
  e->model = nullptr;
}

void DoItAllParticleEmitter::Update(float dt) {
  // This check comes before the frozen and visibility tests, so an idle emitter gives its memory
  // back even while it stands still. A lastLiveTime of 0 means there is nothing to time yet.
  if (lastLiveTime != 0.0f && liveCount == 0 && xk_Time_EngineSeconds() - lastLiveTime >= kEmitterIdleRelease)
    ReleaseParticles();
  if (flags & kEmitterFrozen) return;
  // A capturedFrame of 0 counts as never seen, so a new emitter does not start until its lump has
  // been captured once.
  if (!owner || !(owner->flags & XK_LUMP_FLAG_ACTIVE) || owner->capturedFrame == 0) return;
  // With the frame stamp at 5000, a lump last captured at 1400 still ticks (3600 frames), and one
  // captured at 1399 does not.
  if (xk_World_FrameStamp() - owner->capturedFrame > kEmitterUnseenFrames) return;
  xk_Emitter_Tick(this, dt);
}

void xk_Emitter_SetTarget(DoItAllParticleEmitter* e, const xkV3& point) {
  if (!(e->flags & kEmitterTarget)) return;
  e->target = point;
  e->explicitTarget = 1;
}

// Goes back to the start of the emitter's life but keeps the particle array for reuse. The lump is
// made active again because Update skips inactive ones.
void xk_Emitter_Reset(DoItAllParticleEmitter* e) {
  xk_Emitter_KillParticleAttachments(e);
  e->liveCount = 0;
  e->accumulator = 0.0f;
  e->flags &= ~kEmitterFinished;
  e->phase = 0;
  if (e->owner) e->owner->flags |= XK_LUMP_FLAG_ACTIVE;
  xk_Emitter_StartLife(e);
}

void Lump_RestartEmitters(Lump* root) {
  for (Lump* lump = root; lump; lump = Lump_NextInTree(lump, root))
    if (IsEmitterLump(lump)) xk_Emitter_Reset(static_cast<DoItAllParticleEmitter*>(lump->object));
}

// ---- Pool

void xk_Emitters_Initialise() {
  // Entries from an earlier run are kept and reused. A new emitter links itself to the effect list
  // in its constructor, so each is unlinked here and waits idle until it is cloned into.
  for (DoItAllParticleEmitter*& slot : g_pool) {
    if (!slot) slot = new DoItAllParticleEmitter(kEmitterPoolSize);
    xk_EffectList_Remove(slot);
  }
  g_inUse = 0;
}

void xk_Emitters_Shutdown() {
  for (DoItAllParticleEmitter* e : g_pool)
    if (e) xk_Emitter_FreeParticleArray(e);
  g_inUse = 0;
}

int xk_Emitters_InUse() { return g_inUse; }
DoItAllParticleEmitter* xk_Emitters_PoolEntry(int slot) {
  return slot >= 0 && slot < kEmitterPoolSize ? g_pool[size_t(slot)] : nullptr;
}

void xk_Emitter_ReturnPoolSlot(DoItAllParticleEmitter* e) {
  const int slot = e->poolSlot;
  // Turns away heap emitters, whose slot is -1, and any emitter whose slot no longer names it.
  if (slot < 0 || slot >= g_inUse || g_pool[size_t(slot)] != e) return;
  const int last = g_inUse - 1;
  // With five in use and slot 1 returned, the emitter from slot 4 moves to slot 1, the returned
  // one goes to index 4 and the count becomes 4. The used entries stay contiguous.
  std::swap(g_pool[size_t(slot)], g_pool[size_t(last)]);
  g_pool[size_t(slot)]->poolSlot = slot;
  // Must come after the line above: when the last slot is returned, both lines write to the same
  // emitter, and it has to end at -1.
  e->poolSlot = -1;
  e->flags &= ~kEmitterPoolMember;
  g_inUse = last;
}

// Takes the first free pool entry, or a heap emitter when none is left, and makes it a fresh copy
// of the source: parameters and settings are copied, live particles are not. The clone follows the
// source in being on or off the effect list.
DoItAllParticleEmitter* xk_Emitter_CloneFromTemplate(DoItAllParticleEmitter* source) {
  const bool pooled = g_inUse < kEmitterPoolSize && g_pool[size_t(g_inUse)];
  DoItAllParticleEmitter* e = pooled ? g_pool[size_t(g_inUse)] : new DoItAllParticleEmitter(source->capacity);
  if (source->IsLinked()) {
    xk_EffectList_Add(e);
  } else {
    xk_EffectList_Remove(e);
    xk_Emitter_Reset(e);
  }
  xk_Emitter_FreeParticleArray(e);
  // Even a new emitter already has a material of its own, so the old references are given up
  // before the pointers are overwritten. The source's material and model gain a reference further
  // down.
  xk_Record_ReleaseMaterial(e->material);
  ReferenceCount::Release(e->model);
  e->owner = source->owner;
  e->capacity = source->capacity;
  e->explicitTarget = source->explicitTarget;
  e->target = source->target;
  // A clone of a finished emitter starts unfinished, and pool membership depends on where this
  // emitter came from, not on the source.
  e->flags = source->flags & ~(kEmitterFinished | kEmitterPoolMember);
  e->model = source->model;
  e->material = source->material;
  e->emitterStep = source->emitterStep;
  e->particleStep = source->particleStep;
  e->keepOutSquared = source->keepOutSquared;
  e->attractionRangeSquared = source->attractionRangeSquared;
  e->params = source->params;
  std::copy(&source->phaseTimer[0], &source->phaseTimer[0] + 3, e->phaseTimer);
  std::copy(&source->channelRate[0][0], &source->channelRate[0][0] + 12, &e->channelRate[0][0]);
  std::copy(source->channelValue, source->channelValue + 4, e->channelValue);
  e->acceleration = source->acceleration;
  e->boltWidth = source->boltWidth;
  e->fadeLimit = source->fadeLimit;
  e->cullRadius = source->cullRadius;
  e->sortBias = source->sortBias;
  xk_Record_RetainMaterial(e->material);
  if (e->model) e->model->AddRef();
  e->accumulator = 0.0f;
  e->liveCount = 0;
  e->phase = 0;
  e->poolSlot = -1;
  if (pooled) {
    e->flags |= kEmitterPoolMember;
    e->poolSlot = g_inUse;
    // A pool entry is held to 200 particles: a source with a capacity of 500 gives a pooled clone
    // 200 but a heap clone the full 500.
    e->capacity = std::min(source->capacity, kEmitterPoolSize);
    ++g_inUse;
  }
  // Runs last because the new life has to start from the copied parameters and flags.
  xk_Emitter_StartLife(e);
  return e;
}

void xk_Emitter_OnLumpDestroyed(Lump* lump) {
  for (Lump* l = lump; l; l = l->firstChild) {
    if (!IsEmitterLump(l)) continue;
    auto* e = static_cast<DoItAllParticleEmitter*>(l->object);
    // Done for heap emitters too, while liveCount still says which particles hold bolts and model
    // lumps.
    xk_Emitter_KillParticleAttachments(e);
    if (e->flags & kEmitterPoolMember) {
      xk_EffectList_Remove(e);
      xk_Emitter_Reset(e);
      xk_Emitter_FreeParticleArray(e);
      // Needs the poolSlot and must come after the cleanup, since the next clone may take this
      // entry.
      xk_Emitter_ReturnPoolSlot(e);
      // The lump is cut off from the emitter before the reference is released, so nothing can
      // reach the pool entry through the lump afterwards.
      Lump_SetType(l, XK_LUMP_TYPE_NULL);
      l->object = nullptr;
      e->OnAttach(nullptr);
      e->Release();
      continue;
    }
    // A heap emitter is detached but stays the lump's object; its reference is not released here.
    e->OnAttach(nullptr);
  }
}

}  // namespace XK
