// The general emitter's simulation: emitter life and envelope, emission, spawning and the
// per-particle update.

#include "engine/foundation/random/random.h"
#include "engine/foundation/time/clock.h"
#include "engine/scene/particles/particle_record_local.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/scene/lump.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "engine/scene/particles/lightning.h"
#include "engine/scene/world.h"

#include <algorithm>
#include <cmath>

namespace XK {
namespace {

constexpr float kMinimumSize = 0.01f;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// One random t serves all four channels, so the result lies on the straight line between the two
// colours: t = 0 gives b, t = 1 gives a.
ParticleColour RandomColourBetween(const float a[4], const float b[4]) {
  const float t = xk_Random_Unit();
  return {b[0] + t * (a[0] - b[0]), b[1] + t * (a[1] - b[1]), b[2] + t * (a[2] - b[2]), b[3] + t * (a[3] - b[3])};
}

ParticleColour ColourOf(const float c[4]) { return {c[0], c[1], c[2], c[3]}; }

xkV3 RandomSpin(const DoItAllKey& k) {
  return {xk_Random_Float(k.spinMin[0], k.spinMax[0]) * 360.0f, xk_Random_Float(k.spinMin[1], k.spinMax[1]) * 360.0f,
          xk_Random_Float(k.spinMin[2], k.spinMax[2]) * 360.0f};
}

void Turn(xkV3* v, const DoItAllParams& p) {
  xk_V3_RotateXExact(v, xk_Random_Float(p.spreadMin[0], p.spreadMax[0]));
  xk_V3_RotateYExact(v, xk_Random_Float(p.spreadMin[1], p.spreadMax[1]));
  xk_V3_RotateZExact(v, xk_Random_Float(p.spreadMin[2], p.spreadMax[2]));
}

DoItAllParticleEmitter* ChildEmitter(Lump* child) {
  return child && child->type == XK_LUMP_TYPE_PARTICLE_EMITTER2 && child->object
             ? static_cast<DoItAllParticleEmitter*>(child->object)
             : nullptr;
}

void EmitterMatrix(const DoItAllParticleEmitter* e, xkM34* m) {
  if (e->owner) Lump_GetRelativeMatrix(m, e->owner, nullptr);
  else xk_M34_SetIdentity(m);
}

// Key values of a new particle: colours, sizes, drags and spins at the four keys, and the
// segment times.
struct SpawnKeys {
  ParticleColour colour[4];
  float size[4], drag[4];
  xkV3 spin[4];
};

// Writes the particle's segment times and its values at the four keys. SetRates needs both, so
// this must run first. Without kEmitterThreeSegments the whole life sits in segment 0 and only
// keys[0] is read.
void DrawKeys(const DoItAllParticleEmitter* e, float life, DoItAllParticle* p, SpawnKeys* k) {
  const DoItAllParams& q = e->params;
  if (e->flags & kEmitterThreeSegments) {
    const float s1 = xk_Random_Float(q.particleSplit1[0], q.particleSplit1[1]) / 100.0f;
    const float s2 = xk_Random_Float(q.particleSplit2[0], q.particleSplit2[1]) / 100.0f;
    // The splits are points on the life, so the three times add up to it: life 2 with splits 25
    // and 75 gives 0.5, 1.0 and 0.5 seconds.
    p->segments[0].timeLeft = life * s1;
    p->segments[1].timeLeft = life * (s2 - s1);
    p->segments[2].timeLeft = life * (1.0f - s2);
    for (int i = 0; i < 4; ++i) {
      const DoItAllKey& key = q.keys[i];
      k->colour[i] = RandomColourBetween(key.colourA, key.colourB);
      k->size[i] = xk_Random_Float(key.sizeMin, key.sizeMax);
      k->drag[i] = xk_Random_Float(key.dragMin, key.dragMax);
      k->spin[i] = RandomSpin(key);
    }
    return;
  }
  p->segments[0].timeLeft = life;
  p->segments[1].timeLeft = p->segments[2].timeLeft = 0.0f;
  const DoItAllKey& key = q.keys[0];
  if (e->flags & kEmitterColourFade) {
    k->colour[0] = ColourOf(key.colourA);
    k->colour[1] = ColourOf(key.colourB);
  } else {
    k->colour[0] = k->colour[1] = RandomColourBetween(key.colourA, key.colourB);
  }
  if (e->flags & kEmitterSizeGrow) {
    k->size[0] = key.sizeMin;
    k->size[1] = key.sizeMax;
  } else {
    k->size[0] = k->size[1] = xk_Random_Float(key.sizeMin, key.sizeMax);
  }
  const float drag = xk_Random_Float(key.dragMin, key.dragMax);
  const xkV3 spin = RandomSpin(key);
  // Drag and spin are equal at all four keys, so their rates come out as zero. Keys 2 and 3 repeat
  // key 1, which leaves segment 0 as the one that can change colour or size.
  for (int i = 0; i < 4; ++i) {
    if (i > 1) {
      k->colour[i] = k->colour[1];
      k->size[i] = k->size[1];
    }
    k->drag[i] = drag;
    k->spin[i] = spin;
  }
}

void SetRates(DoItAllParticle* p, const SpawnKeys& k) {
  for (int s = 0; s < 3; ++s) {
    ParticleSegment& seg = p->segments[s];
    // An empty segment gets rate 0 instead of a division by zero. Size 1 to 3 over 0.5 s gives inv
    // 2 and a sizeRate of 4 per second.
    const float inv = seg.timeLeft > 0.0f ? 1.0f / seg.timeLeft : 0.0f;
    const ParticleColour& a = k.colour[s];
    const ParticleColour& b = k.colour[s + 1];
    seg.colourRate = {(b.r - a.r) * inv, (b.g - a.g) * inv, (b.b - a.b) * inv, (b.a - a.a) * inv};
    seg.sizeRate = (k.size[s + 1] - k.size[s]) * inv;
    seg.dragRate = (k.drag[s + 1] - k.drag[s]) * inv;
    seg.angularAcceleration = {(k.spin[s + 1].x - k.spin[s].x) * inv, (k.spin[s + 1].y - k.spin[s].y) * inv,
                               (k.spin[s + 1].z - k.spin[s].z) * inv};
  }
  p->colour = {Clamp01(k.colour[0].r), Clamp01(k.colour[0].g), Clamp01(k.colour[0].b), Clamp01(k.colour[0].a)};
  p->size = k.size[0] > 0.0f ? k.size[0] : kMinimumSize;
  p->drag = k.drag[0];
  p->angularVelocity = k.spin[0];
  p->angles = {0, 0, 0};
}

float SpawnSpeed(const DoItAllParticleEmitter* e) {
  if (e->flags & kEmitterEnvelope) return xk_Random_Float(e->channelValue[0], e->channelValue[1]);
  return xk_Random_Float(e->params.keys[0].channel[0], e->params.keys[0].channel[1]);
}

// The spawn offset in the emitter's frame (y = 0) and, for discs, the unit offset and radius.
void SpawnOffset(const DoItAllParticleEmitter* e, xkV3* offset, xkV3* unit, float* radius) {
  const float w = e->params.extent[0], d = e->params.extent[1];
  *unit = {0, 0, 0};
  *radius = 0.0f;
  if (e->flags & kEmitterDisc) {
    const float a = xk_Random_Float(0.0f, 360.0f) * 0.017453292f;
    *radius = xk_Random_Float(w, d);
    *unit = {std::sin(a), 0.0f, std::cos(a)};
    // For a disc this flag tips the unit offset about X by a random angle, so spawn points leave
    // the y = 0 plane; for a rectangle the same flag keeps them on the edges.
    if (e->flags & kEmitterEdgesOrTilt) xk_V3_RotateXExact(unit, xk_Random_Float(0.0f, 360.0f));
    *offset = {unit->x * *radius, unit->y * *radius, unit->z * *radius};
    return;
  }
  if (e->flags & kEmitterEdgesOrTilt) {
    const bool first = xk_Random_Percent(50);
    const bool second = xk_Random_Percent(50);
    if (first) *offset = {second ? -w / 2 : w / 2, 0.0f, xk_Random_Float(-d / 2, d / 2)};
    else *offset = {xk_Random_Float(-w / 2, w / 2), 0.0f, second ? -d / 2 : d / 2};
    return;
  }
  *offset = {xk_Random_Float(-w / 2, w / 2), 0.0f, xk_Random_Float(-d / 2, d / 2)};
}

}  // namespace

// Begins an emitter life: with the envelope on, it draws the length, splits it into three phases
// and works out how fast channels 0 to 3 must change in each. xk_Emitter_UpdateEnvelope calls it
// again when a continuous emitter's last phase ends, so each cycle gets new random values.
void xk_Emitter_StartLife(DoItAllParticleEmitter* e) {
  const DoItAllParams& p = e->params;
  if (e->flags & kEmitterEnvelope) {
    const float life = xk_Random_NonZeroFloat(p.lifeMin, p.lifeMax);
    const float s1 = xk_Random_Float(p.split1[0], p.split1[1]) / 100.0f;
    const float s2 = xk_Random_Float(p.split2[0], p.split2[1]) / 100.0f;
    const float duration[3] = {life * s1, life * (s2 - s1), life * (1.0f - s2)};
    for (int c = 0; c < 4; ++c) {
      for (int ph = 0; ph < 3; ++ph) {
        const float delta = p.keys[ph + 1].channel[c] - p.keys[ph].channel[c];
        e->channelRate[c][ph] = duration[ph] > 0.0f ? delta / duration[ph] : 0.0f;
      }
      e->channelValue[c] = p.keys[0].channel[c];
    }
    std::copy(duration, duration + 3, e->phaseTimer);
  } else {
    for (auto& rate : e->channelRate) rate[0] = 0.0f;
  }
  if (e->flags & kEmitterAcceleration)
    e->acceleration = {xk_Random_Float(p.accelMin[0], p.accelMax[0]), xk_Random_Float(p.accelMin[1], p.accelMax[1]),
                       xk_Random_Float(p.accelMin[2], p.accelMax[2])};
  e->phase = 0;
}

// Emission comes before the particle update, so new particles already move in the tick they are
// born in. The envelope advances inside xk_Emitter_UpdateParticles, so emission uses the values
// left by the previous tick.
void xk_Emitter_Tick(DoItAllParticleEmitter* e, float dt) {
  e->emitterStep = dt;
  if (e->flags & kEmitterPaused) return;
  if ((e->flags & (kEmitterTarget | kEmitterAttracting)) == (kEmitterTarget | kEmitterAttracting)) {
    Lump* child = e->owner ? e->owner->firstChild : nullptr;
    if (e->explicitTarget) {
    } else if (child) {
      xkM34 m;
      Lump_GetRelativeMatrix(&m, child, nullptr);
      e->target = m.t;
    }
    const DoItAllKey& key = e->params.keys[std::clamp(e->phase, 0, 3)];
    e->keepOutSquared = key.channel[5] * key.channel[5];
    e->attractionRangeSquared = key.channel[6] * key.channel[6];
  }
  xk_Emitter_Emit(e);
  xk_Emitter_UpdateParticles(e);
}

void xk_Emitter_UpdateEnvelope(DoItAllParticleEmitter* e) {
  const float dt = e->emitterStep;
  if (e->flags & (kEmitterEnvelope | kEmitterLightning)) {
    // At most one phase ends per call, and the overshoot is dropped: with 0.01 s left and a step
    // of 0.03 s, the next phase still gets its full time.
    e->phaseTimer[e->phase] -= dt;
    if (e->phaseTimer[e->phase] <= 0.0f) {
      if (e->phase == 2) {
        if (!(e->flags & kEmitterContinuous)) {
          e->flags |= kEmitterFinished;
          return;
        }
        xk_Emitter_StartLife(e);
      } else {
        ++e->phase;
      }
    }
  }
  // Attraction and the child emitter follow the phase. Until attractionStartPhase, cut to a whole
  // number, the child is paused; its tick then returns early, which also freezes the particles it
  // already has.
  if (e->flags & (kEmitterTarget | kEmitterChildStartsAtPhase)) {
    Lump* child = e->owner ? e->owner->firstChild : nullptr;
    DoItAllParticleEmitter* childEmitter = ChildEmitter(child);
    if (!child) {
      e->flags &= ~kEmitterAttracting;
    } else if (e->phase >= int(e->params.attractionStartPhase)) {
      e->flags |= kEmitterAttracting;
      if (childEmitter) childEmitter->flags &= ~kEmitterPaused;
    } else {
      e->flags &= ~kEmitterAttracting;
      if (childEmitter) childEmitter->flags |= kEmitterPaused;
    }
  }
  // Uses the rate of the phase chosen above for the whole step. The floor at 0 keeps falling speed
  // and rate values from turning negative.
  for (int c = 0; c < 4; ++c) e->channelValue[c] = std::max(0.0f, e->channelValue[c] + e->channelRate[c][e->phase] * dt);
}

void xk_Emitter_Emit(DoItAllParticleEmitter* e) {
  if (e->flags & kEmitterFinished) return;
  const DoItAllKey& key0 = e->params.keys[0];
  float amount;
  if (e->flags & kEmitterEnvelope) {
    amount = xk_Random_Float(e->channelValue[2], e->channelValue[3]) * e->emitterStep;
  } else if (e->flags & kEmitterContinuous) {
    amount = xk_Random_Float(key0.channel[2], key0.channel[3]) * e->emitterStep;
  } else {
    // Neither continuous nor enveloped means a single burst: the rate range is read as a particle
    // count, without the step, and the flag makes the next call return at once.
    e->flags |= kEmitterFinished;
    amount = xk_Random_Float(key0.channel[2], key0.channel[3]);
  }
  e->accumulator += amount;
  // The fraction stays for later ticks, or low rates would never emit: 40 per second at 0.016 s
  // adds 0.64, so the first tick gives 0 particles and the second 1, with 0.28 kept.
  const float whole = std::trunc(e->accumulator);
  e->accumulator -= whole;
  // Credit past the capacity is dropped, never queued (also guards a huge or non-finite rate).
  const int64_t room = std::max<int64_t>(0, int64_t(e->capacity) - int64_t(e->liveCount));
  const int64_t n = whole > 0.0f ? std::min<int64_t>(room, whole < 1e9f ? int64_t(whole) : room) : 0;
  if (n <= 0) return;
  e->lastLiveTime = xk_Time_EngineSeconds();
  if (!e->particles) e->particles = std::make_unique<DoItAllParticle[]>(size_t(e->capacity));
  const uint32_t first = e->liveCount;
  e->liveCount += uint32_t(n);
  for (uint32_t i = first; i < e->liveCount; ++i) {
    // A slot freed by xk_Emitter_UpdateParticles can still hold the bolt and model pointers of a
    // former particle; starting from a fresh value keeps the new one from sharing them.
    e->particles[i] = DoItAllParticle{};
    xk_Emitter_SpawnParticle(e, &e->particles[i]);
  }
}

void xk_Emitter_SpawnParticle(DoItAllParticleEmitter* e, DoItAllParticle* p) {
  const DoItAllParams& q = e->params;
  p->state = 0;
  p->segment = 0;
  const float life = xk_Random_NonZeroFloat(q.particleLife[0], q.particleLife[1]);
  SpawnKeys keys;
  DrawKeys(e, life, p, &keys);
  // Each axis has an even chance to spin the other way. All four keys flip together, before
  // SetRates, so the angular accelerations match the flipped spins. The indexing relies on x, y
  // and z lying side by side.
  for (int axis = 0; axis < 3; ++axis) {
    if (!xk_Random_Percent(50)) continue;
    for (xkV3& s : keys.spin) (&s.x)[axis] = -(&s.x)[axis];
  }
  SetRates(p, keys);
  p->trailStretch = (e->flags & kEmitterTrail) ? q.trailStretch : 0.0f;

  xkV3 offset, unit;
  float radius;
  SpawnOffset(e, &offset, &unit, &radius);
  float speed = SpawnSpeed(e);
  xkV3 velocity{0, 0, 0};
  // Radial speed runs along the unit offset, outward or, when negated, towards the centre, before
  // the spread turns it. Without a disc there is no such direction and the velocity stays zero.
  if (e->flags & kEmitterRadial) {
    if (e->flags & kEmitterInward) speed = -speed;
    if (e->flags & kEmitterDisc) {
      velocity = unit;
      Turn(&velocity, q);
      xk_V3_Scale(&velocity, speed);
    }
  } else {
    velocity = {0.0f, 0.0f, speed};
    Turn(&velocity, q);
  }
  xkM34 m;
  EmitterMatrix(e, &m);
  xk_M34_TransformPoint(&p->position, offset, m);
  xk_M34_RotateVector(&p->velocity, velocity, m);
  if ((e->flags & kEmitterLightning) && !(p->bolt && (p->bolt->flags & kBoltInUse)))
    xk_Bolt_StartRoot(e, p, m);
  p->previous = p->position;
  p->model = nullptr;
  Lump* child = e->owner ? e->owner->firstChild : nullptr;
  if ((e->flags & kEmitterModelParticles) && child) {
    World* world = xk_World_Find("DefaultWorld");
    if (world && world->root) {
      // The copy hangs under the world root, not the emitter, so its place comes from the
      // particle's position on each update. The particle owns it, and xk_Emitter_UpdateParticles
      // deletes it at death.
      p->model = new Lump(*child);
      Lump_AttachToParent(p->model, world->root);
    }
  }
  if (e->flags & (kEmitterIdentityBase | kEmitterFaceVelocity)) xk_M34_SetIdentity(&p->base);
  else p->base = m;
}

void xk_Emitter_UpdateParticles(DoItAllParticleEmitter* e) {
  xk_Emitter_UpdateEnvelope(e);
  if (!e->particles) return;
  if (!e->model && e->material) {
    e->flags = (xk_Record_MaterialFlags(e->material) & 0x8000000) ? e->flags | kEmitterSortedMaterial : e->flags & ~kEmitterSortedMaterial;
  }
  const float now = xk_Time_EngineSeconds();
  for (uint32_t i = 0; i < e->liveCount;) {
    DoItAllParticle& p = e->particles[i];
    if (xk_Emitter_UpdateParticle(e, &p)) {
      e->lastLiveTime = now;
      ++i;
      continue;
    }
    // The particle's resources go before its slot is overwritten. The last live particle then
    // fills the gap, and i stays put so that it is updated too: with 5 live and slot 1 dead, slot
    // 4 moves to 1 and the count becomes 4. The order of particles is not kept.
    if (p.bolt) xk_Bolt_Release(p.bolt, false);
    delete p.model;
    p = e->particles[--e->liveCount];
  }
}

bool xk_Emitter_UpdateParticle(DoItAllParticleEmitter* e, DoItAllParticle* p) {
  const uint32_t f = e->flags;
  ParticleSegment& seg = p->segments[p->segment];
  // The step is cut to what the segment has left, so the rates do not overshoot the next key. With
  // 0.004 s left and a 0.016 s tick, the particle moves for 0.004 s and the rest is dropped.
  const float h = std::min(seg.timeLeft, e->emitterStep);
  e->particleStep = h;
  if (f & (kEmitterThreeSegments | kEmitterColourFade)) {
    p->colour.r = Clamp01(p->colour.r + seg.colourRate.r * h);
    p->colour.g = Clamp01(p->colour.g + seg.colourRate.g * h);
    p->colour.b = Clamp01(p->colour.b + seg.colourRate.b * h);
    p->colour.a = Clamp01(p->colour.a + seg.colourRate.a * h);
  }
  if (f & (kEmitterThreeSegments | kEmitterSizeGrow)) {
    p->size += seg.sizeRate * h;
    if (p->size <= 0.0f) p->size = kMinimumSize;
  }
  const bool attracting = (f & (kEmitterTarget | kEmitterAttracting)) == (kEmitterTarget | kEmitterAttracting);
  if (f & kEmitterAcceleration) xk_V3_AddScaled(&p->velocity, e->acceleration, h);
  if (attracting) {
    xkV3 v;
    xk_V3_SubtractInto(&v, e->target, p->position);
    const float lengthSquared = xk_V3_LengthSquared(v);
    // At the target there is no direction to pull in, and the division below would be by zero, so
    // the particle is stopped.
    if (lengthSquared == 0.0f) {
      p->velocity = {0, 0, 0};
    } else if (lengthSquared < e->attractionRangeSquared) {
      const float strength = e->params.keys[std::clamp(e->phase, 0, 3)].channel[4];
      xk_V3_AddScaled(&p->velocity, v, h * strength / std::sqrt(lengthSquared));
    }
  }
  if (f & kEmitterDrag) {
    p->drag += seg.dragRate * h;
    xk_V3_Scale(&p->velocity, 1.0f - p->drag * h);
  }
  if (f & kEmitterTrail) p->previous = p->position;
  xk_V3_AddScaled(&p->position, p->velocity, h);
  if (attracting) {
    xkV3 d;
    xk_V3_SubtractInto(&d, p->position, e->target);
    const float distanceSquared = xk_V3_LengthSquared(d);
    // Pushes a particle inside the keep-out radius straight out to its surface: radius 2 at
    // distance 1 scales d by 2. At distance 0 there is no direction, so nothing moves. The
    // velocity is unchanged.
    if (distanceSquared < e->keepOutSquared && distanceSquared > 0.0f) {
      xk_V3_Scale(&d, std::sqrt(e->keepOutSquared / distanceSquared));
      xk_V3_AddInto(&p->position, e->target, d);
    }
  }
  if (f & kEmitterSpin) {
    xk_V3_AddScaled(&p->angularVelocity, seg.angularAcceleration, h);
    xk_V3_AddScaled(&p->angles, p->angularVelocity, h);
  }
  seg.timeLeft -= h;
  // A bolt particle lives as long as its bolt is in use, whatever its segment time; once that time
  // is spent, h is 0 and this movement stops. Clearing the pointer keeps the caller from releasing
  // a bolt that is no longer in use.
  if (p->bolt) {
    if (!(p->bolt->flags & kBoltInUse)) {
      p->bolt = nullptr;
      p->state |= kParticleDead;
      return false;
    }
  } else if (seg.timeLeft <= 0.0f) {
    if ((f & kEmitterThreeSegments) && p->segment < 2) {
      ++p->segment;
    } else {
      p->state |= kParticleDead;
      return false;
    }
  }
  if (f & kEmitterLightning) xk_Bolt_Step(e, p, xk_Time_GameSeconds());
  if (p->model) p->model->local.t = p->position;
  return true;
}

}  // namespace XK
