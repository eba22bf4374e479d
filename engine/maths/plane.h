#pragma once
// Planes (xkPlane: n.p = d, signed distance n.p - d, positive in front): construction,
// projection, intersections with lines and other planes, and carrying by matrices.
// Failures are reported by result with the outputs untouched. No allocation; any thread.

#include "engine/maths/types.h"

namespace XK {

// Through a, b, c with n = (b - a) x (c - a) normalised; collinear points give n = (1, 0, 0).
void xk_Plane_FromPoints(xkPlane* out, const xkV3& a, const xkV3& b, const xkV3& c);
// Through a, b, c without normalising: n = (c - a) x (b - a), d = n.a (degenerate points give n = 0).
void xk_Plane_FromPointsUnnormalised(const xkV3& a, xkPlane* out, const xkV3& b, const xkV3& c);
float xk_Plane_Distance(const xkPlane& plane, const xkV3& p);
// Returns the signed distance s of p and writes p - s*n to pointOut when given.
float xk_Plane_ProjectPoint(const xkPlane& plane, xkV3* pointOut, const xkV3& p);
// Where the line p + t*dir meets the plane; false when dir is parallel to it.
bool xk_Plane_IntersectDirection(const xkPlane& plane, const xkV3& p, const xkV3& dir, xkV3* out);
// The line where two planes with unit normals meet; false when they are parallel.
bool xk_Plane_IntersectLine(xkV3* pointOut, xkV3* dirOut, const xkPlane& p, const xkPlane& q);
// The point where three planes meet; false when two of them do not meet in one line.
bool xk_Plane_Intersect3(xkV3* out, const xkPlane& p, const xkPlane& q, const xkPlane& r);
// False only for two exactly opposite planes whose back half-spaces do not overlap.
bool xk_Plane_HalfSpacesMeet(const xkPlane& p, const xkPlane& q);
// In place by an orthonormal matrix.
void xk_Plane_Transform(xkPlane* plane, const xkM34& m);
// Into m's local frame (m orthonormal).
void xk_Plane_ToLocal(xkPlane* out, const xkPlane& plane, const xkM34& m);
// In place by any invertible matrix (normals through the inverse transpose), renormalised.
void xk_Plane_TransformGeneral(xkPlane* plane, const xkM34& m);

// Classification against a face plane with the on-plane band 0.00001.
enum : int { XK_PLANE_BEHIND = 0, XK_PLANE_FRONT = 1, XK_PLANE_ON = 2 };
int xk_Plane_ClassifyPoint(const xkPlane& plane, const xkV3& p);

}  // namespace XK
