/*
 * Builds a collision shape of at most one form from a point cloud, and thins convex hulls to a
 * chosen detail. xk_Shape_CreateFromPoints reads the source's bounds and points and passes them to
 * a fitting helper, which creates its form as a child of the shape but leaves the linking to the
 * entry point. The hull path builds the full hull first, then drops vertices one at a time, ranked
 * by the volume that xk_PointSet_ConeVolume finds over their edge directions. The sphere and
 * capsule paths grow from the box centre in one pass over the points, so the order of the points
 * can change the result.
 */
#include "engine/maths/collision/shape_from_points.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/foundation/core/memory.h"
#include "engine/maths/vector.h"

namespace XK {

float xk_Shape_Mass(const xkShape* shape, float density, float fill) {
  return xk_ShellMass(xk_Shape_Volume(shape), density, fill);
}

// Works on a copy: swaps points into a base triangle until no eligible point lies nearer the
// origin along its normal, takes the tetrahedron from the origin to that triangle, then recurses
// on the points outside each of its three sides. A recursive set holds at most count - 3 points
// plus two corners, so it shrinks at each level and the recursion ends.
float xk_PointSet_ConeVolume(const xkV3* points, int count) {
  if (count <= 2) return 0.0f;
  std::vector<xkV3> p(points, points + count);
  xkV3 n{};
  uint32_t swapped = 0;
  for (int swaps = 0;; ++swaps) {
    xkV3 e1, e2;
    xk_V3_SubtractInto(&e1, p[1], p[0]);
    xk_V3_SubtractInto(&e2, p[2], p[0]);
    xk_V3_Cross(&n, e1, e2);
    if (xk_V3_Dot(n, p[0]) < 0.0f) xk_V3_Negate(&n);
    if (swaps >= 50) break;
    const float base = xk_V3_Dot(n, p[0]);
    int nearest = -1;
    float best = base;
    for (int j = 3; j < count; ++j) {
      const float d = xk_V3_Dot(n, p[size_t(j)]);
      // A slot gives up its point at most once, which keeps the search from cycling. Slots 32
      // apart share a bit: after slot 3 is used, slot 35 is passed over too. Each swap sets a bit
      // that was clear, so there are at most 32.
      if (d < best && !(swapped >> (j % 32) & 1)) {
        best = d;
        nearest = j;
      }
    }
    if (nearest < 0) break;
    // The base corner to give up: the first whose opposite edge plane (through the origin) has
    // the new point on the far side from it; the first corner otherwise.
    int replace = 0;
    for (int k = 0; k < 3; ++k) {
      xkV3 plane;
      xk_V3_Cross(&plane, p[size_t((k + 1) % 3)], p[size_t((k + 2) % 3)]);
      if (xk_V3_Dot(plane, p[size_t(nearest)]) * xk_V3_Dot(plane, p[size_t(k)]) < 0.0f) {
        replace = k;
        break;
      }
    }
    std::swap(p[size_t(replace)], p[size_t(nearest)]);
    swapped |= 1u << (nearest % 32);
  }
  // A sixth of the triple product; any base corner serves, since all three lie in the plane of n.
  // For (1,0,0), (0,1,0), (0,0,1) the normal is (1,1,1) and the volume 1/6.
  float volume = std::fabs(xk_V3_Dot(n, p[2])) / 6.0f;
  if (count == 3) return volume;
  std::vector<xkV3> side;
  for (int k = 0; k < 3; ++k) {
    const xkV3& a = p[size_t(k)];
    const xkV3& b = p[size_t((k + 1) % 3)];
    const xkV3& third = p[size_t((k + 2) % 3)];
    xkV3 plane;
    xk_V3_Cross(&plane, a, b);
    const float thirdSide = xk_V3_Dot(plane, third);
    side.clear();
    for (int j = 3; j < count; ++j) {
      const float d = xk_V3_Dot(plane, p[size_t(j)]);
      // Keeps points across the side plane from the third corner. Points on the plane add no
      // volume; when the third corner itself lies on it, both sides count.
      if (d != 0.0f && (thirdSide == 0.0f || (d < 0.0f) != (thirdSide < 0.0f))) side.push_back(p[size_t(j)]);
    }
    if (side.empty()) continue;
    side.push_back(a);
    side.push_back(b);
    volume += xk_PointSet_ConeVolume(side.data(), int(side.size()));
  }
  return volume;
}

// The cost of a vertex is the cone volume over its edges taken as vectors from it, roughly what
// the hull loses without it. On a tie the lower index goes. The polyhedron needs at least one
// vertex and edges that match its vertices.
int xk_Hull_RemoveCheapestVertex(xkPolyhedron* poly) {
  const int v = poly->vertexCount;
  int cheapest = 0;
  float lowest = 0.0f;
  std::vector<xkV3> around;
  for (int i = 0; i < v; ++i) {
    around.clear();
    for (int e = 0; e < poly->edgeCount; ++e) {
      const xkPolyEdge& edge = poly->edges[e];
      const int other = edge.a == i ? edge.b : edge.b == i ? edge.a : -1;
      if (other < 0) continue;
      xkV3 d;
      xk_V3_SubtractInto(&d, poly->vertices[other], poly->vertices[i]);
      around.push_back(d);
    }
    const float cost = xk_PointSet_ConeVolume(around.data(), int(around.size()));
    if (i == 0 || cost < lowest) {
      lowest = cost;
      cheapest = i;
    }
  }
  // The last vertex fills the gap, so vertex order changes and the edges hold stale indices until
  // the rebuild below.
  poly->vertices[cheapest] = poly->vertices[v - 1];
  poly->vertexCount = int16_t(v - 1);
  return xk_Polyhedron_BuildHull(poly, nullptr);
}

namespace {

xkV3 BoxCentre(const xkBox& b) { return {(b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f, (b.min.z + b.max.z) * 0.5f}; }

xkForm* Hull(xkShape* shape, const std::vector<xkV3>& points, int percent) {
  const int n = int(points.size());
  if (n < 4 || n > 32767) return nullptr;
  // A hull of n points has at most 3n - 6 edges; the cap keeps the count within 16 bits. 10924
  // points give 32766, while 10925 would give 32769 and get 32767.
  const int edges = 3 * n >= 32774 ? 32767 : 3 * n - 6;
  const int faces = n < 6 ? n + 2 : 2 * n - 4;
  xkForm* form = xk_Form_Create(shape, xkFormKind::Polyhedron, n, edges, faces);
  if (!form) return nullptr;
  xkPolyhedron& poly = static_cast<xkPolyForm*>(form)->poly;
  std::memcpy(poly.vertices, points.data(), points.size() * sizeof(xkV3));
  poly.vertexCount = int16_t(n);
  if (xk_Polyhedron_BuildHull(&poly, nullptr) != XK_HULL_SOLID) {
    xk_Mem_FreeChild(form, shape);
    return nullptr;
  }
  const int v = poly.vertexCount;
  const int k = 100 - percent;
  // Only the vertices above four are thinned. With v = 24 at 25 percent, k is 75, 75 * 20 / 100 =
  // 15 go and 9 stay; at 100 percent none go.
  const int target = v - k * (v - 4) / 100;
  while (poly.vertexCount > target && poly.vertexCount > 0) xk_Hull_RemoveCheapestVertex(&poly);
  return form;
}

xkForm* Sphere(xkShape* shape, const xkBox& box, const std::vector<xkV3>& points) {
  xkV3 centre = BoxCentre(box);
  float radius = 0.5f * std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
  for (const xkV3& p : points) {
    const float d2 = xk_V3_DistanceSquared(p, centre);
    if (d2 <= radius * radius) continue;
    const float d = std::sqrt(d2);
    xkV3 offset;
    xk_V3_SubtractInto(&offset, p, centre);
    // Moves the centre (d - radius) / 2 towards the point, so the grown sphere touches it and
    // still holds the old sphere. With radius 1 and d = 3 the factor is 1/3, the move 1 and the
    // new radius 2. d is above zero here, as d2 exceeded a square.
    xk_V3_AddScaled(&centre, offset, 0.5f - radius / (2.0f * d));
    radius = (radius + d) * 0.5f;
  }
  auto* form = static_cast<xkSphereForm*>(xk_Form_Create(shape, xkFormKind::Sphere));
  if (!form) return nullptr;
  form->centre = centre;
  form->radius = radius;
  return form;
}

// Fits a circle around the points as seen along each axis, keeps the axis with the smallest
// radius, then stretches the two ends along it. The centre reached for one axis is the start for
// the next.
xkForm* Capsule(xkShape* shape, const xkBox& box, const std::vector<xkV3>& points) {
  xkV3 centre = BoxCentre(box);
  const float extent[3] = {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
  int bestAxis = 0;
  float bestRadius = 0.0f;
  xkV3 bestCentre = centre;
  for (int a = 0; a < 3; ++a) {
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    float r = 0.5f * std::max(extent[b], extent[c]);
    for (const xkV3& p : points) {
      const float* pv = &p.x;
      float* cv = &centre.x;
      const float db = pv[b] - cv[b], dc = pv[c] - cv[c];
      const float d2 = db * db + dc * dc;
      if (d2 <= r * r) continue;
      const float d = std::sqrt(d2);
      const float move = 0.5f - r / (2.0f * d);
      cv[b] += move * db;
      cv[c] += move * dc;
      r = (r + d) * 0.5f;
    }
    if (a == 0 || r < bestRadius) {
      bestRadius = r;
      bestAxis = a;
      bestCentre = centre;
    }
  }
  xkV3 ends[2] = {bestCentre, bestCentre};
  const int a = bestAxis;
  for (const xkV3& p : points) {
    const float* pv = &p.x;
    for (int e = 0; e < 2; ++e) {
      float* ev = &ends[e].x;
      const bool beyond = e == 0 ? pv[a] < ev[a] : pv[a] > ev[a];
      if (!beyond) continue;
      const float along = ev[a] - pv[a];
      // What is left of the squared radius after the point's distance from the axis; the clamp
      // stops rounding from giving the root a negative value. With radius 1, an upper end at 0 and
      // a point on the axis at 3, h2 is 1 and the end moves to 2.
      const float h2 = std::max(0.0f, bestRadius * bestRadius - (xk_V3_DistanceSquared(ends[e], p) - along * along));
      if (along * along > h2) ev[a] = e == 0 ? pv[a] + std::sqrt(h2) : pv[a] - std::sqrt(h2);
    }
  }
  auto* form = static_cast<xkTicTacForm*>(xk_Form_Create(shape, xkFormKind::TicTac));
  if (!form) return nullptr;
  form->radius = bestRadius;
  form->a = ends[0];
  form->b = ends[1];
  return form;
}

} // namespace

xkShape* xk_Shape_CreateFromPoints(void* parent, const PointSource& source, int method) {
  if (method < 0 || method >= XK_SHAPE_METHOD_COUNT) return nullptr;
  xkShape* shape = xk_Shape_Create(parent, xkFormKind::Null);
  if (!shape) return nullptr;
  const xkBox box = source.Bounds();
  xkForm* form = nullptr;
  std::vector<xkV3> points;
  if (method == 0) {
    form = xk_Form_Create(shape, xkFormKind::AlignedCuboid);
    if (form) static_cast<xkPolyForm*>(form)->poly.bounds = box;
  } else if (source.Points(&points)) {
    // Entry 0 is filler, so that the method number can index the table directly.
    static constexpr int kDetail[6] = {0, 1, 25, 50, 75, 100};
    form = method <= 5 ? Hull(shape, points, kDetail[method]) : method == 6 ? Sphere(shape, box, points)
                                                                              : Capsule(shape, box, points);
  }
  if (form) xk_Shape_AppendForm(shape, form);
  return shape;
}

} // namespace XK
