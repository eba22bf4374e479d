#include "engine/physics/dynamics/solver/phys_parent_rows.h"

#include <cmath>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/solver/phys_joint_rows.h"
#include "engine/physics/dynamics/step/phys_pass_checks.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

namespace {

// How far a stiffening row may fall short of a straight fold (s, in metres over the tick).
constexpr float kFoldSlack = -0.005f;

// A round's rows (the joint rows, then the added rows) and its solve, kept so that a warm
// refinement allocates nothing.
struct Scratch {
  std::vector<xkConstraintRow> rows;
  std::vector<float> matrix, targets, impulses;
  std::vector<uint8_t> inactive;
};
Scratch g_scratch;

// A vector of one body's frame in another's, through their working poses.
xkV3 Turned(const xkV3& v, const xkDynObject& from, const xkDynObject& to) {
  xkV3 world, out;
  xk_M34_RotateVector(&world, v, from.step.workingMatrix);
  xk_M34_InverseRotateVector(&out, world, to.step.workingMatrix);
  return out;
}

// True for the first row of a linear group of body A's joint to its parent, when A has
// children hanging below it.
bool FoldsOverParent(const xkConstraintRow& row) {
  const xkDynObject* a = row.bodyA;
  return !(row.kind & XK_ROW_ANGULAR) && row.bodyB && a->parent && a->parentJoint && a->firstChild &&
         a->firstChild->parentJoint && xk_PhysSolver_JointToward(*a, row.bodyB) == a->parentJoint;
}

// The angular row that keeps body A from folding over its parent joint when the group's
// accumulated impulse `j` is large and runs along the link from A's first child's joint to A's
// parent joint; false when none is needed.
bool FoldRow(const xkConstraintRow& first, const xkV3& j, xkConstraintRow* row, float* target) {
  xkDynObject* a = first.bodyA;
  xkDynObject* partner = first.bodyB;
  const float size = xk_V3_Length(j);
  if (size <= XK_REFINE_IMPULSE_PER_MASS * a->mass) return false;
  xkV3 n, childArm, d, w, spin;
  xk_V3_ScaleInto(&n, j, 1.0f / size);
  xk_V3_SubtractInto(&childArm, a->firstChild->parentJoint->anchorOnPartner, a->centreOfMass);
  xk_V3_SubtractInto(&d, first.armA, childArm);
  const float length = xk_V3_Length(d);
  const xkV3 partnerSpin = Turned(partner->angularVelocity, *partner, *a);
  w = a->angularVelocity;
  if (!a->parent->worldJoint) xk_V3_Subtract(&w, partnerSpin);
  xk_V3_Cross(&spin, w, d);
  const float s = xk_V3_Dot(spin, n) * XK_PHYS_TICK + xk_V3_Dot(d, n) - length;
  if (s <= kFoldSlack || length == 0.0f) return false;
  xkV3 normal;
  xk_V3_SubtractInto(&normal, partnerSpin, a->angularVelocity);
  if (xk_V3_LengthSquared(normal) == 0.0f) return false;
  xk_V3_Normalise(&normal);
  *row = {};
  row->kind = XK_ROW_ANGULAR_JOINT;
  row->bodyA = a;
  row->bodyB = partner;
  xk_V3_SubtractInto(&row->armA, a->parentJoint->anchorOnBody, a->centreOfMass);
  row->armB = first.armB;
  row->directionA = normal;
  row->responseA = xk_PhysSolver_Scale3(a->inverseMoments, normal);
  xk_V3_NegateInto(&row->directionB, Turned(normal, *a, *partner));
  row->responseB = xk_PhysSolver_Scale3(partner->inverseMoments, row->directionB);
  xkV3 across;
  xk_V3_Cross(&across, d, n);
  *target = -(xk_V3_Dot(row->directionA, a->angularVelocity) + xk_V3_Dot(row->directionB, partner->angularVelocity)) -
            xk_V3_Length(across) / (length * XK_PHYS_TICK);
  return *target > 0.0f;
}

}  // namespace

int xk_PhysForce_ParentContactRows(const xkConstraintRow* joints, int jointCount, float* jointImpulses,
                                   const xkConstraintRow* previous, int previousCount, xkConstraintRow* added,
                                   xkV3* accumulated) {
  if (jointCount >= XK_ROW_BUFFER_ROWS) return 0;  // no room for a row beside them
  Scratch& s = g_scratch;
  s.rows.assign(joints, joints + jointCount);
  s.targets.assign(static_cast<size_t>(jointCount), 0.0f);
  for (int i = 0; i < jointCount; i += joints[i].groupSize + 1) {
    const xkConstraintRow& first = joints[i];
    if (!FoldsOverParent(first)) continue;
    for (int k = i; k <= i + first.groupSize && k < jointCount; ++k) {
      xk_V3_AddScaled(&accumulated[i], joints[k].directionA, jointImpulses[k]);
    }
    xkConstraintRow row;
    float target;
    if (s.rows.size() < XK_ROW_BUFFER_ROWS && FoldRow(first, accumulated[i], &row, &target)) {
      s.rows.push_back(row);
      s.targets.push_back(target);
    }
  }
  for (int i = 0; i < previousCount && s.rows.size() < XK_ROW_BUFFER_ROWS; ++i) {
    if (previous[i].kind & XK_ROW_NOT_CARRIED) continue;
    s.rows.push_back(previous[i]);
    s.targets.push_back(0.0f);
  }
  const int len = static_cast<int>(s.rows.size());
  const int addedCount = len - jointCount;
  if (addedCount == 0) return 0;
  xk_PhysForce_JointTargets(s.targets.data(), s.rows.data(), jointCount);
  s.matrix.resize(static_cast<size_t>(len) * static_cast<size_t>(len + 1) / 2);
  s.impulses.assign(static_cast<size_t>(len), 0.0f);
  s.inactive.resize(static_cast<size_t>(len));
  xk_PhysForce_BuildMatrix(0, s.matrix.data(), s.rows.data(), len);
  int inactiveCount = 0;
  if (xk_PhysSolver_Solve(s.inactive.data(), s.targets.data(), s.matrix.data(), s.impulses.data(), len, &inactiveCount,
                          jointCount, nullptr, 0, nullptr) != XK_SOLVE_OK) {
    xk_PhysCore_CountFailure();
  }
  xk_PhysForce_ApplyRows(s.impulses.data(), jointCount, s.rows.data());
  for (int i = 0; i < jointCount; ++i) jointImpulses[i] = s.impulses[i];
  xk_PhysForce_ApplyContactImpulses(s.rows.data() + jointCount, s.impulses.data() + jointCount, addedCount);
  for (int i = 0; i < addedCount; ++i) added[i] = s.rows[jointCount + i];
  return addedCount;
}

}  // namespace XK
