// Scene pieces for the render tests: lump objects that put one item in a chosen list, and a
// small tree builder over the scene's own lumps.
#pragma once

#include "engine/render/scene_capture.h"
#include "engine/render/scene_view.h"
#include "engine/scene/lump.h"
#include "engine/scene/lump_object.h"

namespace XK::Test {

// Always wholly visible; puts one item of its lump (with the given part) in its list.
class ListObject final : public LumpObject {
 public:
  explicit ListObject(CaptureList list, const void* part = nullptr, RenderMaterial* material = nullptr)
      : m_list(list), m_part(part), m_material(material) {}
  int Gather(GatherContext*, Lump*) override { return 0; }
  void Save(SaveStream*) override {}
  uint32_t TestVisibility(const Frustum*, Lump*, uint32_t* result) override {
    *result = 0;
    return XK_CLIP_INSIDE;
  }
  int Capture(Lump* lump, uint32_t clip, SceneCaptureState* capture) override {
    xk_SceneCapture_Add(capture, m_list, {lump, m_part, m_material, nullptr, clip});
    return 0;
  }

 private:
  CaptureList m_list;
  const void* m_part;
  RenderMaterial* m_material;
};

// A new lump of a type as the last child of a parent (none: a root), with an object made by
// new, whose one reference the lump takes over.
inline Lump* AddLump(Lump* parent, uint8_t type, LumpObject* object = nullptr, xkV3 at = {0, 0, 0}) {
  Lump* lump = new Lump(type);
  lump->local.t = at;
  if (parent) Lump_AttachAsLastChild(lump, parent);
  if (object) {
    Lump_SetObject(lump, object);
    object->Release();
  }
  return lump;
}

}  // namespace XK::Test
