/*
 * Turns contact impulses into bounces, one pass late. RecordBounce sums a pair's row impulses into
 * a record held by one of the two bodies, and ApplyBouncesAll walks the body tree to work through
 * the records. The first pass that finds a sum above the record's threshold only moves it to the
 * "previous" fields; the next pass adds it to the velocities, together with what was recorded in
 * between. File-wide flags let passes and lookups with nothing to do end early. The rest picks
 * substances and friction for a row, hands velocity changes down to attached children and limits
 * spin.
 */
#include "engine/physics/dynamics/solver/phys_restitution.h"

#include <functional>

#include "engine/foundation/core/memory.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dyn_pool.h"
#include "engine/physics/dynamics/step/phys_contact_pass.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/substance.h"

namespace XK {

namespace {

constexpr float kThresholdScale = 1.5f;
constexpr float kLargestBounce = 100.0f;  // times the smaller mass
constexpr float kTickTurnSq = 2.4649f;    // 1.57 rad a tick, squared
// The square of the 0.04 s tick, so a squared spin in rad/s times this is the squared turn over
// one tick.
constexpr float kTickSq = 0.0016f;
constexpr float kClampedTurn = 0.785f;

// Set when a bouncing pair is recorded and again by a walk that leaves records behind, so the next
// walk is not skipped while an impulse still waits.
bool g_bounced = false;
// The last pair looked up, and whether it found no bounce.
const xkDynObject* g_lastA = nullptr;
const xkDynObject* g_lastB = nullptr;
bool g_lastNoBounce = false;

float PairBounce(int32_t a, int32_t b) {
  // A substance without a record gives 0, which RecordBounce treats as no bounce.
  const xkSubstance* sa = xk_Substance_Record(a);
  const xkSubstance* sb = xk_Substance_Record(b);
  return sa && sb ? xk_Substance_PairBounce(sa, sb) : 0.0f;
}

// The body with the larger inverse mass holds the record. Equal ones are settled by address, so
// the pair has the same keeper whichever way round it is given.
xkDynObject* Keeper(xkDynObject* a, xkDynObject* b) {
  if (!b) return a;
  if (b->inverseMass != a->inverseMass) return b->inverseMass > a->inverseMass ? b : a;
  return std::less<const xkDynObject*>()(a, b) ? b : a;
}

xkBounceRecord* FindOrAdd(xkDynObject* keeper, xkDynObject* a, xkDynObject* b, int32_t sa, int32_t sb, float factor) {
  Lump* lumpB = b ? b->lump : nullptr;
  for (int i = 0; i < keeper->step.bounceRecords; ++i) {
    xkBounceRecord& r = keeper->bounces[i];
    // The lumps must match in order: a pair given as (b, a) does not find the record made for (a,
    // b).
    if (r.lumpA == a->lump && r.lumpB == lumpB) return &r;
  }
  if (keeper->step.bounceRecords >= XK_BOUNCE_RECORDS) return nullptr;
  // The array is taken on the body's first record and stays for later ones; only the count falls
  // when records are dropped.
  if (!keeper->bounces) {
    void* parent = xk_DynPool_RecordBlock(keeper);
    keeper->bounces = static_cast<xkBounceRecord*>(
        xk_Mem_Alloc(sizeof(xkBounceRecord) * XK_BOUNCE_RECORDS, MEM_ZERO | MEM_PARENT, &parent));
    if (!keeper->bounces) return nullptr;
  }
  xkBounceRecord& r = keeper->bounces[keeper->step.bounceRecords++];
  // The slot may still hold a dropped record, whose sums would otherwise carry into this one.
  r = {};
  r.lumpA = a->lump;
  r.lumpB = lumpB;
  r.factor = factor;
  r.substanceA = sa;
  r.substanceB = sb;
  const float changeA = xk_V3_Length(a->linearVelocityChange);
  if (b) {
    const float mean = (changeA + xk_V3_Length(b->linearVelocityChange)) * 0.5f;
    r.threshold = kThresholdScale * mean * (a->mass + b->mass) / (a->mass * b->mass);
  } else {
    // The threshold is fixed when the record is made. Against no second body, a velocity change of
    // 3 on a mass of 2 gives 1.5 x 3 x 2 = 9.
    r.threshold = kThresholdScale * changeA * a->mass;
  }
  return &r;
}

void AddSpin(xkDynObject* body, const xkV3& change, float scale) { xk_V3_AddScaled(&body->angularVelocity, change, scale); }

// Gives one record's impulse back; false when the record is to be dropped.
bool Bounce(xkBounceRecord& r) {
  // Records name lumps, not bodies, so one whose lump no longer yields a body is dropped here.
  xkDynObject* a = xk_DynObject_Of(r.lumpA);
  xkDynObject* b = r.lumpB ? xk_DynObject_Of(r.lumpB) : nullptr;
  if (!a || (r.lumpB && !b)) return false;
  if (a->step.contactBits & XK_CONTACT_SPEED_LIMIT) r.angularA = r.previousAngularA = {};
  if (b && (b->step.contactBits & XK_CONTACT_SPEED_LIMIT)) r.angularB = r.previousAngularB = {};
  const float w = xk_V3_Length(r.previousImpulse);
  if (w > r.threshold) {
    // Only the excess over the threshold comes back from the previous impulse: 10 against a
    // threshold of 4 gives 0.6 of it. The impulse recorded since is added whole to the linear
    // part.
    const float part = (w - r.threshold) / w;
    xkV3 d;
    xk_V3_ScaleInto(&d, r.previousImpulse, part);
    xk_V3_Add(&d, r.impulse);
    const float smaller = b && b->mass <= a->mass ? b->mass : a->mass;
    const float size = xk_V3_Length(d);
    float factor = r.factor;
    // Caps the impulse before the bounce factor at 100 times the smaller mass. With a mass of 2, a
    // size of 400 and a factor of 0.5, the factor becomes 0.25, so 100 is given back instead of
    // 200.
    if (size > kLargestBounce * smaller) factor = factor * kLargestBounce * smaller / size;
    xkV3 linear;
    xk_V3_ScaleInto(&linear, d, factor * a->inverseMass);
    xk_V3_Add(&a->linearVelocity, linear);
    xkV3 angular = {};
    xk_V3_AddScaled(&angular, r.angularA, part * factor);
    xk_V3_AddScaled(&angular, r.previousAngularA, factor);
    AddSpin(a, angular, 1.0f);
    if (a->physicsFlags & XK_PHYS_PASS_TO_ATTACHED) {
      xkV3 worldSpin;
      // Spin is kept in the body's own frame, while the attached bodies take the change in world
      // axes.
      xk_M34_RotateVector(&worldSpin, angular, a->dynamicsMatrix);
      xk_PhysForce_PropagateToAttached(a, linear, worldSpin);
    }
    a->atRest = 0;
    xk_PhysSolver_MarkResolve(a);
    if (b) {
      xk_PhysSolver_MarkResolve(b);
      xk_V3_AddScaled(&b->linearVelocity, d, -factor * b->inverseMass);
      xkV3 spinB = {};
      xk_V3_AddScaled(&spinB, r.angularB, part * factor);
      xk_V3_AddScaled(&spinB, r.previousAngularB, factor);
      AddSpin(b, spinB, 1.0f);
      b->atRest = 0;
    }
    // The emptied record is kept for one more pass, which drops it unless a new impulse above the
    // threshold has arrived.
    r.impulse = r.previousImpulse = r.angularA = r.previousAngularA = r.angularB = r.previousAngularB = {};
    return true;
  }
  // Holds the impulse over for the next pass. Its length already exceeds the fixed threshold, so
  // that pass takes the branch above.
  if (xk_V3_Length(r.impulse) > r.threshold) {
    r.previousImpulse = r.impulse;
    r.previousAngularA = r.angularA;
    r.previousAngularB = r.angularB;
    r.impulse = r.angularA = r.angularB = {};
    return true;
  }
  return false;
}

// Loops over siblings and recurses into children, so the siblings after the starting body are
// visited too.
void BounceTree(xkDynObject* body) {
  for (; body; body = body->next) {
    xk_PhysForce_ApplyBounces(body);
    if (body->step.bounceRecords > 0) g_bounced = true;
    BounceTree(body->firstChild);
  }
}

}  // namespace

int32_t xk_PhysForce_SubstanceA(const xkConstraintRow& row) { return xk_PhysSolver_SideSubstance(row, 0); }

int32_t xk_PhysForce_SubstanceB(const xkConstraintRow& row) {
  return xk_PhysSolver_TouchesFace(row) ? static_cast<int32_t>(row.word1) : xk_PhysSolver_SideSubstance(row, 1);
}

float xk_PhysForce_RowFriction(const xkConstraintRow& row) {
  const int32_t a = xk_PhysForce_SubstanceA(row), b = xk_PhysForce_SubstanceB(row);
  if (!row.bodyB && row.bodyA->step.frozenAtStart) return xk_Substance_PairSlip(a, b);
  return xk_Substance_PairFriction(a, b);
}

bool xk_PhysForce_RecordBounce(xkDynObject* a, xkDynObject* b, const xkConstraintRow& row, float impulse) {
  // Only a "no bounce" answer is reused, for consecutive rows of the same pair; a bouncing pair
  // needs its factor and substances again.
  if (a == g_lastA && b == g_lastB && g_lastNoBounce) return false;
  const int32_t sa = xk_PhysSolver_SideSubstance(row, 0), sb = xk_PhysSolver_SideSubstance(row, 1);
  const float factor = PairBounce(sa, sb);
  g_lastA = a;
  g_lastB = b;
  g_lastNoBounce = !(factor > 0.0f);
  if (g_lastNoBounce) return false;
  g_bounced = true;
  xkBounceRecord* r = FindOrAdd(Keeper(a, b), a, b, sa, sb, factor);
  // With the keeper's records full or no memory, the impulse is not stored, yet the pair is still
  // reported as bouncing.
  if (!r) return true;
  xkV3 normal;
  // Impulses are summed in world axes, so rows with different normals add up and apply directly to
  // the linear velocities.
  xk_M34_RotateVector(&normal, row.directionA, a->step.workingMatrix);
  xk_V3_AddScaled(&r->impulse, normal, impulse);
  xk_V3_AddScaled(&r->angularA, row.responseA, impulse);
  xk_V3_AddScaled(&r->angularB, row.responseB, -impulse);
  return true;
}

void xk_PhysForce_ApplyBounces(xkDynObject* body) {
  int kept = 0;
  for (int i = 0; i < body->step.bounceRecords; ++i) {
    // Closes the gaps in place; kept never passes i, so no unread record is overwritten.
    if (Bounce(body->bounces[i])) body->bounces[kept++] = body->bounces[i];
  }
  body->step.bounceRecords = kept;
}

void xk_PhysForce_ApplyBouncesAll(xkDynObject* first) {
  // Forgets the remembered pair even when the walk is skipped, so a "no bounce" answer does not
  // outlast this call.
  g_lastA = g_lastB = nullptr;
  if (!g_bounced && !(first && first->parent)) return;
  g_bounced = false;
  BounceTree(first);
}

void xk_PhysForce_PropagateToAttached(xkDynObject* body, const xkV3& linear, const xkV3& angular) {
  if (!(body->physicsFlags & XK_PHYS_PASS_TO_ATTACHED)) return;
  xkV3 centre;
  xk_M34_TransformPoint(&centre, body->centreOfMass, body->dynamicsMatrix);
  for (xkDynObject* child = body->firstChild; child; child = child->next) {
    if (!(child->physicsFlags & XK_PHYS_ATTACHED)) continue;
    xkV3 childCentre, lever, swing, local;
    xk_M34_TransformPoint(&childCentre, child->centreOfMass, child->dynamicsMatrix);
    xk_V3_SubtractInto(&lever, childCentre, centre);
    // The child's centre also moves round the body's: a spin of (0, 0, 2) with a lever of (3, 0,
    // 0) adds (0, 6, 0).
    xk_V3_Cross(&swing, angular, lever);
    xk_V3_Add(&child->linearVelocity, linear);
    xk_V3_Add(&child->linearVelocity, swing);
    xk_M34_InverseRotateVector(&local, angular, child->dynamicsMatrix);
    xk_V3_Add(&child->angularVelocity, local);
    // Must follow both additions, as it restates the child's new linear velocity in its own frame.
    xk_M34_InverseRotateVector(&child->step.bodyLinearVelocity, child->linearVelocity, child->dynamicsMatrix);
    xk_PhysForce_PropagateToAttached(child, linear, angular);
  }
}

// Above 1.57 rad a tick the spin drops to 0.785 rad a tick, not to the limit itself: 50 rad/s
// turns 2 rad a tick and becomes 19.625 rad/s. The axis is kept.
void xk_PhysForce_ClampSpin(xkDynObject* body) {
  const float turnSq = xk_V3_LengthSquared(body->angularVelocity) * kTickSq;
  if (turnSq <= kTickTurnSq) return;
  const float turn = xk_V3_Length(body->angularVelocity) * 0.04f;
  xk_V3_Scale(&body->angularVelocity, kClampedTurn / turn);
}

}  // namespace XK
