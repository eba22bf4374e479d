/*
 * Finds when and where a moving sphere or point meets a sphere, a segment or a single point during
 * a step, and hands the contacts on as constraint rows. Times are fractions of the motion, 0 at
 * the start and 1 at the end. Several sweeps that find no crossing still accept an end position in
 * a thin shell outside the surface, so a body at rest there gets a contact. The segment and point
 * routines fill an xkSweepRecord for both sides, which xk_Phys_AddSweptContact passes on; a null
 * fixed body stands for the world.
 */
#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/scalar.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/collision/contact_lists.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/narrow_sweeps.h"
#include "engine/physics/dynamics/collision/object_coll.h"
#include "engine/physics/dynamics/collision/pair_sweeps.h"

namespace XK {

namespace {

constexpr float kGrowthSq = XK_SWEEP_MARGIN * XK_SWEEP_MARGIN;

xkV3 Sub(const xkV3& a, const xkV3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xkV3 AddScaled(const xkV3& a, const xkV3& b, float s) { return {a.x + s * b.x, a.y + s * b.y, a.z + s * b.z}; }
xkV3 Unit(const xkV3& v) {
  xkV3 u = v;
  // A zero vector comes back as it is, having no direction to scale.
  if (xk_V3_LengthSquared(u) > 0.0f) xk_V3_Normalise(&u);
  return u;
}
// s and e mixed at fraction t, unit length.
xkV3 Blend(const xkV3& s, const xkV3& e, float t) {
  return Unit({(1.0f - t) * s.x + t * e.x, (1.0f - t) * s.y + t * e.y, (1.0f - t) * s.z + t * e.z});
}
// v less its part along a.
xkV3 Across(const xkV3& v, const xkV3& a, float aa) { return AddScaled(v, a, -xk_V3_Dot(v, a) / aa); }

// The normal in the moving body's frame at its start pose.
xkV3 IntoMoving(const xkSweepBodies& bodies, const xkV3& world) {
  xkV3 out;
  xk_M34_InverseRotateVector(&out, world, bodies.moving->dynamicsMatrix);
  return out;
}

// Real roots of a t^2 + b t + c, lower first; false when none.
bool Roots(float a, float b, float c, float* lo, float* hi) {
  float r1, r2;
  if (!xk_SolveQuadratic(&r1, &r2, a, b, c)) return false;
  *lo = r1 < r2 ? r1 : r2;
  *hi = r1 < r2 ? r2 : r1;
  return true;
}

}  // namespace

// direction is in the body's frame; it is turned by the start and end poses separately and the two
// results are mixed at t. With no body it is already a world direction.
xkV3 xk_Phys_NormalAt(const xkDynObject* body, const xkV3& direction, float t) {
  if (!body) return Unit(direction);
  xkV3 s, e;
  xk_M34_RotateVector(&s, direction, body->dynamicsMatrix);
  xk_M34_RotateVector(&e, direction, body->step.workingMatrix);
  return Blend(s, e, t);
}

xkV3 xk_Phys_NormalInto(const xkDynObject* body, const xkV3& direction, float t) {
  xkV3 s, e;
  xk_M34_InverseRotateVector(&s, direction, body->dynamicsMatrix);
  xk_M34_InverseRotateVector(&e, direction, body->step.workingMatrix);
  return Blend(s, e, t);
}

// Goes through world space using both start poses; a null body on either side means that side is
// the world, and its transform is skipped.
xkV3 xk_Phys_CarryStart(const xkDynObject* from, const xkDynObject* to, const xkV3& point) {
  xkV3 world = point, out;
  if (from) xk_M34_TransformPoint(&world, point, from->dynamicsMatrix);
  if (!to) return world;
  xk_M34_InverseTransformPoint(&out, world, to->dynamicsMatrix);
  return out;
}

bool xk_Sphere_RestingContact(const xkV3& end, const xkV3& centre, float radius, xkV3* normal) {
  const float d2 = xk_V3_DistanceSquared(centre, end);
  const float outer = radius + XK_SWEEP_MARGIN;
  // Both bounds are strict, so an end at or inside the radius is not resting, and normal stays
  // unwritten on false.
  if (!(d2 > radius * radius && d2 < outer * outer)) return false;
  *normal = Unit(Sub(centre, end));
  return true;
}

float xk_Phys_SweepSphereSphere(const xkV3& start, const xkV3& end, const xkV3& centre, float radius, xkV3* normal) {
  const xkV3 m = Sub(end, start);
  const float mm = xk_V3_LengthSquared(m);
  if (mm >= XK_SWEEP_TINY) {
    const xkV3 a = Sub(start, centre);
    // e is the fraction of closest approach, not clamped to the step, and f the squared distance
    // there. Moving from x = -3 to x = 1 past a centre at 0 with radius 1, e is 12 / 16 = 0.75, f
    // is 0, and the hit is 0.75 - sqrt(1 / 16) = 0.5, where x is -1.
    const float e = -xk_V3_Dot(m, a) / mm;
    const float f = xk_V3_LengthSquared(a) - mm * e * e;
    const float outer = radius + XK_SWEEP_MARGIN;
    if (f > outer * outer) return XK_SWEEP_NONE;
    if (f <= radius * radius) {
      const float t = e - std::sqrt((radius * radius - f) / mm);
      if (t >= 0.0f && t <= 1.0f) {
        *normal = Unit(Sub(centre, AddScaled(start, m, t)));
        return t;
      }
    }
  }
  return xk_Sphere_RestingContact(end, centre, radius, normal) ? 1.0f : XK_SWEEP_NONE;
}

// Sweeps a sphere centre, given in the fixed body's frame, against the segment from q to q + a
// with the two radii summed. Returns 1 with the record filled, 0 for a miss, or an end code, with
// the record untouched, when an end of the segment is what matters.
int xk_Phys_SweepSphereSegment(const xkSweepBodies& bodies, const xkV3& start, const xkV3& motion, const xkV3& q,
                               const xkV3& a, float segmentRadius, float sphereRadius, xkSweepRecord* record) {
  const float r = segmentRadius + sphereRadius;
  const float aa = xk_V3_LengthSquared(a);
  const xkV3 w0 = Sub(start, q);
  xkV3 c;
  xk_V3_Cross(&c, motion, a);
  const float cc = xk_V3_LengthSquared(c);
  // Motion parallel to the segment keeps its distance from the axis and a tiny segment has no
  // side, so an end is picked by the start's side of q.
  if (cc < XK_SWEEP_TINY_CROSS || aa < XK_SWEEP_TINY) return xk_V3_Dot(w0, a) > 0.0f ? XK_SWEEP_SECOND_END : XK_SWEEP_FIRST_END;
  const float gap = xk_V3_Dot(c, Sub(q, start));
  if (gap * gap > cc * (r + XK_SWEEP_MARGIN) * (r + XK_SWEEP_MARGIN)) return 0;
  const xkV3 wp = Across(w0, a, aa), mp = Across(motion, a, aa);
  const float qa = xk_V3_LengthSquared(mp), qb = 2.0f * xk_V3_Dot(wp, mp), qc = xk_V3_LengthSquared(wp) - r * r;
  // The start is already within r of the axis, so there is no entry to find; the nearer half picks
  // the end.
  if (qc < 0.0f) return xk_V3_Dot(w0, a) / aa > 0.5f ? XK_SWEEP_SECOND_END : XK_SWEEP_FIRST_END;
  auto along = [&](float t) { return xk_V3_Dot(AddScaled(w0, motion, t), a) / aa; };
  int result = 0;
  float hit = -1.0f;
  float lo, hi;
  // lo is the entry. With q = (-1, 0, 0), a = (2, 0, 0), r = 1, start (0, 2, 0) and motion (0, -2,
  // 0) the coefficients are 4, -8 and 3, the roots 0.5 and 1.5, and along(0.5) is 0.5, a hit on
  // the side.
  if (Roots(qa, qb, qc, &lo, &hi) && lo >= 0.0f && lo <= 1.0f) {
    const float x = along(lo);
    if (x > 1.0f) result = XK_SWEEP_SECOND_END;
    else if (x < 0.0f) result = XK_SWEEP_FIRST_END;
    else hit = lo;
  }
  if (hit < 0.0f) {
    // The quadratic at t = 1 is the squared end distance less r squared. An end in the thin shell
    // beside the segment becomes a hit at 1, overriding an end code found above.
    const float atEnd = qa + qb + qc;
    const float x = along(1.0f);
    if (!(atEnd >= 0.0f && atEnd <= 2.0f * r * XK_SWEEP_MARGIN && x >= 0.0f && x <= 1.0f)) return result;
    hit = 1.0f;
  }
  const xkV3 centre = AddScaled(start, motion, hit);
  const xkV3 onSegment = AddScaled(q, a, along(hit));
  const xkV3 away = Sub(centre, onSegment);
  record->fraction = hit;
  record->pointFixed = AddScaled(onSegment, Unit(away), segmentRadius);
  record->normal = xk_Phys_NormalAt(bodies.fixed, away, hit);
  record->bodyNormal = IntoMoving(bodies, record->normal);
  record->pointMoving = AddScaled(xk_Phys_CarryStart(bodies.fixed, bodies.moving, start), record->bodyNormal, -sphereRadius);
  return 1;
}

// The radius grows over the step, from radius at 0 to radius plus XK_SWEEP_MARGIN at 1, so coming
// close near the end is caught by the same quadratic. There are no end codes here; a crossing past
// either end returns 0.
int xk_Phys_SweepPointSegment(const xkSweepBodies& bodies, const xkV3& start, const xkV3& motion, const xkV3& q,
                              const xkV3& a, float radius, xkSweepRecord* record) {
  const float aa = xk_V3_LengthSquared(a);
  xkV3 c;
  xk_V3_Cross(&c, motion, a);
  const float cc = xk_V3_LengthSquared(c);
  if (cc < XK_SWEEP_TINY || aa < XK_SWEEP_TINY) return 0;
  const float gap = xk_V3_Dot(c, Sub(q, start));
  if (gap * gap > cc * (radius + XK_SWEEP_MARGIN) * (radius + XK_SWEEP_MARGIN)) return 0;
  const xkV3 w0 = Sub(start, q);
  const xkV3 wp = Across(w0, a, aa), mp = Across(motion, a, aa);
  const float qc = xk_V3_LengthSquared(wp) - radius * radius;
  float lo, hi;
  // Solves |wp + t mp| = radius + t * XK_SWEEP_MARGIN with both sides squared, which brings the
  // margin into the first two coefficients.
  if (!Roots(xk_V3_LengthSquared(mp) - kGrowthSq, 2.0f * xk_V3_Dot(wp, mp) - 2.0f * radius * XK_SWEEP_MARGIN, qc, &lo,
             &hi))
    return 0;
  if (qc < 0.0f && lo == hi) return 0;
  // From outside the earlier crossing counts. From inside, with a positive t squared term, the
  // roots have opposite signs and the later one lies ahead.
  const float t = qc < 0.0f ? hi : lo;
  if (t < 0.0f || t > 1.0f) return 0;
  const float x = xk_V3_Dot(AddScaled(w0, motion, t), a) / aa;
  if (x < 0.0f || x > 1.0f) return 0;
  const xkV3 at = AddScaled(start, motion, t);
  const xkV3 onEdge = AddScaled(q, a, x);
  const xkV3 away = Sub(at, onEdge);
  record->fraction = t;
  record->pointFixed = onEdge;
  record->normal = xk_Phys_NormalAt(bodies.fixed, away, t);
  record->bodyNormal = IntoMoving(bodies, record->normal);
  record->pointMoving = xk_Phys_CarryStart(bodies.fixed, bodies.moving, AddScaled(at, Unit(away), -radius));
  return 1;
}

// end, v0 and v1 are in world space. The contact is placed at the end pose, hence workingMatrix
// here where the swept hits use the start pose.
bool xk_Phys_SegmentRestingContact(xkDynObject* body, const xkV3& end, const xkV3& v0, const xkV3& v1,
                                   float radius, xkSweepRecord* record) {
  const xkV3 a = Sub(v1, v0);
  const float aa = xk_V3_LengthSquared(a);
  if (aa < XK_SWEEP_TINY) return false;
  const float x = xk_V3_Dot(Sub(end, v0), a) / aa;
  if (x < 0.0f || x > 1.0f) return false;
  const xkV3 on = AddScaled(v0, a, x);
  const float d2 = xk_V3_DistanceSquared(end, on);
  // The upper bound is (radius + margin) squared less the margin squared, so the shell is empty
  // for a radius of zero.
  if (!(d2 >= radius * radius && d2 < radius * radius + 2.0f * radius * XK_SWEEP_MARGIN)) return false;
  record->fraction = XK_FRACTION_RESTING;
  record->normal = Unit(Sub(end, on));
  record->pointFixed = on;
  xk_M34_InverseRotateVector(&record->bodyNormal, record->normal, body->step.workingMatrix);
  xk_M34_InverseTransformPoint(&record->pointMoving, on, body->step.workingMatrix);
  return true;
}

int xk_Phys_SweepSphereEdge(xkDynObject* body, const xkV3& start, const xkV3& motion, const xkV3& v0,
                            const xkV3& v1, float radius, xkSweepRecord* record) {
  const xkV3 end = AddScaled(start, motion, 1.0f);
  const xkV3 a = Sub(v1, v0);
  const float aa = xk_V3_LengthSquared(a);
  if (aa < XK_SWEEP_TINY) return 0;
  auto rest = [&]() { return xk_Phys_SegmentRestingContact(body, end, v0, v1, radius, record) ? 1 : 0; };
  const xkV3 w0 = Sub(start, v0);
  const xkV3 wp = Across(w0, a, aa), mp = Across(motion, a, aa);
  const float mm = xk_V3_LengthSquared(mp);
  if (mm < 1e-6f) return rest();
  const float wm = xk_V3_Dot(wp, mp);
  // Squared least distance from the path to the edge's line. A start 2 above the edge, a motion of
  // 2 straight down and radius 1 give closest = 4 - 16 / 4 = 0 and t = 1 - sqrt(1 / 4) = 0.5.
  const float closest = xk_V3_LengthSquared(wp) - wm * wm / mm;
  const float r2 = radius * radius;
  if (closest > r2 + 2.0f * radius * XK_SWEEP_MARGIN) return 0;
  if (closest > r2) return rest();
  const float t = -wm / mm - std::sqrt((r2 - closest) / mm);
  if (t < 0.0f || t > 1.0f) return rest();
  const float x = xk_V3_Dot(AddScaled(w0, motion, t), a) / aa;
  const xkSweepBodies bodies = {nullptr, body};
  // The crossing lies past an end of the edge, so that corner is tried as a sphere of the same
  // radius.
  if (x < 0.0f || x > 1.0f) {
    const xkV3& corner = x < 0.0f ? v0 : v1;
    xkV3 towards;
    const float f = xk_Phys_SweepSphereSphere(start, end, corner, radius, &towards);
    if (!(f <= 1.0f)) return rest();
    xk_Phys_FillPointContact(bodies, AddScaled(start, motion, f), corner, record);
    record->fraction = f;
    return 1;
  }
  const xkV3 centre = AddScaled(start, motion, t);
  const xkV3 on = AddScaled(v0, a, x);
  record->fraction = t;
  record->pointFixed = on;
  record->normal = Unit(Sub(centre, on));
  record->bodyNormal = IntoMoving(bodies, record->normal);
  record->pointMoving = xk_Phys_CarryStart(nullptr, body, AddScaled(start, record->normal, -radius));
  return 1;
}

bool xk_Phys_SpherePointRest(const xkV3& end, const xkV3& point, float radius) {
  const float d2 = xk_V3_DistanceSquared(end, point);
  return d2 >= radius * radius && d2 <= radius * radius + radius * XK_SWEEP_MARGIN;
}

// With a fixed body, record->fraction has to be set before the call, as it picks the mix of poses
// for the normal; a fraction above 1 counts as the end of the step.
void xk_Phys_FillPointContact(const xkSweepBodies& bodies, const xkV3& contact, const xkV3& fixedPoint,
                              xkSweepRecord* record) {
  const xkV3 away = Sub(contact, fixedPoint);
  record->normal = xk_Phys_NormalAt(bodies.fixed, away, record->fraction <= 1.0f ? record->fraction : 1.0f);
  record->bodyNormal = IntoMoving(bodies, record->normal);
  record->pointFixed = fixedPoint;
  record->pointMoving = xk_Phys_CarryStart(bodies.fixed, bodies.moving, contact);
}

bool xk_Phys_SweepSpherePointContact(const xkSweepBodies& bodies, const xkV3& start, const xkV3& motion,
                                     const xkV3& point, float radius, xkSweepRecord* record) {
  const float r2 = radius * radius;
  const float d2 = xk_V3_DistanceSquared(start, point);
  float t;
  // A start already in the shell is a contact at 0 with no sweep; a start inside the radius gives
  // none.
  if (d2 >= r2 && d2 < r2 + radius * XK_SWEEP_MARGIN) {
    t = 0.0f;
  } else if (d2 < r2) {
    return false;
  } else {
    xkV3 contact, normal;
    float f = XK_SWEEP_NONE;
    if (xk_Phys_SweepSpherePoint(start, motion, point, radius, &contact, &normal, &f)) {
      t = f;
    } else {
      const xkV3 end = AddScaled(start, motion, 1.0f);
      if (!xk_Phys_SpherePointRest(end, point, radius)) return false;
      t = XK_FRACTION_RESTING;
    }
  }
  // Set before the fill, which reads it.
  record->fraction = t;
  xk_Phys_FillPointContact(bodies, AddScaled(start, motion, t <= 1.0f ? t : 1.0f), point, record);
  return true;
}

int xk_Phys_AddVertexContact(const xkSweepBodies& bodies, const xkSweepRecord& record, xkConstraintRow* list,
                             int count) {
  return xk_Phys_AddSweptContact(bodies, record, list, count, bodies.fixed ? 5 : 4);
}

int xk_Phys_AddSweptContact(const xkSweepBodies& bodies, const xkSweepRecord& record, xkConstraintRow* list, int count,
                            int32_t kind) {
  // The world call takes the normal in the moving body's frame, the two-body call takes it in
  // world space.
  if (!bodies.fixed)
    return xk_PhysWorld_AddContact(list, record.fraction, record.pointMoving, record.bodyNormal, count, bodies.moving,
                                   kind, xk_PhysWorld_ContactSource().cornerFace, &record.pointFixed);
  return xk_PhysObject_AddContact(list, record.fraction, record.pointMoving, record.pointFixed, record.normal, count,
                                  bodies.moving, bodies.fixed, kind);
}

}  // namespace XK
