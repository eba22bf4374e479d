#pragma once
// Screen-space particle systems for menus and the front end: textured, rotating, animated sprites
// emitted from an ellipse inside a rectangle and moved through a list of stages (duration,
// colour, size, acceleration, rotation factor) with linear interpolation between consecutive
// stages; the last stage is the end key, where no particle lives. Particles sit in a fixed ring
// ordered oldest first, so per-stage counts replace per-particle stage indices. Drawn through the
// 2D quad batch. Main thread; the owner (a menu part) sets the fields and calls Update and Render.

#include <cstdint>
#include <memory>
#include <vector>

struct xkImage;

namespace XK {

struct Particle2DStage {
  int32_t count = 0;       // particles in this stage
  float duration = 1.0f;   // seconds
  float rate = 1.0f;       // 1 / duration, refreshed every update
  float size = 1.0f;
  float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f;
  float accelX = 0.0f, accelY = 0.0f;
  float rotationFactor = 1.0f;
};

// The script transitions' references into stage records (nine per record).
struct Particle2DStageRefs {
  float* values[9];
};

class IParticles2D {
 public:
  virtual ~IParticles2D() = default;
  virtual void Update(float /*dt*/) {}
  // transform: a, b, c, d, tx, ty; alpha 0..255.
  virtual void Render(const float* /*transform*/, int32_t /*alpha*/) {}
  // Takes effect when the ring is made (the first update); later calls are ignored.
  virtual void SetCapacity(int32_t capacity) = 0;

  std::vector<Particle2DStageRefs> stageRefs;
};

struct Particle2DWithRotation {
  float progress;          // 0..1 in the current stage
  float x, y;
  float vx, vy;
  float size;
  float angle;             // degrees
  float rotationSpeed;     // degrees per second
};

template <class Base>
struct TParticleWithFrame : Base {
  int16_t frame;
};

template <class P>
class TParticles2D final : public IParticles2D {
 public:
  void Update(float dt) override;
  void Render(const float* transform, int32_t alpha) override;
  void SetCapacity(int32_t capacity) override;

  // Appends a stage (the last one added is the end key).
  Particle2DStage* AddStage();
  // Keeps count stage records (at least one, the end key): removed records take their particles
  // with them; added records copy the last one, without particles. Records that stay keep their
  // addresses.
  void ResizeStages(size_t count);
  // Removes every live particle.
  void Flush();
  // The particle at ring position i (0 = oldest); tests and tools.
  const P& At(int32_t i) const { return m_ring[size_t((start + i) % capacity)]; }

  xkImage* image = nullptr;
  float areaWidth = 0.0f, areaHeight = 0.0f;
  float rate = 0.0f;
  float sizeFactor = 1.0f, sizeVariation = 0.0f;
  float angle = 0.0f, spread = 0.0f, speed = 0.0f;
  float rotationFactor = 0.0f, rotationSpread = 0.0f;
  uint8_t useCallerTransform = 0;
  int16_t frameCounter = 0, frameCount = 0;
  std::vector<std::unique_ptr<Particle2DStage>> stages;
  int32_t capacity = 64, live = 0, start = 0;
  float transform[6] = {1, 0, 0, 1, 0, 0};
  uint8_t emitting = 1, frozen = 0;
  float accumulator = 0.0f;

 private:
  void Advance(P& p, int32_t stage, float x);
  void Emit(float dt);
  std::unique_ptr<P[]> m_ring;
};

using Particles2D = TParticles2D<TParticleWithFrame<Particle2DWithRotation>>;
extern template class TParticles2D<TParticleWithFrame<Particle2DWithRotation>>;

}  // namespace XK
