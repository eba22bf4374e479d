#pragma once
// Collision shapes that approximate a point cloud by one form: its bounding box, a convex hull
// reduced to a detail percentage, a bounding sphere or a bounding capsule. The cloud comes through
// PointSource, so any owner of vertices (a model) can be measured without this library knowing
// it. Scratch comes from the calling thread; call on the thread that creates bodies.
#include "engine/maths/collision/form.h"
#include "engine/maths/polyhedron.h"

#include <vector>

namespace XK {

class PointSource {
public:
  virtual ~PointSource() = default;
  // The axis-aligned bounds of the owner (method 0 and the starting spheres).
  virtual xkBox Bounds() const = 0;
  // The points, or false when the owner has none to give (no geometry).
  virtual bool Points(std::vector<xkV3>* out) const = 0;
};

// Methods: 0 box; 1-5 hull at 1, 25, 50, 75, 100 % detail; 6 sphere; 7 capsule.
inline constexpr int XK_SHAPE_METHOD_COUNT = 8;

// A new shape (child of parent when given) holding the method's form, or null for an unknown
// method. A hull that cannot be built, or points that cannot be had, leave the shape without
// forms. Derived data comes with the caller's xk_Shape_UpdateBounds.
xkShape* xk_Shape_CreateFromPoints(void* parent, const PointSource& source, int method);
// Removes the hull vertex whose neighbourhood cone is smallest and rebuilds the hull; the
// builder's result.
int xk_Hull_RemoveCheapestVertex(xkPolyhedron* poly);
// The volume of the cone from the origin over the points (count of them).
float xk_PointSet_ConeVolume(const xkV3* points, int count);
// Shell mass of the shape's volume.
float xk_Shape_Mass(const xkShape* shape, float density, float fill);

} // namespace XK
