/*
 * Makes small shapes ready for queries, each holding one form, and hands them out through an
 * owning pointer that frees the shape. Most builders go through MakeShape, which creates the
 * shape, lets a callback write the values that define the form and then updates the derived data.
 * That order matters: values changed afterwards need another xk_Shape_UpdateBounds from the test.
 * Points and placements come from plain helpers that own nothing.
 */
#pragma once
// Builders of one-form shapes, shared by the collision tests and benchmarks.

#include <memory>
#include <vector>

#include "engine/maths/collision/form.h"
#include "engine/maths/matrix.h"
#include "engine/maths/types.h"

namespace XK::FormTest {

struct ShapeDeleter {
  void operator()(xkShape* shape) const { xk_Shape_Free(shape); }
};
using ShapePtr = std::unique_ptr<xkShape, ShapeDeleter>;

// A shape holding one new form of the kind; fill sets its defining values, then the bounds
// are updated.
template <typename Record, typename Fill>
ShapePtr MakeShape(xkFormKind kind, int vertexCount, Fill fill) {
  // Edge and face counts are left to their defaults. The fill callback gets the form as Record, so
  // the caller must name the record that goes with the kind.
  ShapePtr shape(xk_Shape_Create(nullptr, kind, vertexCount));
  fill(xk_Form_As<Record>(shape->forms));
  xk_Shape_UpdateBounds(shape.get());
  return shape;
}

inline ShapePtr AlignedCuboid(const xkV3& min, const xkV3& max) {
  return MakeShape<xkPolyForm>(xkFormKind::AlignedCuboid, 0, [&](xkPolyForm* f) { f->poly.bounds = {min, max}; });
}

// The radius is used for RoundedPolyhedron alone and ignored for other kinds. The update can
// change the kind: flat points given as Polyhedron come back as Polygon.
inline ShapePtr PolyShape(xkFormKind kind, const std::vector<xkV3>& points, float radius = 0.1f) {
  return MakeShape<xkPolyForm>(kind, static_cast<int>(points.size()), [&](xkPolyForm* f) {
    for (size_t i = 0; i < points.size(); ++i) f->poly.vertices[i] = points[i];
    if (kind == xkFormKind::RoundedPolyhedron) f->poly.radius = radius;
  });
}

// The 8 corners of the box centre +/- half.
inline std::vector<xkV3> BoxPoints(const xkV3& centre, const xkV3& half) {
  std::vector<xkV3> points;
  // Bits 0, 1 and 2 of i choose the plus side on X, Y and Z: corner 5 is (+x, -y, +z), and corners
  // 0 and 7 are opposite.
  for (int i = 0; i < 8; ++i)
    points.push_back({centre.x + ((i & 1) ? half.x : -half.x), centre.y + ((i & 2) ? half.y : -half.y),
                      centre.z + ((i & 4) ? half.z : -half.z)});
  return points;
}

inline ShapePtr Sphere(const xkV3& centre, float radius) {
  return MakeShape<xkSphereForm>(xkFormKind::Sphere, 0, [&](xkSphereForm* f) {
    f->centre = centre;
    f->radius = radius;
  });
}

inline ShapePtr TicTac(const xkV3& a, const xkV3& b, float radius) {
  return MakeShape<xkTicTacForm>(xkFormKind::TicTac, 0, [&](xkTicTacForm* f) {
    f->a = a;
    f->b = b;
    f->radius = radius;
  });
}

inline ShapePtr Cuboid(const xkBox& local, const xkM34& placement) {
  return MakeShape<xkCuboidForm>(xkFormKind::Cuboid, 0, [&](xkCuboidForm* f) {
    f->localBox = local;
    f->placement = placement;
  });
}

// The value runs along the axis's own direction: XMinus with 2 has its boundary at x = -2 and
// holds the points above it.
inline ShapePtr AlignedHalfSpace(xkHalfSpaceAxis axis, float value) {
  return MakeShape<xkAlignedHalfSpaceForm>(xkFormKind::AlignedHalfSpace, 0, [&](xkAlignedHalfSpaceForm* f) {
    f->axis = axis;
    f->value = value;
  });
}

inline ShapePtr HalfSpace(const xkV3& n, float d) {
  return MakeShape<xkHalfSpaceForm>(xkFormKind::HalfSpace, 0, [&](xkHalfSpaceForm* f) { f->plane = {n, d}; });
}

// A wire frame of the points joined by the edges (pairs of indices).
inline ShapePtr WireFrame(const std::vector<xkV3>& points, const std::vector<xkPolyEdge>& edges) {
  // Creates the shape directly, since MakeShape has no way to pass an edge count.
  ShapePtr shape(xk_Shape_Create(nullptr, xkFormKind::WireFrame, static_cast<int>(points.size()),
                                 static_cast<int>(edges.size())));
  xkPolyhedron& poly = xk_Form_As<xkPolyForm>(shape->forms)->poly;
  for (size_t i = 0; i < points.size(); ++i) poly.vertices[i] = points[i];
  for (size_t i = 0; i < edges.size(); ++i) poly.edges[i] = edges[i];
  xk_Shape_UpdateBounds(shape.get());
  return shape;
}

// Angles are in degrees. The translation is written last, over the zero one of the identity.
inline xkM34 Placement(float ax, float ay, float az, const xkV3& t) {
  xkM34 m;
  xk_M34_SetIdentity(&m);
  xk_M33_FromEulerXYZExact(&m, ax, ay, az);
  m.t = t;
  return m;
}

}  // namespace XK::FormTest
