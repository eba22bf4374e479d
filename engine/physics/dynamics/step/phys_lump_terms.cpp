/*
 * Saves the fields of each row that the conversion overwrites, rewrites the rows in place, runs
 * the callback and copies the saved fields back. The save area is one static array, so the
 * callback must not start a second conversion: that would replace values the first has yet to
 * restore.
 */
#include "engine/physics/dynamics/step/phys_lump_terms.h"

#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/solver/phys_solver.h"

namespace XK {

namespace {

// What the lump terms replace, kept so that the rows come back bit for bit.
struct BodyTerms {
  xkDynObject* bodyA;
  xkDynObject* bodyB;
  xkV3 armA, armB, directionB;
};
BodyTerms g_saved[XK_ROW_BUFFER_ROWS];

}  // namespace

void xk_PhysCore_CallInLumpTerms(xkPhysContactCallback callback, xkConstraintRow* rows, int count) {
  if (count > XK_ROW_BUFFER_ROWS) count = XK_ROW_BUFFER_ROWS;
  for (int i = 0; i < count; ++i) {
    xkConstraintRow& row = rows[i];
    // Both bodies are read before any lump is written, since a lump takes its body's place in the
    // row.
    xkDynObject* a = row.bodyA;
    xkDynObject* b = row.bodyB;
    g_saved[i] = {a, b, row.armA, row.armB, row.directionB};
    xk_V3_AddInto(&row.armA, row.armA, a->centreOfMass);
    row.lumpA = a->lump;
    if (b) {
      xk_V3_AddInto(&row.armB, row.armB, b->centreOfMass);
      xk_V3_Negate(&row.directionB);
      row.lumpB = b->lump;
    }
  }
  callback(rows, count);
  // Copying back avoids rounding: (arm + centre) - centre need not equal arm in floats.
  for (int i = 0; i < count; ++i) {
    xkConstraintRow& row = rows[i];
    const BodyTerms& saved = g_saved[i];
    row.bodyA = saved.bodyA;
    row.bodyB = saved.bodyB;
    row.armA = saved.armA;
    row.armB = saved.armB;
    row.directionB = saved.directionB;
  }
}

}  // namespace XK
