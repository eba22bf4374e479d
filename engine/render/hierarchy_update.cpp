/*
 * Walks the tree below a root depth first, giving each active lump its world matrix and then
 * calling its object's gather. One context, built on the stack per call, is shared by the whole
 * walk. The root itself is only placed, not counted or gathered.
 */
#include "engine/render/hierarchy_update.h"

#include "engine/maths/matrix.h"
#include "engine/render/scene_view.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "engine/scene/lump_object.h"

namespace XK {
namespace {

constexpr int kGatherNoDescend = 0x2;

void PlaceUnder(Lump* lump, const Lump* parent) {
  if (lump->flags & XK_LUMP_FLAG_WORLD_SPACE) {
    lump->world = lump->local;
  } else if (lump->flags & XK_LUMP_FLAG_ABSOLUTE_ROTATION) {
    lump->world = lump->local;
    lump->world.t = parent->world.t;
  } else {
    xk_M34_Mul(&lump->world, lump->local, parent->world);
  }
}

void GatherChildren(Lump* parent, GatherContext* context) {
  for (Lump* child = parent->firstChild; child; child = child->nextSibling) {
    if (!(child->flags & XK_LUMP_FLAG_ACTIVE)) continue;
    // Placement comes first, since the children below are placed from this matrix.
    PlaceUnder(child, parent);
    Lump_CountProcessed(child->type);
    // A lump without an object counts as 0, so its children can still be walked.
    const int result = child->object ? child->object->Gather(context, child) : 0;
    if (!(child->flags & XK_LUMP_FLAG_SKIP_CHILDREN) && !(result & kGatherNoDescend)) GatherChildren(child, context);
  }
}

} // namespace

void xk_Hierarchy_UpdatePositions(const xkM34& lumpMatrix, const Viewport* viewport, Lump* root) {
  root->world = lumpMatrix;
  GatherContext context{viewport ? viewport->camera : nullptr, viewport, nullptr, {}};
  context.extraRotation = *xk_M34_GetIdentity();
  GatherChildren(root, &context);
}

} // namespace XK
