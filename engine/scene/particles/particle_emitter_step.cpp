// The classic emitter's simulation: timer, particle ageing and motion in both layers, emission
// by shape, and collision with the collision shape.

#include "engine/foundation/core/error.h"
#include "engine/foundation/random/random.h"
#include "engine/maths/collision/form_query.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/scene/lump.h"
#include "engine/scene/particles/particle_emitter.h"

#include <algorithm>
#include <cmath>

namespace XK {
namespace {

// A damaged rate cannot make one frame spawn without end; the rest of the credit is dropped.
constexpr int kMaxSpawnsPerFrame = 65536;

struct StepFrame {
  xkM34 matrix;
  xkV3 attractor;
  bool attracting;
  float ageStep, damping, frameAdvance, frameWrap;
  float farthestSquared;
};

bool Inside(const xkV3& p, const xkV3& centre, float radiusSquared, xkV3* offset) {
  xk_V3_SubtractInto(offset, p, centre);
  const float d = xk_V3_LengthSquared(*offset);
  return d < radiusSquared && d > 0.0f;
}

// Velocity is settled before position: acceleration, attraction, speed limit, damping. The limit
// comes after the forces, so they cannot carry a particle past maxSpeed in the same step. Keep-out
// and collision then correct the moved position.
void Move(ParticleEmitter* e, const StepFrame& f, float dt, EmitParticle* p) {
  const uint32_t flags = e->flags;
  if (flags & kEmitAcceleration) xk_V3_AddScaled(&p->velocity, e->acceleration, dt);
  if (f.attracting) {
    xkV3 d;
    xk_V3_SubtractInto(&d, f.attractor, p->position);
    const float lengthSquared = xk_V3_LengthSquared(d);
    // Dividing by the distance makes the pull equally strong everywhere inside the range; the test
    // against 0 prevents a division by zero.
    if (lengthSquared < e->attractionRange * e->attractionRange && lengthSquared > 0.0f)
      xk_V3_AddScaled(&p->velocity, d, dt * e->attractionStrength / std::sqrt(lengthSquared));
  }
  if (flags & kEmitSpeedLimit) {
    const float speedSquared = xk_V3_LengthSquared(p->velocity);
    if (speedSquared > e->maxSpeed * e->maxSpeed) xk_V3_Scale(&p->velocity, e->maxSpeed / std::sqrt(speedSquared));
  }
  if (flags & kEmitDamping) xk_V3_Scale(&p->velocity, f.damping);
  const xkV3 old = p->position;
  xk_V3_AddScaled(&p->position, p->velocity, dt);
  xkV3 offset;
  // A particle inside the sphere is set on its surface: with keepOut 2 and an offset of length 0.5
  // it ends 2 away in the same direction.
  if (f.attracting && Inside(p->position, f.attractor, e->keepOut * e->keepOut, &offset)) {
    xk_V3_Normalise(&offset);
    xk_V3_AddScaledInto(&p->position, f.attractor, offset, e->keepOut);
  }
  if ((flags & kEmitCollision) && e->collisionShape) xk_ParticleEmitter_Collide(e, f.matrix, old, p);
  // With a wrap of 0 or less the subtraction loop might not end, hence the test. With a wrap of 8,
  // a frame time of 8.5 becomes 0.5.
  if ((flags & kEmitAnimated) && f.frameWrap > 0.0f) {
    p->sprite.frameTime += f.frameAdvance;
    while (p->sprite.frameTime > f.frameWrap) p->sprite.frameTime -= f.frameWrap;
  }
}

// Ages and moves one layer; layer-0 particles past the switch age move to the front of layer 1.
void StepLayer(ParticleEmitter* e, StepFrame& f, float dt, int index) {
  EmitLayer& layer = e->layers[index];
  uint32_t count = 0;
  // link is the address of the pointer that leads to p, so unlinking needs no previous node and
  // the first particle is no special case. After a removal link stays put, as it already leads to
  // the next particle.
  for (EmitParticle** link = &layer.first; EmitParticle* p = *link;) {
    p->age += f.ageStep;
    if (p->age > 1.0f || p->age < 0.0f) {
      *link = p->next;
      xk_EmitParticle_Free(p);
      continue;
    }
    // The particle is neither moved nor counted here; layer 1 has to be stepped after layer 0 to
    // do both in the same frame.
    if (index == 0 && p->age > e->switchAge) {
      *link = p->next;
      p->next = e->layers[1].first;
      e->layers[1].first = p;
      continue;
    }
    Move(e, f, dt, p);
    f.farthestSquared = std::max(f.farthestSquared, xk_V3_DistanceSquared(p->position, f.matrix.t));
    ++count;
    link = &p->next;
  }
  layer.count = count;
}

xkV3 SpawnPosition(const ParticleEmitter* e, const xkM34& m) {
  xkV3 local{0, 0, 0};
  switch (e->shape) {
  case kEmitShapeRectangle:
    local = {xk_Random_Float(-e->shapeA / 2, e->shapeA / 2), xk_Random_Float(-e->shapeB / 2, e->shapeB / 2), 0.0f};
    break;
  case kEmitShapeDisc: {
    const float a = xk_Random_Float(0.0f, 360.0f) * 0.017453292f;
    const float r = xk_Random_Float(e->shapeA, e->shapeB);
    local = {-std::sin(a) * r, std::cos(a) * r, 0.0f};
    break;
  }
  case kEmitShapeHull:
    if (!e->points || e->pointCount < 1) return m.t;
    if (e->pointCount == 8) {
      const float t = xk_Random_Unit();
      xkV3 a, b;
      xk_RandomPointInHull(&a, e->points, 4);
      xk_RandomPointInHull(&b, e->points + 4, 4);
      local = {a.x * t + b.x * (1 - t), a.y * t + b.y * (1 - t), a.z * t + b.z * (1 - t)};
    } else {
      xk_RandomPointInHull(&local, e->points, e->pointCount);
    }
    break;
  case kEmitShapePolyline: {
    const bool closed = e->flags & kEmitClosedPolyline;
    if (!e->points || e->pointCount < (closed ? 1 : 2)) return m.t;
    // A closed line has one segment more than an open one: with 4 points, i = 3 joins point 3 to
    // point 0 through the modulo, while an open line stops at 2.
    const int32_t i = xk_Random_Int(0, e->pointCount - (closed ? 1 : 2));
    const float t = xk_Random_Unit();
    const xkV3& a = e->points[i];
    const xkV3& b = e->points[(i + 1) % e->pointCount];
    local = {t * a.x + (1 - t) * b.x, t * a.y + (1 - t) * b.y, t * a.z + (1 - t) * b.z};
    break;
  }
  default:
    return m.t;
  }
  xkV3 world;
  xk_M34_TransformPoint(&world, local, m);
  return world;
}

void Spawn(ParticleEmitter* e, const StepFrame& f) {
  EmitParticle* p = xk_EmitParticle_Take();
  const float frame = (e->flags & kEmitRandomFrame) ? xk_Random_Float(0.0f, f.frameWrap - 1.0f) : 0.0f;
  p->random = xk_Random_Float(e->randomMin, e->randomMax);
  p->position = SpawnPosition(e, f.matrix);
  xkV3 direction = e->direction;
  if (e->flags & kEmitCone) xk_Random_ConeVector(e->direction, &direction, e->coneMin, e->coneMax);
  if (!(e->flags & kEmitWorldDirection)) {
    xkV3 turned;
    xk_M34_RotateVector(&turned, direction, f.matrix);
    direction = turned;
  }
  if (e->startOffset != 0.0f) xk_V3_AddScaled(&p->position, direction, e->startOffset);
  const float factor = xk_Random_Float(1.0f - e->speedVariation, 1.0f + e->speedVariation) * e->speed;
  xk_V3_ScaleInto(&p->velocity, direction, factor);
  if (e->velocitySource) xk_V3_Add(&p->velocity, *e->velocitySource);
  p->age = e->initialAge;
  if (e->renderMode == 1) {
    xkV3 axis;
    xk_Random_UnitVector(&axis);
    const float speed = std::sqrt(xk_Random_Float(5.0f, 15.0f));
    xk_V3_ScaleInto(&p->model.spin, axis, speed);
    p->model.spinAngle = xk_Random_Float(0.0f, speed);
    p->model.model = e->model;
  } else {
    p->sprite.frameTime = frame;
    p->sprite.birth = e->colourBirth;
    // The shifts run 16, 8, 0, 24 for red, green, blue, alpha. Differences span -255 to 255, which
    // is why delta is signed and wider than a byte.
    for (int i = 0; i < 4; ++i) {
      const int shift = i == 3 ? 24 : 16 - 8 * i;
      p->sprite.delta[i] = int16_t(int((e->colourDeath >> shift) & 0xFF) - int((e->colourBirth >> shift) & 0xFF));
    }
  }
  p->next = e->layers[0].first;
  e->layers[0].first = p;
  ++e->layers[0].count;
}

}  // namespace

// Binomial series of (1 + c)^n with n = 16x, cut after the cubic term, where c is the sixteenth
// root of 2 less 1. At x = -1 it gives about 0.487 instead of 0.5. For strongly negative x the cut
// series falls below 0, which would reverse velocities, hence the clamp.
float xk_ApproxPow2(float x) {
  constexpr float c = 0.044273783f;
  const float n = 16.0f * x;
  const float v = 1.0f + n * c + n * (n - 1.0f) * c * c / 2.0f + n * (n - 1.0f) * (n - 2.0f) * c * c * c / 6.0f;
  return std::max(v, 0.0f);
}

// Random weights divided by their sum add up to 1, which keeps the result in the convex hull. Only
// the first 64 points take part, and if all weights are 0 the first point is used.
void xk_RandomPointInHull(xkV3* out, const xkV3* points, int32_t count) {
  *out = {0, 0, 0};
  float total = 0.0f;
  float weights[64];
  const int32_t n = std::min(count, 64);
  for (int32_t i = 0; i < n; ++i) total += weights[i] = float(xk_Random_Next());
  if (n < 1) return;
  if (total <= 0.0f) {
    *out = points[0];
    return;
  }
  for (int32_t i = 0; i < n; ++i) xk_V3_AddScaled(out, points[i], weights[i] / total);
}

// The array is kept by pointer, so it has to outlive its use by the emitter and its clones. Set
// shape and kEmitClosedPolyline first, as the minimum count depends on them.
int xk_ParticleEmitter_SetPoints(ParticleEmitter* e, const xkV3* points, int32_t count) {
  const int32_t least = e->shape == kEmitShapePolyline ? ((e->flags & kEmitClosedPolyline) ? 1 : 2) : 1;
  if (!points || count < least) return ERR_BAD_DATA;
  e->points = points;
  e->pointCount = count;
  return 0;
}

bool xk_ParticleEmitter_Timer(ParticleEmitter* e, float dt) {
  if (e->preUpdate && !e->preUpdate(e)) return false;
  if (e->flags & kEmitTimed) {
    // Tested before the subtraction, so expiry acts one call later: 0.05 left and a dt of 0.1
    // gives -0.05 now and is noticed on the next call. The callback must not delete the emitter,
    // since timeLeft is written after it.
    if (e->timeLeft < 0.0f) {
      if (e->timeOut) e->timeOut(e);
      else if (!(e->flags & kEmitKeepLump)) e->flags |= kEmitOver;
    }
    e->timeLeft -= dt;
  }
  return true;
}

void xk_ParticleEmitter_Step(ParticleEmitter* e, float dt) {
  StepFrame f{};
  if (e->flags & kEmitStatic) {
    if (!(e->flags & kEmitMatrixCached) && e->owner) {
      Lump_GetRelativeMatrix(&e->cachedMatrix, e->owner, nullptr);
      e->flags |= kEmitMatrixCached;
    }
    f.matrix = e->cachedMatrix;
  } else if (e->owner) {
    Lump_GetRelativeMatrix(&f.matrix, e->owner, nullptr);
  } else {
    xk_M34_SetIdentity(&f.matrix);
  }
  // Collide reads cachedMatrix as the previous step's matrix. The first step has none, so the
  // current matrix takes its place; later ones find the value stored after both layers have moved.
  if ((e->flags & kEmitCollision) && !(e->flags & kEmitMatrixCached)) {
    e->cachedMatrix = f.matrix;
    e->flags |= kEmitMatrixCached;
  }
  f.attracting = (e->flags & kEmitAttractor) && e->attractor;
  if (f.attracting) {
    xkM34 m;
    Lump_GetRelativeMatrix(&m, e->attractor, nullptr);
    f.attractor = m.t;
  }
  f.ageStep = e->particleLife > 0.0f ? dt / e->particleLife : 0.0f;
  f.damping = (e->flags & kEmitDamping) ? xk_ApproxPow2(-e->dampingRate * dt) : 1.0f;
  f.frameAdvance = e->framesPerSecond * dt;
  f.frameWrap = e->frameFactorA * e->frameFactorB;
  f.farthestSquared = 1.0f;
  StepLayer(e, f, dt, 0);
  StepLayer(e, f, dt, 1);
  if (e->flags & kEmitCollision) e->cachedMatrix = f.matrix;
  e->cullRadius = std::sqrt(f.farthestSquared) + e->sizeDeath * 0.5f;

  if (e->timeLeft >= 0.0f && !(e->flags & kEmitOver) && e->rate > 0.0f && dt > 0.0f) {
    // In a burst, rate is the number of particles, and kEmitOver makes it happen once. Otherwise
    // credit builds up: rate 30, dt 0.05 and 1.0 in hand make 2.5, which spawns 2 and carries 0.5
    // over.
    if (e->flags & kEmitBurst) {
      e->accumulator = e->rate;
      e->flags |= kEmitOver;
    } else {
      e->accumulator += e->rate * dt;
    }
    for (int spawned = 0; e->accumulator >= 1.0f; ++spawned) {
      if (spawned == kMaxSpawnsPerFrame) {
        e->accumulator = 0.0f;
        break;
      }
      e->accumulator -= 1.0f;
      Spawn(e, f);
    }
  }
  xk_ParticleEmitter_Statistics().particlesAlive += e->layers[0].count + e->layers[1].count;
}

void xk_ParticleEmitter_Collide(ParticleEmitter* e, const xkM34& m, const xkV3& old, EmitParticle* p) {
  xkM34 inverse;
  xk_M34_Invert(&inverse, m);
  xkV3 oldLocal;
  xk_M34_TransformPoint(&oldLocal, old, inverse);
  // A particle that starts inside the shape is let through; only one coming from outside can hit.
  if (xk_Shape_ContainsPoint(*e->collisionShape, oldLocal)) return;
  xkM34 previousInverse;
  xk_M34_Invert(&previousInverse, e->cachedMatrix);
  xkV3 newLocal;
  xk_M34_TransformPoint(&newLocal, p->position, previousInverse);
  // The direction is the whole movement, not normalised, so t is used below as the fraction of the
  // movement made before the hit.
  xkRay ray{oldLocal, {newLocal.x - oldLocal.x, newLocal.y - oldLocal.y, newLocal.z - oldLocal.z}, 0};
  xkV3 normalLocal;
  float t = 0.0f;
  if (!xk_Shape_RayCastNearest(*e->collisionShape, ray, &normalLocal, &t)) return;
  xkV3 n;
  xk_M34_RotateVector(&n, normalLocal, m);
  xkV3 moved;
  xk_V3_SubtractInto(&moved, p->position, old);
  xk_V3_AddScaledInto(&p->position, old, moved, t);
  xk_V3_AddScaled(&p->position, n, 0.01f);
  // Takes away half of the speed along the normal, so -4 becomes -2, and leaves the motion along
  // the surface as it was.
  xk_V3_AddScaled(&p->velocity, n, -xk_V3_Dot(p->velocity, n) * 0.5f);
}

}  // namespace XK
