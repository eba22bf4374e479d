/*
 * Computes the fraction of a motion at which a point or edge first meets a plane, box, convex
 * solid or another edge. The impact routines work out a candidate fraction and pass it to Earlier,
 * the one place that writes *t, so calls sharing one *t end on the smallest fraction whatever
 * their order. The two helpers at the end query a polyhedron's edges and flip a plane.
 */
#include "engine/maths/time_of_impact.h"

#include "engine/maths/scalar.h"
#include "engine/maths/vector.h"

#include <cmath>
#include <limits>
#include <utility>

namespace XK {

namespace {

constexpr float kTiny = 1e-12f;

// Keeps `s` when it is an impact in [0, *t).
bool Earlier(float s, float* t) {
  // Written as a negated test so that a NaN fraction, which fails both comparisons, is refused
  // too.
  if (!(s >= 0.0f && s < *t)) return false;
  *t = s;
  return true;
}

}  // namespace

bool xk_TOI_PointPlane(const xkPlane& plane, float offset, const xkV3& p, const xkV3& motion, float* t) {
  const float distance = xk_V3_Dot(plane.n, p) - plane.d - offset;
  const float speed = xk_V3_Dot(plane.n, motion);
  // Refusing speed >= 0 also keeps the division off zero. A distance of 3 closing at speed -6
  // gives 0.5.
  if (distance < 0.0f || speed >= 0.0f) return false;
  return Earlier(distance / -speed, t);
}

bool xk_TOI_VerticesPlane(const xkPlane& plane, float offset, const xkV3* vertices, int count, const xkV3& motion,
                          float* t) {
  bool hit = false;
  // The call stands before `|| hit`; the other way round, the first hit would skip the remaining
  // vertices.
  for (int i = 0; i < count; ++i) hit = xk_TOI_PointPlane(plane, offset, vertices[i], motion, t) || hit;
  return hit;
}

bool xk_TOI_PointBox(const xkBox& box, const xkV3& p, const xkV3& motion, float* t) {
  const float from[3] = {p.x, p.y, p.z}, by[3] = {motion.x, motion.y, motion.z};
  const float low[3] = {box.min.x, box.min.y, box.min.z}, high[3] = {box.max.x, box.max.y, box.max.z};
  float enter = -std::numeric_limits<float>::infinity(), leave = std::numeric_limits<float>::infinity();
  for (int axis = 0; axis < 3; ++axis) {
    // Motion parallel to this slab: dividing would give infinities or NaN, and the point stays
    // inside or outside it throughout.
    if (by[axis] == 0.0f) {
      if (from[axis] < low[axis] || from[axis] > high[axis]) return false;
      continue;
    }
    float s0 = (low[axis] - from[axis]) / by[axis], s1 = (high[axis] - from[axis]) / by[axis];
    // Moving in the negative direction reaches the high face first.
    if (s0 > s1) std::swap(s0, s1);
    enter = std::fmax(enter, s0);
    leave = std::fmin(leave, s1);
  }
  // enter is -infinity without motion and negative for a start strictly inside; Earlier refuses
  // both.
  return enter <= leave && Earlier(enter, t);
}

bool xk_TOI_PointPolyhedron(const xkPolyhedron& poly, const xkV3& p, const xkV3& motion, float* t) {
  float enter = -std::numeric_limits<float>::infinity(), leave = std::numeric_limits<float>::infinity();
  for (int i = 0; i < poly.faceCount; ++i) {
    const xkPlane& plane = poly.planes[i];
    const float distance = xk_V3_Dot(plane.n, p) - plane.d;
    const float speed = xk_V3_Dot(plane.n, motion);
    if (speed == 0.0f) {
      if (distance > 0.0f) return false;
      continue;
    }
    const float s = -distance / speed;
    // Faces being approached bound the entry from below, faces being left bound the exit from
    // above.
    if (speed < 0.0f) enter = std::fmax(enter, s);
    else leave = std::fmin(leave, s);
  }
  return poly.faceCount > 0 && enter <= leave && Earlier(enter, t);
}

bool xk_TOI_Edges(const xkV3& a0, const xkV3& a1, const xkV3& b0, const xkV3& b1, const xkV3& motion, float* t) {
  xkV3 da, db, n, gap;
  xk_V3_SubtractInto(&da, a1, a0);
  xk_V3_SubtractInto(&db, b1, b0);
  xk_V3_Cross(&n, da, db);
  const float along = xk_V3_Dot(n, motion);
  if (xk_V3_LengthSquared(n) < kTiny || std::fabs(along) < kTiny) return false;
  // The lines meet when a0 + s*motion lies in the plane through b0 spanned by both edges.
  xk_V3_SubtractInto(&gap, b0, a0);
  const float s = xk_V3_Dot(n, gap) / along;
  // Checked before the 2x2 solve to skip its cost; *t is written only once both edge parameters
  // pass.
  if (!(s >= 0.0f && s < *t)) return false;
  xk_V3_AddScaled(&gap, motion, -s);
  // gap = u*da - v*db at the meeting point.
  float u = 0.0f, v = 0.0f;
  if (!xk_Solve2x2(xk_V3_Dot(da, da), -xk_V3_Dot(da, db), xk_V3_Dot(da, gap), xk_V3_Dot(da, db),
                   -xk_V3_Dot(db, db), xk_V3_Dot(db, gap), &u, &v)) {
    return false;
  }
  return u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f && Earlier(s, t);
}

bool xk_Polyhedron_EdgeUsesVertex(const xkPolyhedron& poly, int vertex) {
  for (int i = 0; i < poly.edgeCount; ++i) {
    if (poly.edges[i].a == vertex || poly.edges[i].b == vertex) return true;
  }
  return false;
}

// Negating n and d together keeps the same set of points and swaps front and back. With n.(p + q)
// exactly 0 the plane is left alone.
void xk_Plane_OrientTowards(xkPlane* plane, const xkV3& p, const xkV3& q) {
  xkV3 sum;
  xk_V3_AddInto(&sum, p, q);
  if (xk_V3_Dot(plane->n, sum) >= 0.0f) return;
  xk_V3_Negate(&plane->n);
  plane->d = -plane->d;
}

}  // namespace XK
