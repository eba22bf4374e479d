/*
 * Turns joint limits into solver rows by comparing two poses of each body: dynamicsMatrix, where
 * the step began, and step.workingMatrix, where the move has put it. The group walk descends
 * through hierarchies, bodies, joints and limit lists to a test for the limit's kind, which
 * appends rows through a Writer; each level returns the next free index. Rows must therefore be
 * built after the bodies move and before the start pose is overwritten. Once the rows are solved,
 * the weakness check reads the impulses of rows marked breakable and may scale the solution down.
 */
#include <algorithm>
#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joint_limits.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/step/phys_pass_checks.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/foundation/core/fatal.h"
#include "engine/physics/phys_error.h"

namespace XK {

namespace {

constexpr float kFloor = 1.1920929e-7f;
// Applied to dot products of directions, not to angles: at a 60 degree limit, 0.001 of cosine is
// about 0.07 degrees.
constexpr float kAngularMargin = 0.001f;
constexpr float kLinearMargin = 0.01f;
// About 172 degrees between the two axes; beyond it their sum is too short to give a dependable
// bisector.
constexpr float kOpposite = -0.99f;
constexpr float kTwistFlip = -0.707f;
constexpr uint32_t kSkipLimits = 0x20;
constexpr int kExternalPairs = 2;

// Set when a row is written for a limit with a weakness callback. Building rows never clears it;
// only the weakness check does, and that sets it again when it meets such a limit.
bool g_breakable = false;

xkV3 Sub(const xkV3& a, const xkV3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xkV3 Neg(const xkV3& a) { return {-a.x, -a.y, -a.z}; }
xkV3 Unit(const xkV3& v) {
  xkV3 u = v;
  if (xk_V3_LengthSquared(u) > 0.0f) xk_V3_Normalise(&u);
  return u;
}
// Keeps a divisor at least 2^-23 in size without changing its sign; zero becomes the positive
// floor.
float Floored(float d) { return std::fabs(d) < kFloor ? (d < 0.0f ? -kFloor : kFloor) : d; }
float Clamp01(float f) { return std::clamp(f, 0.0f, 1.0f); }

// A direction of frame `from` in frame `to` (null: world).
xkV3 Turn(const xkV3& v, const xkM34* from, const xkM34* to) {
  xkV3 world = v, out;
  if (from) xk_M34_RotateVector(&world, v, *from);
  if (!to) return world;
  xk_M34_InverseRotateVector(&out, world, *to);
  return out;
}
// The counterpart of Turn for points, so translations count too. A null matrix on either side
// skips that half of the change of frame.
xkV3 Carry(const xkV3& p, const xkM34* from, const xkM34* to) {
  xkV3 world = p, out;
  if (from) xk_M34_TransformPoint(&world, p, *from);
  if (!to) return world;
  xk_M34_InverseTransformPoint(&out, world, *to);
  return out;
}

// The two poses of a limited body and its partner (null matrices: the world).
struct Poses {
  // startB and nowB are null exactly when partner is, so a test on any of the three recognises the
  // world.
  xkDynObject* body;
  xkDynObject* partner;
  const xkM34* startA;
  const xkM34* nowA;
  const xkM34* startB;
  const xkM34* nowB;
};

// Appends to a buffer owned by the caller. next is an index into the whole buffer, not a count of
// this limit's rows, and a row that finds no room is dropped silently.
struct Writer {
  xkConstraintRow* buffer;
  int next;
  int capacity;
  bool Room() const { return next < capacity; }
  void Put(const Poses& p, const xkJointLimit& limit, bool angular, float fraction, float depth, const xkV3& pointA,
           const xkV3& normalA, const xkV3& pointB, const xkV3& normalB) {
    if (!Room()) return;
    xkConstraintRow& row = buffer[next++];
    row = {};
    row.fraction = fraction;
    row.bodyA = p.body;
    row.bodyB = p.partner;
    row.groupSize = 0;
    // The added 1 marks the row as breakable; the weakness check later picks out its rows by
    // exactly this kind value.
    row.kind = (angular ? XK_ROW_ANGULAR_JOINT : XK_ROW_LINEAR_JOINT) + (limit.weakness ? 1 : 0);
    row.depth = depth;
    // Contact points arrive in body frames, as centreOfMass is, so the arms are body-frame vectors
    // as well.
    xk_V3_SubtractInto(&row.armA, pointA, p.body->centreOfMass);
    row.directionA = normalA;
    if (p.partner) xk_V3_SubtractInto(&row.armB, pointB, p.partner->centreOfMass);
    row.directionB = normalB;
    if (limit.weakness) g_breakable = true;
  }
};

void Cone(const Poses& p, const xkJointLimit& limit, const xkDynJoint& joint, Writer& w) {
  // The measure is the cosine between the body's vector1 and the partner's vector2, which has to
  // stay below value1: the body may not swing too close to vector2.
  const xkV3 s = Turn(limit.vector1, p.startA, p.startB), n = Turn(limit.vector1, p.nowA, p.nowB);
  const float m0 = xk_V3_Dot(s, limit.vector2), m1 = xk_V3_Dot(n, limit.vector2);
  const bool external = p.body->externalMode != 0;
  // A body in an external mode gets no margin: its cosine must really have reached value1 before a
  // row is made.
  if (joint.rotationalKind == 3 || (m1 < limit.value1 && external)) return;
  if (p.partner) {
    if (!(m0 < limit.value1 && m1 >= limit.value1 - kAngularMargin)) return;
  } else if ((p.body->physicsFlags & XK_PHYS_ROTATION_LOCKED) || m1 < limit.value1 - kAngularMargin) {
    return;
  }
  // The share of the move lying beyond the limit, counted back from its end. With value1 0.5, m0
  // 0.4 and m1 0.6 it is 0.1 / 0.2 = 0.5.
  const float f = Clamp01((m1 - limit.value1) / Floored(m1 - m0));
  xkV3 normalB;
  if (p.partner) {
    // Blends the two directions with the fraction as the weight of the start, giving the direction
    // at about the moment the limit was met. Turning the body about its cross product with vector2
    // raises the cosine.
    const xkV3 at = {f * s.x + (1 - f) * n.x, f * s.y + (1 - f) * n.y, f * s.z + (1 - f) * n.z};
    xk_V3_Cross(&normalB, at, limit.vector2);
  } else {
    xk_V3_Cross(&normalB, s, limit.vector2);
  }
  normalB = Unit(normalB);
  const xkV3 normalA = Turn(normalB, p.startB ? p.nowB : nullptr, p.partner ? p.nowA : p.startA);
  w.Put(p, limit, true, f, m0 - limit.value1, {}, normalA, {}, normalB);
  // The last argument tells the callback which side was met: 0 for a cone, 1 for the lower and 2
  // for the upper bound of a slide.
  if (!p.partner && limit.hit) limit.hit(p.body->lump, nullptr, const_cast<xkJointLimit*>(&limit), 0);
}

// The twist measure at one moment; false when the axes are nearly opposite.
bool TwistMeasure(const xkJointLimit& limit, const xkM34* a, const xkM34* b, float* measure, xkV3* h, xkV3* r) {
  // Everything is brought into the body's frame, where vector1 and vector3 are constant.
  const xkV3 v2 = Turn(limit.vector2, b, a), q = Turn(limit.vector4, b, a);
  if (xk_V3_Dot(limit.vector1, v2) < kOpposite) return false;
  xkV3 sum;
  xk_V3_AddInto(&sum, limit.vector1, v2);
  *h = Unit(sum);
  // Reflecting the partner's reference in the plane normal to the bisector takes out the bend
  // between the axes and leaves the twist. With both axes along z and the reference along x, h is
  // z and r stays x, so the measure is the cosine of the twist against vector3.
  xk_V3_AddScaledInto(r, q, *h, -2.0f * xk_V3_Dot(*h, q));
  *measure = xk_V3_Dot(limit.vector3, *r);
  return true;
}

void Twist(const Poses& p, const xkJointLimit& limit, Writer& w) {
  float m0, m1;
  xkV3 h0, r0, h1, r1;
  if (!TwistMeasure(limit, p.startA, p.startB, &m0, &h0, &r0) || !TwistMeasure(limit, p.nowA, p.nowB, &m1, &h1, &r1)) return;
  // A reference that swung more than about 135 degrees in one step says nothing reliable about
  // which way the limit was crossed, so no row is made.
  if (xk_V3_Dot(r0, r1) < kTwistFlip) return;
  if (!(m0 < limit.value1 + kAngularMargin && m1 > limit.value1)) return;
  const float f = Clamp01((m1 - limit.value1 - kAngularMargin) / Floored(m1 - m0));
  xkV3 side;
  xk_V3_Cross(&side, r0, limit.vector3);
  // The bisector's sign is arbitrary, so it is chosen here: the normal is the axis about which a
  // turn of the first body raises the measure.
  const xkV3 normalA = xk_V3_Dot(h1, side) > 0.0f ? Neg(h1) : h1;
  w.Put(p, limit, true, f, m0 - limit.value1 - kAngularMargin, {}, normalA, {}, Turn(normalA, p.nowA, p.nowB));
}

// A slide between two bounds of the measure; normals from the axis (A's current frame) and, for
// a joint, its partner frame. world: the world form of the fractions and the hit sides.
void Slide(const Poses& p, const xkJointLimit& limit, float m0, float m1, float offset, const xkV3& axisA,
           const xkV3& axisB, const xkV3& pointA, const xkV3& pointB, bool world, Writer& w) {
  // value1 and value2 are relative to the anchor. With an offset of 5, bounds of -1 and 1 become 4
  // and 6.
  const float lo = limit.value1 + offset, hi = limit.value2 + offset;
  if (m0 > lo && m1 < lo + kLinearMargin) {
    // Both forms count back from the end of the move. With lo 0, m0 0.3 and m1 -0.1 the world form
    // gives 0.1 / 0.4 = 0.25, the joint form 0.11 / 0.41, about 0.27.
    const float f = world ? (lo - m1) / Floored(m0 - m1) : (lo - m1 + kLinearMargin) / Floored(m0 - m1 + kLinearMargin);
    w.Put(p, limit, false, f, m0 - lo, pointA, Neg(axisA), pointB, Neg(axisB));
    if (world && limit.hit) limit.hit(p.body->lump, nullptr, const_cast<xkJointLimit*>(&limit), 1);
    // A world slide yields at most one row and one hit; a joint's slide narrower than the margins
    // may yield a row for each bound.
    if (world) return;
  }
  if (m0 < hi && m1 > hi - kLinearMargin) {
    const float f = world ? (hi - m1) / Floored(m0 - m1) : (m1 - hi + kLinearMargin) / Floored(m1 - m0 + kLinearMargin);
    w.Put(p, limit, false, f, hi - m0, pointA, axisA, pointB, axisB);
    if (world && limit.hit) limit.hit(p.body->lump, nullptr, const_cast<xkJointLimit*>(&limit), 2);
  }
}

void Distance(const Poses& p, const xkJointLimit& limit, Writer& w) {
  const xkV3 s = Carry(limit.vector1, p.startA, p.startB), n = Carry(limit.vector1, p.nowA, p.nowB);
  // value2 is compared with squared distances and value1 with plain ones, so value2 has to hold
  // the square of value1.
  const float d0 = xk_V3_DistanceSquared(s, limit.vector2), d1 = xk_V3_DistanceSquared(n, limit.vector2);
  if (d0 < limit.value2) return;
  // The added term approximates the square of value1 plus the margin: for value1 2 and value2 4 it
  // gives 4.04, against 2.01 squared = 4.0401.
  if (!(d1 < d0 || d1 <= limit.value2 + 2.0f * kLinearMargin * limit.value1)) return;
  const float l0 = std::sqrt(d0), l1 = std::sqrt(d1);
  const float f = (limit.value1 - l1) / Floored(l0 - l1);
  xkV3 normalB = Sub(limit.vector2, s);
  xk_V3_Scale(&normalB, 1.0f / Floored(l1));
  w.Put(p, limit, false, f, l0 - limit.value1, limit.vector1, Turn(normalB, p.nowB, p.nowA), limit.vector2, normalB);
}

void Box(const Poses& p, const xkJointLimit& limit, Writer& w) {
  // The body's origin is what gets tested, between vector2 (lower corner) and vector1 (upper
  // corner) in world axes. The rows act at the centre of mass, so their arm is zero.
  const xkV3& s = p.startA->t;
  const xkV3& n = p.nowA->t;
  for (int axis = 0; axis < 3 && w.Room(); ++axis) {
    const float m0 = (&s.x)[axis], m1 = (&n.x)[axis];
    const float lower = (&limit.vector2.x)[axis], upper = (&limit.vector1.x)[axis];
    xkV3 world = {};
    (&world.x)[axis] = 1.0f;
    const xkV3 up = Turn(world, nullptr, p.nowA);
    if (m0 > lower && m1 < lower + kLinearMargin)
      w.Put(p, limit, false, (m0 - lower) / Floored(m0 - m1), m0 - lower, p.body->centreOfMass, Neg(up), {}, {});
    if (m0 < upper && m1 > upper - kLinearMargin && w.Room())
      w.Put(p, limit, false, (m0 - upper) / Floored(m0 - m1), upper - m0, p.body->centreOfMass, up, {}, {});
  }
}

int JointLimit(xkDynJoint* joint, const Poses& p, xkJointLimit* limit, Writer& w) {
  const bool world = !p.partner;
  switch (limit->kind) {
    case XK_LIMIT_NONE:
      break;
    case XK_LIMIT_CONE:
      Cone(p, *limit, *joint, w);
      break;
    case XK_LIMIT_TWIST:
      if (world) return PHYS_ERR_JOINT_KIND;
      Twist(p, *limit, w);
      break;
    case XK_LIMIT_SLIDE: {
      if (world && (p.body->physicsFlags & XK_PHYS_TRANSLATION_LOCKED)) break;
      const xkV3 s = Carry(joint->anchorOnBody, p.startA, p.startB), n = Carry(joint->anchorOnBody, p.nowA, p.nowB);
      const float offset = xk_V3_Dot(world ? p.body->worldAnchor : joint->anchorOnPartner, limit->vector2);
      Slide(p, *limit, xk_V3_Dot(s, limit->vector2), xk_V3_Dot(n, limit->vector2), offset,
            Turn(limit->vector2, p.nowB, p.nowA), limit->vector2, joint->anchorOnBody, n, world, w);
      break;
    }
    case XK_LIMIT_BOX:
      if (!world) return PHYS_ERR_JOINT_KIND;
      Box(p, *limit, w);
      break;
    case XK_LIMIT_DISTANCE:
      Distance(p, *limit, w);
      break;
    case XK_LIMIT_BODY_SLIDE: {
      if (!world) return PHYS_ERR_JOINT_KIND;
      // Here the axis is fixed in the body: the world anchor is carried into the body's frame at
      // both moments and measured along vector1.
      const xkV3 s = Carry(p.body->worldAnchor, nullptr, p.startA), n = Carry(p.body->worldAnchor, nullptr, p.nowA);
      Slide(p, *limit, xk_V3_Dot(s, limit->vector1), xk_V3_Dot(n, limit->vector1),
            xk_V3_Dot(joint->anchorOnBody, limit->vector1), limit->vector1, {}, joint->anchorOnBody, {}, true, w);
      break;
    }
    default:
      return PHYS_ERR_JOINT_KIND;
  }
  return 0;
}

}  // namespace

int xk_PhysForce_JointLimitContact(xkDynJoint* joint, xkDynObject* body, xkDynObject* partner, xkJointLimit* limit,
                                   xkConstraintRow* buffer, int next, int capacity) {
  const Poses poses = {body, partner, &body->dynamicsMatrix, &body->step.workingMatrix,
                       partner ? &partner->dynamicsMatrix : nullptr, partner ? &partner->step.workingMatrix : nullptr};
  Writer writer = {buffer, next, capacity};
  // An unsuitable limit kind is reported but does not stop the walk; the index comes back
  // unchanged.
  if (JointLimit(joint, poses, limit, writer)) xk_Phys_ReportError("", PHYS_ERR_JOINT_KIND);
  return writer.next;
}

int xk_PhysForce_BodyLimitContacts(xkDynObject* body, xkConstraintRow* buffer, int next, int capacity) {
  struct Held {
    xkDynJoint* joint;
    xkDynObject* partner;
  };
  const Held joints[3] = {
      {(body->physicsFlags & XK_PHYS_ATTACHED) ? nullptr : body->parentJoint, body->parent},
      {body->secondJoint, xk_DynObject_Of(body->secondPartner)},
      {body->worldJoint, nullptr},
  };
  for (const Held& held : joints) {
    // Only the world joint may lack a partner. Another joint without one is skipped, since a null
    // partner would have its limits measured against the world.
    if (!held.joint || (held.joint != body->worldJoint && !held.partner)) continue;
    for (xkJointLimit* limit = held.joint->limits; limit && next < capacity; limit = limit->next)
      next = xk_PhysForce_JointLimitContact(held.joint, body, held.partner, limit, buffer, next, capacity);
  }
  return next;
}

int xk_PhysForce_HierarchyLimitContacts(xkDynObject* first, xkConstraintRow* buffer, int next, int capacity) {
  // Covers the given body, its later siblings and all their descendants, so it must be started
  // from a first child to take in a whole family.
  for (xkDynObject* body = first; body && next < capacity; body = body->next) {
    next = xk_PhysForce_BodyLimitContacts(body, buffer, next, capacity);
    next = xk_PhysForce_HierarchyLimitContacts(body->firstChild, buffer, next, capacity);
  }
  return next;
}

int xk_PhysForce_GroupLimitContacts(int next, xkConstraintRow* buffer, xkDynObject* ring) {
  xkDynObject* body = ring;
  do {
    // The flag leaves out the body's whole hierarchy, not just the body. Ring members are roots
    // reached through islandRing, so their sibling lists are not followed here.
    if (!(body->physicsFlags & kSkipLimits)) {
      const int before = next;
      next = xk_PhysForce_BodyLimitContacts(body, buffer, next, XK_ROW_BUFFER_ROWS);
      next = xk_PhysForce_HierarchyLimitContacts(body->firstChild, buffer, next, XK_ROW_BUFFER_ROWS);
      if (next > before && body->externalMode == kExternalPairs) xk_PhysCore_PairCallback(body, nullptr);
    }
    body = body->islandRing;
  } while (body && body != ring);
  return next;
}

bool xk_PhysForce_HasBreakableRows() { return g_breakable; }

bool xk_PhysForce_CheckWeakness(float* impulses, const xkConstraintRow* rows, int rowCount, int firstRow) {
  g_breakable = false;
  bool scaled = false;
  for (int i = firstRow; i < rowCount; ++i) {
    const xkConstraintRow& row = rows[i];
    const int kind = row.kind & 0xFF;
    if (kind != XK_ROW_LINEAR_JOINT + 1 && kind != XK_ROW_ANGULAR_JOINT + 1) continue;
    xkDynObject* a = row.bodyA;
    xkDynJoint* joint = xk_PhysSolver_JointToward(*a, row.bodyB);
    if (!joint) continue;
    // The row does not record which limit made it, so each weak limit of the joint is asked about
    // this row's impulse.
    for (xkJointLimit* limit = joint->limits; limit; limit = limit->next) {
      if (!limit->weakness) continue;
      g_breakable = true;
      // Read afresh for each limit, because an answer to an earlier one may already have scaled it
      // down.
      const float impulse = impulses[i];
      if (!(limit->threshold < impulse)) continue;
      // The limit is read again after the callback, so the callback must not free it.
      const int answer = limit->weakness(a->lump, row.bodyB ? row.bodyB->lump : nullptr, limit, limit->threshold, impulse);
      if (answer == XK_WEAKNESS_HOLD) continue;
      if (answer != XK_WEAKNESS_WEAKEN && answer != XK_WEAKNESS_BREAK) {
        XK_FATAL("Limit weakness call back", "Invalid return value");
        return scaled;
      }
      if (answer == XK_WEAKNESS_BREAK) {
        if (xkJointBlock* block = xk_PhysSolver_TopParent(a)->step.block) block->state = -1;
      }
      // Brings this row down to its threshold and scales every row with it, those before firstRow
      // included, so the solution keeps its proportions. Threshold 50 and impulse 200 give 0.25.
      const float scale = limit->threshold / impulse;
      for (int k = 0; k < rowCount; ++k) impulses[k] *= scale;
      scaled = true;
    }
  }
  return scaled;
}

}  // namespace XK
