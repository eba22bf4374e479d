#pragma once
// The per-lump rules of the renderer's passes over the lump tree, so that every pass applies
// them the same way. The renderer owns the frame number, the frustum and the capture state; these
// functions only read and write the per-frame fields of the lumps they visit (world matrix and
// stamp, XK_LUMP_FLAG_MOVED, the clip flags, the light set, the captured frame).
//
// Capture, for each lump in pre-order: world matrix (once per stamp); a lump queued to the 2D
// list (XK_LUMP_FLAG_DRAWING_2D, drawn there through the viewport) is left out with its
// subtree; the moved-model update;
// the object's visibility test (a result word with bit 0 culls the lump, its children are still
// visited unless bit 1 is set too); the capture callback of an active, captured lump (bit 0
// handled, bit 1 do not descend); the object's Capture; the captured frame; children skipped for
// inactive lumps, XK_LUMP_FLAG_SKIP_CHILDREN, or a Capture result with bit 1.
//
// Gather, from a given matrix (the walk root's world matrix): world matrices by the three rules
// without stamps; each active, captured lump counted as processed and its object's gather of the
// requested kind called; descent only into active lumps without XK_LUMP_FLAG_SKIP_CHILDREN whose
// gather result lacks bit 1 (the walk root's active bit is not tested).
// Called inside the render lock, one pass at a time.

#include "engine/maths/types.h"

#include <cstdint>

namespace XK {

class Lump;
class World;
struct Frustum;
struct GatherContext;
struct SceneCaptureState;

struct LumpCaptureFrame {
  World* world;
  const Frustum* frustum;
  uint32_t stamp;          // the world's frame stamp
  uint32_t frameNumber;    // the engine frame number stored in each captured lump
  SceneCaptureState* capture;
  void* callbackUser;      // handed to the lumps' capture callbacks
};

// Applies the capture rules to one lump; true when its children are to be visited.
bool Lump_CaptureOne(const LumpCaptureFrame& frame, Lump* lump);
// Applies them to a subtree in pre-order.
void Lump_CaptureTree(const LumpCaptureFrame& frame, Lump* root);
// The gather traversal; kind 0, 1 or 2 chooses Gather, GatherSecond or GatherThird.
void Lump_GatherTree(Lump* root, const xkM34& matrix, GatherContext* context, int kind);

} // namespace XK
