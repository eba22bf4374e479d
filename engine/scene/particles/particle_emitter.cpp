// The classic emitter's object life: the shared particle pool, defaults and materials, cloning,
// the effect-list link and the per-frame update with its finish actions.

#include "engine/scene/particles/particle_emitter.h"

#include "engine/materials/material.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"

#include <memory>
#include <vector>

namespace XK {
namespace {

constexpr uint32_t kPoolBunch = 512;
constexpr uint32_t kPoolStartBunches = 16;

// The bunches own the memory, and the free list only threads through it by next. Growing the
// vector moves the array pointers and not the particles, so addresses held by layers stay valid.
struct ParticlePool {
  std::vector<std::unique_ptr<EmitParticle[]>> bunches;
  EmitParticle* free = nullptr;
  uint32_t freeCount = 0;
};

ParticlePool g_pool;
EmitterStatistics g_statistics{};

void AddBunch() {
  auto bunch = std::make_unique<EmitParticle[]>(kPoolBunch);
  for (uint32_t i = 0; i < kPoolBunch; ++i) {
    bunch[i].next = g_pool.free;
    g_pool.free = &bunch[i];
  }
  g_pool.freeCount += kPoolBunch;
  g_pool.bunches.push_back(std::move(bunch));
}

// The reference goes to the caller, which stores it without AddRef and gives it up in Destroy or
// CopyParameters.
Material* LayerMaterial(const char* name, uint8_t blendMode) {
  auto* m = new Material(name, nullptr, blendMode);
  m->AddFlags(XK_MATFLAG_VERTEX_COLOUR, 0);
  if (xkMaterialLayer* layer = m->GetLayer(0)) layer->layerFlags |= 0x80;
  xk_Material_BuildPasses(m);
  return m;
}

void ReturnList(EmitLayer* layer) {
  while (EmitParticle* p = layer->first) {
    // The head moves on before the particle is freed, since freeing overwrites next with the
    // pool's own link.
    layer->first = p->next;
    xk_EmitParticle_Free(p);
  }
  layer->count = 0;
}

}  // namespace

EmitParticle* xk_EmitParticle_Take() {
  if (!g_pool.free) AddBunch();
  EmitParticle* p = g_pool.free;
  // next has to be read before the particle is reset below, which clears it.
  g_pool.free = p->next;
  --g_pool.freeCount;
  *p = EmitParticle{};
  return p;
}

// The particle must already be out of its layer's list and may be freed once only; a second free
// would make the free list loop on itself.
void xk_EmitParticle_Free(EmitParticle* p) {
  p->next = g_pool.free;
  g_pool.free = p;
  ++g_pool.freeCount;
}

void xk_ParticleEmitter_CreatePool() {
  while (g_pool.bunches.size() < kPoolStartBunches) AddBunch();
}

// Particles still held by a layer dangle after this, so emitters have to be flushed or destroyed
// first.
void xk_ParticleEmitter_DestroyPool() {
  g_pool.bunches.clear();
  g_pool.free = nullptr;
  g_pool.freeCount = 0;
}

uint32_t xk_ParticleEmitter_PoolSize() { return uint32_t(g_pool.bunches.size()) * kPoolBunch; }
uint32_t xk_ParticleEmitter_FreeCount() { return g_pool.freeCount; }
EmitterStatistics& xk_ParticleEmitter_Statistics() { return g_statistics; }

ParticleEmitter::ParticleEmitter() {
  xk_ParticleEmitter_SetDefaults(this);
  xk_ParticleEmitter_Link(this);
  ++g_statistics.emittersMade;
}

ParticleEmitter::~ParticleEmitter() { xk_ParticleEmitter_Destroy(this); }

// Fields not set here keep their values, while flags loses every bit but kEmitConstructed. The
// accumulator starts at 1, a whole particle of credit, so the first emitting step can spawn at
// once.
void xk_ParticleEmitter_SetDefaults(ParticleEmitter* e) {
  e->accumulator = 1.0f;
  e->flags = kEmitConstructed;
  e->cullRadius = 1.0f;
  e->sizeBirth = 0.1f;
  e->sizeDeath = 0.2f;
  e->streakWidth = 0.2f;
  e->switchAge = 1.0f;
  e->streakPerSpeed = 1.0f;
  e->streakBase = 1.0f;
  e->spriteAspect = 1.0f;
  ReferenceCount::Release(e->layers[0].material);
  ReferenceCount::Release(e->layers[1].material);
  e->layers[0].material = LayerMaterial("Layer_0", 1);
  e->layers[1].material = LayerMaterial("Layer_1", 0);
}

void xk_ParticleEmitter_Link(ParticleEmitter* e) {
  if (e->IsLinked()) return;
  xk_EffectList_Add(e);
  ++g_statistics.emittersListed;
}

// Flushing and clearing kEmitOver happen even when the emitter is not listed; only the list and
// its counter depend on the link.
void xk_ParticleEmitter_Unlink(ParticleEmitter* e) {
  if (e->IsLinked()) {
    xk_EffectList_Remove(e);
    --g_statistics.emittersListed;
  }
  e->flags &= ~kEmitOver;
  xk_ParticleEmitter_Flush(e);
}

void xk_ParticleEmitter_Flush(ParticleEmitter* e) {
  ReturnList(&e->layers[0]);
  ReturnList(&e->layers[1]);
}

void xk_ParticleEmitter_Destroy(ParticleEmitter* e) {
  // The callback runs first, while the particles, materials and model are still there to look at.
  if (e->destroyed) e->destroyed(e);
  xk_ParticleEmitter_Unlink(e);
  e->flags &= ~kEmitConstructed;
  --g_statistics.emittersMade;
  for (EmitLayer& layer : e->layers) {
    ReferenceCount::Release(layer.material);
    layer.material = nullptr;
  }
  ReferenceCount::Release(e->model);
  e->model = nullptr;
}

void xk_ParticleEmitter_CopyParameters(ParticleEmitter* t, const ParticleEmitter* s) {
  for (EmitLayer& layer : t->layers) ReferenceCount::Release(layer.material);
  ReferenceCount::Release(t->model);
  t->cullRadius = s->cullRadius;
  t->sortBias = s->sortBias;
  t->shape = s->shape;
  t->shapeA = s->shapeA;
  t->shapeB = s->shapeB;
  t->pointCount = s->pointCount;
  t->points = s->points;
  t->renderMode = s->renderMode;
  t->flags = s->flags;
  // The lists are overwritten and not returned to the pool, so the target must hold no particles.
  // The material pointers are shared with the source and get their references at the end.
  for (int i = 0; i < 2; ++i) t->layers[i] = {s->layers[i].material, nullptr, 0};
  t->switchAge = s->switchAge;
  t->particleLife = s->particleLife;
  t->model = s->model;
  t->direction = s->direction;
  t->speed = s->speed;
  t->speedVariation = s->speedVariation;
  t->coneMin = s->coneMin;
  t->coneMax = s->coneMax;
  t->spriteAspect = s->spriteAspect;
  t->initialAge = s->initialAge;
  t->sizeBirth = s->sizeBirth;
  t->sizeDeath = s->sizeDeath;
  t->colourBirth = s->colourBirth;
  t->colourDeath = s->colourDeath;
  t->startOffset = s->startOffset;
  t->randomMin = s->randomMin;
  t->randomMax = s->randomMax;
  t->streakBase = s->streakBase;
  t->streakWidth = s->streakWidth;
  t->streakPerSpeed = s->streakPerSpeed;
  t->framesPerSecond = s->framesPerSecond;
  t->frameFactorA = s->frameFactorA;
  t->frameFactorB = s->frameFactorB;
  t->velocitySource = s->velocitySource;
  t->rate = s->rate;
  t->timeLeft = s->timeLeft;
  t->acceleration = s->acceleration;
  t->attractor = s->attractor;
  t->keepOut = s->keepOut;
  t->attractionRange = s->attractionRange;
  t->attractionStrength = s->attractionStrength;
  t->collisionShape = s->collisionShape;
  t->dampingRate = s->dampingRate;
  t->maxSpeed = s->maxSpeed;
  t->preUpdate = s->preUpdate;
  t->timeOut = s->timeOut;
  t->finished = s->finished;
  t->destroyed = s->destroyed;
  for (EmitLayer& layer : t->layers)
    if (layer.material) layer.material->AddRef();
  if (t->model) t->model->AddRef();
}

ParticleEmitter* xk_ParticleEmitter_CloneFromTemplate(const ParticleEmitter* source) {
  auto* e = new ParticleEmitter;
  // Construction lists the emitter, so the clone of an unlisted template is taken off again. This
  // comes before the copy because Unlink clears kEmitOver, which the copy then takes from the
  // source.
  if (!source->IsLinked()) xk_ParticleEmitter_Unlink(e);
  xk_ParticleEmitter_CopyParameters(e, source);
  return e;
}

void ParticleEmitter::Update(float dt) {
  if (!owner || !(owner->flags & XK_LUMP_FLAG_ACTIVE)) return;
  ++g_statistics.updates;
  // The timer or a burst sets kEmitOver. From then on the timer is left out, and updates only step
  // the remaining particles until both layers are empty.
  if (!(flags & kEmitOver)) {
    if (xk_ParticleEmitter_Timer(this, dt)) {
      flags |= kEmitAlive;
      xk_ParticleEmitter_Step(this, dt);
    } else {
      flags &= ~kEmitAlive;
    }
    return;
  }
  if (layers[0].count || layers[1].count) {
    flags |= kEmitAlive;
    xk_ParticleEmitter_Step(this, dt);
    return;
  }
  // With kEmitOver cleared first, a later Update goes through the timer again instead of repeating
  // the finish action.
  flags &= ~(kEmitOver | kEmitAlive);
  // The first match wins: a finished callback overrides the flags, and kEmitLeaveListWhenDone
  // counts only together with kEmitKeepLump, since otherwise the lump is deleted.
  if (finished) {
    finished(this);
  } else if (flags & kEmitDeactivateWhenDone) {
    owner->flags &= ~XK_LUMP_FLAG_ACTIVE;
  } else if (!(flags & kEmitKeepLump)) {
    delete owner;  // destroys this emitter with it
  } else if (flags & kEmitLeaveListWhenDone) {
    Lump* lump = owner;
    xk_ParticleEmitter_Unlink(this);
    if (flags & kEmitDetachWhenDone) Lump_Unlink(lump);
  }
}

}  // namespace XK
