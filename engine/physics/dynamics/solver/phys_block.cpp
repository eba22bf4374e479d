/*
 * Lays out each joint block as a single allocation and flattens the blocks around a ring of bodies
 * into pointer arrays.
 */
#include "engine/physics/dynamics/solver/phys_block.h"

#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/phys_error.h"

namespace XK {

xkJointBlock* xk_PhysMemory_AllocMatrix(int rowCount) {
  static_assert(alignof(xkJointBlock) <= XK_PHYS_MEM_ALIGNMENT);
  // Only the lower triangle is stored, diagonal included: 3 rows take 3 x 4 / 2 = 6 floats.
  const size_t floats = static_cast<size_t>(rowCount) * static_cast<size_t>(rowCount + 1) / 2;
  auto* block = static_cast<xkJointBlock*>(xk_PhysMem_Alloc(sizeof(xkJointBlock) + floats * sizeof(float)));
  if (!block) return nullptr;
  block->rowCount = rowCount;
  block->factor = reinterpret_cast<float*>(block + 1);
  return block;
}

int xk_PhysSolver_GatherBlocks(int* blockCount, xkConstraintRow** rows, xkDynObject* first, xkJointBlock** blocks) {
  int total = 0;
  *blockCount = 0;
  xkDynObject* body = first;
  do {
    if (xkJointBlock* block = body->step.block) {
      // Tested before either array is written, so a block is listed whole or not at all.
      if (total + block->rowCount > XK_ROW_BUFFER_ROWS) break;
      blocks[(*blockCount)++] = block;
      for (int i = 0; i < block->rowCount; ++i) rows[total++] = body->step.blockRows + i;
    }
    // The ring must lead back to `first`; a lone body has to link to itself, since a null link
    // would be dereferenced.
    body = body->islandRing;
  } while (body != first);
  return total;
}

}  // namespace XK
