/*
 * Takes an articulation block's header and its factor from the physics temporary memory as one
 * allocation.
 */
#include "engine/physics/dynamics/phys_block.h"

#include "engine/physics/phys_error.h"

namespace XK {

xkJointBlock* xk_PhysMemory_AllocMatrix(int rowCount) {
  static_assert(alignof(xkJointBlock) <= XK_PHYS_MEM_ALIGNMENT);
  // A packed triangle with its diagonal: 6 rows need 21 floats.
  const size_t floats = static_cast<size_t>(rowCount) * static_cast<size_t>(rowCount + 1) / 2;
  auto* block = static_cast<xkJointBlock*>(xk_PhysMem_Alloc(sizeof(xkJointBlock) + floats * sizeof(float)));
  if (!block) return nullptr;
  block->rowCount = rowCount;
  block->factor = reinterpret_cast<float*>(block + 1);
  return block;
}

}  // namespace XK
