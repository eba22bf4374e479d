/*
 * Asks the callbacks of bodies and joints about pairs, impacts, dependent rows and weak joints,
 * and turns the answers into changes: bodies taken out of external mode, articulations solved
 * again, collisions switched off, bodies touched for the current pass. The results tell the caller
 * whether to go on with what it has. The failure count is static state that lasts until it is
 * cleared.
 */
#include "engine/physics/dynamics/step/phys_pass_checks.h"

#include <algorithm>
#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joint_limits.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/solver/phys_articulation.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

namespace {

int g_failures = 0;

float HierarchyMass(const xkDynObject& body) {
  float mass = body.mass;
  for (const xkDynObject* child = body.firstChild; child; child = child->next) mass += HierarchyMass(*child);
  return mass;
}

// Null is accepted, so a row's B side can be passed unchecked; a body already stamped with this
// pass is left alone.
void TouchOnce(xkDynObject* body) {
  if (body && body->step.touchedStamp != xk_PhysCore_PassNumber()) xk_PhysCore_Touch(body);
}

// Sums the impulses of the rows acting on C's hierarchy and calls C's impact callback.
int CallImpact(xkDynObject* c, const xkConstraintRow* rows, const float* impulses, int count) {
  // `sum` adds the impulses as world vectors and `total` as plain amounts, so their difference is
  // the part that cancels out, a squeeze. Two opposed impulses of 3 along unit directions on a
  // mass of 2 give 3 and 3; two in the same direction give 0 and 3.
  xkV3 sum = {};
  float total = 0.0f;
  for (int i = 0; i < count; ++i) {
    const xkConstraintRow& row = rows[i];
    xkV3 world;
    if (xk_PhysSolver_TopParent(row.bodyA) == c) {
      xk_M34_RotateVector(&world, row.directionA, row.bodyA->dynamicsMatrix);
      xk_V3_AddScaled(&sum, world, impulses[i]);
      total += impulses[i];
    }
    // Not an else: a row between two bodies of C's hierarchy counts on both sides. B receives the
    // opposite impulse, hence the minus sign.
    if (row.bodyB && xk_PhysSolver_TopParent(row.bodyB) == c) {
      xk_M34_RotateVector(&world, row.directionB, row.bodyB->dynamicsMatrix);
      xk_V3_AddScaled(&sum, world, -impulses[i]);
      total += impulses[i];
    }
  }
  const float mass = HierarchyMass(*c);
  return c->impactCallback(c->lump, (total - xk_V3_Length(sum)) / mass, total / mass);
}

int DependentAnswer(const xkDynObject* body) {
  return body && body->impactCallback ? body->impactCallback(body->lump, XK_IMPACT_DEPENDENT_SHOCK, -1.0f)
                                      : XK_IMPACT_ACCEPT;
}

void Simulate(xkDynObject* body) {
  body->externalMode = 0;
  for (xkDynObject* child = body->firstChild; child; child = child->next) Simulate(child);
}

}  // namespace

// An answer other than XK_PAIR_GO_ON leaves the hierarchy as it is. Otherwise, or without a
// callback, the whole hierarchy under the joined root leaves external mode, not just this body.
int xk_PhysCore_PairCallback(xkDynObject* body, xkDynObject* other) {
  if (body->pairCallback) {
    const int answer = body->pairCallback(body->lump, other ? other->lump : nullptr);
    if (answer != XK_PAIR_GO_ON) return answer;
  }
  xkDynObject* root = body;
  while (root->parent && root->parentJoint) root = root->parent;
  Simulate(root);
  // Only a root with children or a world joint is solved here, and only while it has no block yet.
  if ((root->firstChild || root->worldJoint) && !root->step.block) xk_PhysCore_SolveArticulation(root, -1.0f);
  return XK_PAIR_GO_ON;
}

// Returns 1 to go on with the pair, 0 to drop it, or XK_PAIR_RETRY. The sides differ: a retry from
// A goes back to the caller, while a retry from B touches B and drops the pair. When both hang
// from one joined root, A's go-on clears B's mode too, so B is not asked.
int xk_PhysCore_PairCallbacks(xkDynObject* a, xkDynObject* b) {
  if (a->externalMode == 2) {
    const int answer = xk_PhysCore_PairCallback(a, b);
    if (answer == XK_PAIR_SKIP) return 0;
    if (answer != XK_PAIR_GO_ON) return XK_PAIR_RETRY;
  }
  if (b->externalMode == 2) {
    const int answer = xk_PhysCore_PairCallback(b, a);
    if (answer == XK_PAIR_RETRY) TouchOnce(b);
    if (answer != XK_PAIR_GO_ON) return 0;
  }
  return 1;
}

int xk_PhysCore_FailureCount() { return g_failures; }
void xk_PhysCore_CountFailure() { ++g_failures; }
void xk_PhysCore_ClearFailures() { g_failures = 0; }

bool xk_PhysCore_IslandHasImpactCallback(xkDynObject* body) {
  return xk_DynObject_AnyInIsland(body, [](const xkDynObject* member) { return member->impactCallback != nullptr; });
}

bool xk_PhysCore_ImpactCallbacks(xkDynObject* body, const xkConstraintRow* rows, const float* impulses, int count) {
  return !xk_DynObject_AnyInIsland(body, [&](xkDynObject* member) {
    return member->impactCallback && CallImpact(member, rows, impulses, count) != XK_IMPACT_ACCEPT;
  });
}

namespace {

// The weakness callbacks of a dependent joint row's joint, torque then force; the answer of the
// last one called (none called: hold). The hierarchy's articulation block is built again.
int DependentJointAnswer(const xkConstraintRow& row) {
  const xkDynJoint* joint = xk_PhysSolver_JointToward(*row.bodyA, row.bodyB);
  const xkJointWeakness* weakness = joint ? joint->weakness : nullptr;
  if (!weakness) return XK_WEAKNESS_HOLD;
  Lump* partner = row.bodyB ? row.bodyB->lump : nullptr;
  int answer = XK_WEAKNESS_HOLD;
  // The limits are held squared, so the callbacks get their roots; a limit of zero or less means
  // no call.
  if (weakness->torqueCallback && weakness->torqueLimit > 0.0f) {
    answer = weakness->torqueCallback(row.bodyA->lump, partner, 1, std::sqrt(weakness->torqueLimit));
  }
  if (weakness->forceCallback && weakness->forceLimit > 0.0f) {
    answer = weakness->forceCallback(row.bodyA->lump, partner, 0, std::sqrt(weakness->forceLimit));
  }
  xkDynObject* top = row.bodyA;
  while (top->step.articulationOwner) top = top->step.articulationOwner;
  // The state is set before the solve call; a negative state is also what xk_PhysCore_CheckBlocks
  // reports as a broken joint.
  if (top->step.block) top->step.block->state = -1;
  xk_PhysCore_SolveArticulation(top, -1.0f);
  return answer;
}

}  // namespace

// The first `joints` rows are joint rows, the rest contacts. Bit i & 31 of word i >> 5 marks row i
// as dependent, so row 37 is bit 5 of word 1; rows beyond `words` words are not looked at. True
// means that an answer or a flag changed something.
bool xk_PhysCore_HandleDependent(const xkConstraintRow* rows, int count, int joints, uint32_t* dependent, int words) {
  bool change = false;
  int weaknessAnswer = XK_WEAKNESS_HOLD;
  for (int i = 0; i < count && (i >> 5) < words; ++i) {
    if (!(dependent[i >> 5] & (1u << (i & 31)))) continue;
    const xkConstraintRow& row = rows[i];
    if (i < joints) {
      weaknessAnswer = DependentJointAnswer(row);
      continue;
    }
    // The bitwise or has no short cut, so B's callback is asked even when A has already refused.
    const int answer = DependentAnswer(row.bodyA) | (row.bodyB ? DependentAnswer(row.bodyB) : 0);
    if (answer != XK_IMPACT_ACCEPT) {
      change = true;
      continue;
    }
    const uint32_t bitA = row.bodyA->physicsFlags2 & XK_PHYS2_DROP_DEPENDENT;
    const uint32_t bitB = row.bodyB ? row.bodyB->physicsFlags2 & XK_PHYS2_DROP_DEPENDENT : 0;
    // Acts only when exactly one of the two bodies has the drop flag: that one stops colliding.
    // With both or neither flagged, the row changes nothing.
    if (row.bodyB && bitA != bitB) {
      (bitA ? row.bodyA : row.bodyB)->physicsFlags |= XK_PHYS_NO_COLLISION;
      change = true;
    }
  }
  // The bits are used up here, so the same rows are not handled again on the next call.
  for (int w = 0; w < words; ++w) dependent[w] = 0;
  change = change || weaknessAnswer != XK_WEAKNESS_HOLD;
  if (change) {
    // Covers the A side of every contact row, not just the dependent ones.
    for (int i = joints; i < count; ++i) TouchOnce(rows[i].bodyA);
  }
  return change;
}

// Applies only to a row without a body B whose body A has a world joint with a force callback. The
// callback's answer is not used: once it was called, the articulation is solved again and the
// result is true.
bool xk_PhysCore_NamedRowWeakness(const xkConstraintRow& row) {
  const xkDynJoint* joint = row.bodyB ? nullptr : row.bodyA->worldJoint;
  const xkJointWeakness* weakness = joint ? joint->weakness : nullptr;
  if (!weakness || !weakness->forceCallback) return false;
  // The clamp keeps a negative limit from giving a NaN root.
  weakness->forceCallback(row.bodyA->lump, nullptr, 0, std::sqrt(std::max(weakness->forceLimit, 0.0f)));
  TouchOnce(row.bodyA);
  xkDynObject* root = xk_PhysSolver_TopParent(row.bodyA);
  if (root->step.block) root->step.block->state = -1;
  xk_PhysCore_SolveArticulation(root, -1.0f);
  return true;
}

void xk_PhysCore_TouchRows(const xkConstraintRow* rows, int count) {
  for (int i = 0; i < count; ++i) {
    TouchOnce(rows[i].bodyA);
    TouchOnce(rows[i].bodyB);
  }
}

}  // namespace XK
