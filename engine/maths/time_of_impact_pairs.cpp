// Time of impact between pairs of forms, built on the point, plane and edge routines.

#include "engine/maths/matrix.h"
#include "engine/maths/scalar.h"
#include "engine/maths/time_of_impact.h"
#include "engine/maths/vector.h"

#include <cmath>

namespace XK {

namespace {

constexpr float kTiny = 1e-12f;

// Repeats the file-local helper of the same name in time_of_impact.cpp; the two must keep the same
// acceptance rule.
bool Earlier(float s, float* t) {
  if (!(s >= 0.0f && s < *t)) return false;
  *t = s;
  return true;
}

// An oriented box as a polyhedron: 8 corners, 12 edges and 6 outward planes.
struct BoxPolyhedron {
  xkV3 corners[8];
  xkPolyEdge edges[12];
  xkPlane planes[6];
  xkPolyhedron poly{};

  // Needs unit rows in frame, since the plane distances add the half extents directly to a dot
  // product with the row. poly points into this object's own arrays, so it is usable only while
  // the object lives, and a copy's poly would still point at the original.
  BoxPolyhedron(const xkM34& frame, const xkV3& half) {
    for (int i = 0; i < 8; ++i) {
      // Bits 0, 1 and 2 of the corner number pick the positive side in x, y and z: corner 5 is
      // (+x, -y, +z).
      const xkV3 local = {(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
      xk_M34_TransformPoint(&corners[i], local, frame);
    }
    int edge = 0;
    for (int i = 0; i < 8; ++i) {
      for (int bit = 1; bit < 8; bit <<= 1) {
        // Corners joined by an edge differ in one bit. Starting only from the end whose bit is
        // clear lists each edge once: 8 * 3 / 2 = 12.
        if (!(i & bit)) edges[edge++] = {uint16_t(i), uint16_t(i | bit)};
      }
    }
    const float extents[3] = {half.x, half.y, half.z};
    for (int axis = 0; axis < 3; ++axis) {
      const xkV3 n = {frame.m[axis][0], frame.m[axis][1], frame.m[axis][2]};
      const float centre = xk_V3_Dot(n, frame.t);
      planes[2 * axis] = {n, centre + extents[axis]};
      // The opposite face has both normal and distance negated. With the centre at 5 along the
      // axis and a half extent of 2, the pair gets d = 7 and d = -3.
      planes[2 * axis + 1] = {{-n.x, -n.y, -n.z}, -(centre - extents[axis])};
    }
    poly.vertexCount = 8;
    poly.edgeCount = 12;
    poly.faceCount = 6;
    poly.vertices = corners;
    poly.edges = edges;
    poly.planes = planes;
  }
};

}  // namespace

// The surface touches when the centre is one radius in front of the plane, which relies on a unit
// normal.
bool xk_TOI_SphereHalfSpace(const xkV3& centre, float radius, const xkV3& motion, const xkPlane& plane, float* t) {
  return xk_TOI_PointPlane(plane, radius, centre, motion, t);
}

bool xk_TOI_SphereSphere(const xkV3& centreA, float radiusA, const xkV3& motion, const xkV3& centreB, float radiusB,
                         float* t) {
  xkV3 w;
  xk_V3_SubtractInto(&w, centreA, centreB);
  const float reach = radiusA + radiusB;
  // Coefficients of |w + s*motion|^2 = reach^2 in s. For w = (-10, 0, 0), motion (16, 0, 0) and
  // reach 2 they are 256, -320 and 96, with roots 0.5 and 0.75; the smaller is the contact.
  const float a = xk_V3_Dot(motion, motion), b = 2.0f * xk_V3_Dot(motion, w), c = xk_V3_Dot(w, w) - reach * reach;
  float later = 0.0f, first = 0.0f;
  // c < 0 means the spheres overlap at the start; a near zero means there is no motion to solve
  // for.
  if (c < 0.0f || a < kTiny || !xk_SolveQuadratic(&later, &first, a, b, c)) return false;
  return Earlier(first, t);
}

bool xk_TOI_CapsuleHalfSpace(const xkV3& p0, const xkV3& p1, float radius, const xkV3& motion, const xkPlane& plane,
                             float* t) {
  const xkV3 ends[2] = {p0, p1};
  // Distance to a plane varies linearly along the segment, so one of its ends is always nearest
  // and testing the two ends is enough.
  return xk_TOI_VerticesPlane(plane, radius, ends, 2, motion, t);
}

bool xk_TOI_SphereCapsule(const xkV3& centre, float radius, const xkV3& motion, const xkV3& p0, const xkV3& p1,
                          float capsuleRadius, float* t) {
  const float reach = radius + capsuleRadius;
  xkV3 axis, w;
  xk_V3_SubtractInto(&axis, p1, p0);
  xk_V3_SubtractInto(&w, centre, p0);
  const float length2 = xk_V3_Dot(axis, axis);
  // Already within reach of the segment: no impact.
  const float h0 = length2 > kTiny ? std::fmin(1.0f, std::fmax(0.0f, xk_V3_Dot(w, axis) / length2)) : 0.0f;
  xkV3 nearest = w;
  xk_V3_AddScaled(&nearest, axis, -h0);
  // The end spheres alone would miss this: a centre starting inside the middle of the capsule and
  // moving along it would report entering an end.
  if (xk_V3_Dot(nearest, nearest) < reach * reach) return false;

  bool hit = false;
  if (length2 > kTiny) {
    // The side: |q|^2 * L^2 - (q.axis)^2 = reach^2 * L^2 with q = w + s*motion.
    const float ma = xk_V3_Dot(motion, axis), wa = xk_V3_Dot(w, axis);
    // Equals the squared length of motion x axis, so it vanishes for motion along the axis, when
    // only the ends can be struck.
    const float a = xk_V3_Dot(motion, motion) * length2 - ma * ma;
    const float b = 2.0f * (xk_V3_Dot(w, motion) * length2 - wa * ma);
    const float c = xk_V3_Dot(w, w) * length2 - wa * wa - reach * reach * length2;
    float later = 0.0f, first = 0.0f;
    if (a > kTiny && xk_SolveQuadratic(&later, &first, a, b, c)) {
      // Where the contact falls along the segment, 0 at p0 and 1 at p1. Outside that range the
      // infinite cylinder was struck beyond the capsule, and the end spheres below decide.
      const float along = (wa + first * ma) / length2;
      if (along >= 0.0f && along <= 1.0f) hit = Earlier(first, t);
    }
  }
  hit = xk_TOI_SphereSphere(centre, radius, motion, p0, capsuleRadius, t) || hit;
  return xk_TOI_SphereSphere(centre, radius, motion, p1, capsuleRadius, t) || hit;
}

bool xk_TOI_OrientedBoxHalfSpace(const xkM34& frame, const xkV3& halfExtents, const xkV3& motion, const xkPlane& plane,
                                 float* t) {
  const BoxPolyhedron box(frame, halfExtents);
  return xk_TOI_PolyhedronHalfSpace(box.poly, motion, plane, t);
}

bool xk_TOI_PolyhedronHalfSpace(const xkPolyhedron& poly, const xkV3& motion, const xkPlane& plane, float* t) {
  return xk_TOI_VerticesPlane(plane, 0.0f, poly.vertices, poly.vertexCount, motion, t);
}

bool xk_TOI_Polyhedra(const xkPolyhedron& a, const xkV3& motion, const xkPolyhedron& b, float* t) {
  bool hit = false;
  // Seen from a, the vertices of b move the opposite way; the fraction is the same in both views,
  // so *t can be shared.
  const xkV3 back = {-motion.x, -motion.y, -motion.z};
  for (int i = 0; i < a.vertexCount; ++i) hit = xk_TOI_PointPolyhedron(b, a.vertices[i], motion, t) || hit;
  for (int i = 0; i < b.vertexCount; ++i) hit = xk_TOI_PointPolyhedron(a, b.vertices[i], back, t) || hit;
  // Tests every pair of edges, 144 for two boxes. Running after the vertex tests lets an already
  // lowered *t reject many pairs before their 2x2 solve.
  for (int i = 0; i < a.edgeCount; ++i) {
    for (int j = 0; j < b.edgeCount; ++j) {
      hit = xk_TOI_Edges(a.vertices[a.edges[i].a], a.vertices[a.edges[i].b], b.vertices[b.edges[j].a],
                         b.vertices[b.edges[j].b], motion, t) ||
            hit;
    }
  }
  return hit;
}

bool xk_TOI_OrientedBoxes(const xkM34& frameA, const xkV3& halfA, const xkV3& motion, const xkM34& frameB,
                          const xkV3& halfB, float* t) {
  const BoxPolyhedron a(frameA, halfA), b(frameB, halfB);
  return xk_TOI_Polyhedra(a.poly, motion, b.poly, t);
}

}  // namespace XK
