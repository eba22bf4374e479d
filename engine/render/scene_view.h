#pragma once
// What the renderer keeps of the scene between the capture and the draws: the draw item and
// the capture state that lump objects append to (both opaque to the scene), and the renderer's
// side of the scene's services (engine/scene/render_services.h).
//
// Main thread (a render task's worker sort reads positions and sort biases only).

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

class Lump;
struct Viewport;
class LumpObject;
class RenderMaterial;

// One captured draw item (the scene names it CaptureItem).
struct CaptureItem {
  Lump* lump;
  const void* meshPart;     // the model's mesh part (MeshPart of draw_layer.h), or the object's data
  RenderMaterial* material;
  LumpObject* renderer;     // when set, the item is drawn by this object's RenderSorted
  uint32_t cullFlags;       // XK_LUMP_FLAG_INSIDE or XK_LUMP_FLAG_CROSSING when captured
  void* objectMaterial = nullptr;  // the object's own material record (a model's XK::Material)
  uint32_t materialFlags = 0;      // that record's first flag word (the draw layer's kMaterial bits)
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

// The view a captured item is drawn for (the scene names it RenderView): the camera's
// view-projection and view matrix, its lump, and the flag word whose bit 5 the mesh draws get.
struct RenderView {
  xkM44 viewProjection;
  xkM34 view;
  Lump* camera;
  uint32_t flags;
};

// What a gather pass hands the lump objects (the scene names it GatherContext): the camera lump
// whose frustum culls, the viewport whose clip distances place depth-sorted entries (may be
// null), the view the depth and shadow passes draw for, and the extra rotation of lumps with
// XK_LUMP_FLAG_BILLBOARD in those passes.
struct GatherContext {
  Lump* camera;
  const Viewport* viewport;
  const RenderView* view;
  xkM33 extraRotation;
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
