#pragma once
// The articulation blocks a solve of an island takes in: gathered from the island ring, their
// rows put ahead of the solve's other rows, given their joint targets and checked for breaking
// joints after the solve. Main thread.

#include "engine/physics/dynamics/solver/phys_solver.h"

namespace XK {

struct xkDynWorld;

// The blocks gathered for one solve and pointers to their rows, block by block.
struct xkPassBlocks {
  xkJointBlock* blocks[XK_ROW_BUFFER_ROWS];
  xkConstraintRow* rows[XK_ROW_BUFFER_ROWS];
  int count;
};

// Gathers the blocks of the island ring through `ring` and puts their rows ahead of the
// `*count` rows in `rows` (a buffer of XK_ROW_BUFFER_ROWS rows; the rows are cut to make room).
// Returns the number of block rows.
int xk_PhysCore_BlockRowsFirst(xkPassBlocks* gathered, xkDynObject* ring, xkConstraintRow* rows, int* count);
// The joint targets of the block rows at the head of `rows`.
void xk_PhysCore_BlockTargets(const xkPassBlocks& gathered, const xkConstraintRow* rows, float* targets);
// The weakness check of every block with a pending check after a solve of `len` rows whose
// first `blockRows` are the blocks'; true when a joint broke (a block's state is negative).
bool xk_PhysCore_CheckBlocks(const xkPassBlocks& gathered, float* impulses, const xkConstraintRow* rows, int blockRows,
                             int len, xkDynWorld* world);

// Calls `visit` (block, index of its first row) for each gathered block.
template <typename Visit>
void xk_PhysCore_ForEachBlock(const xkPassBlocks& gathered, Visit visit) {
  for (int k = 0, first = 0; k < gathered.count; first += gathered.blocks[k++]->rowCount) visit(*gathered.blocks[k], first);
}

}  // namespace XK
