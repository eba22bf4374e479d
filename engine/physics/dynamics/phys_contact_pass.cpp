#include "engine/physics/dynamics/phys_contact_pass.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/phys_contacts.h"
#include "engine/physics/dynamics/phys_joint_rows.h"
#include "engine/physics/dynamics/phys_restitution.h"
#include "engine/physics/dynamics/phys_solver.h"
#include "engine/physics/dynamics/phys_step.h"
#include "engine/physics/dynamics/world_coll.h"
#include "engine/physics/substance.h"

namespace XK {

namespace {

constexpr uint8_t kTouchedWorld = 0x1;
constexpr uint8_t kTouchedBody = 0x2;
constexpr float kImpulseEpsilon = 1e-7f;
// A body rolls on the world below these: spin about the normal, speed squared, spin squared;
// a rolling body slower than kRollingLeast is left alone.
constexpr float kRollingSpin = 0.1f;
constexpr float kRollingSpeedSq = 0.390625f;
constexpr float kRollingSpinSq = 0.01f;
constexpr float kRollingLeast = 0.001f;

// The step's working lists, kept between ticks so that a pass allocates nothing once warm.
struct PassState {
  std::vector<xkDynObject*> bodies;
  std::vector<xkConstraintRow> rows;
  std::vector<xkConstraintRow*> island;
  std::vector<float> matrix, targets, impulses;
  std::vector<uint8_t> inactive;
  std::vector<uint8_t> solved;  // per row of the pass: already taken into an island
  std::vector<xkConstraintRow> reported;
};
PassState g_pass;
int g_passNumber = 0;

// True when the body moved in the pass before the current one (every body counts in the first).
bool MovedLastPass(const xkDynObject& body) { return g_passNumber == 1 || body.step.touchedStamp == g_passNumber - 1; }

// True when the body's second partner moved in the pass before: their joint is solved again.
bool PartnerMovedLastPass(const xkDynObject& body) {
  const xkDynObject* partner = body.secondJoint && body.secondPartner ? xk_DynObject_Of(body.secondPartner) : nullptr;
  return partner && MovedLastPass(*partner);
}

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

// Every contact row of the pass, pairs taken in the order of the list sorted by box min X.
void Detect(PassState& s) {
  s.rows.clear();
  xkConstraintRow joints[XK_ROW_BUFFER_ROWS];
  int jointCount = 0;
  for (xkDynObject* body : s.bodies) {
    if (!body->atRest && (MovedLastPass(*body) || PartnerMovedLastPass(*body))) {
      jointCount = xk_PhysForce_BuildRows(body, joints, jointCount, XK_ROW_BUFFER_ROWS);
    }
  }
  for (int i = 0; i < jointCount; ++i) {
    if (!joints[i].bodyB) continue;
    if (joints[i].bodyB->atRest) xk_PhysCore_Wake(joints[i].bodyB);
    xk_PhysCore_MergeIslands(joints[i].bodyA, joints[i].bodyB);
  }
  s.rows.assign(joints, joints + jointCount);
  xkConstraintRow worldRows[XK_CONTACTS_PER_PAIR];
  for (xkDynObject* body : s.bodies) {
    if (body->atRest || !MovedLastPass(*body) || (body->physicsFlags & (XK_PHYS_NO_COLLISION | XK_PHYS_PARAM0))) continue;
    const int count = xk_PhysWorld_Collide(0, body, worldRows);
    if (count > 0) body->step.contactBits |= kTouchedWorld;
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

bool IsAngular(const xkConstraintRow& row) { return (row.kind & XK_ROW_ANGULAR) != 0; }
bool IsJoint(const xkConstraintRow& row) { return (row.kind & 0xFF) >= XK_ROW_LINEAR_JOINT; }

// Effective mass between two rows: what a unit impulse on row j does to row i's speed.
float Coupling(const xkConstraintRow& i, const xkConstraintRow& j) {
  float sum = 0.0f;
  auto side = [&](const xkDynObject* body, const xkV3& dirI, const xkV3& armI) {
    if (!body) return;
    const bool onA = j.bodyA == body, onB = j.bodyB == body;
    if (!onA && !onB) return;
    const xkV3& dirJ = onA ? j.directionA : j.directionB;
    const xkV3& respJ = onA ? j.responseA : j.responseB;
    if (IsAngular(i)) {
      sum += xk_V3_Dot(dirI, respJ);
      return;
    }
    xkV3 torque;
    xk_V3_Cross(&torque, armI, dirI);
    sum += xk_V3_Dot(torque, respJ);
    if (!IsAngular(j)) sum += body->inverseMass * xk_V3_Dot(dirI, dirJ);
  };
  side(i.bodyA, i.directionA, i.armA);
  side(i.bodyB, i.directionB, i.armB);
  return sum;
}

void ApplyAlong(xkDynObject* body, const xkV3& direction, const xkV3& response, float impulse, bool angular) {
  if (body->step.touchedStamp != g_passNumber) xk_PhysCore_Touch(body);
  if (!angular) {
    xkV3 world;
    xk_M34_RotateVector(&world, direction, body->step.workingMatrix);
    xk_V3_AddScaled(&body->linearVelocity, world, impulse * body->inverseMass);
  }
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

// A bump of the surface under a body sliding on the world: a push along the normal, now and
// then as the body travels (where, from its position's bits), added to the normal impulse.
float Bump(xkConstraintRow& row, float speed) {
  float size, spacing, third;
  xk_Substance_PairSurface(xk_PhysForce_SubstanceA(row), xk_PhysForce_SubstanceB(row), &size, &spacing, &third);
  if (size == 0.0f) return 0.0f;
  uint32_t x, z;
  std::memcpy(&x, &row.bodyA->dynamicsMatrix.t.x, sizeof x);
  std::memcpy(&z, &row.bodyA->dynamicsMatrix.t.z, sizeof z);
  const float r = static_cast<float>(((z << 8) ^ x) & 0xFFFFu);
  const float push = size / XK_PHYS_TICK;
  if (!(r * spacing < speed * XK_PHYS_TICK * 65535.0f && speed > push)) return 0.0f;
  const float mass = Coupling(row, row);
  if (mass <= 0.0f) return 0.0f;
  ApplyAlong(row.bodyA, row.directionA, row.responseA, push / mass, false);
  return push / mass;
}

// A body all but rolling on the world: its spin about the normal goes and friction slows its
// linear velocity alone. False when the body is not rolling.
bool Rolling(xkConstraintRow& row, const xkConstraintRow& slide, float limit) {
  xkDynObject* body = row.bodyA;
  const xkV3& spin = body->angularVelocity;
  xkV3 turning;
  xk_V3_Cross(&turning, slide.armA, slide.directionA);
  if (std::fabs(xk_V3_Dot(spin, row.directionA)) >= kRollingSpin || xk_V3_Dot(spin, turning) >= 0.0f ||
      xk_V3_LengthSquared(body->linearVelocity) >= kRollingSpeedSq || xk_V3_LengthSquared(spin) >= kRollingSpinSq)
    return false;
  xk_V3_AddScaled(&body->angularVelocity, row.directionA, -xk_V3_Dot(spin, row.directionA));
  const float speed = xk_V3_Length(body->linearVelocity);
  if (speed < kRollingLeast || body->inverseMass <= 0.0f) return true;
  const float impulse = std::min(limit, speed / body->inverseMass);
  xk_V3_Scale(&body->linearVelocity, 1.0f - impulse * body->inverseMass / speed);
  return true;
}

// Stops the row's sliding as far as the friction budget of its normal impulse allows; against
// the world the surface's bumps push first and a body that all but rolls is slowed without
// being turned.
void Friction(xkConstraintRow& row, float normalImpulse) {
  xkV3 normal, relative;
  xk_M34_RotateVector(&normal, row.directionA, row.bodyA->step.workingMatrix);
  relative = PointVelocity(row.bodyA, row.armA);
  xk_V3_Subtract(&relative, PointVelocity(row.bodyB, row.armB));
  xk_V3_AddScaled(&relative, normal, -xk_V3_Dot(relative, normal));
  const float speed = xk_V3_Length(relative);
  if (speed <= kImpulseEpsilon) return;
  if (!row.bodyB) normalImpulse += Bump(row, speed);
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
  const float limit = xk_PhysForce_RowFriction(row) * normalImpulse;
  if (!row.bodyB && Rolling(row, slide, limit)) {
    xk_PhysForce_ClampSpin(row.bodyA);
    return;
  }
  const float mass = Coupling(slide, slide);
  if (mass <= 0.0f) return;
  const float impulse = std::min(speed / mass, limit);
  ApplyAlong(row.bodyA, slide.directionA, slide.responseA, impulse, false);
  if (row.bodyB) ApplyAlong(row.bodyB, slide.directionB, slide.responseB, impulse, false);
  xk_PhysForce_ClampSpin(row.bodyA);
  if (row.bodyB) xk_PhysForce_ClampSpin(row.bodyB);
}

// Solves one island's rows (equality rows first) and applies the impulses; true when any
// impulse was applied.
bool SolveIsland(PassState& s, int equalities) {
  const int len = std::min(static_cast<int>(s.island.size()), XK_ROW_BUFFER_ROWS);
  bool needed = false;
  s.targets.resize(len);
  for (int i = 0; i < len; ++i) {
    const xkConstraintRow& row = *s.island[i];
    s.targets[i] = i < equalities ? row.depth : (row.depth - XK_CONTACT_SLOP) / XK_PHYS_TICK;
    if (i < equalities ? std::fabs(s.targets[i]) > XK_JOINT_TOLERANCE : s.targets[i] > 0.0f) needed = true;
  }
  if (!needed) return false;
  s.matrix.resize(static_cast<size_t>(len) * (len + 1) / 2);
  s.impulses.assign(len, 0.0f);
  s.inactive.resize(len);
  for (int i = 0; i < len; ++i) {
    for (int j = 0; j <= i; ++j) s.matrix[xk_PhysSolver_Packed(i, j)] = Coupling(*s.island[i], *s.island[j]);
  }
  int inactiveCount = 0;
  xk_PhysSolver_Solve(s.inactive.data(), s.targets.data(), s.matrix.data(), s.impulses.data(), len, &inactiveCount,
                      std::min(equalities, len), nullptr, 0, nullptr);
  bool applied = false;
  for (int i = 0; i < len; ++i) {
    xkConstraintRow& row = *s.island[i];
    const float impulse = s.impulses[i];
    const bool equality = i < equalities;
    row.depth = impulse > kImpulseEpsilon ? impulse : 0.0f;
    if (!equality && impulse <= kImpulseEpsilon) continue;
    if (impulse > kImpulseEpsilon || impulse < -kImpulseEpsilon) applied = true;
    ApplyAlong(row.bodyA, row.directionA, row.responseA, impulse, IsAngular(row));
    if (row.bodyB) ApplyAlong(row.bodyB, row.directionB, row.responseB, impulse, IsAngular(row));
    if (!equality) xk_PhysForce_RecordBounce(row.bodyA, row.bodyB, row, impulse);
  }
  for (int i = equalities; i < len; ++i) {
    if (s.island[i]->depth > 0.0f) Friction(*s.island[i], s.island[i]->depth);
  }
  if (xkPhysContactCallback callback = xk_PhysCore_ContactCallback()) {
    s.reported.clear();
    for (int i = 0; i < len; ++i) s.reported.push_back(*s.island[i]);
    callback(s.reported.data(), len);
  }
  return applied;
}

// Solves every island of the pass's rows; true when any impulse was applied.
bool SolveIslands(PassState& s) {
  bool applied = false;
  std::vector<uint8_t>& done = s.solved;
  done.assign(s.rows.size(), 0);
  for (size_t first = 0; first < s.rows.size(); ++first) {
    if (done[first]) continue;
    const int island = s.rows[first].bodyA->step.islandNumber;
    s.island.clear();
    int equalities = 0;
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t r = first; r < s.rows.size(); ++r) {
        if (!done[r] && s.rows[r].bodyA->step.islandNumber == island && IsJoint(s.rows[r]) == (pass == 0)) {
          done[r] = 1;
          s.island.push_back(&s.rows[r]);
        }
      }
      if (pass == 0) equalities = static_cast<int>(s.island.size());
    }
    if (SolveIsland(s, equalities)) applied = true;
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

int xk_PhysCore_PassNumber() { return g_passNumber; }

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
  for (g_passNumber = 1; g_passNumber <= XK_PHYS_PASS_LIMIT; ++g_passNumber) {
    Detect(s);
    if (s.rows.empty() || !SolveIslands(s)) {
      g_passNumber = 0;
      return;
    }
    for (xkDynObject* body : s.bodies) {
      if (body->step.touchedStamp == g_passNumber) xk_PhysCore_MoveBody(body, XK_PHYS_TICK);
    }
  }
  g_passNumber = 0;
  for (const xkConstraintRow& row : s.rows) {
    if (IsJoint(row)) continue;
    xkDynObject* lighter = row.bodyB && row.bodyB->mass < row.bodyA->mass ? row.bodyB : row.bodyA;
    lighter->physicsFlags |= XK_PHYS_UNRESOLVED_NOW;
  }
}

}  // namespace XK
