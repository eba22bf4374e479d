#pragma once
// Point containment and segment casts against collision forms, in the form's own frame.
//
// A segment is an xkRay: start, delta (end = start + delta) and the unbounded flag. Only the
// AlignedCuboid cast reads the flag (a ray hits beyond the end); every other cast stops at the
// end. Half-spaces follow the convention stated in form.h.
//
// Cast answers: XK_CAST_MISS (0); XK_CAST_STARTS_INSIDE (-1) when the start lies inside a
// polyhedral form, a half-space, a sphere, a capsule or a rounded polyhedron (hit point =
// start, fraction untouched); a positive value for a hit, by kind:
//   AlignedCuboid and Cuboid   the box face code of xk_Box_IntersectSegment (1-6), or 7 when
//                              the start is inside the box (fraction 0);
//   Polyhedron and Polygon     the face index + 1;
//   RoundedPolyhedron          the face index + 1 on a face, faceCount + 1 + the edge index
//                              on a rounded edge or corner;
//   others                     1.
// With a hit the optional outputs receive the fraction along delta, the hit point and the unit
// surface normal (pointing out of the form). The fraction output is set to 2 before the cast.
//
// Pure functions of their arguments: any thread.

#include "engine/maths/collision/form.h"
#include "engine/maths/queries.h"
#include "engine/maths/types.h"

namespace XK {

bool xk_Form_ContainsPoint(const xkV3& point, const xkForm& form);
// On or behind every face plane of the polyhedron (one without faces holds nothing).
bool xk_Polyhedron_ContainsPoint(const xkPolyhedron& poly, const xkV3& point);
// True when some form of the shape contains the point.
bool xk_Shape_ContainsPoint(const xkShape& shape, const xkV3& point);

// Casts the segment against the form (answers above); every output is optional.
int xk_Form_CastSegment(const xkRay& segment, const xkForm& form, xkV3* hitPoint, float* fraction, xkV3* normal);
// The cast above with its outputs in the order of the segment queries of the physics.
int xk_Shape_SweepSegment(xkV3* point, const xkRay& segment, float* fraction, const xkForm& form, xkV3* normal);
// True when the segment a->b hits the form or starts inside it.
bool xk_Form_SegmentHits(const xkV3& a, const xkV3& b, const xkForm& form);
// Casts against every form and keeps the nearest hit (the first of equal fractions): writes
// its fraction and normal and answers true; false when no form is hit. A start inside a form
// is a hit at fraction 0 with a zero normal.
bool xk_Shape_RayCastNearest(const xkShape& shape, const xkRay& segment, xkV3* normal, float* fraction);

// The segment against the face planes of a polyhedron grown by margin: -1 when the start is
// behind every grown plane, the entry face + 1, or 0. On an entry writes the fraction and the
// hit point (on the grown plane); with -1 the hit point is the start.
int xk_Form_ClipSegmentPlanes(const xkRay& segment, const xkPolyhedron& poly, float margin, float* fraction,
                              xkV3* hitPoint);
// The same, keeping only entries whose point, pulled back by the margin along the entry face's
// normal, lies on or behind every face; a start inside the grown planes answers -1 only when
// the start pulled onto its least deep face passes the same check.
int xk_Polyhedron_ClipSegmentMargin(const xkRay& segment, const xkPolyhedron& poly, float margin, float* fraction,
                                    xkV3* hitPoint);
// The segment from start to end against the box grown by margin: -1 when the start lies
// within the margin of the box; 0 when it lies elsewhere inside the grown box (an edge or
// corner region); else the face code (1-6 in the order +X, -X, +Y, -Y, +Z, -Z) of the latest
// entry (fraction at most 1) whose point lies within the other four sides of the box itself;
// else 0.
int xk_Box_ClipSegmentMargin(const xkBox& box, const xkV3& start, const xkV3& end, float margin);

}  // namespace XK
