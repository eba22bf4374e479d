#include "engine/render/scene_capture.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

#include "engine/maths/vector.h"
#include "engine/render/scene_view.h"
#include "engine/render/viewport.h"
#include "engine/startup/frame.h"

namespace XK {
namespace {

constexpr uint32_t kEnabledNotExcluded = kLumpEnabled | kLumpExcluded;
constexpr uint32_t kEnabledDescends = kLumpEnabled | kLumpNoDescend;
constexpr uint32_t kResultInvisible = 0x1, kResultSkipChildren = 0x2;

// Sets the inside and crossing flags from the visibility test's answer.
void MarkFrustumFlags(RenderLump* lump, uint32_t visibility) {
  uint32_t flags = lump->Flags() & ~(kLumpInside | kLumpCrossing);
  if (visibility & 0x2) flags |= kLumpInside;
  if (visibility & 0x1) flags |= kLumpCrossing;
  lump->SetFlags(flags);
}

float SortKey(const CapturedItem& item, const xkV3& eye) {
  const RenderLump* lump = item.lump;
  const RenderLump* placed = (lump->Flags() & kLumpSortWithParent) && lump->Parent() ? lump->Parent() : lump;
  const xkV3& p = placed->WorldMatrix().t;
  const xkV3 d{eye.x - p.x, eye.y - p.y, eye.z - p.z};
  return xk_V3_LengthSquared(d) - lump->BoundingRadius();
}

struct DepthSort {
  std::deque<DepthBucketItem> storage;  // grows in blocks; items never move
  DepthBucketItem* free = nullptr;
  DepthBucketArray arrays[3]{};
};
std::unique_ptr<DepthSort> g_depth;

}  // namespace

SceneCaptureBase::SceneCaptureBase(const xkM44& projection_, const xkM34& view_, RenderLump* camera_,
                                   RenderWorld* world_, int32_t frameStamp_)
    : projection(projection_), view(view_), camera(camera_), world(world_), frameStamp(frameStamp_) {}

SceneCapture::SceneCapture(const xkM44& projection_, const xkM34& view_, RenderLump* camera_, RenderWorld* world_,
                           int32_t frameStamp_, const Frustum& frustum_, const xkV3& eyeFront_, const xkV3& eyeBack_)
    : SceneCaptureBase(projection_, view_, camera_, world_, frameStamp_) {
  frustum = frustum_;
  eyeFront = eyeFront_;
  eyeBack = eyeBack_;
}

namespace {

// The per-lump step both captures share. The view capture records the frame counter and stops
// at disabled or non-descending lumps; the shadow capture stops at disabled lumps only.
bool CaptureStep(SceneCaptureBase* capture, RenderLump* lump, bool viewCapture) {
  uint32_t r = 0;
  lump->UpdateWorldMatrix(capture->frameStamp);
  RenderObject* object = lump->Object();
  if (object) MarkFrustumFlags(lump, object->Visibility(capture->frustum, lump, &r));
  if (!(r & kResultInvisible)) {
    const uint32_t flags = lump->Flags();
    if ((flags & kEnabledNotExcluded) == kLumpEnabled) {
      const int32_t callback = lump->RunCaptureCallback(capture->camera);
      if (callback >= 0 && (callback & 0x1)) return !(callback & 0x2);
      if (object) r = object->Capture(lump, flags & (kLumpInside | kLumpCrossing), capture);
    }
    if (viewCapture) {
      lump->SetCaptureFrame(int32_t(xk_Frame_Counter()));
      if ((flags & kEnabledDescends) != kLumpEnabled) r = kResultSkipChildren;
    } else if (!(flags & kLumpEnabled)) {
      r = kResultSkipChildren;
    }
  }
  return !(r & kResultSkipChildren);
}

}  // namespace

bool SceneCapture::CaptureLump(RenderLump* lump) { return CaptureStep(this, lump, true); }
bool ShadowSceneCapture::CaptureLump(RenderLump* lump) { return CaptureStep(this, lump, false); }

bool xk_SceneWalk_Next(SceneWalker* w, bool visitChildren) {
  RenderLump* at = w->current;
  if (!at) return false;
  if (visitChildren && at->FirstChild()) {
    w->current = at->FirstChild();
    return true;
  }
  while (at && at != w->root) {
    if (RenderLump* sibling = at->NextSibling()) {
      w->current = sibling;
      return true;
    }
    at = at->Parent();
  }
  w->current = nullptr;
  return false;
}

void xk_SceneCapture_Walk(SceneCaptureBase* capture, RenderLump* root) {
  SceneWalker walker{root, root};
  while (walker.current && xk_SceneWalk_Next(&walker, capture->CaptureLump(walker.current))) {
  }
}

bool xk_BackToFrontSorter(const CapturedItem& a, const CapturedItem& b, const xkV3& eye) {
  if ((a.lump->Flags() & kLumpSortWithParent) && a.lump->Parent() == b.lump) return false;
  if ((b.lump->Flags() & kLumpSortWithParent) && b.lump->Parent() == a.lump) return true;
  return SortKey(b, eye) < SortKey(a, eye);
}

StableSortingTask::StableSortingTask(std::vector<CapturedItem>* list, const xkV3& eye, TaskCompletion* completion)
    : Task(completion, 0), m_list(list), m_eye(eye) {}

bool StableSortingTask::Run() {
  const xkV3 eye = m_eye;
  std::stable_sort(m_list->begin(), m_list->end(),
                   [&eye](const CapturedItem& a, const CapturedItem& b) { return xk_BackToFrontSorter(a, b, eye); });
  return true;
}

void xk_DepthSort_Init() {
  if (!g_depth) g_depth = std::make_unique<DepthSort>();
}

void xk_DepthSort_Shutdown() { g_depth.reset(); }

void xk_DepthSort_BeginFrame() {
  if (!g_depth) return;
  for (DepthBucketArray& a : g_depth->arrays) {
    for (DepthBucketItem*& head : a.heads) {
      while (DepthBucketItem* item = head) {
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
    g_depth->free = item->next;
  } else {
    item = &g_depth->storage.emplace_back();
  }
  *item = DepthBucketItem{};
  item->depth = depth;
  DepthBucketItem*& head = buckets->heads[xk_DepthSort_BucketIndex(v, depth)];
  item->next = head;
  head = item;
  return item;
}

DepthBucketItem* xk_DepthSort_InsertCounted(const Viewport* v, uint32_t which, float depth) {
  DepthBucketArray* array = xk_DepthSort_Array(which);
  DepthBucketItem* item = xk_DepthSort_Insert(v, array, depth);
  if (item) ++array->count;
  return item;
}

}  // namespace XK
