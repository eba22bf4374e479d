// Simulation cost of the two emitters: one frame of 10,000 general particles (three segments,
// drag, spin, acceleration) and one of 10,000 classic particles colliding with a sphere.

#include <benchmark/benchmark.h>

#include "engine/foundation/random/random.h"
#include "engine/maths/collision/form.h"
#include "engine/scene/lump.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "engine/scene/particles/particle_emitter.h"

namespace XK {
namespace {

constexpr int kParticles = 10000;

// Only xk_Emitter_UpdateParticles is timed; building and filling the emitter happens once, before
// the loop.
void BM_DoItAllFrame(benchmark::State& state) {
  xk_Random_SetSeed(1);
  auto* lump = new Lump(XK_LUMP_TYPE_PARTICLE_EMITTER2, "bench");
  auto* e = new DoItAllParticleEmitter(kParticles);
  Lump_SetObject(lump, e);
  // The creator's reference is dropped once the lump holds the emitter, which `e` relies on until
  // the lump is deleted.
  e->Release();
  e->flags = kEmitterThreeSegments | kEmitterDrag | kEmitterSpin | kEmitterAcceleration | kEmitterDisc;
  e->params.particleLife[0] = e->params.particleLife[1] = 1000.0f;
  e->params.accelMin[1] = e->params.accelMax[1] = -9.8f;
  e->params.extent[0] = 1.0f;
  e->params.extent[1] = 2.0f;
  for (DoItAllKey& k : e->params.keys) k.channel[2] = k.channel[3] = float(kParticles);
  xk_Emitter_StartLife(e);
  // This tick fills the particle array; the loop reads particles[0], so the array has to exist by
  // then.
  xk_Emitter_Tick(e, 1.0f / 60.0f);
  e->flags |= kEmitterFinished;
  for (auto _ : state) {
    xk_Emitter_UpdateParticles(e);
    // Makes the result observable, so the optimiser cannot drop the work.
    benchmark::DoNotOptimize(e->particles[0].position);
  }
  // Read after the loop, so the report shows how many particles were still live, and before the
  // lump is deleted.
  state.counters["particles"] = double(e->liveCount);
  delete lump;
}
BENCHMARK(BM_DoItAllFrame)->Unit(benchmark::kMicrosecond);

void BM_ClassicFrameWithCollision(benchmark::State& state) {
  xk_Random_SetSeed(2);
  xk_ParticleEmitter_CreatePool();
  xkShape* sphere = xk_Shape_Create(nullptr, xkFormKind::Sphere);
  auto* form = xk_Form_As<xkSphereForm>(sphere->forms);
  form->radius = 2.0f;
  form->centre = {0, -4, 0};
  // The bounds follow from radius and centre, so this comes after both are set. The sphere's top
  // is at y = -4 + 2 = -2.
  xk_Shape_UpdateBounds(sphere);
  auto* lump = new Lump(XK_LUMP_TYPE_PARTICLE_EMITTER, "bench");
  auto* e = new ParticleEmitter;
  Lump_SetObject(lump, e);
  e->Release();
  e->flags |= kEmitKeepLump | kEmitCollision | kEmitCone | kEmitAcceleration | kEmitBurst;
  e->collisionShape = sphere;
  e->shape = kEmitShapeDisc;
  e->shapeA = 0.0f;
  e->shapeB = 3.0f;
  e->direction = {0, 1, 0};
  e->speed = 2.0f;
  e->coneMax = 60.0f;
  e->acceleration = {0, -9.8f, 0};
  e->rate = float(kParticles);
  e->particleLife = 1e6f;
  e->Update(1.0f / 60.0f);
  for (auto _ : state) {
    xk_ParticleEmitter_Step(e, 1.0f / 60.0f);
    benchmark::DoNotOptimize(e->layers[0].first);
  }
  state.counters["particles"] = double(e->layers[0].count + e->layers[1].count);
  delete lump;
  // The emitter holds a plain pointer to the shape, so the lump goes first.
  xk_Shape_Free(sphere);
}
BENCHMARK(BM_ClassicFrameWithCollision)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace XK

BENCHMARK_MAIN();
