// The incremental convex hull builder: a starting tetrahedron, then one point at a time,
// touching only the faces that see it.

#include <cmath>
#include <initializer_list>

#include "engine/maths/hull_local.h"
#include "engine/maths/maths_local.h"
#include "engine/maths/plane.h"
#include "engine/maths/vector.h"

namespace XK {

namespace {

constexpr float kOnPlane = 0.00001f;

xkV3 UnitCross(const xkV3& a, const xkV3& b) {
  xkV3 n;
  xk_V3_Cross(&n, a, b);
  xk_V3_Normalise(&n);
  return n;
}

xkPlane Negated(const xkPlane& p) { return {{-p.n.x, -p.n.y, -p.n.z}, -p.d}; }

// Moves the points at the listed indices into slots 0, 1, ... in order.
void SwapIntoFront(xkV3* v, int* from, int count) {
  for (int k = 0; k < count; ++k) {
    const int src = from[k];
    const xkV3 t = v[k];
    v[k] = v[src];
    v[src] = t;
    for (int j = k + 1; j < count; ++j)
      if (from[j] == k) from[j] = src;
  }
}

// Squared distance of the third point from the line of the longest side below 1e-10.
bool xk_Points_AreCollinear(const xkV3& a, const xkV3& b, const xkV3& c) {
  const xkV3 pts[3] = {a, b, c};
  int longest = 0;
  float best = -1.0f;
  for (int i = 0; i < 3; ++i) {
    const float len = xk_V3_DistanceSquared(pts[i], pts[(i + 1) % 3]);
    if (len > best) {
      best = len;
      longest = i;
    }
  }
  if (best == 0.0f) return true;
  const xkV3& p0 = pts[longest];
  const xkV3 side = Sub(pts[(longest + 1) % 3], p0);
  xkV3 cross;
  xk_V3_Cross(&cross, Sub(pts[(longest + 2) % 3], p0), side);
  return xk_V3_LengthSquared(cross) / best < 1e-10f;
}

// Probes four directions towards the corners of a regular tetrahedron and moves the most
// extreme point of each into slots 0-3, so the starting tetrahedron is large.
void xk_Polyhedron_PickExtremePoints(xkV3* v, int n) {
  static const xkV3 kDirs[4] = {
      {0, 1, 0}, {0.942809f, -0.33333f, 0}, {-0.471405f, -0.33333f, 0.816497f}, {-0.471405f, -0.33333f, -0.816497f}};
  float best[4] = {-kFloatMax, -kFloatMax, -kFloatMax, -kFloatMax};
  int index[4] = {-1, -1, -1, -1};
  for (int i = 0; i < n; ++i) {
    float s[4];
    for (int k = 0; k < 4; ++k) s[k] = xk_V3_Dot(v[i], kDirs[k]);
    float m = s[0];
    int candidate = 0;
    if (!(s[0] > best[0])) {
      m = -kFloatMax;
      candidate = -1;
    }
    if (s[1] > m && s[1] > best[1]) {
      candidate = 1;
      m = s[1];
    }
    if (s[2] > m && s[2] > best[2]) {
      candidate = 2;
      m = s[2];
    }
    if (s[3] > m && s[3] > best[3]) {
      best[3] = s[3];
      index[3] = i;
    } else if (candidate >= 0 && m > best[candidate]) {
      best[candidate] = m;
      index[candidate] = i;
    }
  }
  if (index[0] >= 0 && index[1] >= 0 && index[2] >= 0 && index[3] >= 0) SwapIntoFront(v, index, 4);
}

class HullBuilder {
 public:
  HullBuilder(xkPolyhedron* poly, xkEdgeFaces* edgeFaces, int pointCount)
      : poly_(poly),
        v_(poly->vertices),
        ef_(edgeFaces),
        edgeCapacity_(xk_Polyhedron_EdgeCapacity(pointCount)),
        faceCapacity_(xk_Polyhedron_FaceCapacity(pointCount)),
        pointCount_(pointCount),
        codes_(faceCapacity_, TempFill::None),
        deleted_(edgeCapacity_, TempFill::None),
        coplanar_(edgeCapacity_, TempFill::None),
        newFaces_(edgeCapacity_, TempFill::None),
        newEdges_(2 * static_cast<size_t>(edgeCapacity_), TempFill::None),
        renumber_(static_cast<size_t>(faceCapacity_) + edgeCapacity_, TempFill::None) {}

  // False when the working arrays could not be had.
  bool ok() const {
    return codes_.ok() && deleted_.ok() && coplanar_.ok() && newFaces_.ok() && newEdges_.ok() && renumber_.ok();
  }

  bool xk_Polyhedron_BuildTetrahedron();
  bool xk_Polyhedron_AddHullPoint(int i);
  bool CompactVertices();

 private:
  struct NewEdge {
    uint16_t a, b;
    uint16_t first, second;
  };

  bool xk_Hull_RecordEdge(NewEdge* list, int* count, int capacity, uint16_t a, uint16_t b, uint16_t face);
  void Classify(const xkV3& p, uint8_t* codes) const;

  xkPolyhedron* poly_;
  xkV3* v_;
  xkEdgeFaces* ef_;
  int edgeCapacity_;
  int faceCapacity_;
  int pointCount_;
  xkV3 interior_ = {0.0f, 0.0f, 0.0f};  // the starting tetrahedron's centre, inside every later hull
  // Working arrays of one added point, sized once for the largest hull the capacities allow
  // (per point they would be allocated again for every point, quadratic in bytes on large
  // clouds). Each is written before it is read, so none is cleared.
  TempArray<uint8_t> codes_;       // a face's side of the new point
  TempArray<uint8_t> deleted_;     // an edge that no longer bounds the hull
  TempArray<int> coplanar_;        // edges whose two faces hold the new point
  TempArray<xkPlane> newFaces_;    // one face per horizon edge at most
  TempArray<NewEdge> newEdges_;    // two per horizon edge
  TempArray<uint16_t> renumber_;   // old and new faces to their kept numbers
};

bool HullBuilder::xk_Polyhedron_BuildTetrahedron() {
  const int n = pointCount_;
  if (xk_Points_AreCollinearFast(v_[0], v_[1], v_[2])) {
    int k = 1;
    while (k + 2 < n && xk_Points_AreCollinearFast(v_[k], v_[k + 1], v_[k + 2])) ++k;
    if (k + 2 >= n) return false;  // all points collinear
    int from[3] = {k, k + 1, k + 2};
    SwapIntoFront(v_, from, 3);
  }
  xkPlane* f = poly_->planes;
  xkPolyEdge* e = poly_->edges;
  e[0] = {0, 1};
  e[1] = {1, 2};
  e[2] = {0, 2};
  f[0].n = UnitCross(Sub(v_[2], v_[1]), Sub(v_[1], v_[0]));
  f[0].d = xk_V3_Dot(f[0].n, v_[0]);
  int j = 3;
  while (j < n && std::fabs(xk_Plane_Distance(f[0], v_[j])) <= kOnPlane) ++j;
  if (j >= n) return false;  // all points coplanar
  const xkV3 t = v_[3];
  v_[3] = v_[j];
  v_[j] = t;
  if (xk_Plane_Distance(f[0], v_[3]) > -kOnPlane) f[0] = Negated(f[0]);
  for (int k = 0; k < 3; ++k) {
    const int k1 = (k + 1) % 3, k2 = (k + 2) % 3;
    e[3 + k] = {static_cast<uint16_t>(k), 3};
    f[k + 1].n = UnitCross(Sub(v_[k1], v_[k]), Sub(v_[3], v_[k]));
    f[k + 1].d = xk_V3_Dot(f[k + 1].n, v_[3]);
    if (xk_Plane_Distance(f[k + 1], v_[k2]) > -kOnPlane) f[k + 1] = Negated(f[k + 1]);
    ef_[k] = {0, static_cast<uint16_t>(k + 1)};
    ef_[3 + k] = {static_cast<uint16_t>(k + 1), static_cast<uint16_t>(k2 + 1)};
  }
  for (int k = 0; k < 4; ++k) xk_V3_AddScaled(&interior_, v_[k], 0.25f);
  poly_->vertexCount = 4;
  poly_->edgeCount = 6;
  poly_->faceCount = 4;
  return true;
}

void HullBuilder::Classify(const xkV3& p, uint8_t* codes) const {
  for (int f = 0; f < poly_->faceCount; ++f) codes[f] = static_cast<uint8_t>(xk_Plane_ClassifyPoint(poly_->planes[f], p));
}

bool HullBuilder::xk_Hull_RecordEdge(NewEdge* list, int* count, int capacity, uint16_t a, uint16_t b, uint16_t face) {
  for (int i = 0; i < *count; ++i) {
    if (list[i].a != a || list[i].b != b) continue;
    if (list[i].second != XK_NO_FACE) return false;  // a third face: inconsistent input
    list[i].second = face;
    return true;
  }
  if (*count >= capacity) return false;
  list[(*count)++] = {a, b, face, XK_NO_FACE};
  return true;
}

bool HullBuilder::xk_Polyhedron_AddHullPoint(int i) {
  const int faceCount = poly_->faceCount;
  const int edgeCount = poly_->edgeCount;
  const uint16_t self = static_cast<uint16_t>(poly_->vertexCount);
  xkPlane* planes = poly_->planes;
  xkPolyEdge* edges = poly_->edges;
  xkV3 p = v_[i];

  Classify(p, codes_.data());
  int front = 0, on = 0, onFace = -1;
  for (int f = 0; f < faceCount; ++f) {
    front += codes_[f] == XK_PLANE_FRONT;
    if (codes_[f] == XK_PLANE_ON) {
      ++on;
      onFace = f;
    }
  }
  if (front == 0) return true;  // inside or on the hull
  if (on == 1) {
    // Snap onto the one plane it lies on, so it joins that face exactly.
    xk_V3_AddScaled(&p, planes[onFace].n, -xk_Plane_Distance(planes[onFace], p));
    v_[self] = p;
    Classify(p, codes_.data());
    front = on = 0;
    for (int f = 0; f < faceCount; ++f) {
      front += codes_[f] == XK_PLANE_FRONT;
      on += codes_[f] == XK_PLANE_ON;
    }
    if (front == 0) return true;
  }
  if (on > 1) {
    // Faces meeting at an edge that p lies near but not in line with are decided strictly:
    // nearly coplanar faces share a wide band, and only a point in line with their edge
    // may extend it.
    for (int k = 0; k < edgeCount; ++k) {
      const xkEdgeFaces& pair = ef_[k];
      if (codes_[pair.first] != XK_PLANE_ON || codes_[pair.second] != XK_PLANE_ON) continue;
      if (xk_Points_AreCollinear(v_[edges[k].a], v_[edges[k].b], p)) continue;
      for (uint16_t f : {pair.first, pair.second})
        codes_[f] = xk_Plane_Distance(planes[f], p) > 0.0f ? XK_PLANE_FRONT : XK_PLANE_BEHIND;
    }
  }
  v_[self] = p;

  // Each horizon edge makes at most one face and records two edges.
  const int newEdgeCapacity = 2 * edgeCount;
  int coplanarCount = 0, newFaceCount = 0, newEdgeCount = 0;

  for (int k = 0; k < edgeCount; ++k) {
    xkEdgeFaces& pair = ef_[k];
    const uint8_t c0 = codes_[pair.first], c1 = codes_[pair.second];
    const uint16_t a = edges[k].a, b = edges[k].b;
    if (c0 == XK_PLANE_ON && c1 == XK_PLANE_ON) {
      coplanar_[coplanarCount++] = k;
      continue;
    }
    deleted_[k] = c0 != XK_PLANE_BEHIND && c1 != XK_PLANE_BEHIND;
    if ((c0 == XK_PLANE_FRONT) == (c1 == XK_PLANE_FRONT)) continue;
    // A horizon edge: one face sees p, the other does not.
    const bool firstVisible = c0 == XK_PLANE_FRONT;
    const uint16_t other = firstVisible ? pair.second : pair.first;
    uint16_t face = other;
    if (codes_[other] != XK_PLANE_ON) {
      xkPlane made;
      made.n = UnitCross(Sub(v_[b], v_[a]), Sub(p, v_[a]));
      made.d = xk_V3_Dot(made.n, p);
      if (xk_Plane_Distance(made, interior_) > 0.0f) made = Negated(made);
      face = static_cast<uint16_t>(faceCount + newFaceCount);
      newFaces_[newFaceCount++] = made;
      (firstVisible ? pair.first : pair.second) = face;
    }
    if (!xk_Hull_RecordEdge(newEdges_.data(), &newEdgeCount, newEdgeCapacity, a, self, face) ||
        !xk_Hull_RecordEdge(newEdges_.data(), &newEdgeCount, newEdgeCapacity, b, self, face))
      return false;
  }

  // p extends a coplanar edge beyond one end: that end drops out of the new edges.
  for (int c = 0; c < coplanarCount; ++c) {
    const int k = coplanar_[c];
    uint16_t inner = edges[k].a, outer = edges[k].b;
    if (xk_V3_DistanceSquared(v_[inner], p) > xk_V3_DistanceSquared(v_[outer], p)) {
      inner = edges[k].b;
      outer = edges[k].a;
    }
    for (int j = 0; j < newEdgeCount; ++j) {
      if (newEdges_[j].a == inner) newEdges_[j].a = outer;
      if (newEdges_[j].b == inner) newEdges_[j].b = outer;
    }
    deleted_[k] = 1;
  }

  // The faces that do not see p, then the new ones.
  int keptFaces = 0;
  for (int f = 0; f < faceCount; ++f) {
    renumber_[f] = XK_NO_FACE;
    if (codes_[f] == XK_PLANE_FRONT) continue;
    renumber_[f] = static_cast<uint16_t>(keptFaces);
    planes[keptFaces++] = planes[f];
  }
  if (keptFaces + newFaceCount > faceCapacity_) return false;
  for (int f = 0; f < newFaceCount; ++f) {
    renumber_[faceCount + f] = static_cast<uint16_t>(keptFaces + f);
    planes[keptFaces + f] = newFaces_[f];
  }

  // The surviving old edges, then the new edges between two different faces.
  int keptEdges = 0;
  for (int k = 0; k < edgeCount; ++k) {
    if (deleted_[k]) continue;
    edges[keptEdges] = edges[k];
    ef_[keptEdges] = {renumber_[ef_[k].first], renumber_[ef_[k].second]};
    ++keptEdges;
  }
  for (int j = 0; j < newEdgeCount; ++j) {
    const NewEdge& ne = newEdges_[j];
    if (ne.first == ne.second) continue;
    // An edge with one face, or one whose face did not survive, cannot close the surface.
    if (ne.second == XK_NO_FACE || keptEdges >= edgeCapacity_) return false;
    const uint16_t f0 = renumber_[ne.first], f1 = renumber_[ne.second];
    if (f0 == XK_NO_FACE || f1 == XK_NO_FACE) return false;
    edges[keptEdges] = {ne.a, ne.b};
    ef_[keptEdges] = {f0, f1};
    ++keptEdges;
  }
  for (int k = 0; k < keptEdges; ++k)
    if (ef_[k].first == XK_NO_FACE || ef_[k].second == XK_NO_FACE) return false;
  poly_->edgeCount = static_cast<int16_t>(keptEdges);
  poly_->faceCount = static_cast<int16_t>(keptFaces + newFaceCount);
  poly_->vertexCount = static_cast<int16_t>(self + 1);
  return true;
}

// Renumbers every edge's vertices through the table (old index -> new index).
void xk_Polyhedron_RenameVertex(xkPolyhedron* poly, const int* rename) {
  for (int k = 0; k < poly->edgeCount; ++k)
    poly->edges[k] = {static_cast<uint16_t>(rename[poly->edges[k].a]), static_cast<uint16_t>(rename[poly->edges[k].b])};
}

bool HullBuilder::CompactVertices() {
  const int n = poly_->vertexCount;
  TempArray<int> rename(n);
  if (!rename.ok()) return false;
  for (int i = 0; i < n; ++i) rename[i] = -1;
  for (int k = 0; k < poly_->edgeCount; ++k) rename[poly_->edges[k].a] = rename[poly_->edges[k].b] = 0;
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    if (rename[i] < 0) continue;
    rename[i] = kept;
    v_[kept++] = v_[i];
  }
  xk_Polyhedron_RenameVertex(poly_, rename.data());
  poly_->vertexCount = static_cast<int16_t>(kept);
  // The band that merges nearly coplanar faces can, on nearly flat clouds, leave a surface
  // that does not close; such a hull is a failure, not a solid.
  return kept - poly_->edgeCount + poly_->faceCount == 2;
}

}  // namespace

int xk_Polyhedron_BuildHull(xkPolyhedron* poly, xkEdgeFaces* edgeFaces) {
  const int n = poly->vertexCount;
  if (n >= 4) {
    TempArray<xkEdgeFaces> own(edgeFaces ? 0 : xk_Polyhedron_EdgeCapacity(n));
    HullBuilder builder(poly, edgeFaces ? edgeFaces : own.data(), n);
    bool ok = own.ok() && builder.ok();
    if (ok) {
      if (n > 10) xk_Polyhedron_PickExtremePoints(poly->vertices, n);
      if (builder.xk_Polyhedron_BuildTetrahedron()) {
        for (int i = 4; i < n && ok; ++i) ok = builder.xk_Polyhedron_AddHullPoint(i);
        if (ok && builder.CompactVertices()) return XK_HULL_SOLID;
        ok = false;
      } else {
        poly->vertexCount = static_cast<int16_t>(n);
      }
    }
    if (!ok) {
      poly->vertexCount = poly->edgeCount = poly->faceCount = 0;
      return XK_HULL_FAILED;
    }
  }
  return xk_Polyhedron_BuildFlatHull(poly);
}

}  // namespace XK
