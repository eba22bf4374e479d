#include "engine/physics/dynamics/phys_contact_pass.h"

#include <algorithm>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/phys_contacts.h"
#include "engine/physics/dynamics/phys_solver.h"
#include "engine/physics/dynamics/phys_step.h"

namespace XK {

namespace {

constexpr uint8_t kTouchedWorld = 0x1;
constexpr uint8_t kTouchedBody = 0x2;
constexpr float kImpulseEpsilon = 1e-7f;

// The step's working lists, kept between ticks so that a pass allocates nothing once warm.
struct PassState {
  std::vector<xkDynObject*> bodies;
  std::vector<xkConstraintRow> rows;
  std::vector<xkConstraintRow*> island;
  std::vector<float> matrix, targets, impulses;
  std::vector<uint8_t> inactive;
};
PassState g_pass;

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
  return !(asleepA && asleepB) && Overlap(a.step.sweptBox, b.step.sweptBox);
}

// Every contact row of the pass, pairs taken in the order of the list sorted by box min X.
void Detect(PassState& s) {
  s.rows.clear();
  std::vector<xkDynObject*>& list = s.bodies;
  std::stable_sort(list.begin(), list.end(),
                   [](const xkDynObject* a, const xkDynObject* b) { return a->step.sweptBox.min.x < b->step.sweptBox.min.x; });
  xkConstraintRow buffer[XK_CONTACTS_PER_PAIR];
  for (size_t i = 0; i < list.size(); ++i) {
    for (size_t j = i + 1; j < list.size(); ++j) {
      if (list[j]->step.sweptBox.min.x > list[i]->step.sweptBox.max.x) break;
      if (!Takes(*list[i], *list[j])) continue;
      const int count = xk_PhysContact_Pair(list[i], list[j], buffer, 0);
      for (int k = 0; k < count; ++k) {
        xkConstraintRow& row = buffer[k];
        if (row.bodyA->atRest) xk_PhysCore_Wake(row.bodyA);
        if (row.bodyB && row.bodyB->atRest) xk_PhysCore_Wake(row.bodyB);
        row.bodyA->step.contactBits |= row.bodyB ? kTouchedBody : kTouchedWorld;
        if (row.bodyB) {
          row.bodyB->step.contactBits |= kTouchedBody;
          xk_PhysCore_MergeIslands(row.bodyA, row.bodyB);
        }
        s.rows.push_back(row);
      }
    }
  }
}

// Effective mass between two rows: what a unit impulse on row j does to row i's speed.
float Coupling(const xkConstraintRow& i, const xkConstraintRow& j) {
  float sum = 0.0f;
  auto side = [&](const xkDynObject* body, const xkV3& dirI, const xkV3& armI, const xkConstraintRow& r) {
    if (!body) return;
    const bool onA = r.bodyA == body, onB = r.bodyB == body;
    if (!onA && !onB) return;
    const xkV3& dirJ = onA ? r.directionA : r.directionB;
    const xkV3& respJ = onA ? r.responseA : r.responseB;
    xkV3 torque;
    xk_V3_Cross(&torque, armI, dirI);
    sum += body->inverseMass * xk_V3_Dot(dirI, dirJ) + xk_V3_Dot(torque, respJ);
  };
  side(i.bodyA, i.directionA, i.armA, j);
  side(i.bodyB, i.directionB, i.armB, j);
  return sum;
}

void ApplyAlong(xkDynObject* body, const xkV3& direction, const xkV3& response, float impulse) {
  xkV3 world;
  xk_M34_RotateVector(&world, direction, body->step.workingMatrix);
  xk_V3_AddScaled(&body->linearVelocity, world, impulse * body->inverseMass);
  xk_V3_AddScaled(&body->angularVelocity, response, impulse);
}

xkV3 PointVelocity(const xkDynObject* body, const xkV3& arm) {
  if (!body) return {};
  xkV3 spin, world;
  xk_V3_Cross(&spin, body->angularVelocity, arm);
  xk_M34_RotateVector(&world, spin, body->step.workingMatrix);
  xk_V3_Add(&world, body->linearVelocity);
  return world;
}

// Stops the row's sliding as far as the friction budget of its normal impulse allows.
void Friction(xkConstraintRow& row, float normalImpulse) {
  xkV3 normal, relative;
  xk_M34_RotateVector(&normal, row.directionA, row.bodyA->step.workingMatrix);
  relative = PointVelocity(row.bodyA, row.armA);
  xk_V3_Subtract(&relative, PointVelocity(row.bodyB, row.armB));
  xk_V3_AddScaled(&relative, normal, -xk_V3_Dot(relative, normal));
  const float speed = xk_V3_Length(relative);
  if (speed <= kImpulseEpsilon) return;
  xkV3 tangent;
  xk_V3_ScaleInto(&tangent, relative, -1.0f / speed);
  xkConstraintRow slide = {};
  slide.bodyA = row.bodyA;
  slide.bodyB = row.bodyB;
  slide.armA = row.armA;
  xk_M34_InverseRotateVector(&slide.directionA, tangent, row.bodyA->step.workingMatrix);
  xk_PhysSolver_RowResponse(*row.bodyA, slide.armA, slide.directionA, &slide.responseA);
  if (row.bodyB) {
    xkV3 back;
    xk_V3_NegateInto(&back, tangent);
    slide.armB = row.armB;
    xk_M34_InverseRotateVector(&slide.directionB, back, row.bodyB->step.workingMatrix);
    xk_PhysSolver_RowResponse(*row.bodyB, slide.armB, slide.directionB, &slide.responseB);
  }
  const float mass = Coupling(slide, slide);
  if (mass <= 0.0f) return;
  const float impulse = std::min(speed / mass, XK_CONTACT_FRICTION * normalImpulse);
  ApplyAlong(row.bodyA, slide.directionA, slide.responseA, impulse);
  if (row.bodyB) ApplyAlong(row.bodyB, slide.directionB, slide.responseB, impulse);
}

// Solves one island's rows and applies the impulses; true when any impulse was applied.
bool SolveIsland(PassState& s) {
  const int len = std::min(static_cast<int>(s.island.size()), XK_ROW_BUFFER_ROWS);
  s.matrix.resize(static_cast<size_t>(len) * (len + 1) / 2);
  s.targets.resize(len);
  s.impulses.assign(len, 0.0f);
  s.inactive.resize(len);
  for (int i = 0; i < len; ++i) {
    const xkConstraintRow& row = *s.island[i];
    for (int j = 0; j <= i; ++j) s.matrix[xk_PhysSolver_Packed(i, j)] = Coupling(row, *s.island[j]);
    s.targets[i] = (row.depth - XK_CONTACT_SLOP) / XK_PHYS_TICK;
  }
  int inactiveCount = 0;
  xk_PhysSolver_Solve(s.inactive.data(), s.targets.data(), s.matrix.data(), s.impulses.data(), len, &inactiveCount, 0,
                      nullptr, 0, nullptr);
  bool applied = false;
  for (int i = 0; i < len; ++i) {
    xkConstraintRow& row = *s.island[i];
    const float impulse = s.impulses[i];
    row.depth = impulse > kImpulseEpsilon ? impulse : 0.0f;
    if (impulse <= kImpulseEpsilon) continue;
    applied = true;
    ApplyAlong(row.bodyA, row.directionA, row.responseA, impulse);
    if (row.bodyB) ApplyAlong(row.bodyB, row.directionB, row.responseB, impulse);
  }
  for (int i = 0; i < len; ++i) {
    if (s.island[i]->depth > 0.0f) Friction(*s.island[i], s.island[i]->depth);
  }
  return applied;
}

// Solves every island of the pass's rows; true when any impulse was applied.
bool SolveIslands(PassState& s) {
  bool applied = false;
  std::vector<bool> done(s.rows.size(), false);
  for (size_t first = 0; first < s.rows.size(); ++first) {
    if (done[first]) continue;
    const int island = s.rows[first].bodyA->step.islandNumber;
    s.island.clear();
    for (size_t r = first; r < s.rows.size(); ++r) {
      if (!done[r] && s.rows[r].bodyA->step.islandNumber == island) {
        done[r] = true;
        s.island.push_back(&s.rows[r]);
      }
    }
    if (SolveIsland(s)) applied = true;
  }
  return applied;
}

void Collect(PassState& s, xkDynWorld* world) {
  s.bodies.clear();
  int number = 0;
  for (xkDynObject* body = world->firstActive; body; body = body->next) {
    body->step.islandNumber = ++number;
    body->islandRing = body;
    s.bodies.push_back(body);
  }
}

}  // namespace

void xk_PhysCore_MergeIslands(xkDynObject* a, xkDynObject* b) {
  const int keep = a->step.islandNumber, drop = b->step.islandNumber;
  if (keep == drop) return;
  xkDynObject* member = b;
  do {
    member->step.islandNumber = keep;
    member = member->islandRing;
  } while (member != b);
  std::swap(a->islandRing, b->islandRing);
}

void xk_PhysCore_ResolveContacts(xkDynWorld* world) {
  PassState& s = g_pass;
  Collect(s, world);
  for (int pass = 0; pass < XK_PHYS_PASS_LIMIT; ++pass) {
    Detect(s);
    if (s.rows.empty() || !SolveIslands(s)) return;
    for (xkDynObject* body : s.bodies) {
      if (!body->atRest && !xk_PhysContact_IsWorld(*body)) xk_PhysCore_MoveBody(body, XK_PHYS_TICK);
    }
  }
  for (const xkConstraintRow& row : s.rows) {
    xkDynObject* lighter = row.bodyB && row.bodyB->mass < row.bodyA->mass ? row.bodyB : row.bodyA;
    lighter->physicsFlags |= XK_PHYS_UNRESOLVED_NOW;
  }
}

}  // namespace XK
