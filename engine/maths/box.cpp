/*
 * Builds axis-aligned boxes and answers overlap, containment and cast questions about them without
 * keeping any state between calls. Sphere tests clamp the centre into the box and compare squared
 * distance, while plane tests look at corner distances. Box against box goes through one
 * separating-axis routine, with the matrix wrapper choosing which box is carried into whose frame.
 * The segment cast finds the latest entry time over the axes, and the cone test combines corners,
 * a sphere check and face triangles. The code expects min <= max on each axis, which xk_Box_Repair
 * can restore.
 */
#include "engine/maths/box.h"

#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/queries.h"
#include "engine/maths/vector.h"

namespace XK {

namespace {

// Any index other than 0 or 1 reads z, so callers must keep i within 0 to 2.
float Get(const xkV3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

void Put(xkV3* v, int i, float value) {
  if (i == 0) v->x = value;
  else if (i == 1) v->y = value;
  else v->z = value;
}

// Bit 0 of the index picks max x, bit 1 max y and bit 2 max z, so corner 5 is (max.x, min.y,
// max.z). The face table in xk_Box_IntersectsCone depends on this numbering.
void Corners(const xkBox& box, xkV3 out[8]) {
  for (int i = 0; i < 8; ++i)
    out[i] = {(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y, (i & 4) ? box.max.z : box.min.z};
}

// The interval covered on an axis by o plus any combination of the three edges.
struct Interval {
  float lo, hi;
};

// Negative terms can lower only lo and the others raise only hi, which gives the extremes over all
// eight corners without visiting them. Origin 1 with terms 2, -3 and 0 gives [-2, 3].
Interval Span(float origin, const float along[3]) {
  Interval r = {origin, origin};
  for (int k = 0; k < 3; ++k) {
    if (along[k] < 0.0f) r.lo += along[k];
    else r.hi += along[k];
  }
  return r;
}

}  // namespace

void xk_Box_FromCorners(float x0, float y0, float z0, float x1, float y1, float z1, xkBox* out) {
  *out = {{x0 <= x1 ? x0 : x1, y0 <= y1 ? y0 : y1, z0 <= z1 ? z0 : z1},
          {x0 <= x1 ? x1 : x0, y0 <= y1 ? y1 : y0, z0 <= z1 ? z1 : z0}};
}

void xk_Box_Repair(xkBox* box) {
  const xkBox b = *box;
  xk_Box_FromCorners(b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z, box);
}

void xk_Box_FromPoints8(xkBox* out, const xkV3 points[8]) {
  // Start from a real point rather than a zero box, which would wrongly pull the origin into the
  // bounds.
  xkBox r = {points[0], points[0]};
  for (int i = 1; i < 8; ++i) xk_Box_UnionInPlace(&r, {points[i], points[i]});
  *out = r;
}

// The result is complete before it is assigned, so out may be the same object as a or b;
// xk_Box_UnionInPlace relies on this.
void xk_Box_Union(xkBox* out, const xkBox& a, const xkBox& b) {
  *out = {{std::fmin(a.min.x, b.min.x), std::fmin(a.min.y, b.min.y), std::fmin(a.min.z, b.min.z)},
          {std::fmax(a.max.x, b.max.x), std::fmax(a.max.y, b.max.y), std::fmax(a.max.z, b.max.z)}};
}

void xk_Box_UnionInPlace(xkBox* box, const xkBox& other) { xk_Box_Union(box, *box, other); }

void xk_Box_Transform(xkBox* out, const xkBox& box, const xkM34& m) {
  xkV3 corner;
  xk_M34_TransformPoint(&corner, box.min, m);
  xkBox r = {corner, corner};
  for (int i = 0; i < 3; ++i) {
    float lo = Get(corner, i), hi = lo;
    for (int j = 0; j < 3; ++j) {
      // Row j of m is the image of box axis j, so e is how far that edge moves the result along
      // axis i. An edge of length 2 with a factor of -1 gives e = -2 and lowers lo by 2.
      const float e = (Get(box.max, j) - Get(box.min, j)) * m.m[j][i];
      if (e < 0.0f) lo += e;
      else hi += e;
    }
    Put(&r.min, i, lo);
    Put(&r.max, i, hi);
  }
  *out = r;
}

bool xk_Box_ContainsPoint(const xkV3& p, const xkBox& box) {
  return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z &&
         p.z <= box.max.z;
}

// Strict comparisons make boxes that share just a face, edge or corner count as overlapping.
bool xk_Box_Overlaps(const xkBox& a, const xkBox& b) {
  return !(a.max.x < b.min.x || b.max.x < a.min.x || a.max.y < b.min.y || b.max.y < a.min.y || a.max.z < b.min.z ||
           b.max.z < a.min.z);
}

bool xk_Box_ClosestPointWithin(const xkV3& p, const xkBox& box, xkV3* out, float radiusSquared) {
  *out = {std::fmin(std::fmax(p.x, box.min.x), box.max.x), std::fmin(std::fmax(p.y, box.min.y), box.max.y),
          std::fmin(std::fmax(p.z, box.min.z), box.max.z)};
  // The clamped point is written even when the answer is false. A point inside clamps to itself,
  // at distance zero.
  return xk_V3_DistanceSquared(p, *out) <= radiusSquared;
}

bool xk_Box_IntersectsSphere(const xkBox& box, const xkV3& centre, float radius) {
  xkV3 closest;
  return xk_Box_ClosestPointWithin(centre, box, &closest, radius * radius);
}

bool xk_Box_CrossesPlane(const xkBox& box, const xkPlane& plane) {
  xkV3 corners[8];
  Corners(box, corners);
  bool behind = false, front = false;
  for (const xkV3& c : corners) {
    const float d = xk_V3_Dot(plane.n, c) - plane.d;
    // A corner exactly on the plane sets both flags, so a box that merely touches it counts as
    // crossing.
    behind |= d <= 0.0f;
    front |= d >= 0.0f;
  }
  return behind && front;
}

bool xk_Box_ReachesBehindPlane(const xkPlane& plane, const xkBox& box) {
  // The corner with the smallest signed distance takes the min on every axis where the
  // normal is positive.
  const xkV3 nearest = {plane.n.x >= 0.0f ? box.min.x : box.max.x, plane.n.y >= 0.0f ? box.min.y : box.max.y,
                        plane.n.z >= 0.0f ? box.min.z : box.max.z};
  return xk_V3_Dot(plane.n, nearest) - plane.d <= 0.0f;
}

bool xk_Box_OverlapsTransformed(const xkM34& m, const xkBox& a, const xkBox& b) {
  xkV3 o;
  // The carried box is described by its min corner o and three edge vectors, so each axis needs
  // dot products rather than eight transformed corners.
  xk_M34_TransformPoint(&o, a.min, m);
  const xkV3 size = {a.max.x - a.min.x, a.max.y - a.min.y, a.max.z - a.min.z};
  const xkV3 bSize = {b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z};
  xkV3 edges[3];
  for (int k = 0; k < 3; ++k) {
    const float s = Get(size, k);
    edges[k] = {m.m[k][0] * s, m.m[k][1] * s, m.m[k][2] * s};
  }
  // Separated when the projections of the two boxes on the axis are disjoint.
  auto separated = [&](const xkV3& axis) {
    const float carried[3] = {xk_V3_Dot(edges[0], axis), xk_V3_Dot(edges[1], axis), xk_V3_Dot(edges[2], axis)};
    const float fixed[3] = {bSize.x * axis.x, bSize.y * axis.y, bSize.z * axis.z};
    const Interval ia = Span(xk_V3_Dot(o, axis), carried);
    const Interval ib = Span(xk_V3_Dot(b.min, axis), fixed);
    return ia.lo > ib.hi || ib.lo > ia.hi;
  };
  const xkV3 world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const xkV3& w : world)
    if (separated(w)) return false;
  for (const xkV3& e : edges)
    if (separated(e)) return false;
  for (const xkV3& w : world)
    for (const xkV3& e : edges) {
      xkV3 axis;
      xk_V3_Cross(&axis, w, e);
      if (separated(axis)) return false;
    }
  return true;
}

bool xk_Box_OverlapsUnderMatrices(const xkBox& a, const xkM34* ma, const xkBox& b, const xkM34* mb) {
  if (ma && !mb) return xk_Box_OverlapsTransformed(*ma, a, b);
  if (mb && !ma) return xk_Box_OverlapsTransformed(*mb, b, a);
  if (!ma && !mb) return xk_Box_OverlapsTransformed(*xk_M34_GetIdentity(), a, b);
  xkM34 bInA, aInB;
  // With both matrices present, b is carried into a's frame, where a stays axis-aligned and can be
  // the fixed box.
  xk_M34_RelativePair(&bInA, &aInB, ma, mb);
  return xk_Box_OverlapsTransformed(bInA, b, a);
}

int xk_Box_IntersectSegment(const xkBox& box, const xkRay& ray, float* tOut, xkV3* pointOut, xkV3* normalOut) {
  const xkV3& s = ray.start;
  const xkV3& delta = ray.delta;
  xkV3 c;
  bool outside[3];
  for (int i = 0; i < 3; ++i) {
    const float si = Get(s, i), lo = Get(box.min, i), hi = Get(box.max, i);
    outside[i] = si < lo || si > hi;
    // For an axis the start is outside of, c is the coordinate of the nearer face, the one the
    // segment has to pass to enter.
    Put(&c, i, std::fmin(std::fmax(si, lo), hi));
  }
  if (!outside[0] && !outside[1] && !outside[2]) {
    if (pointOut) *pointOut = s;
    if (tOut) *tOut = 0.0f;
    if (normalOut) {
      const float len = xk_V3_Length(delta);
      *normalOut = len > 0.0f ? xkV3{-delta.x / len, -delta.y / len, -delta.z / len} : xkV3{0.0f, 0.0f, 0.0f};
    }
    return XK_BOX_START_INSIDE;
  }
  // The entry time on each axis the start is outside of; the latest one is the entry.
  float t[3];
  bool entering[3];
  float entry = -1.0f;
  for (int i = 0; i < 3; ++i) {
    // Skipping zero motion avoids a division by zero. Such an axis still causes a miss below,
    // because its coordinate stays outside the box.
    entering[i] = outside[i] && Get(delta, i) != 0.0f;
    if (!entering[i]) continue;
    t[i] = (Get(c, i) - Get(s, i)) / Get(delta, i);
    if (t[i] >= entry) entry = t[i];
  }
  // Entry stays at -1 when no axis can be entered, and is negative when the box lies behind the
  // start. For x from 0 to 1, start -1 and delta 4, t is (0 - -1) / 4 = 0.25.
  if (entry < 0.0f || (!ray.unbounded && entry > 1.0f)) return XK_BOX_MISS;
  xkV3 hit;
  int face = -1;
  for (int i = 0; i < 3; ++i) {
    // Exact equality works because entry was copied from one of these times. Tied axes take the
    // face coordinate itself, free of rounding, and the lowest axis names the face when an edge or
    // corner is hit.
    if (entering[i] && t[i] == entry) {
      Put(&hit, i, Get(c, i));
      if (face < 0) face = i;
      continue;
    }
    const float v = Get(s, i) + entry * Get(delta, i);
    if (v < Get(box.min, i) || v > Get(box.max, i)) return XK_BOX_MISS;
    Put(&hit, i, v);
  }
  // Moving in the positive direction enters through the min face. Axis 0 then returns 4, and
  // otherwise 1, matching the face codes.
  const bool throughMin = Get(delta, face) > 0.0f;
  if (tOut) *tOut = entry;
  if (pointOut) *pointOut = hit;
  if (normalOut) {
    *normalOut = {0.0f, 0.0f, 0.0f};
    Put(normalOut, face, throughMin ? -1.0f : 1.0f);
  }
  return throughMin ? face + 4 : face + 1;
}

bool xk_Box_SegmentHits(const xkBox& box, const xkV3& a, const xkV3& b) {
  // The zero marks the ray as bounded, so a hit must have t no greater than 1, at or before b.
  xkRay ray = {a, {b.x - a.x, b.y - a.y, b.z - a.z}, 0};
  return xk_Box_IntersectSegment(box, ray, nullptr, nullptr, nullptr) != XK_BOX_MISS;
}

bool xk_Box_IntersectsCone(const xkBox& box, const xkV3& apex, const xkV3& axis, float length, float cosHalfAngle) {
  xkV3 c[8];
  Corners(box, c);
  for (const xkV3& corner : c)
    if (xk_Cone_ContainsPoint(corner, apex, axis, cosHalfAngle)) return true;
  if (!xk_Box_IntersectsSphere(box, apex, length)) return false;
  // The six faces as twelve triangles; corner i has x from bit 0, y from bit 1, z from bit 2.
  static const int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  for (const auto& f : kFaces) {
    // Each row lists its corners around the face, so the diagonal from the first to the third
    // splits it into these two triangles.
    if (xk_Triangle_IntersectsCone(apex, axis, cosHalfAngle, c[f[0]], c[f[1]], c[f[2]])) return true;
    if (xk_Triangle_IntersectsCone(apex, axis, cosHalfAngle, c[f[0]], c[f[2]], c[f[3]])) return true;
  }
  return false;
}

}  // namespace XK
