#include "engine/physics/dynamics/phys_block.h"

#include "engine/physics/phys_error.h"

namespace XK {

xkJointBlock* xk_PhysMemory_AllocMatrix(int rowCount) {
  const size_t floats = static_cast<size_t>(rowCount) * static_cast<size_t>(rowCount + 1) / 2;
  // Rounded to the header's alignment so the next block taken stays aligned too.
  constexpr size_t kAlign = alignof(xkJointBlock);
  const size_t size = (sizeof(xkJointBlock) + floats * sizeof(float) + kAlign - 1) / kAlign * kAlign;
  auto* block = static_cast<xkJointBlock*>(xk_PhysMem_Alloc(size));
  if (!block) return nullptr;
  block->rowCount = rowCount;
  block->factor = reinterpret_cast<float*>(block + 1);
  return block;
}

}  // namespace XK
