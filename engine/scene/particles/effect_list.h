#pragma once
// The effect list: every particle emitter is an XK::LocalisedEffect, a lump object that also sits
// on one engine-wide list. Once a frame the list is walked and each effect's Update runs with the
// frame step, so emitters animate whether or not their lumps are drawn.
//
// An effect is on the list exactly when it is linked: its previous link is set, or it is the
// head. Changes and the walk hold the effect-list lock, which is re-entrant: an effect may take
// itself off the list from its own Update (never its successor). Main thread, except loading
// code that adds effects while no frame runs.

#include "engine/scene/lump_object.h"

namespace XK {

class LocalisedEffect : public LumpObject {
 public:
  // 17: lets go of particle storage (nothing by default).
  virtual void ReleaseParticles() {}
  // 18: the per-frame step (seconds).
  virtual void Update(float /*dt*/) {}
  // 19: nothing.
  virtual void Reserved19() {}
  // 20: the effect kind word, 2.
  virtual int EffectKind() { return 2; }

  bool IsLinked() const;

  // The list links (the chain-link part of the effect).
  LocalisedEffect* next = nullptr;
  LocalisedEffect* previous = nullptr;
};

void xk_EffectList_InitialiseLock();
void xk_EffectList_Add(LocalisedEffect* effect);
void xk_EffectList_Remove(LocalisedEffect* effect);
// While paused the walk updates nothing (drawing goes on).
void xk_EffectList_SetPaused(bool paused);
LocalisedEffect* xk_EffectList_First();
int xk_EffectList_Count();

// The frame step the particle areas use: the last frame's time (milliseconds x 0.001), which the
// clock holds at the fixed period in fixed-rate mode.
float xk_Particles_FrameStep();
// Calls Update(step) on every listed effect, reading each successor before the call.
void xk_ParticleEmitterList_Update();
// The same with an explicit step (tests, tools).
void xk_ParticleEmitterList_UpdateWith(float dt);

}  // namespace XK
