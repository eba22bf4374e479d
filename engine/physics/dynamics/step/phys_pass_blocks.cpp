/*
 * Puts an island's block rows at the head of the solve's rows and later walks them there, block by
 * block, for targets and weakness checks. The later calls need the rows and the gathered blocks in
 * the order the first call left them.
 */
#include "engine/physics/dynamics/step/phys_pass_blocks.h"

#include <algorithm>

#include "engine/physics/dynamics/solver/phys_articulation.h"
#include "engine/physics/dynamics/solver/phys_block.h"
#include "engine/physics/dynamics/solver/phys_joint_rows.h"
#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

int xk_PhysCore_BlockRowsFirst(xkPassBlocks* gathered, xkDynObject* ring, xkConstraintRow* rows, int* count) {
  const int blockRows = xk_PhysSolver_GatherBlocks(&gathered->count, gathered->rows, ring, gathered->blocks);
  *count = std::min(*count, XK_ROW_BUFFER_ROWS - blockRows);
  // With 5 other rows and 2 block rows, the copies go to 5 and 6, and the rotation brings them to
  // 0 and 1. `*count` stays 5, so the solve's length is `*count` plus the result.
  for (int i = 0; i < blockRows; ++i) rows[*count + i] = *gathered->rows[i];
  xk_PhysForce_AlignPartnerSides(rows + *count, blockRows);
  std::rotate(rows, rows + *count, rows + *count + blockRows);
  return blockRows;
}

void xk_PhysCore_BlockTargets(const xkPassBlocks& gathered, const xkConstraintRow* rows, float* targets) {
  xk_PhysCore_ForEachBlock(gathered, [&](const xkJointBlock& block, int first) {
    xk_PhysCore_ArticulationTargets(block, rows + first, targets + first);
  });
}

bool xk_PhysCore_CheckBlocks(const xkPassBlocks& gathered, float* impulses, const xkConstraintRow* rows, int blockRows,
                             int len, xkDynWorld* world) {
  bool broke = false;
  xk_PhysCore_ForEachBlock(gathered, [&](const xkJointBlock& block, int first) {
    if (block.state != 0) xk_PhysCore_CheckWeakness(impulses, rows, len - blockRows, blockRows, first, block.rowCount, world);
    // Read after the check, so that a break recorded by it counts.
    if (block.state < 0) broke = true;
  });
  return broke;
}

}  // namespace XK
