// The rules the renderer's capture and gather passes follow for every lump they visit.

#include "engine/scene/lump_capture.h"

#include "engine/scene/lump.h"
#include "engine/scene/lump_local.h"
#include "engine/scene/lump_object.h"

namespace XK {
namespace {

bool Captured(const Lump* lump) {
  return (lump->flags & XK_LUMP_FLAG_ACTIVE) && !(lump->flags & XK_LUMP_FLAG_NOT_CAPTURED);
}

int GatherOne(LumpObject* object, GatherContext* context, Lump* lump, int kind) {
  switch (kind) {
  case 1: return object->GatherSecond(context, lump);
  case 2: return object->GatherThird(context, lump);
  default: return object->Gather(context, lump);
  }
}

// Walks depth first, because xk_Lump_ComputeWorld reads the parent's world matrix and so needs the
// parent finished before its children.
void GatherVisit(Lump* lump, bool isRoot, GatherContext* context, int kind) {
  // The root's world matrix was set by Lump_GatherTree; recomputing it from its own parent would
  // discard the matrix the caller passed in.
  if (!isRoot) {
    xk_Lump_ComputeWorld(lump);
  }
  int result = 0;
  if (Captured(lump)) {
    Lump_CountProcessed(lump->type);
    if (lump->object) {
      result = GatherOne(lump->object, context, lump, kind);
    }
  }
  // An inactive root is not gathered itself, yet its children are still visited; an inactive lump
  // further down ends its branch.
  const bool active = isRoot || (lump->flags & XK_LUMP_FLAG_ACTIVE);
  if (!active || (lump->flags & XK_LUMP_FLAG_SKIP_CHILDREN) || (result & 2)) {
    return;
  }
  for (Lump* child = lump->firstChild; child; child = child->nextSibling) {
    GatherVisit(child, false, context, kind);
  }
}

} // namespace

bool Lump_CaptureOne(const LumpCaptureFrame& frame, Lump* lump) {
  // Comes before the early exits so that lumps left out of the capture still get a current matrix,
  // and because it sets the XK_LUMP_FLAG_MOVED bit that Lump_UpdateMovedModel tests.
  Lump_UpdateWorldMatrix(frame.world, lump, frame.stamp);
  // Queued to be drawn in the 2D list this frame: not here as well.
  if (lump->flags & XK_LUMP_FLAG_DRAWING_2D) {
    return false;
  }
  Lump_UpdateMovedModel(frame.world, lump);
  uint32_t clip = 0;
  if (lump->object) {
    uint32_t result = 0;
    clip = Lump_TestVisibility(lump, &result, frame.frustum);
    // A result of 1 culls only this lump, 3 its whole subtree; either way the callback, Capture
    // and the frame number are skipped.
    if (result & 1) {
      return !(result & 2);
    }
  }
  const bool captured = Captured(lump);
  if (captured && lump->captureCallback) {
    const uint32_t handled = lump->captureCallback(frame.callbackUser, lump);
    if (handled & 1) {
      return !(handled & 2);
    }
  }
  int result = 0;
  if (captured && lump->object) {
    result = lump->object->Capture(lump, clip, frame.capture);
  }
  // Reached by inactive, uncaptured and objectless lumps too, since those tests only guard the
  // callback and Capture.
  lump->capturedFrame = frame.frameNumber;
  if (!(lump->flags & XK_LUMP_FLAG_ACTIVE) || (lump->flags & XK_LUMP_FLAG_SKIP_CHILDREN)) {
    return false;
  }
  return !(result & 2);
}

void Lump_CaptureTree(const LumpCaptureFrame& frame, Lump* root) {
  Lump* lump = root;
  while (lump) {
    lump = Lump_CaptureOne(frame, lump) ? Lump_NextInTree(lump, root) : Lump_NextSkippingChildren(lump, root);
  }
}

void Lump_GatherTree(Lump* root, const xkM34& matrix, GatherContext* context, int kind) {
  if (!root) {
    return;
  }
  root->world = matrix;
  GatherVisit(root, true, context, kind);
}

} // namespace XK
