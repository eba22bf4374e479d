#pragma once
// Helpers shared by the collision library's own sources.

#include <cstddef>

#include "engine/foundation/core/memory.h"
#include "engine/maths/collision/form.h"
#include "engine/maths/maths_local.h"
#include "engine/maths/types.h"

namespace XK {

// Working storage sized by a form's counts: small requests live in the object, larger ones
// on the calling thread's temporary stack (released by the destructor), so no fixed table
// bounds the size of a form. data() is null when the memory cannot be had; callers then
// answer as for an empty form.
template <typename T, int kInline = 64>
class ScratchArray {
 public:
  explicit ScratchArray(int count) {
    if (count <= kInline) {
      data_ = inline_;
    } else {
      data_ = static_cast<T*>(xk_TempStack_Alloc(MEM_MAIN_STACK, static_cast<size_t>(count) * sizeof(T), 0));
      onStack_ = data_ != nullptr;
    }
  }
  ~ScratchArray() {
    if (onStack_) xk_TempStack_Free(data_);
  }
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](int i) { return data_[i]; }
  const T& operator[](int i) const { return data_[i]; }

 private:
  T inline_[kInline];
  T* data_ = nullptr;
  bool onStack_ = false;
};

// The vertices, edges and face planes of any form that has them (the box kinds, the
// polyhedral kinds and Cuboid), with its shape-space bounds.
struct FormGeometry {
  const xkBox* bounds = nullptr;
  int vertexCount = 0;
  const xkV3* vertices = nullptr;
  int edgeCount = 0;
  const xkPolyEdge* edges = nullptr;
  int faceCount = 0;
  const xkPlane* planes = nullptr;
};
// False for the kinds without vertices (spheres, capsules, half-spaces).
bool GetFormGeometry(const xkForm& form, FormGeometry* out);

// Overlap pieces shared by the pair tests (frames as their arguments say).
// Some edge of `second`, carried into `first`'s frame, hits `first` or starts inside it.
bool xk_Polyhedron_EdgesCrossForm(const xkForm& first, const xkForm& second, const xkM34& secondToFirst);
// Some edge of the list passes within r of the segment a-b.
bool xk_Form_SegmentNearEdges(const xkV3& a, const xkV3& b, const xkV3* vertices, const xkPolyEdge* edges, int edgeCount,
                      float r);
// The capsule a-b of radius r against a box, or against a polyhedral form (for a rounded one,
// its unrounded polyhedron; r then includes the rounding).
bool CapsuleOverlapsBox(const xkBox& box, const xkV3& a, const xkV3& b, float r);
bool CapsuleOverlapsPolyhedron(const xkForm& form, const xkPolyhedron& poly, const xkV3& a, const xkV3& b, float r);

// The bounds of count points (count > 0).
xkBox BoundsOfPoints(const xkV3* points, int count);

// The plane (n, d) of a half-space form, in its own frame.
xkPlane HalfSpacePlane(const xkForm& form);

// The inverse of a Cuboid's placement; false when the placement is singular (the form then
// holds nothing and is hit by nothing).
bool CuboidInverse(const xkCuboidForm& cuboid, xkM34* out);

// Sphere against convex polyhedron (exact: face, nearest-vertex and nearest-edge axes besides
// the outcode-selected ones). A polyhedron with no faces and no vertices holds nothing.
bool xk_Polyhedron_SphereOverlap(const xkPolyhedron& poly, const xkV3& centre, float radius);
// Within the rounding radius of the polyhedron.
inline bool RoundedContainsPoint(const xkPolyhedron& poly, const xkV3& p) {
  return poly.faceCount > 0 && xk_Polyhedron_SphereOverlap(poly, p, poly.radius);
}

}  // namespace XK
