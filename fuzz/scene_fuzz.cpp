// Scene files: any bytes loaded into a fresh lump through the scene reader (both formats), the
// result deleted again. A model reader that keeps the model's name stands in for the models area,
// so model records are read through the registry as well.

#include "engine/foundation/bits/bit_pack.h"
#include "engine/scene/lump.h"
#include "engine/scene/lump_object.h"
#include "engine/scene/scene_file.h"

#include <cstddef>
#include <cstdint>

namespace {

class NamedModel : public XK::LumpObject {
public:
  int Gather(XK::GatherContext*, XK::Lump*) override { return 0; }
  void Save(XK::SaveStream*) override {}
};

XK::LumpObject* ReadNamedModel(XK::SceneReadState& state, XK::Lump*) {
  XK::MemReader* cursor = state.cursor;
  const uint32_t length = uint32_t(xk_Mem_ReadInt(cursor));
  const size_t padded = size_t(length) + ((0 - size_t(length)) & 3);
  if (cursor->overrun || padded > size_t(cursor->end - cursor->at)) {
    state.error = 60;
    return nullptr;
  }
  cursor->at += padded;
  return new NamedModel;
}

XK::LumpObject* LoadNamedModel(const char*, XK::Lump*, bool) { return new NamedModel; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    XK::xk_LumpType_RegisterReader(XK::xk_SaveType("MODL"), ReadNamedModel);
    XK::xk_Scene_SetOldSceneHooks({LoadNamedModel, nullptr});
    return true;
  }();
  (void)registered;
  auto* lump = new XK::Lump;
  XK::Lump_LoadFromMemory(lump, data, size, "");
  delete lump;
  return 0;
}
