#include "engine/physics/dynamics/solver/phys_articulation.h"

#include <utility>
#include <vector>

#include "engine/foundation/core/memory.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/solver/phys_block.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/solver/phys_joint_rows.h"
#include "engine/physics/dynamics/solver/phys_pair_block.h"
#include "engine/physics/dynamics/solver/phys_parent_rows.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/phys_error.h"

namespace XK {

namespace {

constexpr uint32_t kCacheTargets = 0x1;  // second physics flags
constexpr float kRebuild = -1.0f;
constexpr int kRefineRounds = 30;

// Targets and impulses of one articulation solve, kept so that a warm step allocates nothing.
struct Scratch {
  std::vector<float> targets, impulses;
};
Scratch g_scratch;

// Solves the block's rows with its factor into the scratch impulses.
float* Solve(const xkDynObject& root, const xkJointBlock& block) {
  const auto n = static_cast<size_t>(block.rowCount);
  g_scratch.targets.resize(n);
  g_scratch.impulses.resize(n);
  xk_PhysCore_ArticulationTargets(block, root.step.blockRows, g_scratch.targets.data());
  xk_PhysSolver_SolvePacked(block.rowCount, g_scratch.impulses.data(), block.factor, g_scratch.targets.data());
  return g_scratch.impulses.data();
}

// Keeps the block's present joint targets; false when the memory cannot hold them.
bool CacheTargets(xkDynObject* root, xkJointBlock* block) {
  auto* cached = static_cast<float*>(xk_PhysMem_Alloc(sizeof(float) * static_cast<size_t>(block->rowCount)));
  if (!cached) return false;
  xk_PhysForce_JointTargets(cached, root->step.blockRows, block->rowCount);
  block->cachedTargets = cached;
  return true;
}

void DropBlock(xkDynObject* root) {
  root->step.block = nullptr;
  root->step.blockRows = nullptr;
  root->step.blockRowCount = 0;
}

// A reused block: solved again when the hierarchy was marked for it.
void Reuse(xkDynObject* root, xkJointBlock* block) {
  xk_PhysForce_SolvePairBlocks(root);
  if (root->step.resolveMark) {
    root->step.resolveMark = 0;
    xk_PhysForce_AlignPartnerSides(root->step.blockRows, block->rowCount);
    xk_PhysForce_ApplyRows(Solve(*root, *block), block->rowCount, root->step.blockRows);
    xk_PhysForce_FollowParents(root);
  } else if ((root->physicsFlags2 & kCacheTargets) && !block->cachedTargets) {
    CacheTargets(root, block);
  }
}

// A new block for the hierarchy's joint rows, factored; null (the block dropped) when the
// hierarchy has none or the memory cannot hold it.
xkJointBlock* Build(xkDynObject* root) {
  DropBlock(root);
  const int n = xk_PhysForce_CountRows(root, nullptr);
  if (n == 0) return nullptr;
  xkJointBlock* block = xk_PhysMemory_AllocMatrix(n);
  if (!block) return nullptr;
  auto* rows = static_cast<xkConstraintRow*>(xk_PhysMem_Alloc(sizeof(xkConstraintRow) * static_cast<size_t>(n)));
  if (!rows) return nullptr;
  block->state = 0;
  block->cachedTargets = nullptr;
  bool weak = false;
  xk_PhysForce_BuildRows(root, rows, &weak);
  if (weak) block->state = 1;
  root->step.block = block;
  root->step.blockRows = rows;
  root->step.blockRowCount = static_cast<uint8_t>(n);
  xk_PhysForce_BuildMatrix(0, block->factor, rows, n);
  xk_PhysSolver_FactorPacked(block->factor, n);
  return block;
}

// Refines the joints of a hierarchy with flag 0x400000: rounds of joint refinement rows over two
// row buffers that swap, while a round adds rows, at most kRefineRounds of them.
void Refine(xkDynObject* root, const xkJointBlock& block, float* impulses) {
  const size_t bytes = sizeof(xkConstraintRow) * XK_ROW_BUFFER_ROWS;
  auto* first = static_cast<xkConstraintRow*>(xk_TempStack_Alloc(MEM_MAIN_STACK, bytes, 0));
  auto* second = static_cast<xkConstraintRow*>(xk_TempStack_Alloc(MEM_MAIN_STACK, bytes, 0));
  auto* accumulated = static_cast<xkV3*>(xk_TempStack_Alloc(MEM_MAIN_STACK, XK_REFINE_SCRATCH_BYTES, MEM_ZERO));
  if (first && second && accumulated) {
    xkConstraintRow* previous = first;
    xkConstraintRow* added = second;
    int count = 0;
    for (int round = 0; round < kRefineRounds; ++round) {
      count = xk_PhysForce_ParentContactRows(root->step.blockRows, block.rowCount, impulses, previous, count, added,
                                             accumulated);
      if (count == 0) break;
      std::swap(previous, added);
    }
  }
  for (void* scratch : {static_cast<void*>(accumulated), static_cast<void*>(second), static_cast<void*>(first)}) {
    if (scratch) xk_TempStack_Free(scratch);
  }
}

}  // namespace

void xk_PhysCore_ArticulationTargets(const xkJointBlock& block, const xkConstraintRow* rows, float* targets) {
  xk_PhysForce_JointTargets(targets, rows, block.rowCount);
  if (!block.cachedTargets) return;
  for (int i = 0; i < block.rowCount; ++i) targets[i] -= block.cachedTargets[i];
}

void xk_PhysCore_SolveArticulation(xkDynObject* root, float time) {
  xkJointBlock* block = root->step.block;
  if (block && block->state >= 0) {
    Reuse(root, block);
  } else if ((block = Build(root)) != nullptr) {
    if (root->physicsFlags2 & kCacheTargets) {
      CacheTargets(root, block);
    } else {
      float* impulses = Solve(*root, *block);
      if (time == 0.0f) return;
      if (time > 0.0f && block->state != 0) {
        xk_PhysCore_CheckWeakness(impulses, root->step.blockRows, 0, block->rowCount, 0, block->rowCount, nullptr);
      }
      xk_PhysForce_ApplyRows(impulses, block->rowCount, root->step.blockRows);
      root->step.resolveMark = 0;
      if (block->state < 0) xk_PhysCore_SolveArticulation(root, kRebuild);
      else if (root->physicsFlags & XK_PHYS_REFINE_JOINTS) Refine(root, *block, impulses);
    }
  }
  if (time > 0.0f) xk_PhysCore_MoveHierarchy(root, time);
}

}  // namespace XK
