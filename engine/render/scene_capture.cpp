/*
 * Collects the drawable lumps of a tree into lists, orders those lists by distance from the eye,
 * and keeps a separate pool of depth buckets. The walk calls the capture's per-lump step, whose
 * answer decides whether the children are visited. The comparators share one distance key and one
 * parent rule, so both orders treat attached lumps alike. Bucket items are recycled by
 * xk_DepthSort_BeginFrame, so pointers to them hold for one frame.
 */
#include "engine/render/scene_capture.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

#include "engine/maths/vector.h"
#include "engine/render/draw_layer.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "engine/scene/lump_capture.h"
#include "engine/scene/lump_object.h"
#include "engine/startup/frame.h"

namespace XK {
namespace {

constexpr uint32_t kEnabledNotExcluded = XK_LUMP_FLAG_ACTIVE | XK_LUMP_FLAG_NOT_CAPTURED;
constexpr uint32_t kResultInvisible = 0x1, kResultSkipChildren = 0x2;

// The bias is taken from the squared distance: an eye at the origin, a lump at (3, 4, 0) and a
// bias of 5 give 25 - 5 = 20. A lump sorted with its parent uses the parent's position but its own
// bias.
float SortKey(const CaptureItem& item, const xkV3& eye) {
  const Lump* lump = item.lump;
  const Lump* placed = (lump->flags & XK_LUMP_FLAG_SORT_WITH_PARENT) && lump->parent ? lump->parent : lump;
  const xkV3& p = placed->world.t;
  const xkV3 d{eye.x - p.x, eye.y - p.y, eye.z - p.z};
  return xk_V3_LengthSquared(d) - lump->sortBias;
}

// A child flagged to sort with its parent comes after it: 1 when a goes first for that reason,
// -1 when b does, 0 when the pair is not such a parent and child.
int ParentOrder(const CaptureItem& a, const CaptureItem& b) {
  if ((a.lump->flags & XK_LUMP_FLAG_SORT_WITH_PARENT) && a.lump->parent == b.lump) return -1;
  if ((b.lump->flags & XK_LUMP_FLAG_SORT_WITH_PARENT) && b.lump->parent == a.lump) return 1;
  return 0;
}

struct DepthSort {
  std::deque<DepthBucketItem> storage;  // grows in blocks; items never move
  // Unused items, chained through their next pointers; the storage itself never shrinks before
  // shutdown.
  DepthBucketItem* free = nullptr;
  DepthBucketArray arrays[3]{};
};
std::unique_ptr<DepthSort> g_depth;

// The shadow capture's step: the view capture's rules (Lump_CaptureOne) without the moved-model
// update and the captured frame, stopping at disabled lumps only.
bool ShadowCaptureStep(SceneCaptureBase* capture, Lump* lump) {
  uint32_t r = 0, clip = 0;
  // The matrix must be current before the visibility test, and a parent is stepped before its
  // children.
  Lump_UpdateWorldMatrix(capture->world, lump, capture->frameStamp);
  if (lump->object) clip = Lump_TestVisibility(lump, &r, &capture->frustum);
  if (!(r & kResultInvisible)) {
    const uint32_t flags = lump->flags;
    // Tests two flags at once: active must be set and not-captured clear. An active lump with
    // not-captured set adds nothing itself, yet its children are still visited.
    if ((flags & kEnabledNotExcluded) == XK_LUMP_FLAG_ACTIVE) {
      if (lump->captureCallback) {
        const uint32_t result = lump->captureCallback(capture->camera, lump);
        // Bit 0 means the callback has dealt with the lump, and bit 1 then skips its children: 1
        // goes on into the children, 3 skips them, and 0 or 2 falls through to the object's own
        // capture.
        if (result & 0x1) return !(result & 0x2);
      }
      if (lump->object)
        r = uint32_t(lump->object->Capture(lump, clip, capture));
    }
    if (!(flags & XK_LUMP_FLAG_ACTIVE)) r = kResultSkipChildren;
  }
  return !(r & kResultSkipChildren);
}

}  // namespace

void xk_SceneCapture_Add(SceneCaptureState* capture, CaptureList list, const CaptureItem& item) {
  static_cast<SceneCaptureBase*>(capture)->Add(list, item);
}

SceneCaptureBase::SceneCaptureBase(const xkM44& projection_, const xkM34& view_, Lump* camera_, World* world_,
                                   uint32_t frameStamp_)
    : projection(projection_), view(view_), camera(camera_), world(world_), frameStamp(frameStamp_) {}

SceneCapture::SceneCapture(const xkM44& projection_, const xkM34& view_, Lump* camera_, World* world_,
                           uint32_t frameStamp_, const Frustum& frustum_, const xkV3& eyeFront_, const xkV3& eyeBack_)
    : SceneCaptureBase(projection_, view_, camera_, world_, frameStamp_) {
  frustum = frustum_;
  eyeFront = eyeFront_;
  eyeBack = eyeBack_;
}

bool SceneCapture::CaptureLump(Lump* lump) {
  const LumpCaptureFrame frame{world, &frustum, frameStamp, xk_Frame_Counter(), this, camera};
  return Lump_CaptureOne(frame, lump);
}

// The inherited constructor leaves the frustum zeroed, so whoever makes a shadow capture has to
// fill it in before the walk.
bool ShadowSceneCapture::CaptureLump(Lump* lump) { return ShadowCaptureStep(this, lump); }

bool xk_SceneWalk_Next(SceneWalker* w, bool visitChildren) {
  if (!w->current) return false;
  w->current = visitChildren ? Lump_NextInTree(w->current, w->root) : Lump_NextSkippingChildren(w->current, w->root);
  return w->current != nullptr;
}

void xk_SceneCapture_Walk(SceneCaptureBase* capture, Lump* root) {
  SceneWalker walker{root, root};
  // Each lump is captured before the walker moves, since the result picks the next step. A null
  // root ends the loop at once.
  while (walker.current && xk_SceneWalk_Next(&walker, capture->CaptureLump(walker.current))) {
  }
}

bool BackToFrontSorter::operator()(const CaptureItem& a, const CaptureItem& b) const {
  // The parent rule comes before distance; equal keys compare false both ways, which lets the
  // stable sort keep capture order.
  if (const int order = ParentOrder(a, b)) return order > 0;
  return SortKey(b, eye) < SortKey(a, eye);
}

bool FrontToBackSorter::operator()(const CaptureItem& a, const CaptureItem& b) const {
  if (const int order = ParentOrder(a, b)) return order > 0;
  return SortKey(a, eye) < SortKey(b, eye);
}

void xk_SortOpaqueFrontToBack(std::vector<CaptureItem>* list, const xkV3& eye) {
  constexpr uint32_t kOrdered = kMaterialNoSort | kMaterialNoDepthTest | kMaterialDepthGreater;
  for (const CaptureItem& item : *list) {
    // A flag counts whether it sits on the item or on its material, and an item may have no
    // material.
    const uint32_t flags = item.materialFlags | (item.material ? item.material->Flags() : 0u);
    if (flags & kOrdered) return;
  }
  std::stable_sort(list->begin(), list->end(), FrontToBackSorter{eye});
}

// The eye is copied but the list is not, so the list must stay alive and untouched until the
// completion is signalled.
StableSortingTask::StableSortingTask(std::vector<CaptureItem>* list, const xkV3& eye, TaskCompletion* completion)
    : Task(completion, 0), m_list(list), m_eye(eye) {}

bool StableSortingTask::Run() {
  const xkV3 eye = m_eye;
  std::stable_sort(m_list->begin(), m_list->end(), BackToFrontSorter{eye});
  return true;
}

void xk_DepthSort_Init() {
  if (!g_depth) g_depth = std::make_unique<DepthSort>();
}

// Frees the arrays along with the items, so pointers obtained from either are dead afterwards.
void xk_DepthSort_Shutdown() { g_depth.reset(); }

void xk_DepthSort_BeginFrame() {
  if (!g_depth) return;
  for (DepthBucketArray& a : g_depth->arrays) {
    for (DepthBucketItem*& head : a.heads) {
      while (DepthBucketItem* item = head) {
        // The head moves on before next is overwritten, as the same link then serves the free
        // list.
        head = item->next;
        item->next = g_depth->free;
        g_depth->free = item;
      }
    }
    a.count = 0;
  }
}

DepthBucketArray* xk_DepthSort_Array(uint32_t which) {
  return g_depth && which < 3 ? &g_depth->arrays[which] : nullptr;
}

// Spends more buckets on near depths. With t the clamped position between the clip distances, t =
// 0 gives 1023, t = 0.5 gives 0.25 * 1023 = 255 after truncation, and t = 1 gives 0, so the nearer
// half takes about three quarters of them. The two clip distances must differ, since their
// difference is the divisor.
uint32_t xk_DepthSort_BucketIndex(const Viewport* v, float depth) {
  float t = (depth - v->nearClip) / (v->farClip - v->nearClip);
  t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
  const float index = (1.0f - (1.5f - 0.75f / (t + 0.5f))) * float(kDepthBucketCount - 1);
  const int32_t i = int32_t(index);
  return uint32_t(i < 0 ? 0 : i >= int32_t(kDepthBucketCount) ? kDepthBucketCount - 1 : i);
}

DepthBucketItem* xk_DepthSort_Insert(const Viewport* v, DepthBucketArray* buckets, float depth) {
  if (!g_depth || !buckets) return nullptr;
  DepthBucketItem* item = g_depth->free;
  if (item) {
    // Unlinked before the item is reset below, which wipes its next pointer.
    g_depth->free = item->next;
  } else {
    item = &g_depth->storage.emplace_back();
  }
  *item = DepthBucketItem{};
  item->depth = depth;
  DepthBucketItem*& head = buckets->heads[xk_DepthSort_BucketIndex(v, depth)];
  // New items go to the front, so a bucket lists its items latest first, not by depth.
  item->next = head;
  head = item;
  return item;
}

DepthBucketItem* xk_DepthSort_InsertCounted(const Viewport* v, uint32_t which, float depth) {
  DepthBucketArray* array = xk_DepthSort_Array(which);
  DepthBucketItem* item = xk_DepthSort_Insert(v, array, depth);
  // An invalid array index or a missing pool yields a null item, so the array is dereferenced only
  // when it exists.
  if (item) ++array->count;
  return item;
}

}  // namespace XK
