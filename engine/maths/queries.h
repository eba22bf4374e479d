#pragma once
// Geometric queries on triangles, segments, rays (xkRay), spheres, capsules and cones.
// Closed sets throughout: touching counts as meeting. Cone axes are unit vectors and
// half-angles are given as cosines, except in xk_Sphere_IntersectsCone (degrees).
// Outputs marked optional may be null. No allocation; any thread.

#include "engine/maths/types.h"

namespace XK {

float xk_Triangle_Area(const xkV3& a, const xkV3& b, const xkV3& c);
// Distance from p to the triangle; the closest point to out (optional).
float xk_Triangle_ClosestPoint(xkV3* out, const xkV3& p, const xkV3& a, const xkV3& b, const xkV3& c);
// The fraction of the triangle's area in front of the plane (fractionOut optional); false
// when the whole triangle is behind it. With b null the vertices are a[0], a[1], a[2].
bool xk_Triangle_PlaneAreaFraction(const xkPlane& plane, const xkV3* a, const xkV3* b, const xkV3* c,
                                   float* fractionOut);
// True when the triangle and the cone (the nappe in front of the apex) share a point.
bool xk_Triangle_IntersectsCone(const xkV3& apex, const xkV3& axis, float cosHalfAngle, const xkV3& a, const xkV3& b,
                                const xkV3& c);
// Distance from p to the segment a-b; the closest point to out (optional).
float xk_Segment_ClosestPoint(xkV3* out, const xkV3& p, const xkV3& a, const xkV3& b);
// The closest points of the segments a0-a1 and b0-b1 and their distance.
float xk_Segment_ClosestPoints(const xkV3& a0, const xkV3& a1, const xkV3& b0, const xkV3& b1, xkV3* onA, xkV3* onB);
inline void xk_Ray_Copy(xkRay* dst, const xkRay& src) { *dst = src; }
void xk_Ray_ToLocal(xkRay* out, const xkRay& ray, const xkM34& m);
void xk_Ray_ToWorld(xkRay* out, const xkRay& ray, const xkM34& m);
// First time the ray meets the sphere (0 when it starts inside); tOut optional.
bool xk_Sphere_IntersectRay(const xkV3& centre, const xkRay& ray, float radius, float* tOut);

// Results of xk_Capsule_CastSegment.
enum : int { XK_CAST_STARTS_INSIDE = -1, XK_CAST_MISS = 0, XK_CAST_HIT = 1 };

// Sweeps the point start + t*delta, t in [0, 1], against the capsule of the given radius
// around the segment a-b: the time, point and normal (from the capsule towards the point)
// of first contact. When the start is inside: point = start and a zero normal. tOut may
// be written even on a miss.
int xk_Capsule_CastSegment(xkV3* pointOut, const xkV3& delta, xkV3* normalOut, const xkV3& start, const xkV3& a,
                           const xkV3& b, float radius, float* tOut);
// A sphere of the radius (a point with 0) moving from start along motion against the segment
// a-b: 1 when it touches the segment at a fraction of the motion below *fraction (0 when it
// starts touching), which is then written with the point of the segment touched and the unit
// normal from there towards the sphere's centre (zero when it starts touching); else 0.
int xk_Triangle_SweepSphere(xkV3* point, const xkV3& motion, xkV3* normal, const xkV3& start, const xkV3& a,
                            const xkV3& b, float radius, float* fraction);
bool xk_Cone_ContainsPoint(const xkV3& p, const xkV3& apex, const xkV3& axis, float cosHalfAngle);
// The sphere against the cone of the given length and half-angle (degrees).
bool xk_Sphere_IntersectsCone(const xkV3& apex, const xkV3& centre, const xkV3& axis, float radius, float length,
                              float halfAngleDegrees);

}  // namespace XK
