// Stand-ins for the scene: a lump tree, lump objects that put one item in a chosen list, a
// camera and a world, as small as the render tests need.
#pragma once

#include <memory>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/maths/matrix44.h"
#include "engine/render/scene_capture.h"
#include "engine/render/scene_view.h"

namespace XK::Test {

class StandInLump final : public RenderLump {
 public:
  explicit StandInLump(RenderLumpType type = RenderLumpType::Null) : m_type(type) {
    xk_M34_SetIdentity(&m_local);
    m_world = m_local;
  }
  StandInLump* Add(std::unique_ptr<StandInLump> child) {
    child->m_parent = this;
    StandInLump* raw = child.get();
    if (m_children.empty()) m_firstChild = raw;
    else m_children.back()->m_next = raw;
    m_children.push_back(std::move(child));
    return raw;
  }
  RenderLump* Parent() const override { return m_parent; }
  RenderLump* FirstChild() const override { return m_firstChild; }
  RenderLump* NextSibling() const override { return m_next; }
  uint32_t Flags() const override { return flags; }
  void SetFlags(uint32_t f) override { flags = f; }
  RenderLumpType Type() const override { return m_type; }
  const xkM34& LocalMatrix() const override { return m_local; }
  const xkM34& WorldMatrix() const override { return m_world; }
  void SetWorldMatrix(const xkM34& m) override { m_world = m; }
  void UpdateWorldMatrix(int32_t) override {
    if (m_parent) xk_M34_Mul(&m_world, m_local, m_parent->WorldMatrix());
    else m_world = m_local;
  }
  float BoundingRadius() const override { return radius; }
  RenderObject* Object() const override { return object; }
  int32_t RunCaptureCallback(RenderLump*) override { return -1; }
  void SetCaptureFrame(int32_t) override { ++captures; }
  RenderCamera* Camera() override { return camera; }
  void Place(float x, float y, float z) { m_local.t = {x, y, z}; }

  uint32_t flags = kLumpEnabled;
  float radius = 0.0f;
  RenderObject* object = nullptr;
  RenderCamera* camera = nullptr;
  int captures = 0;

 private:
  RenderLumpType m_type;
  xkM34 m_local, m_world;
  StandInLump* m_parent = nullptr;
  StandInLump* m_firstChild = nullptr;
  StandInLump* m_next = nullptr;
  std::vector<std::unique_ptr<StandInLump>> m_children;
};

// Always visible; puts one item of its lump in its list.
class ListObject final : public RenderObject {
 public:
  explicit ListObject(CaptureList list) : m_list(list) {}
  uint32_t Visibility(const Frustum&, RenderLump*, uint32_t* result) override {
    *result = 0;
    return 0x2;
  }
  uint32_t Capture(RenderLump* lump, uint32_t cullFlags, SceneCaptureBase* capture) override {
    capture->Add(m_list, {lump, nullptr, nullptr, nullptr, cullFlags});
    return 0;
  }

 private:
  CaptureList m_list;
};

class StandInCamera final : public RenderCamera {
 public:
  explicit StandInCamera(RenderLump* lump) : m_lump(lump) {}
  bool IsPerspective() const override { return perspective; }
  float FieldOfView() const override { return fov; }
  void SetFieldOfView(float degrees) override { fov = degrees; }
  void SetAspectRatio(float a) override { aspect = a; }
  void SetClipDistances(float n, float f) override { nearZ = n, farZ = f; }
  float OrthoWidth() const override { return orthoWidth; }
  float OrthoHeight() const override { return orthoHeight; }
  xkM44 ViewProjectionForAspect(float a) override {
    xkM34 view;
    xk_M34_InvertOrthonormal(&view, m_lump->WorldMatrix());
    xkM44 projection, out;
    xk_M44_SetPerspective(&projection, fov, nearZ, farZ, a);
    xk_M34_MulM44ToM44(&out, view, projection);
    return out;
  }

  bool perspective = true;
  float fov = 45.0f, aspect = 1.0f, nearZ = 1.0f, farZ = 200.0f, orthoWidth = 10.0f, orthoHeight = 10.0f;

 private:
  RenderLump* m_lump;
};

class StandInWorld final : public RenderWorld {
 public:
  void Update() override { ++stamp; }
  int32_t FrameStamp() const override { return stamp; }
  void RenderLights() override { ++lightPasses; }
  void AttachToRoot(RenderLump*) override { ++attached; }
  int32_t stamp = 0;
  int lightPasses = 0, attached = 0;
};

}  // namespace XK::Test
