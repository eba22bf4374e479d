// Derived data of forms and shapes: hulls, bounds, oriented boxes, work sizes and volumes.

#include <algorithm>
#include <cmath>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/fatal.h"
#include "engine/maths/box.h"
#include "engine/maths/collision/collision_local.h"
#include "engine/maths/collision/form.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"

namespace XK {
namespace {

constexpr float kFourThirdsPi = 12.566371f;  // 4 pi, divided by 3 at the use
constexpr float kTwoPi = 6.2831855f;
// Distance below which vertex 0 counts as lying on a face (its pyramid has no volume).
constexpr float kFaceBand = 0.00001f;

// Each side moves by m, so every extent grows by 2m: the range 0 to 1 with m = 0.5 becomes -0.5 to
// 1.5.
void GrowBox(xkBox* box, float m) {
  box->min = Sub(box->min, {m, m, m});
  box->max = Add(box->max, {m, m, m});
}

// The longest of the edge vectors (first minus second vertex), each first reduced by its
// component along `remove` when that is given; the first of equal lengths wins.
xkV3 LongestEdge(const xkPolyhedron& poly, const xkV3* remove) {
  xkV3 best = {0.0f, 0.0f, 0.0f};
  // Starts below zero so that even an edge of zero length is taken over no edge at all. Lengths
  // are compared as squares.
  float bestLength = -1.0f;
  for (int e = 0; e < poly.edgeCount; ++e) {
    xkV3 v = Sub(poly.vertices[poly.edges[e].a], poly.vertices[poly.edges[e].b]);
    // Needs `remove` to be a unit vector. For v = (3, 4, 0) and remove = (1, 0, 0) this leaves (0,
    // 4, 0), so the edge competes with a squared length of 16 and not 25.
    if (remove) v = AddScaled(v, *remove, -Dot(v, *remove));
    const float length = Dot(v, v);
    if (length > bestLength) {
      bestLength = length;
      best = v;
    }
  }
  xk_V3_Normalise(&best);
  return best;
}

// The box of the vertices in a frame along the longest edge, grown by margin.
void UpdateOrientedBox(xkPolyhedron* poly, float margin) {
  const xkV3 axis1 = LongestEdge(*poly, nullptr);
  // Taken with axis1 removed, so the two are perpendicular and their cross product is a unit
  // vector without normalising.
  const xkV3 axis2 = LongestEdge(*poly, &axis1);
  const xkV3 axis3 = Cross(axis1, axis2);
  const xkV3 axes[3] = {axis1, axis2, axis3};
  xkM34& frame = poly->orientedFrame;
  for (int r = 0; r < 3; ++r) {
    frame.m[r][0] = axes[r].x;
    frame.m[r][1] = axes[r].y;
    frame.m[r][2] = axes[r].z;
  }
  // There is no offset: the minimum and maximum below are measured along the axes from the form's
  // origin, not from the middle of the box.
  frame.t = {0.0f, 0.0f, 0.0f};
  auto project = [&](const xkV3& p) { return xkV3{Dot(p, axis1), Dot(p, axis2), Dot(p, axis3)}; };
  // Seeded from vertex 0, so there must be at least one vertex; UpdatePolyhedral turns away empty
  // forms before this.
  xkBox box = {project(poly->vertices[0]), project(poly->vertices[0])};
  for (int i = 1; i < poly->vertexCount; ++i) {
    const xkV3 p = project(poly->vertices[i]);
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
  }
  if (margin != 0.0f) GrowBox(&box, margin);
  poly->orientedMin = box.min;
  poly->orientedMax = box.max;
}

// Builds the hull of a polyhedral form and its bounds. A solid hull or (when flatAllowed) a
// flat one is accepted; anything else empties the edges and faces.
int UpdatePolyhedral(xkPolyForm* form) {
  xkPolyhedron& poly = form->poly;
  const bool rounded = form->kind == xkFormKind::RoundedPolyhedron;
  if (poly.vertexCount <= 0) {
    poly.edgeCount = 0;
    poly.faceCount = 0;
    return xk_SetLastError(ERR_DYN_CONVEX_HULL);
  }
  // Only a rounded form passes its edge-to-face array; the other kinds pass null.
  const int result = xk_Polyhedron_BuildHull(&poly, rounded ? poly.edgeFaces : nullptr);
  // The hull decides the kind: a Polyhedron whose points are all in one plane becomes a Polygon,
  // and a Polygon given depth becomes a Polyhedron. A RoundedPolyhedron keeps its kind either way,
  // since its radius would otherwise be lost to the pair tests.
  if (result == XK_HULL_SOLID && !rounded)
    form->kind = xkFormKind::Polyhedron;
  else if (result == XK_HULL_FLAT && !rounded)
    form->kind = xkFormKind::Polygon;
  else if (result != XK_HULL_SOLID && result != XK_HULL_FLAT) {
    poly.edgeCount = 0;
    poly.faceCount = 0;
    return xk_SetLastError(ERR_DYN_CONVEX_HULL);
  }
  poly.bounds = BoundsOfPoints(poly.vertices, poly.vertexCount);
  // The oriented box takes the radius as its margin and the plain bounds are grown by the same
  // amount just below, so both enclose the rounded surface and not just the core.
  UpdateOrientedBox(&poly, rounded ? poly.radius : 0.0f);
  if (rounded) GrowBox(&poly.bounds, poly.radius);
  return 0;
}

// A wire frame's edges come from its creator: one naming a missing vertex empties the edge
// list, so no query reads past the vertices.
int UpdateWireFrame(xkPolyhedron* poly) {
  // BoundsOfPoints reads the first point unasked, so a frame without vertices keeps the bounds it
  // had.
  if (poly->vertexCount > 0) poly->bounds = BoundsOfPoints(poly->vertices, poly->vertexCount);
  for (int e = 0; e < poly->edgeCount; ++e) {
    if (poly->edges[e].a >= poly->vertexCount || poly->edges[e].b >= poly->vertexCount) {
      poly->edgeCount = 0;
      return xk_SetLastError(ERR_INVALID_PARAMETER);
    }
  }
  return 0;
}

// Area of the convex face polygon formed by the vertices on the plane (ordered by angle
// about their centre, then a fan).
float FaceArea(const xkPolyhedron& poly, const xkPlane& plane, float band) {
  ScratchArray<int> onFace(poly.vertexCount);
  ScratchArray<float> angle(poly.vertexCount);
  // If the scratch memory cannot be had, the face counts as having no area.
  if (onFace.data() == nullptr || angle.data() == nullptr) return 0.0f;
  int count = 0;
  xkV3 centre = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < poly.vertexCount; ++i) {
    if (std::fabs(Dot(plane.n, poly.vertices[i]) - plane.d) <= band) {
      onFace[count++] = i;
      centre = Add(centre, poly.vertices[i]);
    }
  }
  // Fewer than three points enclose no area, and leaving here also avoids dividing by a count of
  // zero.
  if (count < 3) return 0.0f;
  centre = Scale(centre, 1.0f / static_cast<float>(count));
  // u and w span the face plane, with the centre as origin. The centre of a convex polygon's
  // vertices lies inside it, so sorting by angle about it walks the outline.
  xkV3 u = Sub(poly.vertices[onFace[0]], centre);
  xk_V3_Normalise(&u);
  const xkV3 w = Cross(plane.n, u);
  for (int k = 0; k < count; ++k) {
    const xkV3 r = Sub(poly.vertices[onFace[k]], centre);
    // Stored by vertex index and not by k, because the sort moves the entries of onFace while its
    // comparison looks angles up by vertex.
    angle[onFace[k]] = std::atan2(Dot(r, w), Dot(r, u));
  }
  std::sort(onFace.data(), onFace.data() + count, [&](int a, int b) { return angle[a] < angle[b]; });
  float twiceArea = 0.0f;
  // Each triangle from the centre adds twice its area, and the modulo closes the loop. A unit
  // square gives four terms of 0.5, a sum of 2 and an area of 1.
  for (int k = 0; k < count; ++k) {
    const xkV3& a = poly.vertices[onFace[k]];
    const xkV3& b = poly.vertices[onFace[(k + 1) % count]];
    twiceArea += Dot(Cross(Sub(a, centre), Sub(b, centre)), plane.n);
  }
  return 0.5f * std::fabs(twiceArea);
}

// Sum over the faces of the pyramids from vertex 0.
float PolyhedronVolume(const xkPolyhedron& poly) {
  if (poly.vertexCount < 4 || poly.faceCount <= 0) return 0.0f;
  const xkV3 extent = Sub(poly.bounds.max, poly.bounds.min);
  // Rounding error grows with size, so the band for collecting face vertices does too: a largest
  // extent of 200 gives 0.002, while anything up to 1 keeps 0.00001.
  const float band = kFaceBand * std::max(1.0f, std::max(extent.x, std::max(extent.y, extent.z)));
  float volume = 0.0f;
  for (int f = 0; f < poly.faceCount; ++f) {
    // The depth of vertex 0 behind the face is the pyramid's height. In a unit cube three faces
    // pass through vertex 0 and add nothing; the other three add 1 * 1 / 3 each, which makes 1.
    const float height = poly.planes[f].d - Dot(poly.planes[f].n, poly.vertices[0]);
    if (height >= kFaceBand) volume += FaceArea(poly, poly.planes[f], band) * height / 3.0f;
  }
  return volume;
}

float BoxVolume(const xkBox& box) {
  return (box.max.x - box.min.x) * (box.max.y - box.min.y) * (box.max.z - box.min.z);
}

}  // namespace

// Needs at least one point, as the box is seeded from the first.
xkBox BoundsOfPoints(const xkV3* points, int count) {
  xkBox box = {points[0], points[0]};
  for (int i = 1; i < count; ++i) {
    const xkV3& p = points[i];
    box.min = {std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z)};
    box.max = {std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z)};
  }
  return box;
}

// Must run again after a form's defining data changes, because the pair tests read derived values
// such as the squared radius, the hull and the bounds.
int xk_Form_Update(xkForm* form) {
  XK_ASSERT(form != nullptr);
  switch (form->kind) {
    case xkFormKind::AlignedCuboid: {
      xkPolyhedron& poly = static_cast<xkPolyForm*>(form)->poly;
      // Here the bounds are the input and the corners are derived, the reverse of the polyhedral
      // kinds. The vertex array must have room for eight.
      for (int i = 0; i < 8; ++i) poly.vertices[i] = xk_Box_Corner(poly.bounds, i);
      return 0;
    }
    case xkFormKind::Polyhedron:
    case xkFormKind::Polygon:
    case xkFormKind::RoundedPolyhedron:
      return UpdatePolyhedral(static_cast<xkPolyForm*>(form));
    case xkFormKind::WireFrame:
      return UpdateWireFrame(&static_cast<xkPolyForm*>(form)->poly);
    case xkFormKind::Sphere: {
      auto* sphere = static_cast<xkSphereForm*>(form);
      const float r = sphere->radius;
      sphere->radiusSquared = r * r;
      sphere->bounds = {Sub(sphere->centre, {r, r, r}), Add(sphere->centre, {r, r, r})};
      return 0;
    }
    case xkFormKind::TicTac: {
      auto* tictac = static_cast<xkTicTacForm*>(form);
      xkV3 ends[2] = {tictac->a, tictac->b};
      // The box of the two ends is grown by the radius: ends at z = 0 and z = 2 with radius 0.5
      // span -0.5 to 2.5 in z.
      tictac->bounds = BoundsOfPoints(ends, 2);
      GrowBox(&tictac->bounds, tictac->radius);
      return 0;
    }
    case xkFormKind::Cuboid: {
      auto* cuboid = static_cast<xkCuboidForm*>(form);
      // The bounds enclose the placed box, so a turned cuboid fills only part of them; its true
      // corners are stored beside them.
      xk_Box_Transform(&cuboid->bounds, cuboid->localBox, cuboid->placement);
      for (int i = 0; i < 8; ++i)
        xk_M34_TransformPoint(&cuboid->corners[i], xk_Box_Corner(cuboid->localBox, i), cuboid->placement);
      return 0;
    }
    case xkFormKind::AlignedHalfSpace:
    case xkFormKind::HalfSpace:
    case xkFormKind::CrushableCuboid:
      return 0;
    case xkFormKind::Null:
      break;
  }
  XK_FATAL("xk_Form_Create", "Unknown shape");
  return 0;
}

float xk_Form_Volume(const xkForm& form) {
  switch (form.kind) {
    case xkFormKind::AlignedCuboid:
      return BoxVolume(static_cast<const xkPolyForm&>(form).poly.bounds);
    case xkFormKind::CrushableCuboid:
      return BoxVolume(static_cast<const xkCrushableCuboidForm&>(form).bounds);
    case xkFormKind::Cuboid:
      // Measured on the local box, since the enclosing bounds would count too much for a turned
      // cuboid. The placement takes no part in the result.
      return BoxVolume(static_cast<const xkCuboidForm&>(form).localBox);
    case xkFormKind::Polyhedron:
    case xkFormKind::RoundedPolyhedron:
      return PolyhedronVolume(static_cast<const xkPolyForm&>(form).poly);
    case xkFormKind::Sphere: {
      const float r = static_cast<const xkSphereForm&>(form).radius;
      return kFourThirdsPi * r * r * r / 3.0f;
    }
    case xkFormKind::TicTac: {
      // The cylinder term is 2 pi r^2 L: the masses of existing content are tuned to it.
      const auto& tictac = static_cast<const xkTicTacForm&>(form);
      const float r = tictac.radius;
      return kFourThirdsPi * r * r * r / 3.0f + xk_V3_Distance(tictac.a, tictac.b) * kTwoPi * r * r;
    }
    case xkFormKind::WireFrame:
    case xkFormKind::Polygon:
      return 0.0f;
    default:
      break;
  }
  // Half-spaces end here along with Null, as they have no finite volume; a shape holding one must
  // not be asked for its volume.
  XK_FATAL("Shape volume", "Unknown shape");
  return 0.0f;
}

int xk_Form_WorkSize(const xkForm& form) {
  switch (form.kind) {
    case xkFormKind::AlignedCuboid:
    case xkFormKind::CrushableCuboid:
      // Equals the polyhedral formula below for 8 vertices and 6 faces: 28 * 8 + 32 * 6 = 416. In
      // the same way a sphere counts as one vertex and a capsule as two.
      return 416;
    case xkFormKind::Polyhedron:
    case xkFormKind::Polygon:
    case xkFormKind::RoundedPolyhedron: {
      const xkPolyhedron& poly = static_cast<const xkPolyForm&>(form).poly;
      return 28 * poly.vertexCount + 32 * poly.faceCount;
    }
    case xkFormKind::Sphere:
      return 28;
    case xkFormKind::TicTac:
      return 56;
    default:
      return 0;
  }
}

bool xk_Form_Bounds(const xkForm& form, xkBox* out) {
  switch (form.kind) {
    case xkFormKind::AlignedCuboid:
    case xkFormKind::Polyhedron:
    case xkFormKind::WireFrame:
    case xkFormKind::Polygon:
    case xkFormKind::RoundedPolyhedron:
      *out = static_cast<const xkPolyForm&>(form).poly.bounds;
      return true;
    case xkFormKind::Sphere:
      *out = static_cast<const xkSphereForm&>(form).bounds;
      return true;
    case xkFormKind::TicTac:
      *out = static_cast<const xkTicTacForm&>(form).bounds;
      return true;
    case xkFormKind::Cuboid:
      *out = static_cast<const xkCuboidForm&>(form).bounds;
      return true;
    case xkFormKind::CrushableCuboid:
      *out = static_cast<const xkCrushableCuboidForm&>(form).bounds;
      return true;
    default:
      // Half-spaces have no box; `out` is left unwritten, so the caller must look at the answer
      // first.
      return false;
  }
}

void xk_Shape_UpdateBounds(xkShape* shape) {
  XK_ASSERT(shape != nullptr);
  shape->flags = 0;
  if (shape->forms == nullptr) {
    shape->bounds = {};
    return;
  }
  // Starts inside out, so the first union replaces both corners. If every form is unbounded the
  // box stays that way, and XK_SHAPE_UNBOUNDED is what tells callers not to use it.
  shape->bounds = {{kFloatMax, kFloatMax, kFloatMax}, {-kFloatMax, -kFloatMax, -kFloatMax}};
  int workSize = 0;
  for (xkForm* form = shape->forms; form != nullptr; form = form->next) {
    // Comes first in the loop, because it can change the form's kind and sets the bounds and hull
    // counts that the lines below read.
    xk_Form_Update(form);
    xkBox bounds;
    if (xk_Form_Bounds(*form, &bounds))
      xk_Box_UnionInPlace(&shape->bounds, bounds);
    else
      shape->flags |= XK_SHAPE_UNBOUNDED;
    if (form->kind == xkFormKind::CrushableCuboid) shape->flags |= XK_SHAPE_CRUSHABLE;
    // Keeps the largest need and not the sum: a box and a sphere together give 416, not 444.
    workSize = std::max(workSize, xk_Form_WorkSize(*form));
  }
  // A very large form saturates the 16-bit field; xk_Form_WorkSize gives the exact need.
  shape->workSize = static_cast<uint16_t>(std::min(workSize, 0xffff));
}

float xk_Shape_Volume(const xkShape* shape) {
  if (shape == nullptr) return 0.0f;
  float volume = 0.0f;
  for (const xkForm* form = shape->forms; form != nullptr; form = form->next) volume += xk_Form_Volume(*form);
  // Overlapping forms are counted twice in the sum, so it is capped by the bounds: two identical
  // unit boxes add up to 2 but give 1. The bounds must be current, which takes an earlier
  // xk_Shape_UpdateBounds.
  return std::min(volume, BoxVolume(shape->bounds));
}

}  // namespace XK
