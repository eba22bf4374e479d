#pragma once
// The classic particle emitter (XK::ParticleEmitter, lump type 14, save type "EMIT"): particles
// from one engine-wide pool in two drawing layers (young ones with the "Layer_0" material, those
// past the switch age with "Layer_1"), emitted from a point, a rectangle, a disc, the hull of a
// point set or a polyline, with a direction cone, gravity, damping, a speed limit, an attractor
// with a keep-out sphere and collision against a collision shape. What happens when it has
// finished (delete, deactivate or detach the lump, leave the effect list, a callback) is chosen
// by flags. Main thread only.

#include "engine/scene/particles/effect_list.h"

#include <cstdint>

namespace XK {

class Lump;
struct Viewport;
class Material;
class Model;
struct xkShape;

enum : uint32_t {
  kEmitConstructed = 0x1,
  kEmitAcceleration = 0x2,
  kEmitTimed = 0x4,
  kEmitCone = 0x8,
  kEmitAttractor = 0x10,
  kEmitSpeedLimit = 0x20,
  kEmitYoungFade = 0x40,
  kEmitDamping = 0x80,
  kEmitCollision = 0x100,
  kEmitWorldDirection = 0x200,
  kEmitClosedPolyline = 0x400,
  kEmitWholeLifeColour = 0x800,
  kEmitKeepLump = 0x1000,
  kEmitStatic = 0x2000,
  kEmitDeactivateWhenDone = 0x4000,
  kEmitAnimated = 0x8000,
  kEmitRandomFrame = 0x10000,
  kEmitBurst = 0x20000,
  kEmitDetachWhenDone = 0x8000000,
  kEmitLeaveListWhenDone = 0x10000000,
  kEmitMatrixCached = 0x20000000,
  kEmitOver = 0x40000000,
  kEmitAlive = 0x80000000,
};

enum : uint32_t { kEmitShapeRectangle = 1, kEmitShapeDisc = 2, kEmitShapeHull = 3, kEmitShapePolyline = 4 };

// One pooled particle (56 bytes in the pool's layout: the sprite and model fields share space).
struct EmitParticle {
  xkV3 position;
  EmitParticle* next;
  xkV3 velocity;
  float age;       // 0..1 of the life
  float random;
  union {
    struct {
      int16_t delta[4];  // red, green, blue, alpha: death minus birth
      uint32_t birth;    // 0xAARRGGBB
      float frameTime;
    } sprite;
    struct {
      float spinAngle;
      Model* model;
      xkV3 spin;         // axis times speed
    } model;
  };
};

struct EmitLayer {
  Material* material = nullptr;
  EmitParticle* first = nullptr;
  uint32_t count = 0;
};

class ParticleEmitter;
using EmitterCallback = void (*)(ParticleEmitter* emitter);
using EmitterPreUpdate = uint8_t (*)(ParticleEmitter* emitter);

class ParticleEmitter : public LocalisedEffect {
 public:
  ParticleEmitter();
  ~ParticleEmitter() override;

  int Gather(GatherContext* context, Lump* lump) override;
  void Save(SaveStream* stream) override;
  Model* GetModel() override { return model; }
  int Capture(Lump* lump, uint32_t clip, SceneCaptureState* capture) override;
  void RenderSorted(void* user, CaptureItem* item, int pass) override;
  uint32_t TestVisibility(const Frustum* frustum, Lump* lump, uint32_t* result) override;
  void OnDetach(Lump*) override { owner = nullptr; }
  void OnAttach(Lump* lump) override { owner = lump; }
  void Update(float dt) override;

  // Both layers as camera-facing quads (render mode 0) or velocity streaks (mode 2).
  void RenderBillboards(Lump* lump, Lump* camera);
  void RenderStreaks(Lump* lump, Lump* camera);

  float cullRadius = 1.0f;
  float sortBias = 0.0f;
  uint32_t shape = 0;
  float shapeA = 0.0f, shapeB = 0.0f;
  int32_t pointCount = 0;          // shapes 3 and 4, set by code only
  const xkV3* points = nullptr;
  uint32_t renderMode = 0;         // 0 oriented sprites, 1 model per particle, 2 streaks
  uint32_t flags = 0;
  EmitLayer layers[2];
  float switchAge = 1.0f;
  float particleLife = 0.0f;
  Model* model = nullptr;
  xkV3 direction{0, 0, 1};
  float speed = 0.0f, speedVariation = 0.0f;
  float coneMin = 0.0f, coneMax = 0.0f;
  float spriteAspect = 1.0f;
  float initialAge = 0.0f;
  float sizeBirth = 0.1f, sizeDeath = 0.2f;
  uint32_t colourBirth = 0xFFFFFFFF, colourDeath = 0xFFFFFFFF;
  float startOffset = 0.0f;
  float randomMin = 0.0f, randomMax = 0.0f;
  float streakBase = 1.0f, streakWidth = 0.2f, streakPerSpeed = 1.0f;
  float framesPerSecond = 0.0f, frameFactorA = 0.0f, frameFactorB = 0.0f;
  const xkV3* velocitySource = nullptr;
  float rate = 0.0f;
  float timeLeft = 0.0f;
  xkV3 acceleration{};
  Lump* attractor = nullptr;
  float keepOut = 0.0f, attractionRange = 0.0f, attractionStrength = 0.0f;
  const xkShape* collisionShape = nullptr;
  float dampingRate = 0.0f, maxSpeed = 0.0f;
  EmitterPreUpdate preUpdate = nullptr;
  EmitterCallback timeOut = nullptr, finished = nullptr, destroyed = nullptr;
  float accumulator = 1.0f;
  xkM34 cachedMatrix{};
  Lump* owner = nullptr;
};

// ---- The particle pool (engine start and shut-down)
void xk_ParticleEmitter_CreatePool();
void xk_ParticleEmitter_DestroyPool();
// Particles in the pool and on its free list (tests, statistics).
uint32_t xk_ParticleEmitter_PoolSize();
uint32_t xk_ParticleEmitter_FreeCount();

struct EmitterStatistics {
  uint32_t emittersMade, emittersListed, updates, particlesAlive;
};
EmitterStatistics& xk_ParticleEmitter_Statistics();

void xk_ParticleEmitter_SetDefaults(ParticleEmitter* emitter);
ParticleEmitter* xk_ParticleEmitter_CloneFromTemplate(const ParticleEmitter* source);
void xk_ParticleEmitter_CopyParameters(ParticleEmitter* target, const ParticleEmitter* source);
void xk_ParticleEmitter_Link(ParticleEmitter* emitter);
void xk_ParticleEmitter_Unlink(ParticleEmitter* emitter);
// Returns every particle of both layers to the free list.
void xk_ParticleEmitter_Flush(ParticleEmitter* emitter);
void xk_ParticleEmitter_Destroy(ParticleEmitter* emitter);

// ---- Simulation
// False when the frame is skipped.
bool xk_ParticleEmitter_Timer(ParticleEmitter* emitter, float dt);
void xk_ParticleEmitter_Step(ParticleEmitter* emitter, float dt);
void xk_ParticleEmitter_Collide(ParticleEmitter* emitter, const xkM34& matrix, const xkV3& old, EmitParticle* p);
// 2^x by the cubic series the emitter uses for damping (clamped at 0).
float xk_ApproxPow2(float x);
// A random point of the points' convex hull (weights of 15-bit random numbers).
void xk_RandomPointInHull(xkV3* out, const xkV3* points, int32_t count);
// One item in the emitters' depth buckets (xk_Emitter_InsertSorted); 0.
int xk_ParticleEmitter_QueueDraw(ParticleEmitter* emitter, Lump* lump, const Viewport* viewport);

// ---- Record ("EMIT")
LumpObject* xk_ParticleEmitter_Load(SceneReadState& state, Lump* lump);
// Reads the record body (after the save type); modernFile: scene-file version above 1023.
int xk_ParticleEmitter_Read(ParticleEmitter* emitter, MemReader* cursor, const std::string& folder, bool modernFile);
void xk_ParticleEmitter_Save(ParticleEmitter* emitter, SaveStream* stream);

}  // namespace XK

namespace XK {
// A particle from the shared pool (zeroed; the pool grows by a bunch when empty) and its return.
EmitParticle* xk_EmitParticle_Take();
void xk_EmitParticle_Free(EmitParticle* particle);
// Sets the point array of the hull and polyline shapes (code only; files never carry one).
// ERR_BAD_DATA, with the shape's points untouched, for a polyline of fewer than two points (one
// when closed) or a hull without points.
// The colour of a sprite particle at its age (0xAARRGGBB), blended in fixed point.
uint32_t xk_EmitParticle_Colour(const ParticleEmitter& emitter, const EmitParticle& particle);
int xk_ParticleEmitter_SetPoints(ParticleEmitter* emitter, const xkV3* points, int32_t count);
}  // namespace XK
