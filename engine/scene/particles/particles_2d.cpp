/*
 * Moves, emits and draws 2D particles held in a ring. Update walks the ring from the oldest
 * particle, taking as many for each stage as its count says, from the last playable stage down to
 * stage 0; Emit then appends new ones at the tail. Render repeats the walk to find the two stages
 * to blend. This holds because particles in a stage share its duration, so a younger one does not
 * overtake an older one. The counts must therefore add up to live, and the first Update makes the
 * ring.
 */
#include "engine/scene/particles/particles_2d.h"

#include "engine/foundation/random/random.h"
#include "engine/images/image.h"
#include "engine/render/draw2d/quad_batch.h"

#include <algorithm>
#include <cmath>

namespace XK {
namespace {

constexpr float kDegrees = 0.017453292f;

float U() { return float(xk_Random_Next()) / float(RANDOM_MAX); }

}  // namespace

template <class P>
void TParticles2D<P>::SetCapacity(int32_t n) {
  // Ring indices wrap at capacity, so it must keep the value the ring was allocated with. Negative
  // sizes become 0, which makes Update return early.
  if (!m_ring) capacity = std::max(n, 0);
}

template <class P>
Particle2DStage* TParticles2D<P>::AddStage() {
  stages.push_back(std::make_unique<Particle2DStage>());
  return stages.back().get();
}

template <class P>
void TParticles2D<P>::ResizeStages(size_t count) {
  count = std::max<size_t>(count, 1);
  if (count < stages.size()) {
    // The oldest particles lead the ring and sit in the last stages: those of the records that go,
    // and of the record that becomes the end key, leave from the front.
    int32_t dropped = 0;
    // With counts 4, 3, 2, 0 and a new size of 2, stages 1 to 3 lose 3 + 2 + 0 = 5 particles:
    // start moves on by 5 and live falls from 9 to 4.
    for (size_t i = count - 1; i < stages.size(); ++i) dropped += stages[i]->count;
    if (capacity > 0) start = (start + dropped) % capacity;
    live -= dropped;
    stages.resize(count);
    stages.back()->count = 0;
    return;
  }
  while (stages.size() < count) {
    auto added = stages.empty() ? std::make_unique<Particle2DStage>() : std::make_unique<Particle2DStage>(*stages.back());
    added->count = 0;
    stages.push_back(std::move(added));
  }
}

template <class P>
void TParticles2D<P>::Flush() {
  for (auto& stage : stages) stage->count = 0;
  live = 0;
  start = 0;
  // Clearing the accumulator also drops emission time still owed.
  accumulator = 0.0f;
}

template <class P>
void TParticles2D<P>::Advance(P& p, int32_t i, float x) {
  const int32_t last = int32_t(stages.size()) - 2;
  auto progressAfter = [&](int32_t stage, float seconds, float progress) {
    const Particle2DStage& s = *stages[size_t(stage)];
    // A stage without duration reports 2, above the limit of 1, so it is crossed at once with d =
    // 0.
    return s.duration > 0.0f ? seconds / s.duration + progress : 2.0f;
  };
  float b = progressAfter(i, x, p.progress);
  while (b > 1.0f) {
    Particle2DStage& s = *stages[size_t(i)];
    const float d = s.duration * (1.0f - p.progress);
    p.x += p.vx * d;
    p.y += p.vy * d;
    p.vx += s.accelX * d;
    p.vy += s.accelY * d;
    --s.count;
    if (i >= last) {
      // A particle that leaves the last playable stage is taken to be the oldest, so removing it
      // is just a step of start.
      start = (start + 1) % capacity;
      --live;
      return;
    }
    ++stages[size_t(i + 1)]->count;
    p.progress = 0.0f;
    ++i;
    x -= d;
    b = progressAfter(i, x, p.progress);
  }
  const Particle2DStage& s = *stages[size_t(i)];
  p.x += p.vx * x;
  p.y += p.vy * x;
  p.vx += s.accelX * x;
  p.vy += s.accelY * x;
  p.progress = b;
}

template <class P>
void TParticles2D<P>::Update(float dt) {
  if (frozen || stages.size() < 2 || capacity <= 0) return;
  if (!m_ring) {
    m_ring = std::make_unique<P[]>(size_t(capacity));
  }
  const int32_t last = int32_t(stages.size()) - 2;
  int32_t index = start;
  for (int32_t i = last; i >= 0; --i) {
    Particle2DStage& s = *stages[size_t(i)];
    s.rate = s.duration > 0.0f ? 1.0f / s.duration : 0.0f;
    // The count is copied because Advance lowers it during the loop. Going from the last stage
    // down keeps a particle that moves up a stage from being visited twice.
    const int32_t n = s.count;
    for (int32_t k = 0; k < n; ++k) {
      P& p = m_ring[size_t(index)];
      index = (index + 1) % capacity;
      Advance(p, i, dt);
      p.angle += p.rotationSpeed * dt * s.rotationFactor;
    }
  }
  Emit(dt);
}

template <class P>
void TParticles2D<P>::Emit(float dt) {
  // This also keeps a zero rate away from the division below.
  if (rate * dt == 0.0f || !emitting) return;
  accumulator += dt;
  const float interval = 1.0f / rate;
  const Particle2DStage& first = *stages[0];
  // After the subtraction the accumulator is the new particle's age. At rate 10 and a step of 0.25
  // from zero, two particles appear, already aged 0.15 and 0.05 seconds, so spacing does not
  // depend on the frame rate.
  while (accumulator > interval && live < capacity) {
    accumulator -= interval;
    P& p = m_ring[size_t((start + live) % capacity)];
    p = P{};
    const float* t = transform;
    if (areaWidth != 0.0f || areaHeight != 0.0f) {
      const float a = float(xk_Random_Next()) * 360.0f / float(RANDOM_MAX) * kDegrees;
      // The square root spreads points evenly over the ellipse; a plain random radius would crowd
      // the centre.
      const float r = std::sqrt(U());
      const float lx = (std::cos(a) * r + 1.0f) * areaWidth / 2.0f;
      const float ly = (std::sin(a) * r + 1.0f) * areaHeight / 2.0f;
      p.x = t[0] * lx + t[2] * ly + t[4];
      p.y = t[1] * lx + t[3] * ly + t[5];
    } else {
      p.x = t[4];
      p.y = t[5];
    }
    float direction = angle;
    if (spread != 0.0f) direction += U() * spread - spread / 2.0f;
    const float cx = std::cos(direction * kDegrees) * speed, cy = std::sin(direction * kDegrees) * speed;
    p.vx = t[0] * cx + t[2] * cy;
    p.vy = t[1] * cx + t[3] * cy;
    p.size = sizeFactor + (sizeVariation != 0.0f ? (U() - 0.5f) * sizeVariation : 0.0f);
    p.angle = U() * 360.0f;
    p.rotationSpeed = (U() - 0.5f) * rotationSpread + rotationFactor;
    // The counter advances before use: with 4 frames, a new system hands out 1, 2, 3, 0.
    if (frameCount > 0) frameCounter = int16_t((frameCounter + 1) % frameCount);
    else frameCounter = 0;
    p.frame = frameCounter;
    ++live;
    ++stages[0]->count;
    Advance(p, 0, accumulator);
    p.angle += accumulator * first.rotationFactor * p.rotationSpeed;
  }
  // Time owed while the ring is full is dropped, so freed slots are not filled by a sudden burst.
  if (live >= capacity) accumulator = 0.0f;
}

template <class P>
void TParticles2D<P>::Render(const float* given, int32_t alpha) {
  const float* batchTransform = given;
  // The caller's transform is stored for Emit, which applies it at birth, so the batch gets none.
  // Storing comes before the early return so that an empty system picks it up too.
  if (useCallerTransform && given) {
    std::copy(given, given + 6, transform);
    batchTransform = nullptr;
  }
  if (!live || !m_ring || stages.size() < 2) return;
  const int16_t imageSize[2] = {image ? image->width : int16_t(0), image ? image->height : int16_t(0)};
  const int32_t frameWidth = frameCount > 0 ? imageSize[0] / frameCount : imageSize[0];
  xk_QuadBatch_Begin(batchTransform, live, image);
  int32_t index = start;
  for (int32_t i = int32_t(stages.size()) - 2; i >= 0; --i) {
    const Particle2DStage& a = *stages[size_t(i)];
    const Particle2DStage& b = *stages[size_t(i + 1)];
    for (int32_t k = 0; k < a.count; ++k) {
      const P& p = m_ring[size_t(index)];
      index = (index + 1) % capacity;
      const float t = p.progress;
      auto mix = [t](float from, float to) { return to * t + from * (1.0f - t); };
      auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
      const uint32_t colour = byte(mix(a.alpha, b.alpha) * float(alpha) / 255.0f) << 24 |
                              byte(mix(a.red, b.red)) << 16 | byte(mix(a.green, b.green)) << 8 |
                              byte(mix(a.blue, b.blue));
      xk_QuadBatch_AddSprite(imageSize, {p.x, p.y}, colour, mix(a.size, b.size) * p.size, p.angle, p.frame, frameWidth);
    }
  }
  xk_QuadBatch_End();
}

// The method bodies are visible only here, so another particle type needs its own instantiation
// line.
template class TParticles2D<TParticleWithFrame<Particle2DWithRotation>>;

}  // namespace XK
