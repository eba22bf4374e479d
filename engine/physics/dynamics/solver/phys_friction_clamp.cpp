/*
 * Scales a batch of solved impulses down together until the tightest friction budget is met,
 * charging each friction row for its share.
 */
#include "engine/physics/dynamics/solver/phys_solver.h"

namespace XK {

namespace {

// Without a body B the arm B is free, so its x holds the budget.
float& Budget(xkConstraintRow& row) { return row.bodyB ? row.budget : row.armB.x; }

bool IsFriction(const xkConstraintRow& row) { return (row.kind & 0xFF) == XK_ROW_FRICTION; }

}  // namespace

bool xk_PhysCore_ClampFriction(int first, xkConstraintRow* rows, int count, int blockRows, float* impulses) {
  float smallest = 2.0f;
  int limiting = -1;
  for (int i = first; i < count; ++i) {
    if (!IsFriction(rows[i])) continue;
    const float p = impulses[blockRows + i];
    float& q = Budget(rows[i]);
    if (q < p && q / p < smallest) {
      smallest = q / p;
      limiting = i;
    }
    q -= p;
  }
  if (smallest >= 1.0f) return false;
  // The full impulse was already charged, so the cut part is refunded: budget 1, impulse 4 gives
  // scale 0.25, and -3 + 3 = 0.
  for (int i = first; i < count; ++i) {
    if (IsFriction(rows[i])) Budget(rows[i]) += (1.0f - smallest) * impulses[blockRows + i];
  }
  for (int i = 0; i < blockRows + count; ++i) impulses[i] *= smallest;
  Budget(rows[limiting]) = 0.0f;
  return true;
}

}  // namespace XK
