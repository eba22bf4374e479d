// The "EMT2" and "EMIT" records: save then load gives the same parameters, the bounds on names,
// capacities and versions, and damaged records (every truncation, random byte changes) fail
// cleanly.

#include <gtest/gtest.h>

#include "engine/foundation/random/random.h"
#include "engine/scene/particles/lightning.h"
#include "engine/scene/particles/particle_record_local.h"
#include "engine/scene/particles/tests/particle_fixtures.h"
#include "engine/scene/particles/particle_hooks.h"
#include "engine/scene/save_stream.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/writer/scene_writer.h"
#include "engine/startup/engine_hooks.h"

#include <algorithm>

#include <cstring>
#include <random>
#include <string>

namespace XK::Test {
namespace {

// An emitter whose every field differs from the defaults.
DoItAllParticleEmitter* OddEmitter(uint32_t flags) {
  // The caller gets the emitter with a reference and has to end it with Release.
  auto* e = new DoItAllParticleEmitter(321);
  e->flags = flags;
  float value = 0.5f;
  // Gives successive fields different values, so that fields swapped or skipped by the record show
  // up. Floats take 0.5, 0.75, 1.0 and so on; integers take four times that, 2, 3, 4, wrapped
  // below 200 so that they also fit a byte.
  auto bump = [&value](auto& field) {
    using T = std::remove_reference_t<decltype(field)>;
    field = std::is_floating_point_v<T> ? T(value) : T(int(value * 4.0f) % 200);
    value += 0.25f;
  };
  xk_Emt2_VisitNormalBody(e->params, bump);
  // Fields that both bodies share are written a second time here, so they end with the values of
  // this later pass.
  xk_Emt2_VisitLightningBody(e->params, bump);
  // Set after the two visits, so that it holds 1 whatever they wrote.
  e->params.blendMode = 1;
  return e;
}

// Copies the bytes because the offset may be unaligned for a 32-bit write. There is no bounds
// check: offset + 4 must lie within the vector.
void WriteU32At(std::vector<uint8_t>* bytes, size_t offset, uint32_t value) {
  std::memcpy(bytes->data() + offset, &value, 4);
}

TEST(Emt2Record, SaveThenLoadGivesTheSameParameters) {
  for (uint32_t flags : {0x601010u, 0x601010u | kEmitterLightning}) {
    SCOPED_TRACE(flags);
    DoItAllParticleEmitter* saved = OddEmitter(flags);
    const std::vector<uint8_t> bytes = SavedBytes(saved);
    const bool lightning = flags & kEmitterLightning;
    // The first 34 bytes end where the texture name's length begins, the offset
    // BadHeadersFailTheLoad also uses. The body is a fixed number of 4-byte words, so a field
    // added to a visitor without raising its word count fails here.
    EXPECT_EQ(bytes.size(), 34u + 4u + 4u + 4u * size_t(lightning ? kEmt2LightningWords : kEmt2NormalWords));
    int error = 0;
    auto* loaded = static_cast<DoItAllParticleEmitter*>(LoadRecord(xk_Emitter_Load, bytes, &error));
    ASSERT_EQ(error, 0);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->capacity, 321);
    EXPECT_EQ(loaded->flags, flags);
    if (lightning) {
      // The lightning body carries its own fields and those it shares with the normal body.
      EXPECT_TRUE(loaded->params.bolt == saved->params.bolt);
      EXPECT_EQ(loaded->params.keys[0].channel[3], saved->params.keys[0].channel[3]);
      EXPECT_EQ(loaded->params.extent[1], saved->params.extent[1]);
    } else {
      DoItAllParams expected = saved->params;
      // The normal record does not carry the bolt, so the loaded bolt is taken over before the
      // comparison. Otherwise the test would fail on fields the file never held.
      expected.bolt = loaded->params.bolt;
      EXPECT_TRUE(loaded->params == expected);
    }
    // Saving the loaded emitter again also catches losses in what the record stores outside
    // params.
    EXPECT_EQ(SavedBytes(loaded), bytes);
    loaded->Release();
    saved->Release();
  }
}

TEST(Emt2Record, AStoredSpriteScaleOfZeroLoadsAsOne) {
  DoItAllParticleEmitter* e = OddEmitter(0x601010u);
  e->params.spriteScale = 0.0f;
  int error = 0;
  auto* loaded = static_cast<DoItAllParticleEmitter*>(LoadRecord(xk_Emitter_Load, SavedBytes(e), &error));
  ASSERT_NE(loaded, nullptr);
  // Zero is the one value checked here that does not survive the round trip: the load replaces it
  // by 1, so saving again would give different bytes.
  EXPECT_EQ(loaded->params.spriteScale, 1.0f);
  loaded->Release();
  e->Release();
}

TEST(Emt2Record, NamesOfAtMost255BytesArePaddedToFour) {
  SaveStream stream;
  const std::string longest(255, 'm');
  xk_Record_WriteName(&stream, longest, true);
  // A length word of 4 bytes, 255 characters and one zero byte, which brings the text to 256, a
  // multiple of four.
  ASSERT_EQ(stream.Size(), 4u + 255u + 1u);
  EXPECT_EQ(stream.Bytes().back(), 0);
  std::vector<uint8_t> bytes = stream.Bytes();
  MemReader cursor{bytes.data(), bytes.data() + bytes.size()};
  std::string name;
  ASSERT_TRUE(xk_Record_ReadName(&cursor, true, &name));
  EXPECT_EQ(name, longest);
  // The reader has to step over the padding too, or the next field would be read one byte early.
  EXPECT_EQ(cursor.at, cursor.end);

  WriteU32At(&bytes, 0, 256);
  // The extra bytes make sure that 256 characters are really there, so the refusal comes from the
  // limit and not from running out of data. The insert may move the storage, which is why a new
  // reader is made afterwards.
  bytes.insert(bytes.end(), 4, 'm');
  MemReader tooLong{bytes.data(), bytes.data() + bytes.size()};
  EXPECT_FALSE(xk_Record_ReadName(&tooLong, true, &name));
}

TEST(Emt2Record, BadHeadersFailTheLoad) {
  DoItAllParticleEmitter* e = OddEmitter(0x601010u);
  const std::vector<uint8_t> good = SavedBytes(e);
  e->Release();
  // Each case overwrites one header field of a good record. The width keeps the neighbours intact:
  // the version is only two bytes, and a 4-byte write would also damage what follows it.
  struct Case {
    const char* name;
    size_t offset;
    uint32_t value;
    int width;
  } cases[] = {
      {"version 0x0101", 4, 0x0101, 2},
      {"capacity 65536", 0, 65536, 4},
      {"texture name of 256 bytes", 34, 256, 4},
      {"texture name past the end", 34, 0x7FFFFFFF, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = good;
    // Copying the first width bytes of the value takes its low bytes, which holds on a
    // little-endian machine.
    std::memcpy(bytes.data() + c.offset, &c.value, size_t(c.width));
    int error = 0;
    EXPECT_EQ(LoadRecord(xk_Emitter_Load, bytes, &error), nullptr);
    EXPECT_NE(error, 0);
  }
}

TEST(Emt2Record, BoltPointCapacitiesFromFilesAreCapped) {
  DoItAllParticleEmitter* e = OddEmitter(0x601010u | kEmitterLightning);
  // One capacity is near the top of the 32-bit range and would be negative if taken as signed; the
  // other is merely large. Both are cut to the limit and the load succeeds, unlike an emitter
  // capacity of 65536, which fails it.
  e->params.bolt.rootCapacity = 0xFFFFFFF0u;
  e->params.bolt.branchCapacity = 5000000;
  int error = 0;
  auto* loaded = static_cast<DoItAllParticleEmitter*>(LoadRecord(xk_Emitter_Load, SavedBytes(e), &error));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->params.bolt.rootCapacity, kBoltMaxPoints);
  EXPECT_EQ(loaded->params.bolt.branchCapacity, kBoltMaxPoints);
  loaded->Release();
  e->Release();
}

// The caller owns the returned emitter and ends it with Release. A field added to the record needs
// a value here as well, since a field left at its default would look right even if the load
// skipped it.
ParticleEmitter* OddClassic() {
  auto* e = new ParticleEmitter;
  e->shape = kEmitShapePolyline;
  e->renderMode = 2;
  e->cullRadius = 3.5f;
  e->keepOut = 1.25f;
  e->attractionRange = 7.0f;
  e->attractionStrength = 2.5f;
  e->timeLeft = 4.0f;
  e->acceleration = {0.0f, -9.8f, 0.5f};
  e->sizeBirth = 0.3f;
  e->sizeDeath = 0.9f;
  e->maxSpeed = 12.0f;
  e->direction = {0.0f, 1.0f, 0.0f};
  e->speed = 3.0f;
  e->speedVariation = 0.2f;
  e->coneMin = 5.0f;
  e->coneMax = 25.0f;
  e->shapeA = 2.0f;
  e->shapeB = 4.0f;
  e->rate = 30.0f;
  e->sortBias = 0.75f;
  e->dampingRate = 0.5f;
  e->colourBirth = 0xFF102030u;
  e->colourDeath = 0x00405060u;
  e->switchAge = 0.6f;
  e->particleLife = 2.0f;
  e->flags = kEmitConstructed | kEmitCone | kEmitDamping | kEmitClosedPolyline;
  e->streakBase = 0.4f;
  e->streakWidth = 0.1f;
  e->streakPerSpeed = 0.05f;
  e->spriteAspect = 2.0f;
  e->randomMin = -1.0f;
  e->randomMax = 1.0f;
  return e;
}

TEST(EmitRecord, SaveThenLoadGivesTheSameParametersAndNoPoints) {
  ParticleEmitter* saved = OddClassic();
  static const xkV3 line[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  ASSERT_EQ(xk_ParticleEmitter_SetPoints(saved, line, 3), 0);
  const std::vector<uint8_t> bytes = SavedBytes(saved);
  int error = 0;
  auto* loaded = static_cast<ParticleEmitter*>(LoadRecord(xk_ParticleEmitter_Load, bytes, &error));
  ASSERT_EQ(error, 0);
  ASSERT_NE(loaded, nullptr);
  // The saved emitter has three points and the loaded one none, yet both give the same bytes, so
  // the record keeps the polyline shape without its points. They have to be set again after a
  // load.
  EXPECT_EQ(SavedBytes(loaded), bytes);
  EXPECT_EQ(loaded->shape, kEmitShapePolyline);
  EXPECT_EQ(loaded->pointCount, 0);
  EXPECT_EQ(loaded->points, nullptr);
  EXPECT_EQ(loaded->colourDeath, 0x00405060u);
  EXPECT_EQ(loaded->sortBias, 0.75f);
  EXPECT_EQ(loaded->randomMin, -1.0f);
  loaded->Release();
  saved->Release();
}

TEST(EmitRecord, UnknownVersionsFailTheLoad) {
  ParticleEmitter* e = OddClassic();
  std::vector<uint8_t> bytes = SavedBytes(e);
  e->Release();
  // The version is the first two bytes of the record. One value lies below the 0x0103 that the
  // next test loads and one above it, so both directions are refused.
  for (uint16_t version : {uint16_t(0x00FF), uint16_t(0x0109)}) {
    std::memcpy(bytes.data(), &version, 2);
    int error = 0;
    EXPECT_EQ(LoadRecord(xk_ParticleEmitter_Load, bytes, &error), nullptr);
    EXPECT_NE(error, 0);
  }
}

// Version 0x0103 stores the direction as one vector whose length is the speed, and has no
// render mode, sort bias, random range or model flag.
TEST(EmitRecord, AnOldVersionReadsItsDirectionVector) {
  // The record has no field names, so the reader goes by position alone. Moving or dropping one
  // write here shifts the meaning of everything after it.
  SaveStream s;
  s.WriteU16(0x0103);
  s.WriteU32(kEmitShapeDisc);
  for (float v : {1.0f, 0.0f, 0.0f, 0.0f}) s.WriteF32(v);
  s.WriteU32(0);
  for (float v : {-1.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.2f, 5.0f}) s.WriteF32(v);
  // The length is the square root of 36 + 64, which is 10 and becomes the speed; y becomes 6 / 10
  // = 0.6.
  s.WriteV3({0.0f, 6.0f, 8.0f});
  for (float v : {0.5f, 10.0f, 20.0f, 1.0f, 2.0f, 1.0f, 2.0f, 15.0f, 0.0f}) s.WriteF32(v);
  s.WriteU32(0xFFFFFFFF);
  s.WriteU32(0xFF000000);
  s.WriteU32(1);
  s.WriteU32(0);
  for (float v : {1.0f, 3.0f}) s.WriteF32(v);
  s.WriteU32(kEmitConstructed);
  for (float v : {1.0f, 0.2f, 1.0f, 1.0f}) s.WriteF32(v);
  int error = 0;
  auto* e = static_cast<ParticleEmitter*>(LoadRecord(xk_ParticleEmitter_Load, s.Bytes(), &error));
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->speed, 10.0f);
  EXPECT_FLOAT_EQ(e->direction.y, 0.6f);
  EXPECT_FLOAT_EQ(e->speedVariation, 0.5f);
  EXPECT_FLOAT_EQ(e->coneMax, 20.0f);
  EXPECT_FLOAT_EQ(e->rate, 15.0f);
  EXPECT_FLOAT_EQ(e->particleLife, 3.0f);
  e->Release();
}

// Every truncation fails; random byte changes load or fail, never overrun (sanitizer build).
TEST(EmitterRecords, DamagedRecordsFailCleanly) {
  xk_Random_SetSeed(5);
  DoItAllParticleEmitter* general = OddEmitter(0x601010u);
  DoItAllParticleEmitter* lightning = OddEmitter(0x601010u | kEmitterLightning);
  ParticleEmitter* classic = OddClassic();
  const struct {
    SaveTypeReader reader;
    std::vector<uint8_t> bytes;
  } records[] = {{xk_Emitter_Load, SavedBytes(general)},
                 {xk_Emitter_Load, SavedBytes(lightning)},
                 {xk_ParticleEmitter_Load, SavedBytes(classic)}};
  general->Release();
  lightning->Release();
  classic->Release();
  // A separate generator with a fixed seed repeats the same damage in each run, so a failing round
  // can be found again.
  std::mt19937 random(1234);
  for (const auto& record : records) {
    for (size_t size = 0; size < record.bytes.size(); ++size) {
      int error = 0;
      // The copy is a vector of exactly the cut size, so a read past its end leaves the data
      // instead of landing in the rest of the record. The loop starts at the empty record and
      // stops one byte short of the whole.
      const std::vector<uint8_t> cut(record.bytes.begin(), record.bytes.begin() + std::ptrdiff_t(size));
      EXPECT_EQ(LoadRecord(record.reader, cut, &error), nullptr) << "cut at " << size;
      EXPECT_NE(error, 0);
    }
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> bytes = record.bytes;
      // The four places may coincide or receive the value they already had, so the record can
      // still be good. That is why neither success nor failure is expected, and an object that
      // does load is released.
      for (int flips = 0; flips < 4; ++flips) bytes[random() % bytes.size()] = uint8_t(random());
      int error = 0;
      if (LumpObject* object = LoadRecord(record.reader, bytes, &error)) object->Release();
    }
  }
}

// Through the scene file: the registry reads both records once the particle hooks have started;
// an EMT2 record of another version fails the whole load.
TEST(EmitterRecords, SceneFilesCarryBothEmitters) {
  xk_Particles_InstallEngineHooks();
  xk_Engine_RunHook(EngineHook::ParticleEmitters, nullptr);
  Lump root(XK_LUMP_TYPE_NULL, "root");
  DoItAllOnLump general(77, 0x601010u);
  general.emitter->params.keys[2].sizeMax = 4.5f;
  general.emitter->params.blendMode = 1;  // the record stores its material's blend mode
  ClassicOnLump classic;
  classic.emitter->rate = 33.0f;
  Lump_AttachToParent(general.lump, &root);
  Lump_AttachToParent(classic.lump, &root);
  SaveStream scene;
  ASSERT_EQ(xk_SceneWriter_SaveLumps(&root, &scene), 0);
  // The lumps belong to their fixtures, so they leave the root before any of the three is
  // destroyed.
  Lump_Unlink(general.lump);
  Lump_Unlink(classic.lump);
  std::vector<uint8_t> bytes = scene.Bytes();

  Lump loaded(XK_LUMP_TYPE_NULL, nullptr);
  ASSERT_EQ(Lump_LoadFromMemory(&loaded, bytes.data(), bytes.size(), ""), 0);
  Lump* general2 = Lump_FindByName(&loaded, "emitter");
  Lump* classic2 = Lump_FindByName(&loaded, "classic");
  ASSERT_TRUE(general2 && general2->object && classic2 && classic2->object);
  auto* e = static_cast<DoItAllParticleEmitter*>(general2->object);
  EXPECT_EQ(e->capacity, 77);
  EXPECT_TRUE(e->params == general.emitter->params);
  EXPECT_EQ(static_cast<ParticleEmitter*>(classic2->object)->rate, 33.0f);

  // A separate save of the emitter gives the bytes to look for, which finds its record without
  // knowing the layout of the scene file.
  const std::vector<uint8_t> record = SavedBytes(general.emitter);
  auto at = std::search(bytes.begin(), bytes.end(), record.begin(), record.end());
  ASSERT_NE(at, bytes.end());
  // The version follows the 4-byte capacity, so this changes its low byte and leaves the rest of
  // the scene as it was.
  at[4] = 0x02;
  Lump damaged(XK_LUMP_TYPE_NULL, nullptr);
  EXPECT_NE(Lump_LoadFromMemory(&damaged, bytes.data(), bytes.size(), ""), 0);
  xk_Engine_RunHook(EngineHook::ParticleEmittersShutdown, nullptr);
}

}  // namespace
}  // namespace XK::Test
