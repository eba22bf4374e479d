/*
 * Sweeps a moving point or sphere against one triangle and gives the contact point, the normal and
 * the fraction of the motion. Each sweep finds where the plane is met and then checks that the
 * spot lies inside the triangle; the sphere's edges and corners are not handled here. A miss
 * leaves the fraction at XK_SWEEP_NONE and does not touch point or normal.
 */
#include <algorithm>
#include <cmath>

#include "engine/maths/vector.h"
#include "engine/physics/dynamics/collision/narrow_sweeps.h"
#include "engine/physics/face_list.h"

namespace XK {

namespace {

constexpr float kTriangleTolerance = 0.0001f;

// Whether the point (on the face's plane) lies in the face triangle: barycentric coordinates in
// the plane of the two axes other than the normal's largest, each at least -0.0001, summing to at
// most 1.0001. These bounds already refuse a coordinate whose numerator passes its denominator by
// more than a thousandth, so no separate numerator test is made.
bool InFace(const xkDynFace& face, const xkV3& n, const xkV3& p) {
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  // Dropping the normal's largest axis keeps the projected triangle as big as it can be, so the
  // division below stays well conditioned. A normal of (0.1, 0.9, 0.2) drops y and uses x and z.
  const int drop = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
  const int u = drop == 0 ? 1 : 0, v = drop == 2 ? 1 : 2;
  auto at = [](const xkV3& q, int axis) { return (&q.x)[axis]; };
  const xkV3* c = face.corners;
  const float e1u = at(c[1], u) - at(c[0], u), e1v = at(c[1], v) - at(c[0], v);
  const float e2u = at(c[2], u) - at(c[0], u), e2v = at(c[2], v) - at(c[0], v);
  const float pu = at(p, u) - at(c[0], u), pv = at(p, v) - at(c[0], v);
  const float area = e1u * e2v - e1v * e2u;
  if (area == 0.0f) return false;
  const float b1 = (pu * e2v - pv * e2u) / area;
  const float b2 = (e1u * pv - e1v * pu) / area;
  return b1 >= -kTriangleTolerance && b2 >= -kTriangleTolerance && b1 + b2 <= 1.0f + kTriangleTolerance;
}

}  // namespace

bool xk_Phys_SweepPointFace(const xkV3& start, const xkV3& motion, const xkDynFace& face, xkV3* point, xkV3* normal,
                            float* fraction) {
  *fraction = XK_SWEEP_NONE;
  xkV3 n = face.plane.n;
  float d = face.plane.d;
  float approach = xk_V3_Dot(n, motion);
  // Moving along the normal can only meet the back. A two-sided face is turned round, so below
  // this point the approach is zero or negative.
  if (approach > 0.0f) {
    if (!(face.flags & DYNFACE_TWO_SIDED)) return false;
    xk_V3_Negate(&n);
    d = -d;
    approach = -approach;
  }
  const float distance = xk_V3_Dot(n, start) - d;
  // Minus the approach is the travel towards the plane, so a start may lie that far away plus the
  // margin. A start behind the plane misses.
  if (distance < 0.0f || distance > XK_SWEEP_MARGIN - approach) return false;
  // A distance of 0.2 with an approach of -0.5 gives 0.4. A start that falls short within the
  // margin, or moves parallel, counts as met at the end.
  const float t = approach < 0.0f ? std::min(-distance / approach, 1.0f) : 1.0f;
  xkV3 p;
  xk_V3_AddScaledInto(&p, start, motion, t);
  if (!InFace(face, n, p)) return false;
  *point = p;
  *normal = n;
  *fraction = t;
  return true;
}

int xk_Phys_SweepSphereFace(const xkV3& start, const xkV3& end, float radius, const xkDynFace& face, xkV3* point,
                            xkV3* normal, float* fraction) {
  *fraction = XK_SWEEP_NONE;
  const float e = xk_V3_Dot(face.plane.n, start) - face.plane.d;
  const float h = xk_V3_Dot(face.plane.n, end) - face.plane.d;
  const float reach = radius + XK_SWEEP_MARGIN;
  // 1 and -1 say the whole sweep stays clear in front or behind. 0 covers hits and misses alike,
  // so callers read the fraction.
  if (e > reach && h > reach) return 1;
  if (e < -reach && h < -reach) return -1;
  if (face.flags & DYNFACE_NO_CONTACTS) return 0;
  return xk_Phys_SweepSphereFacePolygon(start, end, radius, face, point, normal, fraction);
}

int xk_Phys_SweepSphereFacePolygon(const xkV3& start, const xkV3& end, float radius, const xkDynFace& face,
                                   xkV3* point, xkV3* normal, float* fraction) {
  *fraction = XK_SWEEP_NONE;
  xkV3 n = face.plane.n;
  float d = face.plane.d;
  float e = xk_V3_Dot(n, start) - d;
  float h = xk_V3_Dot(n, end) - d;
  if (e < 0.0f) {
    // From behind, only a two-sided face counts, and only when the sphere starts wholly clear of
    // the plane.
    if (!(face.flags & DYNFACE_TWO_SIDED) || !(e < -radius)) return 0;
    xk_V3_Negate(&n);
    d = -d;
    e = -e;
    h = -h;
  }
  if (e < radius || h > radius + XK_SWEEP_MARGIN) return 0;
  // The moment the centre is one radius from the plane: radius 0.5 with heights 1.0 to 0.25 gives
  // 0.5 / 0.75, about 0.67. The clamp takes an end just short of touching as 1.
  const float t = h == e ? 1.0f : std::clamp((radius - e) / (h - e), 0.0f, 1.0f);
  xkV3 motion, centre;
  xk_V3_SubtractInto(&motion, end, start);
  xk_V3_AddScaledInto(&centre, start, motion, t);
  xkV3 p;
  // Drops the centre straight onto the plane, which is where the sphere touches it.
  xk_V3_AddScaledInto(&p, centre, n, d - xk_V3_Dot(n, centre));
  if (!InFace(face, n, p)) return 0;
  *point = p;
  *normal = n;
  *fraction = t;
  return 0;
}

}  // namespace XK
