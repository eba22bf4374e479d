#pragma once
// Convex polyhedra: the geometry of the polyhedral collision forms. The hull builder turns
// a cloud of points in place into a convex hull with vertices, edges (each with the two
// faces that meet at it) and outward face planes, or into a flat polygon, a segment or a
// single point. Also the edge-face table and the mass and moments of inertia the physics
// derives from a shape's volume and bounds.
//
// Not reentrant: xk_Polyhedron_EdgeFaceTable fills a shared table, and the hull builder
// takes its working memory from the calling thread's temporary stack. Hulls are built on
// the thread that creates or updates the forms.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

struct xkPolyEdge {
  uint16_t a, b;  // vertex indices
};

struct xkEdgeFaces {
  uint16_t first, second;  // face indices; 0xFFFF for none
};

inline constexpr uint16_t XK_NO_FACE = 0xFFFF;

// The arrays belong to the form that embeds the record, sized for the point count n with
// the capacities below; the builder never writes past them.
struct xkPolyhedron {
  xkBox bounds;  // kept up to date by the form library
  int16_t vertexCount;
  int16_t edgeCount;
  int16_t faceCount;
  xkV3* vertices;
  xkPolyEdge* edges;
  xkPlane* planes;           // unit normals pointing out of the hull
  xkEdgeFaces* edgeFaces;    // rounded polyhedra only: kept from the hull build
  float radius;              // rounded polyhedra only (0.1 by default)
  xkV3 orientedMin, orientedMax;
  xkM34 orientedFrame;
};

// The largest edge and face counts a hull of n points can need: the capacities of the
// edges (and edge-face pairs) and planes arrays.
inline int xk_Polyhedron_EdgeCapacity(int n) { return n < 3 ? (n > 1 ? 1 : 0) : (n >= 10925 ? 0x7fff : 3 * n - 6); }
inline int xk_Polyhedron_FaceCapacity(int n) { return n < 6 ? n + 2 : 2 * n - 4; }

// Results of xk_Polyhedron_BuildHull.
enum : int {
  XK_HULL_SOLID = 0,
  XK_HULL_POINT = 1,
  XK_HULL_SEGMENT = 2,
  XK_HULL_FLAT = 3,
  XK_HULL_FAILED = 8,
};

// Builds the hull of the first vertexCount points in place. edgeFaces (optional, with the
// edge capacity) receives the faces on either side of each edge; without it the pairs are
// kept on the temporary stack for the build only. Solid hulls keep, in their original
// order, only the points that are hull vertices. A flat cloud becomes a polygon (its
// corners in order, one edge a side, a top and a bottom face and one face a side), a
// collinear one a segment. On failure (numerically inconsistent input, or a hull that
// would need more edges than the arrays hold) all three counts are 0.
int xk_Polyhedron_BuildHull(xkPolyhedron* poly, xkEdgeFaces* edgeFaces);

// Fills the shared table of the two faces at each edge (at most 128 edges) from the
// geometry: 0 on success, 1 when some edge does not touch two faces, the polyhedron has
// too many edges or the working flags cannot be had.
int xk_Polyhedron_EdgeFaceTable(const xkPolyhedron& poly);
// The shared table filled by xk_Polyhedron_EdgeFaceTable.
const xkEdgeFaces* xk_Polyhedron_SharedEdgeFaces();
inline constexpr int XK_SHARED_EDGE_FACES = 128;

// Mass of a shell of the given fill (0.5 solid; 0 or 1 the thinnest shell, a hundredth of
// the solid mass).
float xk_ShellMass(float volume, float density, float fill);
// Principal moments of inertia about the axes through the centre of mass, for a body of
// the given mass whose shape has these bounds; fill (optional) blends towards a thin shell.
void xk_Shape_MomentsOfInertia(const xkBox& bounds, const xkV3& centreOfMass, xkV3* out, const xkV3* fill,
                               float mass);

}  // namespace XK
