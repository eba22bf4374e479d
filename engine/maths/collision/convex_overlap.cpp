// Overlap tests between convex pieces: spheres, capsules, boxes and polyhedra, with margins.

#include <cmath>

#include "engine/maths/box.h"
#include "engine/maths/collision/collision_local.h"
#include "engine/maths/collision/form_pair.h"
#include "engine/maths/collision/form_query.h"
#include "engine/maths/matrix.h"
#include "engine/maths/queries.h"

namespace XK {
namespace {

// 6-bit outcode of p against a box: per axis one bit below the minimum, one above the maximum.
unsigned Outcode(const xkV3& p, const xkBox& box) {
  unsigned code = 0;
  if (p.x < box.min.x) code |= 1;
  if (p.x > box.max.x) code |= 2;
  if (p.y < box.min.y) code |= 4;
  if (p.y > box.max.y) code |= 8;
  if (p.z < box.min.z) code |= 16;
  if (p.z > box.max.z) code |= 32;
  return code;
}

// True when every vertex lies farther than r from c along axis (axis need not be unit).
bool AxisSeparates(const xkV3& axis, const xkV3& c, float r, const xkV3* vertices, int count) {
  const float lengthSquared = Dot(axis, axis);
  if (lengthSquared <= kEpsilonSquared) return false;
  float least = kFloatMax;
  for (int i = 0; i < count; ++i) least = std::fmin(least, Dot(Sub(vertices[i], c), axis));
  return least > 0.0f && least * least > r * r * lengthSquared;
}

void CarryPoints(xkV3* out, const xkV3* in, int count, const xkM34& m) {
  for (int i = 0; i < count; ++i) xk_M34_TransformPoint(&out[i], in[i], m);
}

// Face masks of points against a polyhedron's planes grown by a margin: bit f mod 32 when the
// point lies farther than the margin in front of face f. With more than 32 faces a shared bit
// is confirmed face by face, so aliasing never claims a separation that is not there.
class FaceMasks {
 public:
  FaceMasks(const xkPolyhedron& poly, float margin) : poly_(poly), margin_(margin) {}

  unsigned Mask(const xkV3& p, bool* inside) const {
    unsigned mask = 0;
    bool anyFront = false;
    for (int f = 0; f < poly_.faceCount; ++f) {
      const float s = Dot(poly_.planes[f].n, p) - poly_.planes[f].d;
      if (s > 0.0f) anyFront = true;
      if (s > margin_) mask |= 1u << (f & 31);
    }
    if (inside) *inside = !anyFront;
    return mask;
  }

  // True when every point of the list lies beyond one common face (confirmed exactly).
  bool AllBeyondOneFace(unsigned common, const xkV3* points, int count) const {
    for (int f = 0; common != 0 && f < poly_.faceCount; ++f) {
      if (!(common & (1u << (f & 31)))) continue;
      if (poly_.faceCount <= 32) return true;
      bool all = true;
      for (int i = 0; all && i < count; ++i) all = Beyond(f, points[i]);
      if (all) return true;
    }
    return false;
  }

 private:
  bool Beyond(int f, const xkV3& p) const { return Dot(poly_.planes[f].n, p) - poly_.planes[f].d > margin_; }
  const xkPolyhedron& poly_;
  float margin_;
};

// Vertex lists and masks of one side of a margin test.
struct MarginSide {
  const xkPolyhedron* poly;
  ScratchArray<xkV3> own;      // vertices carried into the other side's frame
  ScratchArray<unsigned> mask; // masks against the other side's grown faces
  explicit MarginSide(const xkPolyhedron& p) : poly(&p), own(p.vertexCount), mask(p.vertexCount) {}
  bool Ready() const { return own.data() != nullptr && mask.data() != nullptr; }
};

// Masks side's carried vertices against the other polyhedron grown by margin: 1 when some
// vertex lies inside the other, 0 when all lie beyond one face, -1 to go on.
int MaskSide(MarginSide* side, const xkPolyhedron& other, float margin) {
  const FaceMasks masks(other, margin);
  unsigned all = ~0u;
  for (int i = 0; i < side->poly->vertexCount; ++i) {
    bool inside = false;
    side->mask[i] = masks.Mask(side->own[i], &inside);
    if (inside) return 1;
    all &= side->mask[i];
  }
  return masks.AllBeyondOneFace(all, side->own.data(), side->poly->vertexCount) ? 0 : -1;
}

bool CandidateEdge(const MarginSide& side, const xkPolyEdge& e) {
  return (side.mask[e.a] & side.mask[e.b]) == 0;
}

}  // namespace

bool GetFormGeometry(const xkForm& form, FormGeometry* out) {
  switch (form.kind) {
    case xkFormKind::AlignedCuboid:
    case xkFormKind::Polyhedron:
    case xkFormKind::WireFrame:
    case xkFormKind::Polygon:
    case xkFormKind::RoundedPolyhedron: {
      const xkPolyhedron& poly = static_cast<const xkPolyForm&>(form).poly;
      *out = {&poly.bounds, poly.vertexCount, poly.vertices, poly.edgeCount, poly.edges, poly.faceCount, poly.planes};
      return true;
    }
    case xkFormKind::Cuboid: {
      const auto& cuboid = static_cast<const xkCuboidForm&>(form);
      *out = {&cuboid.bounds, 8, cuboid.corners, 12, cuboid.edges, 0, nullptr};
      return true;
    }
    default:
      return false;
  }
}

bool xk_Polyhedron_SphereOverlap(const xkPolyhedron& poly, const xkV3& c, float r) {
  const int n = poly.vertexCount;
  if (n <= 0) return false;
  for (int f = 0; f < poly.faceCount; ++f)
    if (poly.planes[f].d - Dot(poly.planes[f].n, c) < -r) return false;
  const xkBox cube = {Sub(c, {r, r, r}), Add(c, {r, r, r})};
  unsigned all = ~0u;
  int nearestVertex = 0;
  float nearestVertexDistance = kFloatMax;
  for (int i = 0; i < n; ++i) {
    const unsigned code = Outcode(poly.vertices[i], cube);
    all &= code;
    const xkV3 axis = Sub(poly.vertices[i], c);
    if (code == 0 && AxisSeparates(axis, c, r, poly.vertices, n)) return false;
    const float distance = Dot(axis, axis);
    if (distance < nearestVertexDistance) {
      nearestVertexDistance = distance;
      nearestVertex = i;
    }
  }
  if (all != 0) return false;
  // The nearest vertex and the nearest edge point: when the solids are apart, the closest
  // point of the polyhedron is on a face (caught above), an edge or a vertex, and the axis
  // towards it separates them.
  if (AxisSeparates(Sub(poly.vertices[nearestVertex], c), c, r, poly.vertices, n)) return false;
  float nearestEdgeDistance = kFloatMax;
  xkV3 nearestEdgePoint = c;
  for (int e = 0; e < poly.edgeCount; ++e) {
    xkV3 q;
    const float distance = xk_Segment_ClosestPoint(&q, c, poly.vertices[poly.edges[e].a], poly.vertices[poly.edges[e].b]);
    if (distance < nearestEdgeDistance) {
      nearestEdgeDistance = distance;
      nearestEdgePoint = q;
    }
  }
  if (poly.edgeCount > 0 && AxisSeparates(Sub(nearestEdgePoint, c), c, r, poly.vertices, n)) return false;
  return true;
}

bool xk_Polyhedron_EdgesCrossForm(const xkForm& first, const xkForm& second, const xkM34& secondToFirst) {
  FormGeometry a, b;
  if (!GetFormGeometry(first, &a) || !GetFormGeometry(second, &b) || b.vertexCount <= 0) return false;
  ScratchArray<xkV3> carried(b.vertexCount);
  ScratchArray<unsigned> codes(b.vertexCount);
  if (carried.data() == nullptr || codes.data() == nullptr) return false;
  CarryPoints(carried.data(), b.vertices, b.vertexCount, secondToFirst);
  for (int i = 0; i < b.vertexCount; ++i) codes[i] = Outcode(carried[i], *a.bounds);
  for (int e = 0; e < b.edgeCount; ++e) {
    const xkPolyEdge& edge = b.edges[e];
    if (codes[edge.a] & codes[edge.b]) continue;
    const xkRay segment = {carried[edge.a], Sub(carried[edge.b], carried[edge.a]), 0};
    if (xk_Form_CastSegment(segment, first, nullptr, nullptr, nullptr) != XK_CAST_MISS) return true;
  }
  return false;
}

bool xk_Form_SegmentNearEdges(const xkV3& a, const xkV3& b, const xkV3* vertices, const xkPolyEdge* edges, int edgeCount,
                      float r) {
  for (int e = 0; e < edgeCount; ++e)
    if (xk_Segment_ClosestPoints(a, b, vertices[edges[e].a], vertices[edges[e].b], nullptr, nullptr) <= r) return true;
  return false;
}

bool CapsuleOverlapsBox(const xkBox& box, const xkV3& a, const xkV3& b, float r) {
  xkV3 clamped;
  if (xk_Box_ClosestPointWithin(a, box, &clamped, r * r) || xk_Box_ClosestPointWithin(b, box, &clamped, r * r))
    return true;
  if (xk_Box_SegmentHits(box, a, b)) return true;
  xkV3 corners[8];
  for (int i = 0; i < 8; ++i) corners[i] = xk_Box_Corner(box, i);
  return xk_Form_SegmentNearEdges(a, b, corners, xk_Box_SharedEdges(), 12, r);
}

bool CapsuleOverlapsPolyhedron(const xkForm& form, const xkPolyhedron& poly, const xkV3& a, const xkV3& b, float r) {
  if (xk_Polyhedron_SphereOverlap(poly, a, r) || xk_Polyhedron_SphereOverlap(poly, b, r)) return true;
  const xkRay segment = {a, Sub(b, a), 0};
  // A rounded polyhedron's segment test is against its unrounded faces.
  const int answer = form.kind == xkFormKind::RoundedPolyhedron
                         ? xk_Form_ClipSegmentPlanes(segment, poly, 0.0f, nullptr, nullptr)
                         : xk_Form_CastSegment(segment, form, nullptr, nullptr, nullptr);
  if (answer != XK_CAST_MISS) return true;
  return xk_Form_SegmentNearEdges(a, b, poly.vertices, poly.edges, poly.edgeCount, r);
}

bool xk_Polyhedra_OverlapWithMargin(const xkPolyhedron& higher, const xkPolyhedron& lower,
                                    const xkM34& lowerToHigher, const xkM34& higherToLower, float marginLower,
                                    float marginHigher) {
  if (higher.faceCount <= 0 || lower.faceCount <= 0) return false;
  const float m = marginLower + marginHigher;
  MarginSide low(lower), high(higher);
  if (!low.Ready() || !high.Ready()) return false;
  CarryPoints(low.own.data(), lower.vertices, lower.vertexCount, lowerToHigher);
  CarryPoints(high.own.data(), higher.vertices, higher.vertexCount, higherToLower);
  for (int pass = 0; pass < 2; ++pass) {
    const int verdict = pass == 0 ? MaskSide(&low, higher, m) : MaskSide(&high, lower, m);
    if (verdict >= 0) return verdict == 1;
  }
  // Candidate edges of each side clipped against the other's grown faces (in its frame).
  for (int e = 0; e < lower.edgeCount; ++e) {
    const xkPolyEdge& edge = lower.edges[e];
    if (!CandidateEdge(low, edge)) continue;
    const xkRay segment = {low.own[edge.a], Sub(low.own[edge.b], low.own[edge.a]), 0};
    if (xk_Polyhedron_ClipSegmentMargin(segment, higher, m, nullptr, nullptr) != XK_CAST_MISS) return true;
  }
  for (int e = 0; e < higher.edgeCount; ++e) {
    const xkPolyEdge& edge = higher.edges[e];
    if (!CandidateEdge(high, edge)) continue;
    const xkRay segment = {high.own[edge.a], Sub(high.own[edge.b], high.own[edge.a]), 0};
    if (xk_Polyhedron_ClipSegmentMargin(segment, lower, m, nullptr, nullptr) != XK_CAST_MISS) return true;
  }
  // Edge against edge, in the lower's frame: the lower edge as a moving point against the
  // higher edge as a capsule of radius m.
  for (int e = 0; e < lower.edgeCount; ++e) {
    const xkPolyEdge& le = lower.edges[e];
    if (!CandidateEdge(low, le)) continue;
    const xkV3& start = lower.vertices[le.a];
    const xkV3 delta = Sub(lower.vertices[le.b], start);
    for (int h = 0; h < higher.edgeCount; ++h) {
      const xkPolyEdge& he = higher.edges[h];
      if (!CandidateEdge(high, he)) continue;
      float t = 0.0f;
      if (xk_Capsule_CastSegment(nullptr, delta, nullptr, start, high.own[he.a], high.own[he.b], m, &t) != XK_CAST_MISS)
        return true;
    }
  }
  return false;
}

bool xk_Rounded_OverlapPoints(const xkPolyhedron& rounded, const xkBox& box, const xkM34& boxToRounded,
                              const xkM34& roundedToBox) {
  if (rounded.faceCount <= 0) return false;
  const float m = rounded.radius;
  // (1) The box corners in the rounded frame against its grown faces.
  xkV3 corners[8];
  for (int i = 0; i < 8; ++i) xk_M34_TransformPoint(&corners[i], xk_Box_Corner(box, i), boxToRounded);
  const FaceMasks masks(rounded, m);
  unsigned cornerMask[8];
  unsigned all = ~0u;
  for (int i = 0; i < 8; ++i) {
    bool inside = false;
    cornerMask[i] = masks.Mask(corners[i], &inside);
    if (inside) return true;
    all &= cornerMask[i];
  }
  if (masks.AllBeyondOneFace(all, corners, 8)) return false;
  // (2) The rounded vertices in the box frame against the grown box.
  const int n = rounded.vertexCount;
  ScratchArray<xkV3> vertices(n);
  ScratchArray<unsigned> codes(n);
  if (vertices.data() == nullptr || codes.data() == nullptr) return false;
  CarryPoints(vertices.data(), rounded.vertices, n, roundedToBox);
  const xkBox grown = {Sub(box.min, {m, m, m}), Add(box.max, {m, m, m})};
  all = ~0u;
  for (int i = 0; i < n; ++i) {
    if (xk_Box_ContainsPoint(vertices[i], box)) return true;
    codes[i] = Outcode(vertices[i], grown);
    all &= codes[i];
  }
  if (all != 0) return false;
  // (3) Candidate box edges against the grown faces, candidate rounded edges against the
  // grown box.
  const xkPolyEdge* boxEdges = xk_Box_SharedEdges();
  for (int e = 0; e < 12; ++e) {
    const xkPolyEdge& edge = boxEdges[e];
    if (cornerMask[edge.a] & cornerMask[edge.b]) continue;
    const xkRay segment = {corners[edge.a], Sub(corners[edge.b], corners[edge.a]), 0};
    if (xk_Polyhedron_ClipSegmentMargin(segment, rounded, m, nullptr, nullptr) != XK_CAST_MISS) return true;
  }
  for (int e = 0; e < rounded.edgeCount; ++e) {
    const xkPolyEdge& edge = rounded.edges[e];
    if (codes[edge.a] & codes[edge.b]) continue;
    if (xk_Box_ClipSegmentMargin(box, vertices[edge.a], vertices[edge.b], m) != 0) return true;
  }
  // (4) Candidate box edges as moving points against candidate rounded edges as capsules.
  for (int e = 0; e < 12; ++e) {
    const xkPolyEdge& be = boxEdges[e];
    if (cornerMask[be.a] & cornerMask[be.b]) continue;
    const xkV3 delta = Sub(corners[be.b], corners[be.a]);
    for (int r = 0; r < rounded.edgeCount; ++r) {
      const xkPolyEdge& re = rounded.edges[r];
      if (codes[re.a] & codes[re.b]) continue;
      float t = 0.0f;
      if (xk_Capsule_CastSegment(nullptr, delta, nullptr, corners[be.a], rounded.vertices[re.a],
                                 rounded.vertices[re.b], m, &t) != XK_CAST_MISS)
        return true;
    }
  }
  return false;
}

}  // namespace XK
