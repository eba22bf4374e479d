/*
 * Sweeps a sphere from start to end against boxes, polyhedra, rounded polyhedra, edges and
 * corners. Most tests shrink the sphere to its centre and grow the obstacle by the radius, so the
 * sweep becomes a segment test. A face hit counts only if the contact point also lies within the
 * other faces; the box and polyhedron sweeps report faces alone, while the rounded sweep goes on
 * to edges. The edge sweep hands over to the corner test beyond the edge's ends, and to a resting
 * test at the end position when the sweep itself finds nothing.
 */
#include <cmath>

#include "engine/maths/queries.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/collision/narrow_sweeps.h"

namespace XK {

namespace {

// Tolerances for InsideOtherFaces are negative, so a point slightly outside still passes: one
// 0.005 beyond a neighbouring face passes kInsideOther but fails kOnPlane.
constexpr float kInsideOther = -0.01f;
constexpr float kOnPlane = -0.0001f;
constexpr float kBackOff = 0.99999f;

float Axis(const xkV3& v, int axis) { return (&v.x)[axis]; }
float& Axis(xkV3& v, int axis) { return (&v.x)[axis]; }

void PointAt(xkV3* point, const xkV3& start, const xkV3& motion, float t) { xk_V3_AddScaledInto(point, start, motion, t); }

// Whether the point lies behind every face but `skip`, within `tolerance`.
bool InsideOtherFaces(const xkPlane* planes, int count, int skip, const xkV3& p, float tolerance) {
  for (int k = 0; k < count; ++k) {
    if (k != skip && planes[k].d - xk_V3_Dot(planes[k].n, p) < tolerance) return false;
  }
  return true;
}

}  // namespace

// Tries the six faces in the order minimum x, maximum x, minimum y and so on, and the first that
// qualifies ends the search. Returns 1 for a hit, 0 for none and -1 when the centre starts
// strictly inside the bare box. A path that meets only an edge or corner gives 0.
int xk_AlignedBox_SweepSphere(xkV3* point, float radius, const xkBox& box, const xkV3& start, const xkV3& end,
                              xkV3* normal, float* fraction) {
  const float reach = radius + XK_SWEEP_MARGIN;
  bool startNear = true;
  for (int axis = 0; axis < 3; ++axis) {
    const float s = Axis(start, axis), e = Axis(end, axis);
    // Both ends beyond the same side by more than the reach means that no part of the path can
    // touch the box.
    if (s > Axis(box.max, axis) + reach && e > Axis(box.max, axis) + reach) return 0;
    if (s < Axis(box.min, axis) - reach && e < Axis(box.min, axis) - reach) return 0;
    if (s > Axis(box.max, axis) + reach || s < Axis(box.min, axis) - reach) startNear = false;
  }
  if (startNear && start.x > box.min.x && start.x < box.max.x && start.y > box.min.y && start.y < box.max.y &&
      start.z > box.min.z && start.z < box.max.z)
    return -1;
  for (int face = 0; face < 6; ++face) {
    const int axis = face >> 1;
    const bool minimum = (face & 1) == 0;
    const float s = Axis(start, axis), e = Axis(end, axis);
    const float plane = minimum ? Axis(box.min, axis) - radius : Axis(box.max, axis) + radius;
    // The centre must start beyond the grown plane and end past it, or short of it by less than
    // the margin.
    const bool reaches = minimum ? (s < plane && e > plane - XK_SWEEP_MARGIN) : (s > plane && e < plane + XK_SWEEP_MARGIN);
    if (!reaches) continue;
    const bool crossed = minimum ? e >= plane : e <= plane;
    xkV3 p = end;
    float t = 1.0f;
    if (crossed) {
      // With the face at x = 0, radius 1 and a centre going from -3 to 1, the grown plane is at -1
      // and t = 2 / 4 = 0.5. Adding the radius then puts the point on the face at x = 0.
      t = (plane - s) / (e - s);
      xkV3 motion;
      xk_V3_SubtractInto(&motion, end, start);
      PointAt(&p, start, motion, t);
      Axis(p, axis) += minimum ? radius : -radius;
    }
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    if (Axis(p, u) < Axis(box.min, u) || Axis(p, u) > Axis(box.max, u) || Axis(p, v) < Axis(box.min, v) ||
        Axis(p, v) > Axis(box.max, v))
      continue;
    *point = p;
    *fraction = t;
    *normal = {};
    Axis(*normal, axis) = minimum ? 1.0f : -1.0f;
    return 1;
  }
  return 0;
}

// Returns the fraction of the first face that qualifies, or XK_SWEEP_NONE. The normal points into
// the form; point and normal are written only on a hit.
float xk_Polyhedron_SweepSphere(xkV3* point, const xkPlane* planes, int planeCount, float radius, const xkV3& start,
                                const xkV3& end, xkV3* normal) {
  for (int i = 0; i < planeCount; ++i) {
    const float aS = radius + planes[i].d - xk_V3_Dot(planes[i].n, start);
    const float aE = radius + planes[i].d - xk_V3_Dot(planes[i].n, end);
    // This plane keeps the whole path more than the margin away from the form, so no other face
    // can be met.
    if (aS < -XK_SWEEP_MARGIN && aE < -XK_SWEEP_MARGIN) return XK_SWEEP_NONE;
  }
  xkV3 motion;
  xk_V3_SubtractInto(&motion, end, start);
  for (int i = 0; i < planeCount; ++i) {
    const xkPlane& plane = planes[i];
    const float aS = radius + plane.d - xk_V3_Dot(plane.n, start);
    const float aE = radius + plane.d - xk_V3_Dot(plane.n, end);
    if (!(aE > -XK_SWEEP_MARGIN && aS < 0.0f)) continue;
    // aS and aE are depths behind the grown plane. For radius 1 and centre heights 4 and 0 they
    // are -3 and 1, so f = 3 / 4, where the height is 1. An end just short of the plane counts as
    // met at 1. The divisor is positive because aS is negative and aE is not.
    const float f = aE < 0.0f ? 1.0f : -aS / (aE - aS);
    xkV3 p;
    PointAt(&p, start, motion, f);
    xk_V3_AddScaled(&p, plane.n, -radius);
    if (!InsideOtherFaces(planes, planeCount, i, p, kInsideOther)) continue;
    *point = p;
    xk_V3_NegateInto(normal, plane.n);
    return f;
  }
  return XK_SWEEP_NONE;
}

// Clips the centre's path against the faces grown by both radii, then tries the face entered and,
// if the contact lies off that face, the edges. Returns the face index plus one, XK_ROUNDED_EDGE,
// XK_ROUNDED_DEEP_INSIDE or 0. Unlike the box and polyhedron sweeps, a face hit gives the outward
// normal. The outcodes may be null.
int xk_Phys_SweepRoundedForm(const xkV3& end, xkV3* point, float vertexRadius, float formRadius, const xkV3& start,
                             const xkPolyhedron& form, xkV3* normal, float* fraction, bool reportInside,
                             const uint8_t* outcodes) {
  const float grown = vertexRadius + formRadius;
  xkV3 motion;
  xk_V3_SubtractInto(&motion, end, start);
  *fraction = XK_SWEEP_EMPTY;
  float exit = 1.0f, entry = 0.0f;
  int entryFace = -1;
  bool insideGrown = true, insideBare = true;
  for (int i = 0; i < form.faceCount; ++i) {
    const xkPlane& plane = form.planes[i];
    const float w = xk_V3_Dot(plane.n, motion);
    // c is the start's depth behind the grown plane, and c - grown its depth behind the bare one.
    // At time t the grown depth is c - w t, which puts the crossing at c / w.
    const float c = plane.d - (xk_V3_Dot(plane.n, start) - grown);
    if (c < 0.0f) insideGrown = false;
    if (c - grown < 0.0f) insideBare = false;
    if (w > 0.0f) {
      if (w * exit >= c) {
        if (c < 0.0f) return 0;
        exit = c / w;
      }
    } else if (w < 0.0f) {
      const float t = c / w;
      if (t >= entry) {
        entry = t;
        entryFace = i;
        // c - w is the depth at the end. An entry past 1 is kept when the end stops within the
        // margin of the plane, so a near touch can still be reported.
        if (entry > 1.0f && c - w < -XK_SWEEP_MARGIN) return 0;
      }
    } else if (c < 0.0f) {
      return 0;
    }
  }
  if (entry > exit && entry <= 1.0f) return 0;
  int result = 0;
  bool testEdges = false;
  if (insideGrown) {
    result = insideBare ? XK_ROUNDED_DEEP_INSIDE : 0;
    // With reportInside false, a start within the grown form gives 0 however deep it is.
    if (!reportInside) return 0;
    testEdges = true;
  } else {
    if (entryFace < 0) return 0;
    const xkPlane& plane = form.planes[entryFace];
    xkV3 p;
    if (entry > 1.0f) {
      xk_V3_AddScaledInto(&p, end, plane.n, plane.d - xk_V3_Dot(plane.n, end));
    } else {
      PointAt(&p, start, motion, entry);
      // Moving back by slightly less than the full radius leaves the point a hair outside the bare
      // plane.
      xk_V3_AddScaled(&p, plane.n, -kBackOff * grown);
    }
    // Growing the planes also pushes out sharp corners that the rounded form does not have. A
    // point beyond a neighbouring face is in such a corner, so the edges must decide.
    if (InsideOtherFaces(form.planes, form.faceCount, entryFace, p, kOnPlane)) {
      xk_V3_AddScaledInto(point, p, plane.n, formRadius);
      *normal = plane.n;
      *fraction = entry;
      return entryFace + 1;
    }
    testEdges = true;
    if (reportInside) {
      const float w = xk_V3_Dot(plane.n, motion);
      const float crossing = (plane.d - xk_V3_Dot(plane.n, start)) / w;
      if (crossing <= 1.0f && crossing < exit) {
        PointAt(point, start, motion, entry);
        *normal = plane.n;
        *fraction = crossing;
        return entryFace + 1;
      }
    }
  }
  if (!testEdges) return result;
  for (int e = 0; e < form.edgeCount; ++e) {
    const xkPolyEdge& edge = form.edges[e];
    // A bit shared by both ends' outcodes rules the edge out without a cast.
    if (outcodes && (outcodes[edge.a] & outcodes[edge.b])) continue;
    xkV3 p, n;
    float t = *fraction;
    if (xk_Capsule_CastSegment(&p, motion, &n, start, form.vertices[edge.a], form.vertices[edge.b], grown, &t) != XK_CAST_HIT ||
        t > *fraction)
      continue;
    xk_V3_AddScaledInto(point, p, n, -formRadius);
    *normal = n;
    *fraction = t;
    // The first edge hit within the limit is returned; later edges are not searched for an earlier
    // hit.
    return XK_ROUNDED_EDGE;
  }
  return result;
}

// Treats the corner as a sphere of the given radius and finds where the centre enters it. A
// negligible motion gives false. The normal points from the sphere's centre to the corner.
bool xk_Phys_SweepSpherePoint(const xkV3& start, const xkV3& motion, const xkV3& corner, float radius, xkV3* point,
                              xkV3* normal, float* fraction) {
  xkV3 a;
  xk_V3_SubtractInto(&a, start, corner);
  const float mm = xk_V3_LengthSquared(motion);
  if (mm < XK_SWEEP_TINY) return false;
  const float b = xk_V3_Dot(a, motion);
  const float disc = b * b - mm * (xk_V3_LengthSquared(a) - radius * radius);
  if (disc < 0.0f) return false;
  const float t = (-b - std::sqrt(disc)) / mm;
  if (t < 0.0f || t > 1.0f) return false;
  xkV3 centre;
  PointAt(&centre, start, motion, t);
  xk_V3_SubtractInto(normal, corner, centre);
  xk_V3_Normalise(normal);
  *point = corner;
  *fraction = t;
  return true;
}

// Accepts only a narrow gap between sphere and edge at the end position. An overlap gives false,
// as does a distance of exactly the radius.
bool xk_Phys_SphereEdgeRest(const xkV3& end, const xkV3& v0, const xkV3& v1, float radius, xkV3* point, xkV3* normal,
                            float* fraction) {
  xkV3 on;
  xk_Segment_ClosestPoint(&on, end, v0, v1);
  const float d2 = xk_V3_DistanceSquared(on, end);
  const float r2 = radius * radius;
  if (!(d2 > r2 && d2 < r2 + 2.0f * radius * XK_SWEEP_MARGIN)) return false;
  xk_V3_SubtractInto(normal, on, end);
  xk_V3_Normalise(normal);
  *point = on;
  *fraction = 1.0f;
  return true;
}

// Sweeps the sphere against the edge from v0 to v1, returning the fraction or XK_SWEEP_NONE. A
// negative mark0 or mark1 turns off the swept test for that end's corner.
float xk_Phys_SweepSphereForm(const xkV3& start, const xkV3& v0, const xkV3& v1, const xkV3& end, float radius,
                              xkV3* point, xkV3* normal, int mark0, int mark1) {
  float fraction = XK_SWEEP_NONE;
  auto rest = [&]() {
    return xk_Phys_SphereEdgeRest(end, v0, v1, radius, point, normal, &fraction) ? fraction : XK_SWEEP_NONE;
  };
  xkV3 edge, motion, offset;
  xk_V3_SubtractInto(&edge, v1, v0);
  xk_V3_SubtractInto(&motion, end, start);
  xk_V3_SubtractInto(&offset, start, v0);
  const float ee = xk_V3_LengthSquared(edge);
  if (ee < XK_SWEEP_TINY) return rest();
  // Removing the part along the edge from motion and offset leaves a flat problem: a point moving
  // towards a circle. An offset of 3, a motion of 4 straight at the edge and radius 1 give t = 12
  // / 16 - 1 / 4 = 0.5.
  xkV3 mp = motion, wp = offset;
  xk_V3_AddScaled(&mp, edge, -xk_V3_Dot(motion, edge) / ee);
  xk_V3_AddScaled(&wp, edge, -xk_V3_Dot(offset, edge) / ee);
  const float mm = xk_V3_LengthSquared(mp);
  // Motion along the edge does not change the distance to its line, and dividing by mm would fail,
  // so only the resting test is left.
  if (mm < XK_SWEEP_TINY) return rest();
  const float wm = xk_V3_Dot(wp, mp);
  const float closest = xk_V3_LengthSquared(wp) - wm * wm / mm;
  const float r2 = radius * radius;
  if (closest > r2 + 2.0f * radius * XK_SWEEP_MARGIN) return XK_SWEEP_NONE;
  if (closest > r2) return rest();
  const float t = -wm / mm - std::sqrt((r2 - closest) / mm);
  xkV3 centre;
  PointAt(&centre, start, motion, t);
  xkV3 rel;
  xk_V3_SubtractInto(&rel, centre, v0);
  const float z = xk_V3_Dot(rel, edge) / ee;
  // z is the contact's place along the edge, 0 at v0 and 1 at v1. This comes before the range
  // check on t because t belongs to the endless line, and the corner is met at a time of its own.
  if (z < 0.0f || z > 1.0f) {
    const bool first = z < 0.0f;
    if ((first ? mark0 : mark1) >= 0 &&
        xk_Phys_SweepSpherePoint(start, motion, first ? v0 : v1, radius, point, normal, &fraction))
      return fraction;
    return rest();
  }
  if (t < 0.0f || t > 1.0f) return rest();
  xk_V3_AddScaledInto(point, v0, edge, z);
  xk_V3_SubtractInto(normal, *point, centre);
  xk_V3_Normalise(normal);
  return t;
}

}  // namespace XK
