/*
 * Builds planes, measures points against them, intersects them with lines and with each other, and
 * carries them through matrices. xk_Plane_Distance underlies projection, line hits, the two-plane
 * line and point classification, and it gives a true distance only while the normal has unit
 * length. The three-plane test takes the line from the two-plane test and cuts it with the third
 * plane.
 */
#include "engine/maths/plane.h"

#include <cmath>

#include "engine/maths/maths_local.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"

namespace XK {

void xk_Plane_FromPoints(xkPlane* out, const xkV3& a, const xkV3& b, const xkV3& c) {
  xkV3 ab, ac, n;
  xk_V3_SubtractInto(&ab, b, a);
  xk_V3_SubtractInto(&ac, c, a);
  xk_V3_Cross(&n, ab, ac);
  if (xk_V3_LengthSquared(n) <= kEpsilonSquared) n = {1.0f, 0.0f, 0.0f};
  else xk_V3_NormaliseInto(&n, n);
  *out = {n, xk_V3_Dot(n, a)};
}

void xk_Plane_FromPointsUnnormalised(const xkV3& a, xkPlane* out, const xkV3& b, const xkV3& c) {
  xkV3 ab, ac, n;
  xk_V3_SubtractInto(&ab, b, a);
  xk_V3_SubtractInto(&ac, c, a);
  // The operands are swapped compared with xk_Plane_FromPoints, so the same points face the other
  // way: (0,0,0), (1,0,0), (0,1,0) give +z there and -z here.
  xk_V3_Cross(&n, ac, ab);
  *out = {n, xk_V3_Dot(n, a)};
}

float xk_Plane_Distance(const xkPlane& plane, const xkV3& p) { return xk_V3_Dot(plane.n, p) - plane.d; }

float xk_Plane_ProjectPoint(const xkPlane& plane, xkV3* pointOut, const xkV3& p) {
  const float s = xk_Plane_Distance(plane, p);
  if (pointOut) xk_V3_AddScaledInto(pointOut, p, plane.n, -s);
  return s;
}

bool xk_Plane_IntersectDirection(const xkPlane& plane, const xkV3& p, const xkV3& dir, xkV3* out) {
  const float along = xk_V3_Dot(plane.n, dir);
  if (along == 0.0f) return false;
  if (out) xk_V3_AddScaledInto(out, p, dir, -xk_Plane_Distance(plane, p) / along);
  return true;
}

bool xk_Plane_IntersectLine(xkV3* pointOut, xkV3* dirOut, const xkPlane& p, const xkPlane& q) {
  xkV3 dir;
  xk_V3_Cross(&dir, q.n, p.n);
  if (xk_V3_LengthSquared(dir) <= kEpsilonSquared) return false;
  // From a point of q, walk within q towards p.
  xkV3 x, g;
  xk_V3_ScaleInto(&x, q.n, q.d);
  // g is p.n with its q.n part removed, so moving along it never leaves q. With p x = 3 and q y =
  // 2, x is (0,2,0), g is (1,0,0) and the point becomes (3,2,0).
  xk_V3_AddScaledInto(&g, p.n, q.n, -xk_V3_Dot(p.n, q.n));
  const float towards = xk_V3_Dot(p.n, g);
  if (std::fabs(towards) < kEpsilonSquared) return false;
  xk_V3_NormaliseInto(dirOut, dir);
  xk_V3_AddScaledInto(pointOut, x, g, -xk_Plane_Distance(p, x) / towards);
  return true;
}

bool xk_Plane_Intersect3(xkV3* out, const xkPlane& p, const xkPlane& q, const xkPlane& r) {
  xkV3 point[3], dir[3];
  if (!xk_Plane_IntersectLine(&point[0], &dir[0], p, q) || !xk_Plane_IntersectLine(&point[1], &dir[1], q, r) ||
      !xk_Plane_IntersectLine(&point[2], &dir[2], p, r))
    return false;
  if (xk_V3_Dot(dir[0], dir[1]) == 1.0f || xk_V3_Dot(dir[0], dir[2]) == 1.0f || xk_V3_Dot(dir[1], dir[2]) == 1.0f)
    return false;
  return xk_Plane_IntersectDirection(r, point[0], dir[0], out);
}

bool xk_Plane_HalfSpacesMeet(const xkPlane& p, const xkPlane& q) {
  // With x <= 1 behind p (d = 1) and x >= 2 behind q (d = -2), -1 > -2 holds and the result is
  // false.
  return !(xk_V3_Dot(p.n, q.n) == -1.0f && -p.d > q.d);
}

void xk_Plane_Transform(xkPlane* plane, const xkM34& m) {
  xk_M34_RotateVector(&plane->n, plane->n, m);
  // Needs the rotated normal, so the rotation has to come first.
  plane->d += xk_V3_Dot(m.t, plane->n);
}

void xk_Plane_ToLocal(xkPlane* out, const xkPlane& plane, const xkM34& m) {
  xkPlane r;
  xk_M34_InverseRotateVector(&r.n, plane.n, m);
  r.d = plane.d - xk_V3_Dot(m.t, plane.n);
  *out = r;
}

void xk_Plane_TransformGeneral(xkPlane* plane, const xkM34& m) {
  xkM33 transposed, inverseTransposed;
  xk_M33_TransposeInto(&transposed, m);
  xk_M33_Invert(&inverseTransposed, transposed);
  const xkV3 n = MapByM33(plane->n, inverseTransposed);
  // Uses the normal before it is renormalised; n and d are then divided by the same length.
  // Scaling x = 3 by 2 gives n = 0.5, d = 3, and finally x = 6.
  const float d = plane->d + xk_V3_Dot(m.t, n);
  const float len = xk_V3_Length(n);
  *plane = {{n.x / len, n.y / len, n.z / len}, d / len};
}

int xk_Plane_ClassifyPoint(const xkPlane& plane, const xkV3& p) {
  const float d = xk_Plane_Distance(plane, p);
  if (d > 0.00001f) return XK_PLANE_FRONT;
  if (std::fabs(d) <= 0.00001f) return XK_PLANE_ON;
  return XK_PLANE_BEHIND;
}

}  // namespace XK
