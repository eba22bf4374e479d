#pragma once
// The general particle emitter (XK::DoItAllParticleEmitter, lump type 23, save type "EMT2"):
// spawns particles from a rectangle, its edges, a disc or a tilted ring under an emitter life of
// three phases, gives each particle up to three key segments of linearly changing colour, size,
// spin and drag, moves them under acceleration, drag and attraction to a target with a keep-out
// sphere, and can carry a model clone per particle or grow lightning bolts (lightning.h).
//
// Emitters come from a pool of 200 made at engine start; templates loaded from scene files and
// clones past the pool are heap objects. Every random number comes from the engine generator.
// Main thread only (the effect list walks them during the frame).

#include "engine/scene/particles/doitall_params.h"
#include "engine/scene/particles/effect_list.h"

#include <cstdint>
#include <memory>

namespace XK {

class Lump;
struct Viewport;
class Material;
class Model;
struct Bolt;

// Emitter flags.
enum : uint32_t {
  kEmitterPaused = 0x4,
  kEmitterFinished = 0x8,
  kEmitterContinuous = 0x10,
  kEmitterEnvelope = 0x20,
  kEmitterTarget = 0x40,
  kEmitterAttracting = 0x80,
  kEmitterChildStartsAtPhase = 0x200,
  kEmitterInward = 0x400,
  kEmitterIdentityBase = 0x800,
  kEmitterDisc = 0x1000,
  kEmitterEdgesOrTilt = 0x2000,
  kEmitterLightning = 0x4000,
  kEmitterModelParticles = 0x8000,
  kEmitterAcceleration = 0x10000,
  kEmitterDrag = 0x20000,
  kEmitterRadial = 0x40000,
  kEmitterSpin = 0x80000,
  kEmitterThreeSegments = 0x100000,
  kEmitterColourFade = 0x200000,
  kEmitterSizeGrow = 0x400000,
  kEmitterTrail = 0x800000,
  kEmitterFaceVelocity = 0x1000000,
  kEmitterNeverCulled = 0x2000000,
  kEmitterSortedMaterial = 0x20000000,
  kEmitterFrozen = 0x40000000,
  kEmitterPoolMember = 0x80000000,
};
inline constexpr uint32_t kEmitterDefaultFlags = 0x601010;
inline constexpr int kEmitterPoolSize = 200;
inline constexpr uint8_t kParticleDead = 0x2;
// Frames a lump may go unseen before its emitter stands still (60 s at 60 frames a second), and
// the idle time after which an empty emitter gives its particle array back.
inline constexpr uint32_t kEmitterUnseenFrames = 3600;
inline constexpr float kEmitterIdleRelease = 60.0f;

struct ParticleColour {
  float r, g, b, a;
};

struct ParticleSegment {
  ParticleColour colourRate;  // per second
  float timeLeft;
  xkV3 angularAcceleration;   // degrees per second squared
  float sizeRate, dragRate;
};

struct DoItAllParticle {
  xkV3 position, previous;
  xkV3 angles, angularVelocity;  // degrees, degrees per second
  xkV3 velocity;
  ParticleColour colour;         // 0..1 per channel
  float size, drag, trailStretch;
  uint8_t state, segment;
  ParticleSegment segments[3];
  Lump* model;                   // the model lump of a model particle, else null
  xkM34 base;
  Bolt* bolt;
};

class DoItAllParticleEmitter : public LocalisedEffect {
 public:
  explicit DoItAllParticleEmitter(int32_t capacity);
  ~DoItAllParticleEmitter() override;

  int Gather(GatherContext* context, Lump* lump) override;
  using LumpObject::Render;
  void Save(SaveStream* stream) override;
  Model* GetModel() override { return model; }
  int Capture(Lump* lump, uint32_t clip, SceneCaptureState* capture) override;
  void RenderSorted(void* user, CaptureItem* item, int pass) override;
  // The sphere of the cull radius at the lump against the frustum (never culled with 0x2000000).
  uint32_t TestVisibility(const Frustum* frustum, Lump* lump, uint32_t* result) override;
  void OnDetach(Lump*) override { owner = nullptr; }
  void OnAttach(Lump* lump) override { owner = lump; }
  void ReleaseParticles() override;
  void Update(float dt) override;

  // Draws the sprite particles as camera-facing quads (the renderer's part).
  void Render(Lump* lump, Lump* camera, const xkM44& viewProjection);

  float cullRadius = 1.0f;
  float sortBias = 0.0f;
  uint32_t liveCount = 0;
  float lastLiveTime = 0.0f;    // engine seconds; 0 = never had particles
  Lump* owner = nullptr;
  int32_t capacity;
  float accumulator = 0.0f;
  std::unique_ptr<DoItAllParticle[]> particles;
  int32_t explicitTarget = 0;
  xkV3 target{};
  uint32_t flags = kEmitterDefaultFlags;
  Model* model = nullptr;       // one reference, or null for sprites
  Material* material = nullptr; // one reference
  float emitterStep = 0.0f, particleStep = 0.0f;
  float keepOutSquared = 0.0f, attractionRangeSquared = 0.0f;
  int32_t phase = 0;
  DoItAllParams params{};
  float phaseTimer[3] = {};
  float channelRate[4][3] = {};  // channels 0..3, per phase, units per second
  float channelValue[4] = {};
  xkV3 acceleration{};
  float boltWidth = 0.0f;        // current bolt width (re-rolled by every path build)
  float fadeLimit = 0.0f;        // current fade limit (re-rolled by every bolt release)
  Bolt* bolts = nullptr;         // every bolt record of the emitter, for reuse
  int32_t poolSlot = -1;
};

// ---- Pool (engine start and shut-down)
void xk_Emitters_Initialise();
void xk_Emitters_Shutdown();
int xk_Emitters_InUse();
DoItAllParticleEmitter* xk_Emitters_PoolEntry(int slot);
// Gives a pool emitter's slot back: the last emitter in use takes it.
void xk_Emitter_ReturnPoolSlot(DoItAllParticleEmitter* emitter);

// ---- Life and parameters
void xk_Emitter_Construct(DoItAllParticleEmitter* emitter, int32_t capacity);
void xk_Emitter_SetDefaults(DoItAllParticleEmitter* emitter);
void xk_Emitter_CreateMaterial(DoItAllParticleEmitter* emitter);
void xk_Emitter_Destroy(DoItAllParticleEmitter* emitter);
DoItAllParticleEmitter* xk_Emitter_CloneFromTemplate(DoItAllParticleEmitter* source);
void xk_Emitter_SetTarget(DoItAllParticleEmitter* emitter, const xkV3& point);
void xk_Emitter_Reset(DoItAllParticleEmitter* emitter);
// Resets every emitter of the subtree.
void Lump_RestartEmitters(Lump* lump);
// The lump destructor's part: emitters down the first-child chain are stopped, pool members
// go back to the pool.
void xk_Emitter_OnLumpDestroyed(Lump* lump);
void xk_Emitter_FreeParticleArray(DoItAllParticleEmitter* emitter);
// Releases every particle's bolt and model lump.
void xk_Emitter_KillParticleAttachments(DoItAllParticleEmitter* emitter);

// ---- Simulation
void xk_Emitter_StartLife(DoItAllParticleEmitter* emitter);
void xk_Emitter_Tick(DoItAllParticleEmitter* emitter, float dt);
void xk_Emitter_UpdateEnvelope(DoItAllParticleEmitter* emitter);
void xk_Emitter_Emit(DoItAllParticleEmitter* emitter);
void xk_Emitter_SpawnParticle(DoItAllParticleEmitter* emitter, DoItAllParticle* particle);
void xk_Emitter_UpdateParticles(DoItAllParticleEmitter* emitter);
// False when the particle has died.
bool xk_Emitter_UpdateParticle(DoItAllParticleEmitter* emitter, DoItAllParticle* particle);

// ---- Drawing
struct ParticleView;
// The sphere at the lump's world position against the frustum: 0 outside; sets the lump's
// inside or crossing flag.
uint32_t xk_Emitter_FrustumCull(Lump* lump, const Frustum* frustum, float radius);
// An emitter class's own draw queueing, run by its gather for a visible lump; its result is the
// gather's.
using GatherQueueFn = int (*)(LumpObject* object, GatherContext* context, Lump* lump);
// The gather shared by the emitters: the sphere of the radius at the lump against the frustum of
// the context's camera (xk_Emitter_FrustumCull; without a camera nothing is culled): 0 outside;
// when visible, 1 if the lump's capture callback takes it (nothing queued), else queue's result.
int xk_Gather_SphereAndQueue(GatherContext* context, Lump* lump, LumpObject* object, float radius,
                             GatherQueueFn queue);
// Pushes the lump on the third gathered list (the spot lights', xk_Light_GatheredLists) through
// its list link and answers 0; a lump with a capture callback is left off and answers 1.
int xk_Gather_LinkToList3(Lump* lump);
// Model emitters with particles place their particles' lumps (result 2); the others put one
// item in the emitters' depth buckets (model emitters still answer 2, the rest 0).
int xk_Emitter_QueueDraw(DoItAllParticleEmitter* emitter, Lump* lump, const Viewport* viewport);
// An item (the lump and its world matrix) in the emitters' depth-bucket array at the lump's
// world z less the sort bias; nothing without a viewport or buckets.
void xk_Emitter_InsertSorted(const Viewport* viewport, Lump* lump, float sortBias);
void xk_Emitter_DrawModelParticles(DoItAllParticleEmitter* emitter, Lump* camera, const xkM44& viewProjection);
// Every live particle's bolt tree as ribbons.
void xk_Emitter_DrawBolts(DoItAllParticleEmitter* emitter, const ParticleView& view);

// ---- Record ("EMT2")
LumpObject* xk_Emitter_Load(SceneReadState& state, Lump* lump);
void xk_Emitter_Save(DoItAllParticleEmitter* emitter, SaveStream* stream);

}  // namespace XK
