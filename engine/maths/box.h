#pragma once
// Axis-aligned boxes (xkBox): construction, union, carrying by a matrix, point, sphere,
// plane, box and cone tests, and the segment cast that reports the face it entered.
// All tests use closed sets: touching counts as meeting. No allocation; any thread.

#include "engine/maths/types.h"

namespace XK {

// Per axis the min and max of the two corners.
void xk_Box_FromCorners(float x0, float y0, float z0, float x1, float y1, float z1, xkBox* out);
// Swaps any min/max pair that is out of order.
void xk_Box_Repair(xkBox* box);
inline void xk_Box_Copy(xkBox* dst, const xkBox& src) { *dst = src; }
void xk_Box_FromPoints8(xkBox* out, const xkV3 points[8]);
void xk_Box_Union(xkBox* out, const xkBox& a, const xkBox& b);
void xk_Box_UnionInPlace(xkBox* box, const xkBox& other);
// The exact axis-aligned bounds of the box carried by m.
void xk_Box_Transform(xkBox* out, const xkBox& box, const xkM34& m);
bool xk_Box_ContainsPoint(const xkV3& p, const xkBox& box);
bool xk_Box_Overlaps(const xkBox& a, const xkBox& b);
// out = p clamped into the box; true when |p - out|^2 <= radiusSquared.
bool xk_Box_ClosestPointWithin(const xkV3& p, const xkBox& box, xkV3* out, float radiusSquared);
bool xk_Box_IntersectsSphere(const xkBox& box, const xkV3& centre, float radius);
// True when the plane touches or cuts the box.
bool xk_Box_CrossesPlane(const xkBox& box, const xkPlane& plane);
// True when some corner lies on or behind the plane.
bool xk_Box_ReachesBehindPlane(const xkPlane& plane, const xkBox& box);
// True when box a carried by m meets box b (separating-axis test over 15 axes).
bool xk_Box_OverlapsTransformed(const xkM34& m, const xkBox& a, const xkBox& b);
// Box a under ma against box b under mb; a null matrix is the identity.
bool xk_Box_OverlapsUnderMatrices(const xkBox& a, const xkM34* ma, const xkBox& b, const xkM34* mb);

// Face codes of xk_Box_IntersectSegment.
enum : int {
  XK_BOX_MISS = 0,
  XK_BOX_FACE_MAX_X = 1,
  XK_BOX_FACE_MAX_Y = 2,
  XK_BOX_FACE_MAX_Z = 3,
  XK_BOX_FACE_MIN_X = 4,
  XK_BOX_FACE_MIN_Y = 5,
  XK_BOX_FACE_MIN_Z = 6,
  XK_BOX_START_INSIDE = 7,
};

// Casts the ray against the box: the face entered (1-6), 7 when the start is inside
// (t 0, normal opposite to the motion, zero for a zero motion), 0 on a miss. The outputs
// that are given are written only on a hit; the normal points out of the entered face.
int xk_Box_IntersectSegment(const xkBox& box, const xkRay& ray, float* tOut, xkV3* pointOut, xkV3* normalOut);
// True when the segment a->b touches the box.
bool xk_Box_SegmentHits(const xkBox& box, const xkV3& a, const xkV3& b);
// True when the box meets the cone of the given length (no cap) in front of the apex;
// axis is a unit vector.
bool xk_Box_IntersectsCone(const xkBox& box, const xkV3& apex, const xkV3& axis, float length, float cosHalfAngle);

}  // namespace XK
