#pragma once
// Bounding boxes of lump subtrees, looking through each lump's object into its model. Boxes are in
// the root's own space (or its parent's for the world variant). Main thread, like the tree itself.
#include "engine/maths/types.h"
#include "engine/scene/lump.h"

namespace XK {

// Returned when a subtree holds no model; the box out is then the empty box.
inline constexpr int ERR_LUMP_NO_BOUNDS = 78;

// min = +FLT_MAX, max = -FLT_MAX on every axis: merging anything into it gives that thing.
xkBox xk_Box_Empty();

// The recursive worker: the box of the lump's model (when the filter accepts the lump) merged with
// its accepted children's subtree boxes carried into its space. 0, or 78 when nothing was found
// (out is then left as it was).
int Lump_CollectBounds(Lump* lump, xkBox* out, LumpFilter filter);
int Lump_GetBoundingBox(xkBox* out, Lump* root);
// Leaves out every subtree whose root carries XK_LUMP_FLAG_NO_BOUNDS.
int Lump_GetIncludedBoundingBox(Lump* root, xkBox* out);
int Lump_GetFilteredBoundingBox(Lump* root, xkBox* out, LumpFilter filter);
// The subtree box carried by the root's local matrix (the root's parent's space).
int Lump_GetWorldBoundingBox(LumpFilter filter, Lump* root, xkBox* out);
bool Lump_IsIncludedInBounds(const Lump* lump);

} // namespace XK
