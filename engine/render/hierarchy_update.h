#pragma once
// The gather walk of a lump subtree placed outside the scene walk (a model particle's own copy
// of a model tree): world matrices refreshed from the placed root down, each enabled lump counted
// and gathered. Main thread, during the frame's gather.
#include "engine/maths/types.h"

namespace XK {

class Lump;
struct Viewport;

// Sets the root's world matrix to lumpMatrix, then walks its enabled descendants in pre-order:
// world = local followed by the parent's world (world-space lumps copy their local matrix;
// absolute-rotation lumps keep their local rotation at the parent's world position), counted in
// the processed counters and gathered with the viewport (and its camera). A disabled lump is
// skipped with its subtree; a lump flagged XK_LUMP_FLAG_SKIP_CHILDREN, or whose gather result
// has bit 0x2, is not descended into.
void xk_Hierarchy_UpdatePositions(const xkM34& lumpMatrix, const Viewport* viewport, Lump* root);

} // namespace XK
