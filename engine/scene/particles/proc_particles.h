#pragma once
// The 32 procedural particle emitters: light lump objects whose particles the renderer computes
// from an age and a random seed. The table is made at display start; lump cloning takes entries
// with xk_ProcParticles_Acquire, and every frame xk_ProcParticles_UpdateAll ages the active ones
// and lets an entry go when its age passes its life. Main thread.

#include "engine/scene/lump_object.h"

#include <cstdint>

namespace XK {

class Lump;
struct Viewport;

inline constexpr int kProcParticleCount = 32;

class ProcParticleEmitter : public LumpObject {
 public:
  int Gather(GatherContext* context, Lump* lump) override;
  void Save(SaveStream*) override {}
  uint32_t TestVisibility(const Frustum* frustum, Lump* lump, uint32_t* result) override;
  void OnAttach(Lump* lump) override { owner = lump; }
  // 17: the lump and its world matrix as an item of the second depth-bucket array; 18: forgets
  // the lump.
  void QueueSorted(const Viewport* viewport);
  void Forget() { owner = nullptr; }

  uint32_t seed = 0;        // 15-bit, drawn when taken
  float frameNumber = 0.0f; // age x 60
  float progress = 0.0f;    // age / life
  float outputAge = 0.0f;
  uint8_t inUse = 0;
  uint8_t active = 0;
  float cullRadius = 10.0f;
  float smallValue = 0.001f;
  int32_t mode = 0;         // 1 writes the outputs, 3 is skipped
  Lump* owner = nullptr;
  float life = 2.0f;
  float age = 0.0f;
  float rendererWords[8] = {}; // read by the renderer only
};

// Makes the table (32 inactive emitters on "PPEMIT" lumps) and the particle buffers.
void xk_ProcParticles_Initialise();
void xk_ProcParticles_Shutdown();
// An inactive entry made active with its defaults and a new seed, or null when all are active.
ProcParticleEmitter* xk_ProcParticles_Acquire();
// The same, then a copy of the template's parameters.
ProcParticleEmitter* xk_ProcParticles_AcquireCopy(const ProcParticleEmitter* source);
// One user less; at none the entry becomes inactive.
void xk_ProcParticles_Release(ProcParticleEmitter* emitter);
// Ages every active entry by the frame step (or by dt).
void xk_ProcParticles_UpdateAll();
void xk_ProcParticles_UpdateAllWith(float dt);
// Entry i (0..31) and its lump; null before initialisation.
ProcParticleEmitter* xk_ProcParticles_Entry(int index);
Lump* xk_ProcParticles_Lump(int index);
// A debug word that pins every age to 1.0 when not 0.
uint32_t& xk_ProcParticles_DebugWord();

// The particle rendering buffers (two static quad buffers) and their release.
void xk_Particles_CreateBuffers();
void xk_Particles_ReleaseBuffers();

}  // namespace XK
