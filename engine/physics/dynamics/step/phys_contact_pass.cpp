#include "engine/physics/dynamics/step/phys_contact_pass.h"

#include <algorithm>
#include <cmath>

#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joint_limits.h"
#include "engine/physics/dynamics/solver/phys_articulation.h"
#include "engine/physics/dynamics/step/phys_lump_terms.h"
#include "engine/physics/dynamics/collision/phys_contacts.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/step/phys_island_contacts.h"
#include "engine/physics/dynamics/step/phys_joined.h"
#include "engine/physics/dynamics/solver/phys_joint_rows.h"
#include "engine/physics/dynamics/solver/phys_push.h"
#include "engine/physics/dynamics/step/phys_pass_blocks.h"
#include "engine/physics/dynamics/step/phys_pass_checks.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

namespace {

constexpr float kImpulseEpsilon = 1e-7f;
constexpr float kJointTargetFloor = 0.00025f;
constexpr int kRows = XK_ROW_BUFFER_ROWS;
constexpr float kSameDirection = 0.95f;
constexpr float kSamePointSq = 0.0045f;
constexpr float kOpposedContacts = -kSameDirection;

xkPassState g_state = {};

xkSolveScratch g_solve;
xkPassBlocks g_blocks;
xkConstraintRow g_pushRows[kRows];
float g_pushApplied[kRows];

bool IsJointKind(const xkConstraintRow& row) { return (row.kind & 0x7F) >= XK_ROW_LINEAR_JOINT; }

// Moves the contacts found at the working poses among rows [from, end) ahead of the swept
// ones, each group keeping its order; returns where the swept ones start.
int DepthRowsFirst(xkConstraintRow* rows, int from, int end) {
  int swept = from;
  for (int i = from; i < end; ++i) {
    if (rows[i].fraction != XK_FRACTION_AT_END || IsJointKind(rows[i])) continue;
    std::rotate(rows + swept, rows + i, rows + i + 1);
    ++swept;
  }
  return swept;
}

// True when the contacts found at the working poses, rows [from, end), may split their targets
// into a real one and a push: an island without joint rows whose bodies all move freely.
bool MaySplit(const xkConstraintRow* rows, int joints, int from, int end) {
  if (joints > 0 || g_state.speedLimitPass || g_state.attached) return false;
  for (int i = from; i < end; ++i) {
    if (!xk_PhysForce_Pushable(*rows[i].bodyA) || (rows[i].bodyB && !xk_PhysForce_Pushable(*rows[i].bodyB))) return false;
  }
  return true;
}

// Targets of the rows [0, len): block rows (the first `joints`) from their joints (none in a
// speed-limit pass, nor once a pass of the island has solved them: later passes hold the joints
// as they are while the contacts are solved; measured again pass after pass, the targets of a
// folded chain whose links kept meeting grew from 0.07 to 18 m/s within a tick); new rows from their speed-limit values, or, as contacts, those found at
// the working poses from how far they are off and the swept ones and the limit contacts from
// their bodies' speeds; carried rows (from `carried` on) 0: they only keep this pass's impulses
// from driving their contacts closer. Contacts found at the working poses are moved ahead of
// the swept ones; where the island allows, the part of their way out beyond stopping their
// bodies closing is also their push target (solver/phys_push.h; pushTargets, 0 for every other
// row; *pushed tells whether any is above 0). True when the pass is to be solved: some block
// row, speed-limit row or contact found at the working poses needs an impulse, or the sweep
// found a contact. Swept contacts are solved
// whether or not they still close: a pair that keeps being found without closing takes a
// growing boost on its earliest contact until the sweep no longer meets it.
bool Targets(xkConstraintRow* rows, int joints, int carried, int len, float* targets, float* pushTargets,
             bool* pushed) {
  bool needed = false;
  xk_PhysCore_BlockTargets(g_blocks, rows, targets);
  for (int i = 0; i < joints; ++i) {
    if (g_state.speedLimitPass || g_state.jointsSolved || std::fabs(targets[i]) < kJointTargetFloor) targets[i] = 0.0f;
    if (targets[i] != 0.0f) needed = true;
  }
  const int swept = g_state.speedLimitPass ? carried : DepthRowsFirst(rows, joints, carried);
  const bool split = MaySplit(rows, joints, joints, swept);
  std::fill(pushTargets, pushTargets + len, 0.0f);
  *pushed = false;
  for (int i = joints; i < swept; ++i) {
    targets[i] = g_state.speedLimitPass ? rows[i].depth : (rows[i].depth - XK_CONTACT_SLOP) / XK_PHYS_TICK;
    if (split) pushTargets[i] = xk_PhysForce_PushTarget(rows[i], targets[i]);
    if (pushTargets[i] > 0.0f) *pushed = true;
    // The solver lets a row below its entering shortfall stay out; counting it as needed would
    // run the same pass again, unchanged, until the pass limit.
    if (targets[i] > XK_SOLVER_ENTER_SHORTFALL) needed = true;
  }
  if (swept < carried) {
    xk_PhysForce_ContactTargets(0, 0, targets + swept, rows + swept, carried - swept);
    needed = true;
  }
  std::fill(targets + carried, targets + len, 0.0f);
  return needed;
}

void TouchOnce(xkDynObject* body) {
  if (body && body->step.touchedStamp != g_state.passNumber) xk_PhysCore_Touch(body);
}

// Keeps each row's impulse in its depth field and sets its bodies' contact bits; a new row that
// took none has its bodies stamped. Returns the body released by a linear joint-limit impulse
// against the world, or null.
xkDynObject* RecordImpulses(xkConstraintRow* rows, const float* impulses, int newRows, int len) {
  xkDynObject* released = nullptr;
  for (int i = 0; i < len; ++i) {
    xkConstraintRow& row = rows[i];
    if (impulses[i] <= 0.0f) {
      row.depth = 0.0f;
      if (i < newRows) {
        TouchOnce(row.bodyA);
        TouchOnce(row.bodyB);
      }
      continue;
    }
    row.depth = impulses[i];
    uint8_t& bitsA = row.bodyA->step.contactBits;
    const int kind = row.kind & 0x7F;
    // A breakable joint row or limit contact (the kind's low bit) is a joint row all the same:
    // a weakness callback does not make its body touch the world or another body.
    const int jointKind = kind & ~1;
    uint8_t bits = row.bodyB ? XK_CONTACT_BODY : XK_CONTACT_WORLD;
    if (jointKind == XK_ROW_LINEAR_JOINT) {
      if (!(bitsA & XK_CONTACT_ANGULAR_JOINT) && !row.bodyB) released = row.bodyA;
      bits = XK_CONTACT_LINEAR_JOINT;
    } else if (jointKind == XK_ROW_ANGULAR_JOINT) {
      bits = XK_CONTACT_ANGULAR_JOINT;
    } else if (kind == XK_ROW_FIXED_TARGET) {
      bitsA |= XK_CONTACT_FIXED_TARGET;
      continue;
    }
    if (bits == XK_CONTACT_BODY && !xk_PhysCore_SameJoinedGroup(row.bodyA, row.bodyB)) bits |= XK_CONTACT_OUTSIDE_GROUP;
    bitsA |= bits;
    if (row.bodyB) row.bodyB->step.contactBits |= bits;
  }
  return released;
}

// True when two rows are one contact: the same bodies, arms on A nearer than a contact list
// merges and directions on A alike.
bool SameContact(const xkConstraintRow& a, const xkConstraintRow& b) {
  return a.bodyA == b.bodyA && a.bodyB == b.bodyB && xk_V3_Dot(a.directionA, b.directionA) > kSameDirection &&
         xk_V3_DistanceSquared(a.armA, b.armA) < kSamePointSq;
}

// True when a new contact and a carried one push the same two bodies against each other: the
// bodies met from the other side since (a thin body passing into the other).
bool OpposedContact(const xkConstraintRow& found, const xkConstraintRow& carried) {
  return found.bodyA == carried.bodyA && found.bodyB == carried.bodyB && !IsJointKind(found) &&
         xk_V3_Dot(found.directionA, carried.directionA) < kOpposedContacts;
}

// Carried contacts that this pass found again are dropped: contacts are found at the working
// poses, so the new row already stands for the old one. So are those that a new contact of
// their bodies opposes: solved together, the two asked for a speed and its opposite at the same
// points, which the solve met with cancelling impulses in the thousands.
int DropFoundAgain(xkConstraintRow* rows, int from, int carriedFrom, int len) {
  int kept = carriedFrom;
  for (int i = carriedFrom; i < len; ++i) {
    bool again = false;
    for (int k = from; k < carriedFrom && !again && !IsJointKind(rows[i]); ++k) {
      again = SameContact(rows[k], rows[i]) || OpposedContact(rows[k], rows[i]);
    }
    if (!again) rows[kept++] = rows[i];
  }
  return kept;
}

// A released body's carried rows with another body are not carried again.
void ReleaseCarried(xkConstraintRow* rows, int from, int len, const xkDynObject* released) {
  for (int i = from; i < len; ++i) {
    if (rows[i].bodyB && (rows[i].bodyA == released || rows[i].bodyB == released)) rows[i].kind |= XK_ROW_NOT_CARRIED;
  }
}

// Stamps the bodies of the rows that took no impulse, so that they are searched again.
void TouchIdle(const xkConstraintRow* rows, const float* impulses, int len) {
  for (int i = 0; i < len; ++i) {
    if (std::fabs(impulses[i]) > kImpulseEpsilon) continue;
    TouchOnce(rows[i].bodyA);
    TouchOnce(rows[i].bodyB);
  }
}

// True when the block rows hold parents and children of hierarchies and nothing else: no joint
// reaches from one hierarchy to another (only the island's solve holds such a joint, each
// hierarchy's own solve seeing just its side) and at least one joins a child to its parent.
bool OnlyWithinHierarchies(const xkConstraintRow* rows, int count) {
  bool parent = false;
  for (int i = 0; i < count; ++i) {
    if (!rows[i].bodyB) continue;
    if (xk_PhysSolver_TopParent(rows[i].bodyB) != xk_PhysSolver_TopParent(rows[i].bodyA)) return false;
    parent = true;
  }
  return parent;
}

// The rows found for this pass, block rows first: the speed-limit rows of the island alone when
// it has any, else its contacts. Returns the row count; *joints tells where the block rows end.
int NewRows(xkDynObject* body, xkDynWorld* world, xkConstraintRow* current, int* joints) {
  int count = xk_PhysCore_IslandSpeedLimitRows(body, current, kRows);
  g_state.speedLimitPass = count > 0;
  if (g_state.speedLimitPass) g_state.speedLimit = true;
  else count = xk_PhysCore_DetectIsland(current, world, body);
  xk_PhysCore_JoinPartners(body);
  *joints = xk_PhysCore_BlockRowsFirst(&g_blocks, body, current, &count);
  return count + *joints;
}

// Solves the pass's push targets among the rows that have one, after the pass's impulses were
// applied, and moves those impulses (each at most its row's impulse of the pass) from the
// bodies' velocities into their pushes. The other rows take no part: solved with every row of
// the pass, the push solves of a settling pile took 131 rows on average and one in five ran to
// the iteration limit. The pass's matrix has served its solve and is built again here.
void Push(const xkConstraintRow* rows, int len) {
  int count = 0;
  for (int i = 0; i < len; ++i) {
    if (g_solve.pushTargets[i] <= 0.0f) continue;
    g_pushRows[count] = rows[i];
    g_pushApplied[count] = g_solve.impulses[i];
    g_solve.pushTargets[count++] = g_solve.pushTargets[i];
  }
  xk_PhysForce_BuildMatrix(0, g_solve.matrix, g_pushRows, count);
  std::fill(g_solve.pushImpulses, g_solve.pushImpulses + count, 0.0f);
  int inactiveCount = 0;
  xk_PhysSolver_Solve(g_solve.inactive, g_solve.pushTargets, g_solve.matrix, g_solve.pushImpulses, count,
                      &inactiveCount, 0, nullptr, 0, nullptr);
  for (int i = 0; i < count; ++i) g_solve.pushImpulses[i] = std::min(g_solve.pushImpulses[i], g_pushApplied[i]);
  xk_PhysForce_MoveIntoPushes(g_solve.pushImpulses, count, g_pushRows);
}

// Builds again (and solves and applies) the blocks whose joint broke.
void RebuildBrokenBlocks(const xkConstraintRow* rows) {
  xk_PhysCore_ForEachBlock(g_blocks, [&](const xkJointBlock& block, int first) {
    if (block.state < 0) xk_PhysCore_SolveArticulation(xk_PhysSolver_TopParent(rows[first].bodyA), -1.0f);
  });
}

}  // namespace

xkPassState& xk_PhysCore_PassState() { return g_state; }
xkSolveScratch& xk_PhysCore_SolveScratch() { return g_solve; }
int xk_PhysCore_PassNumber() { return g_state.passNumber; }

void xk_PhysCore_BeginPasses() {
  g_state = {};
  xk_PhysCore_ClearFailures();
}

int xk_PhysCore_ResolvePass(xkDynObject* body, xkConstraintRow* previous, xkDynWorld* world, xkConstraintRow* current,
                            int previousResult) {
  const int previousJoints = g_state.jointRows;
  int joints = 0;
  g_state.spinCapped = false;
  const int newRows = NewRows(body, world, current, &joints);
  g_state.jointRows = joints;
  if (newRows == 0) return 0;
  // Joint rows within hierarchies alone, with nothing carried: the articulation solves have
  // already held them, and solving them again pass after pass only pumps spin down a chain until
  // it flies apart.
  if (newRows == joints && previousResult <= 0 && OnlyWithinHierarchies(current, joints)) return 0;
  // Joint rows alone after a pass that solved joint rows alone: that pass solved them all
  // together and its move placed the joined hierarchies on their joints. Passes that measured
  // and solved them again, their targets taking in the joints' turn at the spins of the pass,
  // did not settle from about 10 rad/s on: a chain's whipping end grew its targets pass by pass.
  if (newRows == joints && previousResult > 0 && previousResult == previousJoints) return 0;
  int len = newRows;
  if (previousResult > 0 && !g_state.spinCapped) {
    const xkConstraintRow* carriedFrom = previous + previousJoints;
    const int carriedCount = previousResult - previousJoints;
    len = g_state.speedLimitPass ? xk_PhysSolver_CarrySpinRows(current, len, carriedFrom, carriedCount)
                             : xk_PhysSolver_CarryRows(current, len, carriedFrom, carriedCount);
    len = DropFoundAgain(current, joints, newRows, len);
  }
  float* targets = g_solve.targets;
  float* impulses = g_solve.impulses;
  // The targets are measured from the spins the solve starts from. A pass that solves nothing
  // leaves the island where its last move put it, so its bodies keep the spins of that move.
  xk_PhysCore_ResetIslandSpins(body);
  bool pushed = false;
  if (!Targets(current, joints, newRows, len, targets, g_solve.pushTargets, &pushed)) {
    xk_PhysCore_RestoreIslandSpins(body);
    return 0;
  }
  if (g_state.immovable) xk_PhysSolver_MakeOneSided(current + joints, len - joints);
  xk_PhysForce_MoveAttachedContacts(len - joints, current + joints);
  xk_PhysForce_BuildMatrix(0, g_solve.matrix, current, len);
  std::fill(impulses, impulses + len, 0.0f);
  int inactiveCount = 0;
  uint32_t dependent[XK_SOLVER_ROW_WORDS] = {};
  const int result = xk_PhysSolver_Solve(g_solve.inactive, targets, g_solve.matrix, impulses, len, &inactiveCount,
                                         joints, g_blocks.blocks, g_blocks.count, dependent);
  if (result == XK_SOLVE_DEPENDENT &&
      xk_PhysCore_HandleDependent(current, len, joints, dependent, XK_SOLVER_ROW_WORDS)) {
    xk_PhysForce_RestoreAttachedContacts(len - joints, current + joints);
    xk_PhysCore_TouchRows(current, len);
    return -len;
  }
  if (result > 0 && result <= joints && xk_PhysCore_NamedRowWeakness(current[result - 1])) {
    xk_PhysForce_RestoreAttachedContacts(len - joints, current + joints);
    xk_PhysCore_TouchRows(current, len);
    return -newRows;
  }
  if (result != XK_SOLVE_OK) xk_PhysCore_CountFailure();
  xk_PhysCore_ClampFriction(0, current + joints, len - joints, joints, impulses);
  if (xk_PhysForce_HasBreakableRows()) xk_PhysForce_CheckWeakness(impulses, current, len, 0);
  const bool broke = xk_PhysCore_CheckBlocks(g_blocks, impulses, current, joints, len, world);
  xk_PhysForce_RestoreAttachedContacts(len - joints, current + joints);
  if (xk_PhysCore_IslandHasImpactCallback(body) && !xk_PhysCore_ImpactCallbacks(body, current, impulses, len)) {
    xk_PhysCore_TouchRows(current, len);
    return -len;
  }
  if (joints > 0 && !g_state.speedLimitPass) g_state.jointsSolved = true;
  xkDynObject* released = RecordImpulses(current, impulses, newRows, len);
  if (xkPhysContactCallback callback = xk_PhysCore_ContactCallback()) xk_PhysCore_CallInLumpTerms(callback, current, len);
  if (g_state.speedLimit && g_state.energyReference == 0.0f) g_state.energyReference = xk_PhysCore_IslandEnergy(body);
  xk_PhysForce_MoveAttachedContacts(len - joints, current + joints);
  xk_PhysForce_ApplyRows(impulses, joints, current);
  xk_PhysForce_ApplyContactImpulses(current + joints, impulses + joints, len - joints);
  if (pushed) Push(current, len);
  if (g_state.speedLimit) g_state.energyReference = xk_PhysCore_GuardEnergy(body, g_state.energyReference);
  xk_PhysForce_RestoreAttachedContacts(len - joints, current + joints);
  if (released && previousResult > 0) ReleaseCarried(current, newRows, len, released);
  if (broke) RebuildBrokenBlocks(current);
  if (xk_PhysCore_MoveIsland(body) || broke) {
    TouchIdle(current, impulses, len);
    return -len;
  }
  return len;
}

void xk_PhysCore_ResolveIslands(xkDynWorld* world, xkConstraintRow* first, xkConstraintRow* second) {
  g_state.passNumber = 1;
  for (xkDynObject* body = world->firstActive; body; body = body->next) {
    if (body->step.islandNumber != 0 || body->atRest || xk_PhysContact_IsWorld(*body)) continue;
    if (body->firstChild && body->firstChild->parentJoint) xk_PhysCore_NumberIsland(body);
    g_state.energyReference = 0.0f;
    xk_PhysCore_ClearFailures();
    g_state.speedLimit = g_state.speedLimitPass = g_state.immovable = g_state.jointsSolved = false;
    g_state.attached = (body->physicsFlags & XK_PHYS_PASS_TO_ATTACHED) != 0;
    g_state.jointRows = 0;
    xkConstraintRow* previous = first;
    xkConstraintRow* current = second;
    int result = 0;
    for (int pass = 0; pass < XK_PHYS_PASS_LIMIT; ++pass) {
      result = xk_PhysCore_ResolvePass(body, previous, world, current, result);
      ++g_state.passNumber;
      if (result == 0) break;
      std::swap(previous, current);
    }
    if (result != 0) xk_PhysCore_MarkUnresolved(body, world, current);
  }
}

void NumberJoinedDescendants(xkDynObject* body) {
  for (xkDynObject* child = body->firstChild; child; child = child->next) {
    if (!child->parentJoint) continue;
    child->step.islandNumber = body->step.islandNumber;
    NumberJoinedDescendants(child);
  }
}

void xk_PhysCore_NumberIsland(xkDynObject* body) {
  if (body->step.islandNumber != 0) return;
  body->step.islandNumber = g_state.nextIsland++;
  NumberJoinedDescendants(body);
}

void xk_PhysCore_MergeIslands(xkDynObject* a, xkDynObject* b) {
  while (a->parent && a->parentJoint) a = a->parent;
  while (b->parent && b->parentJoint) b = b->parent;
  if (b->physicsFlags & XK_PHYS_PASS_TO_ATTACHED) g_state.attached = true;
  if (a == b) return;
  const int numberA = a->step.islandNumber, numberB = b->step.islandNumber;
  if (numberA != 0 && numberA == numberB) return;
  const int number = numberA != 0 ? numberA : numberB != 0 ? numberB : g_state.nextIsland++;
  for (xkDynObject* ring : {a, b}) {
    xk_DynObject_EachInIsland(ring, [number](xkDynObject* member) { member->step.islandNumber = number; });
  }
  std::swap(a->islandRing, b->islandRing);
}

void xk_PhysCore_MarkUnresolved(xkDynObject* body, xkDynWorld* world, xkConstraintRow* buffer) {
  xk_PhysCore_MarkUnresolvedRows(buffer, xk_PhysCore_DetectIsland(buffer, world, body));
}

void xk_PhysCore_MarkUnresolvedRows(const xkConstraintRow* rows, int count) {
  for (int i = 0; i < count; ++i) {
    const xkConstraintRow& row = rows[i];
    if (xk_PhysForce_IsAngular(row) || (row.kind & 0x7F) == XK_ROW_LINEAR_JOINT) continue;
    if (!row.bodyB) {
      row.bodyA->step.stuckAgainstWorld = 1;
    } else if (!(row.bodyA->physicsFlags & XK_PHYS_UNRESOLVED)) {
      xkDynObject* lighter = row.bodyB->mass < row.bodyA->mass ? row.bodyB : row.bodyA;
      lighter->physicsFlags |= XK_PHYS_UNRESOLVED | XK_PHYS_UNRESOLVED_NOW;
    }
  }
}

}  // namespace XK
