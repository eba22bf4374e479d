#pragma once
// What the renderer reads of the scene: the lump tree, the lump objects that submit draw
// items, cameras and lights. The scene area implements these faces over its own lumps; tests
// use small stand-ins.
//
// Main thread (a render task's worker sort reads positions and radii only).

#include <cstdint>
#include <vector>

#include "engine/maths/types.h"

namespace XK {

struct Frustum;  // engine/scene/camera.h
struct CapturedItem;
class SceneCaptureBase;
class RenderObject;
class RenderCamera;

// Lump flag bits the renderer reads and writes.
enum : uint32_t {
  kLumpEnabled = 0x1,
  kLumpMirrored = 0x2,
  kLumpBillboard = 0x10,
  kLumpSortWithParent = 0x1000,  // drawn after its parent, keyed by the parent's position
  kLumpInside = 0x4000,
  kLumpCrossing = 0x8000,
  kLumpExcluded = 0x10000000,
  kLumpNoDescend = 0x20000000,
};

enum class RenderLumpType : int32_t { Null = 0, Model = 1, Polyline = 4, Camera = 3, Light = 17 };

class RenderLump {
 public:
  virtual ~RenderLump() = default;
  virtual RenderLump* Parent() const = 0;
  virtual RenderLump* FirstChild() const = 0;
  virtual RenderLump* NextSibling() const = 0;
  virtual uint32_t Flags() const = 0;
  virtual void SetFlags(uint32_t flags) = 0;
  virtual RenderLumpType Type() const = 0;
  virtual const xkM34& LocalMatrix() const = 0;
  virtual const xkM34& WorldMatrix() const = 0;
  virtual void SetWorldMatrix(const xkM34& matrix) = 0;
  // Brings the world matrix up to date once per frame stamp.
  virtual void UpdateWorldMatrix(int32_t frameStamp) = 0;
  virtual float BoundingRadius() const = 0;
  // The lump object (model, light, camera, ...), or null.
  virtual RenderObject* Object() const = 0;
  // The capture callback's result (bit 0x1: handled; with 0x2 the children are skipped), or
  // -1 when the lump has none.
  virtual int32_t RunCaptureCallback(RenderLump* camera) = 0;
  // The engine frame in which the lump was last captured.
  virtual void SetCaptureFrame(int32_t frame) = 0;
  // The camera object of a camera lump, else null.
  virtual RenderCamera* Camera() { return nullptr; }
};

// A lump object: tells whether it is visible and appends its draw items to a capture.
class RenderObject {
 public:
  virtual ~RenderObject() = default;
  // Visibility flags (0x2 inside, 0x1 crossing) and the capture result in *result.
  virtual uint32_t Visibility(const Frustum& frustum, RenderLump* lump, uint32_t* result) = 0;
  // Appends items; returns the capture result (bit 0x2: skip the children).
  virtual uint32_t Capture(RenderLump* lump, uint32_t cullFlags, SceneCaptureBase* capture) = 0;
  // Draws an item the object submitted with itself as renderer.
  virtual void SortedDraw(RenderLump* camera, const CapturedItem& item, int32_t pass) {
    (void)camera, (void)item, (void)pass;
  }
};

// A camera object. The field of view is in degrees, half the angle across the width.
class RenderCamera {
 public:
  virtual ~RenderCamera() = default;
  virtual bool IsPerspective() const = 0;
  virtual float FieldOfView() const = 0;
  virtual void SetFieldOfView(float degrees) = 0;
  virtual void SetAspectRatio(float aspect) = 0;
  virtual void SetClipDistances(float nearZ, float farZ) = 0;
  virtual float OrthoWidth() const = 0;
  virtual float OrthoHeight() const = 0;
  // Inverse of the camera lump's world matrix times the projection, for an aspect.
  virtual xkM44 ViewProjectionForAspect(float aspect) = 0;
};

}  // namespace XK

namespace XK {

// A scene world as the frame render walks it.
class RenderWorld {
 public:
  virtual ~RenderWorld() = default;
  // Per-frame update: advances the frame stamp, updates matrices and capture lists, queues
  // the shadow tasks of its lights.
  virtual void Update() = 0;
  virtual int32_t FrameStamp() const = 0;
  // The light pass: empties the frame light list and adds the world's visible lights.
  virtual void RenderLights() = 0;
  // Makes a lump without a parent the first child of the world's root.
  virtual void AttachToRoot(RenderLump* lump) = 0;
};

// The worlds the frame render draws, in order. A world registers itself while it lives.
void xk_RenderWorld_Register(RenderWorld* world);
void xk_RenderWorld_Unregister(RenderWorld* world);
// The default world of viewports created without one: the one installed by the scene, else
// an empty world of the renderer's own (registered on first use).
RenderWorld* xk_RenderWorld_Default();
void xk_RenderWorld_SetDefault(RenderWorld* world);
const std::vector<RenderWorld*>& xk_RenderWorld_List();

}  // namespace XK
