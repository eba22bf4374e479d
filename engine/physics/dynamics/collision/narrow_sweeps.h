#pragma once
// The primitive tests of continuous collision against one fixed thing, in its own frame: the
// path of a point over one tick (a segment from its start to its end position) or a moving
// sphere against a collision form, a form's edge or a world face. Fractions are of the tick
// (0 to 1); a test that finds its surface only within XK_SWEEP_MARGIN at the end of the tick
// reports a resting contact. Normals point into the fixed form (the negated outward face
// normal; for a sphere, from the hit point towards its centre) unless stated.
//
// Pure functions of their arguments apart from the physics error raised for a form kind a
// test does not take; no allocation. Main thread (the step's).

#include <cstdint>

#include "engine/maths/collision/form.h"
#include "engine/maths/types.h"

struct xkDynFace;

namespace XK {

inline constexpr float XK_SWEEP_MARGIN = 0.01f;
// A result slot's fraction before a test: no hit.
inline constexpr float XK_SWEEP_NONE = 100.0f;
// A sweep record holding no contact yet.
inline constexpr float XK_SWEEP_EMPTY = 2.0f;
inline constexpr float XK_SWEEP_PARALLEL_RESTING = 1.1f;
// Below these squared lengths a direction counts as none.
inline constexpr float XK_SWEEP_TINY = 1.0f / 8388608.0f;          // 2^-23
inline constexpr float XK_SWEEP_TINY_CROSS = XK_SWEEP_TINY * XK_SWEEP_TINY;  // 2^-46

// Segment test results: the start lies inside (fraction 0), no hit, the entry face (face index
// + 1 for a polyhedron; for a box the axis + 1 on its maximum face, the axis + 5 on its
// minimum face), a resting contact at the end (fraction 1).
enum : int { XK_SEGMENT_INSIDE = -1, XK_SEGMENT_MISS = 0, XK_SEGMENT_RESTING = 512 };

// The segment start-end against the face planes grown by `grow`.
int xk_Polyhedron_ClipSegment(const xkPlane* planes, int planeCount, const xkV3& start, const xkV3& end, float grow,
                              xkV3* point, float* fraction);
// A slab test from the start: the box face crossed last of those the start lies outside.
int xk_AlignedBox_ClipSegment(const xkV3& end, const xkV3& start, const xkBox& box, xkV3* point, float* fraction);
// -1 inside, 0, or 1 with the point where the segment meets the sphere (normal optional).
int xk_Sphere_ClipSegment(const xkV3& end, const xkV3& start, xkV3* normal, const xkSphereForm& sphere, xkV3* point,
                          float* fraction);
// The point of the box nearest `point`; true when its squared distance is at most limitSq.
bool xk_AlignedBox_ClosestPoint(const xkV3& point, const xkBox& box, xkV3* closest, float limitSq);
// The resting contact of a point within `margin` outside a polyhedron: 0 when it lies farther
// out of some face, else XK_SEGMENT_RESTING with the inward normal of the faces it lies outside
// (outward of the nearest face when it lies inside every face) and the point itself.
int xk_Polyhedron_PointContact(xkV3* normal, const xkPolyhedron& form, const xkV3& point, float margin, xkV3* out);
// The clips above with a unit normal and, without a hit, the resting test of the end point.
int xk_AlignedBox_IntersectSegment(const xkV3& end, const xkV3& start, const xkBox& box, xkV3* point, float* fraction,
                                   xkV3* normal);
int xk_Polyhedron_IntersectSegment(const xkPolyhedron& form, xkV3* normal, const xkV3& start, const xkV3& end,
                                   xkV3* point, float* fraction);
// 2 for the resting contact of the end point (taken as a hit at fraction 1).
int xk_Sphere_IntersectSegment(xkV3* normal, const xkSphereForm& sphere, const xkV3& start, const xkV3& end,
                               xkV3* point, float* fraction);
// By kind: boxes, polyhedra and polygons, spheres; a WireFrame is never hit; any other kind is
// physics error 1 and a miss.
int xk_Form_IntersectSegment(xkV3* point, const xkV3& start, float* fraction, const xkV3& end, const xkForm& form,
                             xkV3* normal);
// The clips without resting tests; a RoundedPolyhedron is cast against through the form query.
// The normal is optional.
int xk_Form_ClipSegment(const xkV3& end, const xkV3& start, float* fraction, const xkForm& form, xkV3* point,
                        xkV3* normal);

// A sphere of `radius` whose centre moves from start to end against a box: -1 when the centre
// starts inside the box, 0, or 1 with the first face of the order x-min, x-max, y-min, y-max,
// z-min, z-max that it reaches (the point on that face).
int xk_AlignedBox_SweepSphere(xkV3* point, float radius, const xkBox& box, const xkV3& start, const xkV3& end,
                              xkV3* normal, float* fraction);
// The same against face planes: the fraction, XK_SWEEP_NONE when no face is reached.
float xk_Polyhedron_SweepSphere(xkV3* point, const xkPlane* planes, int planeCount, float radius, const xkV3& start,
                                const xkV3& end, xkV3* normal);
// Results of xk_Phys_SweepRoundedForm besides a face index + 1.
enum : int { XK_ROUNDED_DEEP_INSIDE = -1, XK_ROUNDED_EDGE = -2 };
// A point with a radius moving against a polyhedron grown by vertexRadius + formRadius: a face
// (index + 1, outward normal), an edge (XK_ROUNDED_EDGE), 0, or, with reportInside, -1 when
// it starts inside the form itself. outcodes (optional) are the vertices' box outcodes: edges
// whose ends share a bit are not tested. A fraction above 1 is a resting contact.
int xk_Phys_SweepRoundedForm(const xkV3& end, xkV3* point, float vertexRadius, float formRadius, const xkV3& start,
                             const xkPolyhedron& form, xkV3* normal, float* fraction, bool reportInside,
                             const uint8_t* outcodes);
// A sphere of `radius` moving from start to end against the edge v0-v1 and its corners (a
// corner with a negative mark is not tested): the fraction (XK_SWEEP_NONE without a hit), the
// point on the edge and the unit normal from the centre towards it.
float xk_Phys_SweepSphereForm(const xkV3& start, const xkV3& v0, const xkV3& v1, const xkV3& end, float radius,
                              xkV3* point, xkV3* normal, int mark0, int mark1);
// A sphere's centre from start over `motion` against a fixed point: true with the first
// fraction in [0, 1] at which it comes within radius; the point and the normal towards it.
bool xk_Phys_SweepSpherePoint(const xkV3& start, const xkV3& motion, const xkV3& corner, float radius, xkV3* point,
                              xkV3* normal, float* fraction);
// The sphere at `end` resting within the margin outside the segment v0-v1: fraction 1.
bool xk_Phys_SphereEdgeRest(const xkV3& end, const xkV3& v0, const xkV3& v1, float radius, xkV3* point, xkV3* normal,
                            float* fraction);

// World faces (the face's own flags: DYNFACE_TWO_SIDED may be hit from behind,
// DYNFACE_NO_CONTACTS is passed by the sphere test). Normals are the face's (negated from
// behind).
// A point from start over `motion`: true when it reaches within the margin of the face.
bool xk_Phys_SweepPointFace(const xkV3& start, const xkV3& motion, const xkDynFace& face, xkV3* point, xkV3* normal,
                            float* fraction);
// 1 when the sphere stays in front of the plane all tick, -1 behind, else 0 with the fraction
// of the exact test (XK_SWEEP_NONE without a hit).
int xk_Phys_SweepSphereFace(const xkV3& start, const xkV3& end, float radius, const xkDynFace& face, xkV3* point,
                            xkV3* normal, float* fraction);
int xk_Phys_SweepSphereFacePolygon(const xkV3& start, const xkV3& end, float radius, const xkDynFace& face,
                                   xkV3* point, xkV3* normal, float* fraction);

}  // namespace XK
