#pragma once
// What the renderer keeps of the scene between the capture and the draws: the draw item and
// the capture state that lump objects append to (both opaque to the scene), and the renderer's
// side of the scene's services (engine/scene/render_services.h).
//
// Main thread (a render task's worker sort reads positions and sort biases only).

#include <cstdint>

namespace XK {

class Lump;
class LumpObject;
class RenderMaterial;

// One captured draw item (the scene names it CaptureItem).
struct CaptureItem {
  Lump* lump;
  const void* meshPart;     // the model's mesh part (MeshPart of draw_layer.h), or the object's data
  RenderMaterial* material;
  LumpObject* renderer;     // when set, the item is drawn by this object's RenderSorted
  uint32_t cullFlags;       // XK_LUMP_FLAG_INSIDE or XK_LUMP_FLAG_CROSSING when captured
};
using CapturedItem = CaptureItem;

// The capture lists an object appends to.
enum CaptureList : uint32_t {
  kCaptureOpaque = 0,
  kCaptureTranslucentFirst = 1,   // material flag 0x100
  kCaptureTranslucentSorted = 2,  // sorted back to front
  kCaptureTranslucentLate = 3,    // material flag 0x200
  kCaptureTranslucentLast = 4,    // second material word 0x20
  kCapturePolylines = 5,
  kCaptureListCount = 6,
};

// The state a lump object's Capture receives; xk_SceneCapture_Add appends to it.
struct SceneCaptureState {
  virtual ~SceneCaptureState() = default;
};
void xk_SceneCapture_Add(SceneCaptureState* capture, CaptureList list, const CaptureItem& item);

// Installs the renderer's answers to the scene's service calls (frame lights, light blend
// states); main thread, at start-up. Null removes them.
void xk_Render_InstallSceneServices(bool install);

}  // namespace XK
