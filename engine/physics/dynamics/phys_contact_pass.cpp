#include "engine/physics/dynamics/phys_contact_pass.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/phys_contacts.h"
#include "engine/physics/dynamics/phys_articulation.h"
#include "engine/physics/dynamics/phys_block.h"
#include "engine/physics/dynamics/phys_force.h"
#include "engine/physics/dynamics/joint_limits.h"
#include "engine/physics/dynamics/phys_joint_rows.h"
#include "engine/physics/dynamics/phys_pass_checks.h"
#include "engine/physics/dynamics/phys_restitution.h"
#include "engine/physics/dynamics/phys_solver.h"
#include "engine/physics/dynamics/phys_step.h"
#include "engine/physics/dynamics/world_coll.h"

namespace XK {

namespace {

constexpr uint8_t kTouchedWorld = 0x1;
constexpr uint8_t kTouchedBody = 0x2;
constexpr float kImpulseEpsilon = 1e-7f;
constexpr uint32_t kSkipLimits = 0x20;

// The step's working lists, kept between ticks so that a pass allocates nothing once warm.
struct PassState {
  std::vector<xkDynObject*> bodies;
  std::vector<xkConstraintRow> rows;
  size_t limitsFrom = 0;  // rows from here on are limit contacts
  std::vector<xkConstraintRow> island;  // copies of the rows of the island being solved
  std::vector<float> matrix, targets, impulses;
  std::vector<uint8_t> inactive;
  std::vector<uint8_t> solved;  // per row of the pass: already taken into an island
  std::vector<xkDynObject*> jointed;  // roots whose joints are to be solved this pass
  std::vector<uint8_t> islandDone;    // per island number: solved this pass
  xkConstraintRow* blockRows[XK_ROW_BUFFER_ROWS];
  xkJointBlock* blocks[XK_ROW_BUFFER_ROWS];
  int blockCount = 0;
};
PassState g_pass;
int g_passNumber = 0;
int g_nextIsland = 1;  // the number the next island formed in this step takes

// True when the body moved in the pass before the current one (every body counts in the first).
bool MovedLastPass(const xkDynObject& body) { return g_passNumber == 1 || body.step.touchedStamp == g_passNumber - 1; }

bool Overlap(const xkBox& a, const xkBox& b) {
  return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y &&
         a.min.z <= b.max.z && a.max.z >= b.min.z;
}

bool Takes(const xkDynObject& a, const xkDynObject& b) {
  if ((a.physicsFlags | b.physicsFlags) & XK_PHYS_NO_COLLISION) return false;
  if ((a.collisionMaskComplement & b.collisionGroup) || (b.collisionMaskComplement & a.collisionGroup)) return false;
  const bool worldA = xk_PhysContact_IsWorld(a), worldB = xk_PhysContact_IsWorld(b);
  if (worldA && worldB) return false;
  const bool asleepA = a.atRest || worldA, asleepB = b.atRest || worldB;
  if (asleepA && asleepB) return false;
  return (MovedLastPass(a) || MovedLastPass(b)) && Overlap(a.step.sweptBox, b.step.sweptBox);
}

// A jointed root: the partners its joint rows reach outside its hierarchy join its island
// (waking them); its joints are solved again this pass when it or a partner moved in the last.
void JoinPartners(PassState& s, xkDynObject* root) {
  bool moved = MovedLastPass(*root);
  for (int i = 0; i < root->step.block->rowCount; ++i) {
    xkDynObject* partner = root->step.blockRows[i].bodyB;
    if (!partner || xk_PhysSolver_TopParent(partner) == root) continue;
    if (partner->atRest) xk_PhysCore_Wake(partner);
    xk_PhysCore_MergeIslands(root, partner);
    if (MovedLastPass(*partner)) moved = true;
  }
  if (moved) s.jointed.push_back(root);
}

// Every contact row of the pass, pairs taken in the order of the list sorted by box min X.
void Detect(PassState& s) {
  s.rows.clear();
  s.jointed.clear();
  for (xkDynObject* body : s.bodies) {
    if (!body->atRest && body->step.block) JoinPartners(s, body);
  }
  xkConstraintRow worldRows[XK_CONTACTS_PER_PAIR];
  for (xkDynObject* body : s.bodies) {
    if (body->atRest || !MovedLastPass(*body) || (body->physicsFlags & (XK_PHYS_NO_COLLISION | XK_PHYS_PARAM0))) continue;
    const int count = xk_PhysWorld_Collide(0, body, worldRows);
    if (count > 0) body->step.contactBits |= kTouchedWorld;
    if (count > 0 && body->externalMode == 2) xk_PhysCore_PairCallback(body, nullptr);
    s.rows.insert(s.rows.end(), worldRows, worldRows + count);
  }
  std::vector<xkDynObject*>& list = s.bodies;
  std::stable_sort(list.begin(), list.end(),
                   [](const xkDynObject* a, const xkDynObject* b) { return a->step.sweptBox.min.x < b->step.sweptBox.min.x; });
  xkConstraintRow buffer[XK_CONTACTS_PER_PAIR];
  for (size_t i = 0; i < list.size(); ++i) {
    for (size_t j = i + 1; j < list.size(); ++j) {
      if (list[j]->step.sweptBox.min.x > list[i]->step.sweptBox.max.x) break;
      if (!Takes(*list[i], *list[j])) continue;
      int count = 0, answer = 0;
      for (int tries = 0; tries < XK_PHYS_PASS_LIMIT; ++tries) {
        count = xk_PhysContact_Pair(list[i], list[j], buffer, 0);
        answer = count > 0 ? xk_PhysCore_PairCallbacks(list[i], list[j]) : 1;
        if (answer != XK_PAIR_RETRY) break;
      }
      if (answer != 1) continue;
      for (int k = 0; k < count; ++k) {
        xkConstraintRow& row = buffer[k];
        // A body immovable for contacts neither wakes nor joins the island: the row acts on
        // the other body alone.
        const bool oneSided = row.bodyB && ((row.bodyA->physicsFlags | row.bodyB->physicsFlags) & XK_PHYS_IMMOVABLE);
        if (oneSided) xk_PhysSolver_MakeOneSided(&row, 1);
        if (row.bodyA->atRest) xk_PhysCore_Wake(row.bodyA);
        if (row.bodyB && !oneSided && row.bodyB->atRest) xk_PhysCore_Wake(row.bodyB);
        row.bodyA->step.contactBits |= row.bodyB ? kTouchedBody : kTouchedWorld;
        if (row.bodyB) {
          row.bodyB->step.contactBits |= kTouchedBody;
          if (!oneSided) xk_PhysCore_MergeIslands(row.bodyA, row.bodyB);
        }
        s.rows.push_back(row);
      }
    }
  }
  s.limitsFrom = s.rows.size();
  xkConstraintRow limits[XK_ROW_BUFFER_ROWS];
  for (xkDynObject* body : s.bodies) {
    if (body->atRest || !MovedLastPass(*body) || (body->physicsFlags & kSkipLimits)) continue;
    int count = xk_PhysForce_BodyLimitContacts(body, limits, 0, XK_ROW_BUFFER_ROWS);
    count = xk_PhysForce_HierarchyLimitContacts(body->firstChild, limits, count, XK_ROW_BUFFER_ROWS);
    for (int k = 0; k < count; ++k) {
      xkConstraintRow& row = limits[k];
      xk_PhysForce_LimitToSolverSides(&row);
      if (row.bodyA != body) xk_PhysCore_MergeIslands(body, row.bodyA);
      if (row.bodyB) {
        if (row.bodyB->atRest) xk_PhysCore_Wake(row.bodyB);
        xk_PhysCore_MergeIslands(row.bodyA, row.bodyB);
      }
      s.rows.push_back(row);
    }
  }
}

// The order of an island's contact rows: contacts (targets from their depth), then limit
// contacts (targets from their speeds).
int Group(const PassState& s, size_t r) { return r >= s.limitsFrom ? 2 : 1; }

// The block rows' targets (the island's first rows, block by block).
void BlockTargets(PassState& s) {
  for (int k = 0, first = 0; k < s.blockCount; first += s.blocks[k++]->rowCount) {
    xk_PhysCore_ArticulationTargets(*s.blocks[k], s.island.data() + first, s.targets.data() + first);
  }
}

// The weakness check of each block with breakable rows.
void CheckBlocks(PassState& s, int equalities, int contacts, xkDynWorld* world) {
  for (int k = 0, first = 0; k < s.blockCount; first += s.blocks[k++]->rowCount) {
    if (s.blocks[k]->state == 0) continue;
    xk_PhysCore_CheckWeakness(s.impulses.data(), s.island.data(), contacts, equalities, first, s.blocks[k]->rowCount, world);
  }
}

// Builds again (and solves and applies) the blocks whose joint broke.
void RebuildBrokenBlocks(PassState& s, int equalities) {
  for (int k = 0, first = 0; k < s.blockCount; first += s.blocks[k++]->rowCount) {
    if (s.blocks[k]->state >= 0 || first >= equalities) continue;
    xk_PhysCore_SolveArticulation(xk_PhysSolver_TopParent(s.island[first].bodyA), -1.0f);
  }
}

// Solves one island's rows (its blocks' rows first, then `contacts` contacts, then limit
// contacts) and applies the impulses; true when any impulse was applied, or when the pass was
// refused (dependent contacts that changed something, an impact callback's answer) and its
// bodies are to be swept again.
bool SolveIsland(PassState& s, int equalities, int contacts) {
  const int size = static_cast<int>(s.island.size());
  const int len = equalities + std::min(size - equalities, std::min(XK_ROW_BUFFER_ROWS, XK_SOLVER_MAX_ROWS - equalities));
  const int limitsFrom = std::min(equalities + contacts, len);
  bool needed = false;
  s.targets.resize(len);
  if (len > limitsFrom &&
      !xk_PhysForce_ContactTargets(0, 0, s.targets.data() + limitsFrom, s.island.data() + limitsFrom, len - limitsFrom)) {
    needed = true;
  }
  BlockTargets(s);
  for (int i = 0; i < limitsFrom; ++i) {
    if (i >= equalities) s.targets[i] = (s.island[i].depth - XK_CONTACT_SLOP) / XK_PHYS_TICK;
    if (i < equalities ? std::fabs(s.targets[i]) > XK_JOINT_TOLERANCE : s.targets[i] > 0.0f) needed = true;
  }
  if (!needed) return false;
  s.matrix.resize(static_cast<size_t>(len) * (len + 1) / 2);
  s.impulses.assign(len, 0.0f);
  s.inactive.resize(len);
  xk_PhysForce_BuildMatrix(0, s.matrix.data(), s.island.data(), len);
  int inactiveCount = 0;
  uint32_t dependent[XK_SOLVER_SET_WORDS] = {};
  const int result = xk_PhysSolver_Solve(s.inactive.data(), s.targets.data(), s.matrix.data(), s.impulses.data(), len,
                                         &inactiveCount, equalities, s.blocks, s.blockCount, dependent);
  if (result == XK_SOLVE_DEPENDENT &&
      xk_PhysCore_HandleDependent(s.island.data() + equalities, len - equalities, dependent, XK_SOLVER_SET_WORDS)) {
    xk_PhysCore_TouchRows(s.island.data(), len);
    return true;
  }
  if (result > 0 && result <= equalities && xk_PhysCore_NamedRowWeakness(s.island[result - 1])) {
    xk_PhysCore_TouchRows(s.island.data(), len);
    return true;
  }
  if (result != XK_SOLVE_OK) xk_PhysCore_CountFailure();
  xk_PhysCore_ClampFriction(0, s.island.data() + equalities, len - equalities, equalities, s.impulses.data());
  if (xk_PhysForce_HasBreakableRows()) xk_PhysForce_CheckWeakness(s.impulses.data(), s.island.data(), len, 0);
  xkDynObject* ring = s.island.front().bodyA;
  CheckBlocks(s, equalities, len - equalities, ring->world);
  if (xk_PhysCore_IslandHasImpactCallback(ring) &&
      !xk_PhysCore_ImpactCallbacks(ring, s.island.data(), s.impulses.data(), len)) {
    xk_PhysCore_TouchRows(s.island.data(), len);
    return true;
  }
  bool applied = false;
  for (int i = 0; i < len; ++i) {
    if (std::fabs(s.impulses[i]) > kImpulseEpsilon) applied = true;
  }
  xk_PhysForce_ApplyRows(s.impulses.data(), equalities, s.island.data());
  xk_PhysForce_ApplyContactImpulses(s.island.data() + equalities, s.impulses.data() + equalities, len - equalities);
  RebuildBrokenBlocks(s, equalities);
  if (xkPhysContactCallback callback = xk_PhysCore_ContactCallback()) {
    for (int i = 0; i < len; ++i) s.island[i].depth = s.impulses[i] > kImpulseEpsilon ? s.impulses[i] : 0.0f;
    callback(s.island.data(), len);
  }
  return applied;
}

// A body of the island spinning too fast: this pass solves the island's speed-limit rows alone,
// and the island's energy is kept from rising (true). False when no body needs one.
bool SolveSpeedLimits(PassState& s, xkDynObject* ring) {
  xkConstraintRow rows[XK_ROW_BUFFER_ROWS];
  const int len = xk_PhysCore_IslandSpeedLimitRows(ring, rows, XK_ROW_BUFFER_ROWS);
  if (len == 0) return false;
  s.targets.resize(len);
  for (int i = 0; i < len; ++i) s.targets[i] = rows[i].depth;
  s.matrix.resize(static_cast<size_t>(len) * (len + 1) / 2);
  s.impulses.assign(len, 0.0f);
  s.inactive.resize(len);
  xk_PhysForce_BuildMatrix(0, s.matrix.data(), rows, len);
  int inactiveCount = 0;
  if (xk_PhysSolver_Solve(s.inactive.data(), s.targets.data(), s.matrix.data(), s.impulses.data(), len, &inactiveCount, 0,
                          nullptr, 0, nullptr) != XK_SOLVE_OK) {
    xk_PhysCore_CountFailure();
  }
  const float reference = xk_PhysCore_IslandEnergy(ring);
  for (int i = 0; i < len; ++i) {
    if (s.impulses[i] > 0.0f) xk_PhysForce_ApplyContactImpulse(rows[i], s.impulses[i]);
  }
  xk_PhysCore_GuardEnergy(ring, reference);
  return true;
}

// Solves the island of `ring`: its blocks' rows, then its contact rows from row `first` on, then
// its limit contacts. True when any impulse was applied.
bool SolveRing(PassState& s, xkDynObject* ring, size_t first) {
  const int island = ring->step.islandNumber;
  s.islandDone[island] = 1;
  const int equalities = xk_PhysSolver_GatherBlocks(&s.blockCount, s.blockRows, ring, s.blocks);
  s.island.clear();
  for (int i = 0; i < equalities; ++i) s.island.push_back(*s.blockRows[i]);
  int contacts = 0;
  for (int group = 1; group < 3; ++group) {
    for (size_t r = first; r < s.rows.size(); ++r) {
      if (!s.solved[r] && s.rows[r].bodyA->step.islandNumber == island && Group(s, r) == group) {
        s.solved[r] = 1;
        s.island.push_back(s.rows[r]);
      }
    }
    if (group == 1) contacts = static_cast<int>(s.island.size()) - equalities;
  }
  if (s.island.empty()) return false;
  return SolveSpeedLimits(s, ring) || SolveIsland(s, equalities, contacts);
}

// Solves every island of the pass's rows, then the islands whose joints alone are to be solved
// again; true when any impulse was applied.
bool SolveIslands(PassState& s) {
  bool applied = false;
  s.solved.assign(s.rows.size(), 0);
  s.islandDone.assign(static_cast<size_t>(g_nextIsland) + 1, 0);
  for (size_t first = 0; first < s.rows.size(); ++first) {
    if (!s.solved[first] && SolveRing(s, s.rows[first].bodyA, first)) applied = true;
  }
  for (xkDynObject* root : s.jointed) {
    if (!s.islandDone[root->step.islandNumber] && SolveRing(s, root, s.rows.size())) applied = true;
  }
  return applied;
}

void Collect(PassState& s, xkDynWorld* world) {
  s.bodies.clear();
  g_nextIsland = 1;
  for (xkDynObject* body = world->firstActive; body; body = body->next) {
    body->step.islandNumber = g_nextIsland++;
    body->islandRing = body;
    s.bodies.push_back(body);
  }
}

}  // namespace

int xk_PhysCore_PassNumber() { return g_passNumber; }

void xk_PhysCore_MergeIslands(xkDynObject* a, xkDynObject* b) {
  const int numberA = a->step.islandNumber, numberB = b->step.islandNumber;
  if (numberA != 0 && numberA == numberB) return;
  const int number = numberA != 0 ? numberA : numberB != 0 ? numberB : g_nextIsland++;
  for (xkDynObject* ring : {a, b}) {
    xkDynObject* member = ring;
    do {
      member->step.islandNumber = number;
      member = member->islandRing;
    } while (member != ring);
  }
  std::swap(a->islandRing, b->islandRing);
}

void xk_PhysCore_ResolveContacts(xkDynWorld* world) {
  PassState& s = g_pass;
  Collect(s, world);
  for (g_passNumber = 1; g_passNumber <= XK_PHYS_PASS_LIMIT; ++g_passNumber) {
    Detect(s);
    if ((s.rows.empty() && s.jointed.empty()) || !SolveIslands(s)) {
      g_passNumber = 0;
      return;
    }
    for (xkDynObject* body : s.bodies) {
      if (body->step.touchedStamp == g_passNumber) xk_PhysCore_MoveBody(body, XK_PHYS_TICK);
    }
  }
  g_passNumber = 0;
  xk_PhysCore_MarkUnresolved(s.rows.data(), static_cast<int>(s.rows.size()));
}

void xk_PhysCore_MarkUnresolved(const xkConstraintRow* rows, int count) {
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
