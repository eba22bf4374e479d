/*
 * Answers closest-point, ray, sweep and cone questions about points, segments, triangles, spheres
 * and capsules. Larger queries are built from smaller ones: the triangle's closest point falls
 * back to its edges, the cone test tries vertices, edges and then the face, and the sphere sweep
 * runs a capsule cast and keeps the earliest contact. Ray and sweep results are fractions of the
 * motion vector, so 1 is its end. Cone axes are expected to have unit length.
 */
#include "engine/maths/queries.h"

#include <cmath>

#include "engine/maths/maths_local.h"
#include "engine/maths/matrix.h"
#include "engine/maths/scalar.h"
#include "engine/maths/vector.h"

namespace XK {

namespace {

float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

// Zero counts as positive.
bool SameSign(float a, float b) { return (a >= 0.0f) == (b >= 0.0f); }

// In the closed cone in front of the apex.
bool InsideCone(const xkV3& w, const xkV3& axis, float cos2) {
  // Squaring avoids a square root but loses the sign, so the first test drops the mirrored cone
  // behind the apex. With cos2 = 0.5, axis z and w = (1,0,2), 4 >= 2.5 is inside. The apex itself
  // counts as inside.
  const float along = xk_V3_Dot(w, axis);
  return along >= 0.0f && along * along >= cos2 * xk_V3_LengthSquared(w);
}

// Where the segment from apex-relative w0 along e enters the surface of the front nappe.
bool EdgeMeetsCone(const xkV3& w0, const xkV3& e, const xkV3& axis, float cos2) {
  const float da = xk_V3_Dot(w0, axis), ea = xk_V3_Dot(e, axis);
  // Coefficients of along^2 - cos2 * |w|^2 = 0 with w = w0 + t*e put in.
  const float qa = ea * ea - cos2 * xk_V3_LengthSquared(e);
  const float qb = 2.0f * (da * ea - cos2 * xk_V3_Dot(w0, e));
  const float qc = da * da - cos2 * xk_V3_LengthSquared(w0);
  float r[2];
  if (!xk_SolveQuadratic(&r[0], &r[1], qa, qb, qc)) return false;
  // Both roots are tried, because one may lie off the segment or on the mirrored nappe while the
  // other is a real entry.
  for (float t : r)
    if (t >= 0.0f && t <= 1.0f && da + t * ea >= 0.0f) return true;
  return false;
}

// The ray from the apex along the axis passes through the triangle.
bool AxisThroughTriangle(const xkV3& apex, const xkV3& axis, const xkV3& a, const xkV3& b, const xkV3& c) {
  const xkV3 e1 = Sub(b, a), e2 = Sub(c, a);
  const xkV3 pv = Cross(axis, e2);
  const float det = xk_V3_Dot(e1, pv);
  // Zero means the axis runs parallel to the triangle's plane. Otherwise det may have either sign,
  // so both windings work.
  if (det == 0.0f) return false;
  const xkV3 tv = Sub(apex, a);
  const float u = xk_V3_Dot(tv, pv) / det;
  if (u < 0.0f || u > 1.0f) return false;
  const xkV3 qv = Cross(tv, e1);
  const float v = xk_V3_Dot(axis, qv) / det;
  if (v < 0.0f || u + v > 1.0f) return false;
  // u and v only place the hit inside the triangle; this last test rejects a triangle behind the
  // apex.
  return xk_V3_Dot(e2, qv) / det >= 0.0f;
}

}  // namespace

float xk_Triangle_Area(const xkV3& a, const xkV3& b, const xkV3& c) {
  return 0.5f * xk_V3_Length(Cross(Sub(b, a), Sub(c, a)));
}

float xk_Segment_ClosestPoint(xkV3* out, const xkV3& p, const xkV3& a, const xkV3& b) {
  const xkV3 e = Sub(b, a);
  const float len2 = xk_V3_LengthSquared(e);
  xkV3 q = a;
  // Projects p onto the line and clamps to the ends; a segment of no length keeps a. From (0,0,0)
  // to (4,0,0) with p = (5,3,0), 20/16 clamps to 1 and the answer is b.
  if (len2 != 0.0f) q = AddScaled(a, e, Clamp01(xk_V3_Dot(Sub(p, a), e) / len2));
  if (out) *out = q;
  return xk_V3_Distance(q, p);
}

float xk_Triangle_ClosestPoint(xkV3* out, const xkV3& p, const xkV3& a, const xkV3& b, const xkV3& c) {
  const xkV3 e1 = Sub(b, a), e2 = Sub(c, a);
  const xkV3 n = Cross(e1, e2);
  // u lies in the plane at right angles to e1, and v likewise to e2. Dotting w with one of them
  // removes that edge's share and the height above the plane, leaving a single coordinate to solve
  // for.
  const xkV3 u = Cross(e1, n), v = Cross(e2, n), w = Sub(p, a);
  // In-plane coordinates: s = f/cd along e1 and t = h/wd along e2.
  const float h = xk_V3_Dot(w, u), wd = xk_V3_Dot(e2, u);
  const float f = xk_V3_Dot(w, v), cd = xk_V3_Dot(e1, v);
  const float sum = f * wd + cd * h;
  const float denom = wd * cd;
  const bool sIsPositive = SameSign(f, cd);
  // sum / denom is s + t, compared without dividing; opposite signs mean that s + t is negative.
  if (std::fabs(denom) >= std::fabs(sum) || denom * sum < 0.0f) {  // s + t <= 1
    if (sIsPositive && SameSign(h, wd)) {
      // A triangle without area makes both divisors zero, so s and t stay 0 and q is a.
      const float s = cd != 0.0f ? f / cd : 0.0f;
      const float t = wd != 0.0f ? h / wd : 0.0f;
      const xkV3 q = AddScaled(AddScaled(a, e1, s), e2, t);
      if (out) *out = q;
      return xk_V3_Distance(q, p);
    }
    if (sIsPositive) return xk_Segment_ClosestPoint(out, p, a, b);
    return xk_Segment_ClosestPoint(out, p, a, c);
  }
  return xk_Segment_ClosestPoint(out, p, b, c);
}

bool xk_Triangle_PlaneAreaFraction(const xkPlane& plane, const xkV3* a, const xkV3* b, const xkV3* c,
                                   float* fractionOut) {
  // Without b, a points to three consecutive vertices and c is ignored.
  if (!b) {
    b = a + 1;
    c = a + 2;
  }
  const float value[3] = {xk_V3_Dot(plane.n, *a), xk_V3_Dot(plane.n, *b), xk_V3_Dot(plane.n, *c)};
  bool behind[3];
  int behindCount = 0;
  // A vertex exactly on the plane counts as in front, so a triangle touching it from behind still
  // returns true, with a fraction of 0.
  for (int i = 0; i < 3; ++i) behindCount += (behind[i] = plane.d > value[i]);
  float fraction;
  if (behindCount == 0) {
    fraction = 1.0f;
  } else if (behindCount == 3) {
    if (fractionOut) *fractionOut = 0.0f;
    return false;
  } else {
    // The vertex alone on its side and the corner triangle the plane cuts off at it.
    const bool loneBehind = behindCount == 1;
    int lone = 0;
    while (behind[lone] != loneBehind) ++lone;
    const float l = value[lone], va = value[(lone + 1) % 3], vb = value[(lone + 2) % 3];
    // The cut runs along both edges from the lone vertex, and the corner's share of the area is
    // the product of the two cut ratios. Values 3, 0, 0 with d = 1 give 2/3 * 2/3 = 4/9 in front.
    // The other two vertices are across the plane, so neither divisor is zero.
    const float m = ((plane.d - l) / (va - l)) * ((plane.d - l) / (vb - l));
    fraction = behind[lone] ? 1.0f - m : m;
  }
  if (fractionOut) *fractionOut = fraction;
  return true;
}

bool xk_Triangle_IntersectsCone(const xkV3& apex, const xkV3& axis, float cosHalfAngle, const xkV3& a, const xkV3& b,
                                const xkV3& c) {
  const float cos2 = cosHalfAngle * cosHalfAngle;
  const xkV3 w[3] = {Sub(a, apex), Sub(b, apex), Sub(c, apex)};
  for (const xkV3& v : w)
    if (InsideCone(v, axis, cos2)) return true;
  for (int i = 0; i < 3; ++i)
    if (EdgeMeetsCone(w[i], Sub(w[(i + 1) % 3], w[i]), axis, cos2)) return true;
  // What remains is a cone that pierces the face without reaching a vertex or an edge, and then
  // its axis must pass through the triangle.
  return AxisThroughTriangle(apex, axis, a, b, c);
}

float xk_Segment_ClosestPoints(const xkV3& a0, const xkV3& a1, const xkV3& b0, const xkV3& b1, xkV3* onA, xkV3* onB) {
  const xkV3 d1 = Sub(a1, a0), d2 = Sub(b1, b0), r = Sub(a0, b0);
  const float a = xk_V3_LengthSquared(d1), e = xk_V3_LengthSquared(d2), f = xk_V3_Dot(d2, r);
  float s = 0.0f, t = 0.0f;
  if (a <= kEpsilonSquared && e <= kEpsilonSquared) {
    // Both are points.
  } else if (a <= kEpsilonSquared) {
    t = Clamp01(f / e);
  } else {
    const float c = xk_V3_Dot(d1, r);
    if (e <= kEpsilonSquared) {
      s = Clamp01(-c / a);
    } else {
      // a*e - b*b equals the squared length of d1 x d2, so the cross product test below also
      // guards the division.
      const float b = xk_V3_Dot(d1, d2);
      // Parallel segments: any s gives the same distance, so start from a0.
      if (xk_V3_LengthSquared(Cross(d1, d2)) > kEpsilonSquared) s = Clamp01((b * f - c * e) / (a * e - b * b));
      // The best t for the s just found. If it has to be clamped, s no longer fits and is solved
      // again for that end of the second segment.
      t = (b * s + f) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = Clamp01(-c / a);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = Clamp01((b - c) / a);
      }
    }
  }
  const xkV3 pa = AddScaled(a0, d1, s), pb = AddScaled(b0, d2, t);
  if (onA) *onA = pa;
  if (onB) *onB = pb;
  return xk_V3_Distance(pa, pb);
}

void xk_Ray_ToLocal(xkRay* out, const xkRay& ray, const xkM34& m) {
  xkRay r;
  xk_M34_InverseTransformPoint(&r.start, ray.start, m);
  // delta is a direction, so it is only rotated while the start also takes the translation. With
  // an orthonormal m, hit fractions mean the same in both frames.
  xk_M34_InverseRotateVector(&r.delta, ray.delta, m);
  r.unbounded = ray.unbounded;
  *out = r;
}

void xk_Ray_ToWorld(xkRay* out, const xkRay& ray, const xkM34& m) {
  xkRay r;
  xk_M34_TransformPoint(&r.start, ray.start, m);
  xk_M34_RotateVector(&r.delta, ray.delta, m);
  r.unbounded = ray.unbounded;
  *out = r;
}

bool xk_Sphere_IntersectRay(const xkV3& centre, const xkRay& ray, float radius, float* tOut) {
  const xkV3 w = Sub(ray.start, centre);
  float r1, r2;
  if (!xk_SolveQuadratic(&r1, &r2, xk_V3_LengthSquared(ray.delta), 2.0f * xk_V3_Dot(ray.delta, w),
                         xk_V3_LengthSquared(w) - radius * radius))
    return false;
  // From (-5,0,0) along (10,0,0), a unit sphere at the origin gives 0.4 and 0.6, and the entry at
  // 0.4 is kept.
  float t = std::fmin(r1, r2);
  if (t < 0.0f) {
    if (std::fmax(r1, r2) < 0.0f) return false;
    t = 0.0f;  // the start is inside
  }
  if (!ray.unbounded && t > 1.0f) return false;
  if (tOut) *tOut = t;
  return true;
}

// Casts a point along delta against the segment a-b thickened by radius. The infinite cylinder is
// tried first; if the contact falls beyond an end, mu selects the end sphere to test. When the
// start is inside, pointOut is the start, the normal is zero and tOut is left unwritten.
int xk_Capsule_CastSegment(xkV3* pointOut, const xkV3& delta, xkV3* normalOut, const xkV3& start, const xkV3& a,
                           const xkV3& b, float radius, float* tOut) {
  xkV3 localPoint;
  if (!pointOut) pointOut = &localPoint;
  const float r2 = radius * radius;
  const xkV3 e = Sub(b, a), w = Sub(a, start), c = Cross(e, delta);
  const float e2 = xk_V3_LengthSquared(e), c2 = xk_V3_LengthSquared(c);
  auto startsInside = [&] {
    *pointOut = start;
    if (normalOut) *normalOut = {0.0f, 0.0f, 0.0f};
    return XK_CAST_STARTS_INSIDE;
  };
  // Where along the edge (0 at a, 1 at b) the contact lies; it picks the end sphere.
  float mu = 0.0f;
  if (e2 > 0.0f) {
    // A zero delta also comes here. A start level with the edge is already inside; one beyond an
    // end goes on to the sphere test.
    if (c2 < 1e-7f) {
      // Motion parallel to the edge: only the start's distance from the line matters.
      const float sigma = -xk_V3_Dot(e, w) / e2;
      if (xk_V3_LengthSquared(AddScaled(w, e, sigma)) > r2) return XK_CAST_MISS;
      mu = (xk_V3_Dot(e, start) - xk_V3_Dot(e, a)) / e2;
      if (mu >= 0.0f && mu <= 1.0f) return startsInside();
    } else {
      const float cw = xk_V3_Dot(c, w);
      if (c2 * r2 < cw * cw) return XK_CAST_MISS;  // the lines are farther apart than r
      // f is the part of delta across the edge, scaled by e2. tau is then when the lines are
      // closest, and rho is half the time spent inside the cylinder. For an edge from (0,0,0) to
      // (0,0,4), radius 1, start (-3,0,2) and delta (4,0,0), tau = 0.75 and rho = 0.25, so entry
      // is at 0.5.
      const xkV3 f = Cross(c, e);
      const float fd = xk_V3_Dot(f, delta);
      const float tau = xk_V3_Dot(f, w) / fd;
      const float rho = std::sqrt(xk_V3_LengthSquared(f) * (r2 - cw * cw / c2)) / fd;
      const float t0 = tau - rho;
      if (t0 > 1.0f || tau + rho < 0.0f) return XK_CAST_MISS;
      // A start already inside the infinite cylinder has a negative t0, so its position along the
      // edge is measured at the start itself.
      const xkV3 p = AddScaled(start, delta, std::fmax(t0, 0.0f));
      mu = (xk_V3_Dot(e, p) - xk_V3_Dot(e, a)) / e2;
      if (mu >= 0.0f && mu <= 1.0f) {
        if (t0 < 0.0f) return startsInside();
        const xkV3 axisPoint = AddScaled(a, e, mu);
        *pointOut = p;
        if (normalOut) *normalOut = {(p.x - axisPoint.x) / radius, (p.y - axisPoint.y) / radius,
                                     (p.z - axisPoint.z) / radius};
        if (tOut) *tOut = t0;
        return XK_CAST_HIT;
      }
    }
  }
  // The sphere at the nearer end.
  const xkV3 k = mu > 0.0f ? b : a;
  const xkV3 v = Sub(k, start);
  const float v2 = xk_V3_LengthSquared(v);
  if (v2 < r2) return startsInside();
  const float d2 = xk_V3_LengthSquared(delta);
  if (d2 < 1e-7f) return XK_CAST_MISS;
  // nu is when the path is closest to the sphere's centre, and q is the squared distance at that
  // moment.
  const float nu = xk_V3_Dot(v, delta) / d2;
  const float q = v2 - d2 * nu * nu;
  if (r2 < q) return XK_CAST_MISS;
  const float t = nu - std::sqrt((r2 - q) / d2);
  // Stored before the range check, so tOut can change on a miss and the result has to be checked
  // first.
  if (tOut) *tOut = t;
  if (t < 0.0f || t > 1.0f) return XK_CAST_MISS;
  *pointOut = AddScaled(start, delta, t);
  if (normalOut) {
    const xkV3 n = Sub(*pointOut, k);
    xk_V3_ScaleInto(normalOut, n, 1.0f / xk_V3_Length(n));
  }
  return XK_CAST_HIT;
}

// Sweeps a sphere against the single edge a-b by casting its centre against a capsule of the same
// radius. fraction is both input and output: set it before the first call, and repeated calls keep
// the earliest contact. point and normal change only when 1 is returned.
int xk_Triangle_SweepSphere(xkV3* point, const xkV3& motion, xkV3* normal, const xkV3& start, const xkV3& a,
                            const xkV3& b, float radius, float* fraction) {
  xkV3 centre, towards;
  float t = 0.0f;
  const int result = xk_Capsule_CastSegment(&centre, motion, &towards, start, a, b, radius, &t);
  if (result == XK_CAST_MISS) return 0;
  if (result == XK_CAST_STARTS_INSIDE) t = 0.0f;
  // A tie keeps the earlier contact, and once fraction is 0 nothing can replace it.
  if (!(t < *fraction)) return 0;
  *fraction = t;
  if (result == XK_CAST_STARTS_INSIDE) {
    xk_Segment_ClosestPoint(point, start, a, b);
    *normal = {0.0f, 0.0f, 0.0f};
  } else {
    *point = AddScaled(centre, towards, -radius);
    *normal = towards;
  }
  return 1;
}

bool xk_Cone_ContainsPoint(const xkV3& p, const xkV3& apex, const xkV3& axis, float cosHalfAngle) {
  xkV3 u = Sub(p, apex);
  xk_V3_Normalise(&u);
  // Comparing cosines directly keeps their sign, so half angles above 90 degrees work too.
  return xk_V3_Dot(u, axis) >= cosHalfAngle;
}

bool xk_Sphere_IntersectsCone(const xkV3& apex, const xkV3& centre, const xkV3& axis, float radius, float length,
                              float halfAngleDegrees) {
  const xkV3 v = Sub(centre, apex);
  const float v2 = xk_V3_LengthSquared(v);
  if (v2 > length * length + radius * radius) return false;
  xkV3 u = {1.0f, 0.0f, 0.0f};
  if (v2 > kEpsilonSquared) xk_V3_ScaleInto(&u, v, 1.0f / std::sqrt(v2));
  // A centre level with or behind the apex can only count when the sphere reaches the apex.
  if (xk_V3_Dot(v, axis) <= 0.0f && v2 > radius * radius) return false;
  if (xk_CosDeg(halfAngleDegrees) <= xk_V3_Dot(u, axis)) return true;
  // The outward normal of the cone's side in the plane of the axis and the centre.
  xkV3 k = Cross(axis, u);
  xk_V3_Normalise(&k);
  xkM33 turn;
  // Turning the axis towards the centre by the half angle gives the cone's side, and 90 degrees
  // more gives its normal. For 30 degrees about z and v = (2,0,2) the normal is (0.866,0,-0.5),
  // the distance is 0.73, and a radius of 1 reaches the side.
  xk_M33_SetAxisRotation(&turn, k, halfAngleDegrees + 90.0f);
  return radius >= xk_V3_Dot(MapByM33(axis, turn), v);
}

}  // namespace XK
