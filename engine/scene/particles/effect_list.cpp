/*
 * Keeps one engine-wide doubly linked list of effects and steps each of them with the frame time.
 * An effect joins at the head and can leave from anywhere; both operations check the links first,
 * so a repeated add or remove does nothing. The walk holds the same lock as those changes, and an
 * effect added during it waits for the next walk because it lands before the current one.
 */
#include "engine/scene/particles/effect_list.h"

#include "engine/foundation/time/clock.h"

#include <mutex>

namespace XK {
namespace {

struct EffectList {
  LocalisedEffect* head = nullptr;
  LocalisedEffect* tail = nullptr;
  std::recursive_mutex lock;
  bool paused = false;
};

EffectList& List() {
  static EffectList list;
  return list;
}

}  // namespace

bool LocalisedEffect::IsLinked() const { return previous || List().head == this; }

// The first call to List builds the list and its lock, so calling it here settles that moment
// early.
void xk_EffectList_InitialiseLock() { List(); }

void xk_EffectList_Add(LocalisedEffect* effect) {
  EffectList& list = List();
  std::lock_guard guard(list.lock);
  if (!effect || effect->IsLinked()) return;
  effect->previous = nullptr;
  effect->next = list.head;
  if (list.head) list.head->previous = effect;
  else list.tail = effect;
  list.head = effect;
}

void xk_EffectList_Remove(LocalisedEffect* effect) {
  EffectList& list = List();
  std::lock_guard guard(list.lock);
  if (!effect || !effect->IsLinked()) return;
  if (list.tail == effect) list.tail = effect->previous;
  if (effect->previous) effect->previous->next = effect->next;
  else list.head = effect->next;
  if (effect->next) effect->next->previous = effect->previous;
  // Both links are cleared so that IsLinked turns false and the effect can be added again.
  effect->next = nullptr;
  effect->previous = nullptr;
}

void xk_EffectList_SetPaused(bool paused) { List().paused = paused; }

LocalisedEffect* xk_EffectList_First() { return List().head; }

int xk_EffectList_Count() {
  std::lock_guard guard(List().lock);
  int n = 0;
  for (LocalisedEffect* e = List().head; e; e = e->next) ++n;
  return n;
}

float xk_Particles_FrameStep() { return float(xk_Time_FrameMs()) * 0.001f; }

void xk_ParticleEmitterList_UpdateWith(float dt) {
  EffectList& list = List();
  if (list.paused) return;
  std::lock_guard guard(list.lock);
  for (LocalisedEffect* effect = list.head; effect;) {
    LocalisedEffect* next = effect->next;
    effect->Update(dt);
    effect = next;
  }
}

void xk_ParticleEmitterList_Update() { xk_ParticleEmitterList_UpdateWith(xk_Particles_FrameStep()); }

}  // namespace XK
