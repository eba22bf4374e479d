#include <algorithm>

#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/solver/phys_articulation.h"
#include "engine/physics/dynamics/step/phys_contact_pass.h"
#include "engine/physics/dynamics/step/phys_joined.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/step/phys_pass_blocks.h"
#include "engine/physics/dynamics/step/phys_pass_checks.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

namespace {

constexpr int kRounds = 5;

xkPassBlocks g_blocks;

// Keeps at the head of the buffer the speed-limit rows (after the `blockRows` block rows) that
// took a positive impulse, their targets cleared; returns how many.
int KeepPushingRows(xkConstraintRow* rows, const float* impulses, int blockRows, int len) {
  int kept = 0;
  for (int i = blockRows; i < len; ++i) {
    if (impulses[i] <= 0.0f) continue;
    rows[kept] = rows[i];
    rows[kept++].depth = 0.0f;
  }
  return kept;
}

// One round for a body whose buffer holds `count` speed-limit rows: the island's blocks and the
// rows solved together, the impulses applied and the island moved again. Returns the rows kept
// for the next round.
int LimitRound(xkDynObject* body, xkConstraintRow* rows, int count) {
  xkSolveScratch& scratch = xk_PhysCore_SolveScratch();
  const int blockRows = xk_PhysCore_BlockRowsFirst(&g_blocks, body, rows, &count);
  const int len = blockRows + count;
  xk_PhysCore_ResetIslandSpins(body);
  xk_PhysCore_BlockTargets(g_blocks, rows, scratch.targets);
  for (int i = blockRows; i < len; ++i) scratch.targets[i] = rows[i].depth;
  xk_PhysForce_BuildMatrix(0, scratch.matrix, rows, len);
  std::fill(scratch.impulses, scratch.impulses + len, 0.0f);
  int inactiveCount = 0;
  if (xk_PhysSolver_Solve(scratch.inactive, scratch.targets, scratch.matrix, scratch.impulses, len, &inactiveCount,
                          blockRows, g_blocks.blocks, g_blocks.count, nullptr) != XK_SOLVE_OK) {
    xk_PhysCore_CountFailure();
  }
  const bool broke = xk_PhysCore_CheckBlocks(g_blocks, scratch.impulses, rows, blockRows, len, body->world);
  xk_PhysForce_ApplyRows(scratch.impulses, len, rows);
  if (broke) {
    xk_PhysCore_ForEachBlock(g_blocks, [&](const xkJointBlock& block, int) {
      if (block.state < 0) xk_PhysCore_SolveArticulation(body, -1.0f);
    });
  }
  xk_PhysCore_MoveIsland(body);
  return broke ? 0 : KeepPushingRows(rows, scratch.impulses, blockRows, len);
}

}  // namespace

// A hierarchy joined to another through a second joint is left to the passes, which take the
// whole joined group into its island: solved here with its own block alone, its joint rows pushed
// a partner that nothing moved again, and the rounds drove the joint's impulses from 1 to 4e10.
void xk_PhysCore_LimitSpin(xkDynObject* first, xkConstraintRow* buffer) {
  for (xkDynObject* body = first; body; body = body->next) {
    if (xk_PhysCore_IsJoinedRoot(body)) continue;
    int kept = 0;
    for (int round = 0; round < kRounds; ++round) {
      const int count = xk_PhysCore_SpeedLimitRows(body, buffer, kept, XK_ROW_BUFFER_ROWS);
      if (count == kept) break;
      kept = LimitRound(body, buffer, count);
    }
  }
}

}  // namespace XK
