/*
 * Connects the particle emitters to the engine by filling its hook slots, and to the lump system
 * by registering record readers, clone functions and two callbacks. The install call only sets the
 * slots; the real work happens later, when the engine runs them. The display start is chained
 * rather than replaced, so the earlier hook is kept in g_displayStart and runs first. The clone
 * functions report through *shared whether the emitter also belongs to a pool or table.
 */
#include "engine/scene/particles/particle_hooks.h"

#include "engine/scene/lump.h"
#include "engine/scene/model/lump_materials.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "engine/scene/particles/particle_emitter.h"
#include "engine/scene/particles/proc_particles.h"
#include "engine/startup/engine_hooks.h"

namespace XK {
namespace {

// The hook that held the display slot at install time. Null means there was none, which counts as
// a successful start.
EngineHookFn g_displayStart = nullptr;

LumpObject* CloneDoItAll(const Lump* source, Lump*, bool* shared) {
  DoItAllParticleEmitter* clone = xk_Emitter_CloneFromTemplate(static_cast<DoItAllParticleEmitter*>(source->object));
  // A pool emitter stays the pool's: the lump takes a reference of its own.
  *shared = (clone->flags & kEmitterPoolMember) != 0;
  return clone;
}

LumpObject* CloneClassic(const Lump* source, Lump*, bool* shared) {
  *shared = false;
  return xk_ParticleEmitter_CloneFromTemplate(static_cast<const ParticleEmitter*>(source->object));
}

// The source lump is not read: the entry starts with the defaults and new seed that
// xk_ProcParticles_Acquire gives it. It stays the table's, hence shared, and is null when the
// table is missing or has no inactive entry.
LumpObject* CloneProcedural(const Lump*, Lump*, bool* shared) {
  ProcParticleEmitter* entry = xk_ProcParticles_Acquire();
  *shared = true;
  return entry;
}

// Classic emitters draw with their two layer materials, general emitters with their one.
void EmitterMaterials(const Lump* lump, std::vector<Material*>* out) {
  // A lump whose object is neither kind, such as a procedural emitter, adds nothing to the list.
  if (const auto* classic = dynamic_cast<const ParticleEmitter*>(lump->object)) {
    for (const EmitLayer& layer : classic->layers) out->push_back(layer.material);
  } else if (const auto* general = dynamic_cast<const DoItAllParticleEmitter*>(lump->object)) {
    out->push_back(general->material);
  }
}

int StartEmitters(const EngineSettings*) {
  xk_EffectList_InitialiseLock();
  xk_Emitters_Initialise();
  xk_LumpType_RegisterReader(xk_SaveType("EMIT"), xk_ParticleEmitter_Load);
  xk_LumpType_RegisterReader(xk_SaveType("EMT2"), xk_Emitter_Load);
  xk_LumpType_RegisterClone(XK_LUMP_TYPE_PARTICLE_EMITTER2, CloneDoItAll);
  xk_LumpType_RegisterClone(XK_LUMP_TYPE_PARTICLE_EMITTER, CloneClassic);
  xk_LumpType_RegisterClone(XK_LUMP_TYPE_PROC_PARTICLE_EMITTER, CloneProcedural);
  // The hooks are read, changed in one member and written back, so callbacks set by other areas
  // survive.
  LumpHooks hooks = xk_Lump_GetHooks();
  hooks.stopEmitters = xk_Emitter_OnLumpDestroyed;
  xk_Lump_SetHooks(hooks);
  xk_LumpMaterials_SetEmitterHook(EmitterMaterials);
  return 0;
}

// Both callbacks are cleared only after the emitters' shutdown, so they are still installed while
// it runs. The readers and clone functions stay registered.
int StopEmitters(const EngineSettings*) {
  xk_Emitters_Shutdown();
  LumpHooks hooks = xk_Lump_GetHooks();
  hooks.stopEmitters = nullptr;
  xk_Lump_SetHooks(hooks);
  xk_LumpMaterials_SetEmitterHook(nullptr);
  return 0;
}

int StartDisplayWithParticles(const EngineSettings* settings) {
  const int result = g_displayStart ? g_displayStart(settings) : 0;
  // The table waits for a successful display start because its vertex buffers are created only
  // when a render device exists. A failure code is passed on unchanged.
  if (result == 0) xk_ProcParticles_Initialise();
  return result;
}

}  // namespace
}  // namespace XK

void xk_Particles_InstallEngineHooks() {
  using namespace XK;
  using enum EngineHook;
  xk_Engine_SetHook(ParticleEmitterPool, [](const EngineSettings*) { return xk_ParticleEmitter_CreatePool(), 0; });
  xk_Engine_SetHook(ParticleEmitters, StartEmitters);
  const EngineHookFn displayStart = xk_Engine_GetHook(DeviceObject);
  // A second install must not save this function as its own predecessor, or it would call itself
  // without end.
  if (displayStart != StartDisplayWithParticles) {
    g_displayStart = displayStart;
    xk_Engine_SetHook(DeviceObject, StartDisplayWithParticles);
  }
  xk_Engine_SetHook(ParticlesUpdate, [](const EngineSettings*) {
    xk_ParticleEmitterList_Update();
    xk_ProcParticles_UpdateAll();
    return 0;
  });
  xk_Engine_SetHook(ProceduralParticlesShutdown, [](const EngineSettings*) { return xk_ProcParticles_Shutdown(), 0; });
  xk_Engine_SetHook(ParticleEmitterPoolDestroy, [](const EngineSettings*) { return xk_ParticleEmitter_DestroyPool(), 0; });
  xk_Engine_SetHook(ParticleEmittersShutdown, StopEmitters);
}
