/*
 * Builds emitters on lumps for the particle tests and passes scene records through memory. Each
 * holder creates a lump, hands it the emitter and deletes the lump at the end, so its emitter
 * pointer is good only while the holder lives. The free helpers tick emitters, set key channels,
 * turn an object into bytes and back, and make a sphere shape.
 */
#include "engine/scene/particles/tests/particle_fixtures.h"

#include "engine/foundation/bits/bit_pack.h"
#include "engine/maths/collision/form.h"
#include "engine/scene/save_stream.h"

namespace XK::Test {

DoItAllOnLump::DoItAllOnLump(int32_t capacity, uint32_t flags, const xkV3& position) {
  lump = new Lump(XK_LUMP_TYPE_PARTICLE_EMITTER2, "emitter");
  lump->local.t = position;
  // Both matrices hold the position before the emitter's life starts below.
  lump->world = lump->local;
  emitter = new DoItAllParticleEmitter(capacity);
  emitter->flags = flags;
  Lump_SetObject(lump, emitter);
  // Drops the creation reference; this must follow Lump_SetObject, whose reference then keeps the
  // emitter alive.
  emitter->Release();
  xk_Emitter_StartLife(emitter);
}

DoItAllOnLump::~DoItAllOnLump() { delete lump; }

void TickFrames(DoItAllParticleEmitter* emitter, int frames, float dt) {
  for (int i = 0; i < frames; ++i) xk_Emitter_Tick(emitter, dt);
}

void SetChannel(DoItAllParticleEmitter* emitter, int channel, float value) {
  for (DoItAllKey& key : emitter->params.keys) key.channel[channel] = value;
}

ClassicOnLump::ClassicOnLump() {
  lump = new Lump(XK_LUMP_TYPE_PARTICLE_EMITTER, "classic");
  emitter = new ParticleEmitter;
  emitter->flags |= kEmitKeepLump;
  Lump_SetObject(lump, emitter);
  emitter->Release();
}

ClassicOnLump::~ClassicOnLump() { delete lump; }

std::vector<uint8_t> SavedBytes(LumpObject* object) {
  SaveStream stream;
  object->Save(&stream);
  return stream.Bytes();
}

LumpObject* LoadRecord(SaveTypeReader reader, const std::vector<uint8_t>& bytes, int* error, int version) {
  MemReader cursor{bytes.data(), bytes.data() + bytes.size()};
  SceneReadState state{&cursor, version, "", 0};
  LumpObject* object = reader(state, nullptr);
  // A reader may run off the end without reporting it. That becomes error 1, while an error
  // already set is kept.
  if (cursor.overrun && !state.error) state.error = 1;
  *error = state.error;
  // A partly read object is released, so the caller never receives an object together with an
  // error.
  if (state.error && object) {
    object->Release();
    object = nullptr;
  }
  return object;
}

xkShape* MakeSphereShape(const xkV3& centre, float radius) {
  xkShape* shape = xk_Shape_Create(nullptr, xkFormKind::Sphere);
  auto* sphere = xk_Form_As<xkSphereForm>(shape->forms);
  sphere->radius = radius;
  sphere->centre = centre;
  // The bounds depend on the radius and centre, so they are updated last.
  xk_Shape_UpdateBounds(shape);
  return shape;
}

}  // namespace XK::Test
