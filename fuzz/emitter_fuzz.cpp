// Emitter records: the first byte chooses the "EMT2" (even) or "EMIT" (odd) reader, the rest is
// the record; a loaded emitter is saved again and released.

#include "engine/foundation/bits/bit_pack.h"
#include "engine/scene/lump_object.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "engine/scene/particles/particle_emitter.h"
#include "engine/scene/save_stream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  XK::MemReader cursor{data + 1, data + size};
  XK::SceneReadState state{&cursor, 0x0400, "", 0};
  XK::LumpObject* object = (data[0] & 1) ? XK::xk_ParticleEmitter_Load(state, nullptr) : XK::xk_Emitter_Load(state, nullptr);
  if (object) {
    XK::SaveStream stream;
    object->Save(&stream);
    object->Release();
  }
  return 0;
}
