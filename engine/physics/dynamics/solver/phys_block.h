#pragma once
// Articulation blocks taken from the physics temporary memory; they live until the step puts
// the memory's cursor back. Main thread only.

#include "engine/physics/dynamics/solver/phys_solver.h"

namespace XK {

// A block header followed by room for the packed factor of `rowCount` rows
// (rowCount x (rowCount + 1) / 2 floats). The header's row count and factor pointer are set;
// its state and cached targets are left as the memory held them. When the memory cannot hold
// the request, physics error 6 is reported and null comes back.
xkJointBlock* xk_PhysMemory_AllocMatrix(int rowCount);
// Walks the island ring from `first`: each body holding an articulation block adds the block to
// `blocks` and pointers to the block's rows to `rows`, as long as the total stays within
// XK_ROW_BUFFER_ROWS rows (the walk stops at the first block that would pass it). Returns the
// number of block rows; `blockCount` receives the number of blocks.
int xk_PhysSolver_GatherBlocks(int* blockCount, xkConstraintRow** rows, xkDynObject* first, xkJointBlock** blocks);

}  // namespace XK
