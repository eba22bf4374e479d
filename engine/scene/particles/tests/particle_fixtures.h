#pragma once
// Emitters on lumps for the particle tests, a sphere collision shape, and record round trips.

#include "engine/scene/lump.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "engine/scene/particles/particle_emitter.h"

#include <cstdint>
#include <vector>

namespace XK {
struct xkShape;
}

namespace XK::Test {

// A general emitter of that capacity on a new lump at `position` (the lump owns the emitter).
struct DoItAllOnLump {
  DoItAllOnLump(int32_t capacity, uint32_t flags, const xkV3& position = {0, 0, 0});
  ~DoItAllOnLump();
  Lump* lump;
  DoItAllParticleEmitter* emitter;
};

// Runs the emitter's tick `frames` times with step dt.
void TickFrames(DoItAllParticleEmitter* emitter, int frames, float dt);
// Sets every key's channel to the same value.
void SetChannel(DoItAllParticleEmitter* emitter, int channel, float value);

// A classic emitter on a new active lump (the lump owns the emitter).
struct ClassicOnLump {
  ClassicOnLump();
  ~ClassicOnLump();
  Lump* lump;
  ParticleEmitter* emitter;
};

// The bytes an object's Save writes.
std::vector<uint8_t> SavedBytes(LumpObject* object);
// Runs a record reader over the bytes; the error slot tells how it went.
LumpObject* LoadRecord(SaveTypeReader reader, const std::vector<uint8_t>& bytes, int* error, int version = 0x0400);

// A sphere shape of that radius about centre; free with xk_Shape_Free.
xkShape* MakeSphereShape(const xkV3& centre, float radius);

}  // namespace XK::Test
