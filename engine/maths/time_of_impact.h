#pragma once
// Time of impact: the earliest fraction of a step at which a moving thing first touches a
// fixed one. The first argument moves by `motion` over the step (fractions 0 to 1) while the
// other stays; for two moving things pass the first's motion less the second's. *t holds the
// earliest impact found so far (1 at the start of a step): a routine that finds an impact at a
// fraction in [0, *t) writes it to *t and returns true, otherwise it leaves *t and returns
// false, so one *t can be handed through many routines. A pair that already overlaps at
// fraction 0 has no impact. No allocation; any thread.

#include "engine/maths/polyhedron.h"
#include "engine/maths/types.h"

namespace XK {

// A point reaching the plane pushed out along its normal by `offset`, coming from in front.
bool xk_TOI_PointPlane(const xkPlane& plane, float offset, const xkV3& p, const xkV3& motion, float* t);
// The first of `count` vertices, all moving alike, to reach the pushed-out plane.
bool xk_TOI_VerticesPlane(const xkPlane& plane, float offset, const xkV3* vertices, int count, const xkV3& motion,
                          float* t);
// A point entering the box through its slabs.
bool xk_TOI_PointBox(const xkBox& box, const xkV3& p, const xkV3& motion, float* t);
// A point entering a solid polyhedron through its face planes.
bool xk_TOI_PointPolyhedron(const xkPolyhedron& poly, const xkV3& p, const xkV3& motion, float* t);
// The moving edge a0-a1 crossing the edge b0-b1: the fraction at which their lines meet, with
// both edge parameters in [0, 1]. Parallel edges never cross (their ends meet faces first).
bool xk_TOI_Edges(const xkV3& a0, const xkV3& a1, const xkV3& b0, const xkV3& b1, const xkV3& motion, float* t);

// Per pair of forms. A half-space is the back of its plane; a capsule is the points within its
// radius of the segment p0-p1; an oriented box is `frame` (rows the unit axes, t the centre)
// with half extents along those axes.
bool xk_TOI_SphereHalfSpace(const xkV3& centre, float radius, const xkV3& motion, const xkPlane& plane, float* t);
bool xk_TOI_SphereSphere(const xkV3& centreA, float radiusA, const xkV3& motion, const xkV3& centreB, float radiusB,
                         float* t);
bool xk_TOI_CapsuleHalfSpace(const xkV3& p0, const xkV3& p1, float radius, const xkV3& motion, const xkPlane& plane,
                             float* t);
bool xk_TOI_SphereCapsule(const xkV3& centre, float radius, const xkV3& motion, const xkV3& p0, const xkV3& p1,
                          float capsuleRadius, float* t);
bool xk_TOI_OrientedBoxHalfSpace(const xkM34& frame, const xkV3& halfExtents, const xkV3& motion, const xkPlane& plane,
                                 float* t);
bool xk_TOI_PolyhedronHalfSpace(const xkPolyhedron& poly, const xkV3& motion, const xkPlane& plane, float* t);
// Two solid polyhedra: a vertex of either entering the other, or an edge of one crossing an
// edge of the other.
bool xk_TOI_Polyhedra(const xkPolyhedron& a, const xkV3& motion, const xkPolyhedron& b, float* t);
bool xk_TOI_OrientedBoxes(const xkM34& frameA, const xkV3& halfA, const xkV3& motion, const xkM34& frameB,
                          const xkV3& halfB, float* t);

// Whether some edge of the polyhedron has `vertex` as an end.
bool xk_Polyhedron_EdgeUsesVertex(const xkPolyhedron& poly, int vertex);
// Turns the plane round (normal and distance) when n.(p + q) < 0.
void xk_Plane_OrientTowards(xkPlane* plane, const xkV3& p, const xkV3& q);

}  // namespace XK
