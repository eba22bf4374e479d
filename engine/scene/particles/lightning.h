#pragma once
// Lightning bolts of the general emitter (emitter flag 0x4000): each particle starts a root
// bolt, a jagged path grown from the particle toward a target that flashes, forks into branch
// bolts (at most three deep) and fades; the particle lives as long as its bolt.
//
// A path is rebuilt every frame from two random streams replayed from saved states, so its shape
// changes only when a stream is re-seeded while width and brightness change every frame. Bolt
// records and their point arrays stay on the emitter's list for reuse (matched by capacity) and
// are freed only with the emitter. Main thread.

#include "engine/foundation/random/random.h"
#include "engine/maths/types.h"

#include <cstdint>
#include <memory>

namespace XK {

class DoItAllParticleEmitter;
struct DoItAllParticle;

enum : uint32_t { kBoltInUse = 0x1, kBoltBuilt = 0x4 };
enum : int32_t { kBoltFree = 0, kBoltGrowing = 1, kBoltFlashing = 2, kBoltFading = 3 };
// The largest point capacity a bolt may have; capacities read from files are capped to it.
inline constexpr uint32_t kBoltMaxPoints = 4096;

struct BoltPoint {
  xkV3 position;
  uint32_t colour;   // 0xAARRGGBB, alpha 255
  uint32_t colour2;  // the same again
  uint32_t unused;
  float width;
};

struct BoltStream {
  RandomState state{};
  uint32_t saved = 1;      // where every path build restarts the stream
  float nextReseed = 0.0f; // game seconds
};

struct Bolt {
  Bolt* parent = nullptr;
  int32_t state = kBoltFree;
  float endTime = 0.0f;     // game seconds, 0: none
  float stateStart = 0.0f;
  float life = 0.0f;
  uint32_t flags = 0;
  xkV3 end{};
  const xkV3* start = nullptr;
  xkV3 direction{};
  int32_t capacity = 0, count = 0;
  std::unique_ptr<BoltPoint[]> points;
  BoltStream a, b;
  float nextBranchTime = 0.0f;
  int32_t branchIndex = -1;
  int32_t depth = 1;
  float wanderA = 0.0f, wanderB = 0.0f, approachGain = 0.0f, minSteer = 0.0f, stopDistanceSquared = 0.0f;
  float pullStrength = 0.0f, pullRange = 0.0f;
  Bolt* firstChild = nullptr;
  Bolt* nextSibling = nullptr;
  Bolt** backLink = nullptr;
  Bolt* nextOnEmitter = nullptr;
  DoItAllParticleEmitter* emitter = nullptr;
};

// The five path parameters of a bolt: wander A, wander B, approach gain, minimum steer, stop
// distance squared.
struct BoltPathParams {
  float wanderA, wanderB, approachGain, minSteer, stopDistanceSquared;
};

// A new record at the head of the emitter's list; its streams start from seed 1, so a bolt's
// paths depend only on its re-seeds.
Bolt* xk_Bolt_Create(DoItAllParticleEmitter* emitter, int32_t capacity);
// A free record of that capacity from the emitter's list, else a new one.
Bolt* xk_Bolt_Acquire(DoItAllParticleEmitter* emitter, int32_t capacity);
// Starts a bolt at game time `now` (direction null: a random one); end time 0: none.
Bolt* xk_Bolt_Start(const xkV3* direction, int32_t capacity, DoItAllParticleEmitter* emitter, Bolt* parent,
                    const xkV3* start, const xkV3& end, int32_t branchIndex, int32_t depth, float endTime,
                    const BoltPathParams& path, float pullStrength, float pullRange, float now);
// The root bolt of a new particle; emitterMatrix is the emitter lump's world matrix.
Bolt* xk_Bolt_StartRoot(DoItAllParticleEmitter* emitter, DoItAllParticle* particle, const xkM34& emitterMatrix);
// Grows, flashes and fades the particle's bolt (the particle update's lightning step).
void xk_Bolt_Step(DoItAllParticleEmitter* emitter, DoItAllParticle* particle, float now);
// Rebuilds the bolt, its siblings and its children for progress d; false when it was released.
bool xk_Bolt_Update(Bolt* bolt, float d, float now);
void xk_Bolt_BuildPath(Bolt* bolt, bool fading, float s, const float brightness[4], const float widths[4]);
void xk_Bolt_Reseed(Bolt* bolt, float now, bool streamA, bool streamB);
// Releases the bolt (and, withSiblings, the siblings after it) with all its children.
void xk_Bolt_Release(Bolt* bolt, bool withSiblings);
// Frees every bolt record of the emitter.
void xk_Bolt_FreeAll(DoItAllParticleEmitter* emitter);
// Deepest depth in the tree of a bolt (tests, statistics).
int32_t xk_Bolt_TreeDepth(const Bolt* bolt);

}  // namespace XK

namespace XK {
struct ParticleView;
// Draws the bolt's points as a bladed ribbon (the ribbon style word's blades: -1 8, 0 3), each
// point's width across, with the emitter material's first texture and blend.
void xk_Bolt_Draw(const Bolt* bolt, DoItAllParticleEmitter* emitter, const ParticleView& view);
// The bolt, then each child in order, recursively.
void xk_Bolt_DrawTree(const Bolt* bolt, DoItAllParticleEmitter* emitter, const ParticleView& view);
}  // namespace XK
