/*
 * Computes the box around the models in a lump subtree, with an optional filter on the lumps.
 * Lump_CollectBounds recurses and carries each child's box into its parent's space before joining
 * it; the other functions choose the filter, substitute an empty box on failure or move the result
 * out of root's space.
 */
#include "engine/scene/model/lump_bounds.h"

#include "engine/maths/box.h"
#include "engine/scene/model/model.h"

namespace XK {

// Minimum above maximum, so that joining it with a real box yields just that box.
xkBox xk_Box_Empty() {
  constexpr float kBig = 3.4028235e38f;
  return xkBox{{kBig, kBig, kBig}, {-kBig, -kBig, -kBig}};
}

int Lump_CollectBounds(Lump* lump, xkBox* out, LumpFilter filter) {
  bool found = false;
  // A root the filter rejects loses only its own model; its children are still searched.
  if (const Model* model = lump->GetModel(); model && (!filter || filter(lump))) {
    *out = model->box;
    found = true;
  }
  for (Lump* child = lump->firstChild; child; child = child->nextSibling) {
    // A rejected child, by contrast, drops out with its whole subtree.
    if (filter && !filter(child)) continue;
    xkBox childBox;
    if (Lump_CollectBounds(child, &childBox, filter) != 0) continue;
    xkM34 toLump;
    // The local matrix of a world-space lump is not relative to its parent, so the relation is
    // worked out instead.
    if (child->flags & XK_LUMP_FLAG_WORLD_SPACE) Lump_GetRelativeMatrix(&toLump, child, lump);
    else toLump = child->local;
    xkBox carried;
    xk_Box_Transform(&carried, childBox, toLump);
    if (found) xk_Box_UnionInPlace(out, carried);
    else *out = carried;
    found = true;
  }
  return found ? 0 : ERR_LUMP_NO_BOUNDS;
}

int Lump_GetFilteredBoundingBox(Lump* root, xkBox* out, LumpFilter filter) {
  const int result = Lump_CollectBounds(root, out, filter);
  if (result != 0) *out = xk_Box_Empty();
  return result;
}

int Lump_GetBoundingBox(xkBox* out, Lump* root) { return Lump_GetFilteredBoundingBox(root, out, nullptr); }

bool Lump_IsIncludedInBounds(const Lump* lump) { return !(lump->flags & XK_LUMP_FLAG_NO_BOUNDS); }

int Lump_GetIncludedBoundingBox(Lump* root, xkBox* out) {
  return Lump_GetFilteredBoundingBox(root, out, Lump_IsIncludedInBounds);
}

int Lump_GetWorldBoundingBox(LumpFilter filter, Lump* root, xkBox* out) {
  xkBox box;
  const int result = Lump_GetFilteredBoundingBox(root, &box, filter);
  // The empty box is passed on untransformed, as arithmetic on its extreme values could overflow.
  if (result != 0) *out = box;
  else xk_Box_Transform(out, box, root->local);
  return result;
}

} // namespace XK
