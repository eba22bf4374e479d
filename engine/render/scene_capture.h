#pragma once
// Scene capture: before a view is drawn its scene tree is walked once and every visible
// drawable becomes a small draw item in one of six lists; list 2 (the translucent items) is
// then sorted back to front on a worker while the opaque lists are drawn. Also the depth
// buckets.
//
// A capture lives on the stack of the render task that uses it (main thread); the sort task
// touches only list 2 and the eye position.

#include <cstdint>
#include <vector>

#include "engine/foundation/tasks/task.h"
#include "engine/maths/types.h"
#include "engine/render/scene_view.h"
#include "engine/scene/camera.h"  // Frustum and its planes from a matrix

namespace XK {

class Lump;
class World;
struct Viewport;

// The cull side of a capture: the six planes the lump objects test themselves against.
struct FrustumCull {
  Frustum frustum{};
};

class SceneCaptureBase : public SceneCaptureState, public FrustumCull {
 public:
  SceneCaptureBase(const xkM44& projection, const xkM34& view, Lump* camera, World* world, uint32_t frameStamp);
  // The per-lump step; true when the lump's children are to be visited.
  virtual bool CaptureLump(Lump* lump) = 0;
  void Add(CaptureList list, const CaptureItem& item) { lists[list].push_back(item); }

  std::vector<CaptureItem> lists[kCaptureListCount];
  xkM44 projection;
  xkM34 view;
  Lump* camera;
  World* world;
  uint32_t frameStamp;
  xkV3 eyeFront{}, eyeBack{};
};

class SceneCapture final : public SceneCaptureBase {
 public:
  SceneCapture(const xkM44& projection, const xkM34& view, Lump* camera, World* world, uint32_t frameStamp,
               const Frustum& frustum, const xkV3& eyeFront, const xkV3& eyeBack);
  bool CaptureLump(Lump* lump) override;
};

class ShadowSceneCapture final : public SceneCaptureBase {
 public:
  using SceneCaptureBase::SceneCaptureBase;
  bool CaptureLump(Lump* lump) override;
};

// The pre-order walk: the root first; never above the root nor to its siblings.
struct SceneWalker {
  Lump* current;
  Lump* root;
};
// Moves to the next lump (into the current one's children when visitChildren); false at the end.
bool xk_SceneWalk_Next(SceneWalker* walker, bool visitChildren);
void xk_SceneCapture_Walk(SceneCaptureBase* capture, Lump* root);

// Comparators of captured items from an eye position, keyed by the squared distance less the
// lump's bounding radius; a lump flagged to sort with its parent is keyed by the parent's position
// and drawn after it in either order.
struct BackToFrontSorter {
  xkV3 eye;
  bool operator()(const CaptureItem& a, const CaptureItem& b) const;  // a before b: a is farther
};
struct FrontToBackSorter {
  xkV3 eye;
  bool operator()(const CaptureItem& a, const CaptureItem& b) const;  // a before b: a is nearer
};

// Sorts the opaque list front to back (equal keys in capture order), so the nearest surfaces
// fill the depth buffer first and what they hide is never shaded. A list holding an item whose
// material draws without the depth test, against it or unsorted keeps its capture order: its
// order is what it shows.
void xk_SortOpaqueFrontToBack(std::vector<CaptureItem>* list, const xkV3& eye);

// Sorts a list back to front with equal keys kept in capture order; a worker task.
class StableSortingTask final : public Task {
 public:
  StableSortingTask(std::vector<CaptureItem>* list, const xkV3& eye, TaskCompletion* completion);
  bool Run() override;

 private:
  std::vector<CaptureItem>* m_list;
  xkV3 m_eye;
};

// Depth buckets: three arrays of 1024 buckets; near maps to 1023, far to 0.
inline constexpr uint32_t kDepthBucketCount = 1024;
struct DepthBucketItem {
  DepthBucketItem* next;
  float depth;
  uintptr_t data[5];
};
struct DepthBucketArray {
  DepthBucketItem* heads[kDepthBucketCount];
  uint32_t count;
};
void xk_DepthSort_Init();
void xk_DepthSort_Shutdown();
// Returns every item to the pool: the start of each frame.
void xk_DepthSort_BeginFrame();
DepthBucketArray* xk_DepthSort_Array(uint32_t which);  // 0 to 2, null before init
uint32_t xk_DepthSort_BucketIndex(const Viewport* viewport, float depth);
DepthBucketItem* xk_DepthSort_Insert(const Viewport* viewport, DepthBucketArray* buckets, float depth);
// The same, counting the item in the array.
DepthBucketItem* xk_DepthSort_InsertCounted(const Viewport* viewport, uint32_t which, float depth);

}  // namespace XK
