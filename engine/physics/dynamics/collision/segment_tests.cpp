/*
 * Tests a segment from start to end against boxes, convex polyhedra and spheres in the form's own
 * space. The clip tests find where the segment enters; the intersect tests call them first and,
 * when nothing is entered, accept an end point resting within XK_SWEEP_MARGIN of the surface, at
 * fraction 1. Two dispatchers choose the test from the form's kind. A positive result of a box or
 * polyhedron clip encodes the face entered, and the normals of entered faces point into the form.
 * Argument order differs between functions, with end before start in several, so check it at each
 * call.
 */
#include <cmath>

#include "engine/maths/collision/form_query.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/collision/narrow_sweeps.h"
#include "engine/physics/phys_error.h"

namespace XK {

namespace {

constexpr float kFar = 100.0f;

float Axis(const xkV3& v, int axis) { return (&v.x)[axis]; }
float& Axis(xkV3& v, int axis) { return (&v.x)[axis]; }

void PointAt(xkV3* point, const xkV3& start, const xkV3& end, float t) {
  *point = {start.x + t * (end.x - start.x), start.y + t * (end.y - start.y), start.z + t * (end.z - start.z)};
}

// The unit normal into a box through its face `code` (+1 on a minimum face, -1 on a maximum).
xkV3 BoxFaceNormal(int code) {
  xkV3 n = {};
  // Codes 1 to 3 are the maximum faces of x, y and z, and 5 to 7 the minimum faces. Code 6 gives
  // (0, 1, 0) and code 1 gives (-1, 0, 0).
  if (code >= 5) Axis(n, code - 5) = 1.0f;
  else Axis(n, code - 1) = -1.0f;
  return n;
}

}  // namespace

// Clips against every plane moved outwards by grow. The segment is within the form from the latest
// entry through a plane it approaches to the earliest exit through one it leaves, so it hits when
// that entry comes no later than the exit and no later than 1. Returns the plane's index plus one.
// On a miss, point and fraction are left as they were.
int xk_Polyhedron_ClipSegment(const xkPlane* planes, int planeCount, const xkV3& start, const xkV3& end, float grow,
                              xkV3* point, float* fraction) {
  xkV3 d;
  xk_V3_SubtractInto(&d, end, start);
  bool inside = true;
  bool entered = false;
  bool parallelOutside = false;
  float best = 0.0f;
  float entry = 0.0f;
  int face = -1;
  for (int i = 0; i < planeCount; ++i) {
    const float s = xk_V3_Dot(planes[i].n, start) - planes[i].d;
    const float g = -xk_V3_Dot(planes[i].n, d);
    if (s >= grow) inside = false;  // a start on a face touches it
    // Motion parallel to a plane neither enters nor leaves through it, so a start beyond that
    // plane rules out a hit.
    if (g == 0.0f) {
      if (s > grow) parallelOutside = true;
      continue;
    }
    if (g < 0.0f) {
      if (s == grow) return XK_SEGMENT_MISS;  // leaving the face it starts on
      continue;
    }
    const float l = s - grow;
    // Dividing only when l is within 0 to g keeps the quotient in 0 to 1. A start 2 outside that
    // moves in by 1 cannot arrive and gets kFar, which ends in a miss; a start already behind the
    // plane gets -kFar and cannot become the entry.
    const float t = g < l ? kFar : (l < 0.0f ? -kFar : l / g);
    // Starts on several faces (entered at 0) count as meeting the one they move into fastest.
    if (t > best || (t == best && (t > 0.0f || face < 0 || g > entry))) {
      best = t;
      entry = g;
      face = i;
      entered = true;
      if (t > 1.0f) return XK_SEGMENT_MISS;
    }
  }
  if (inside) {
    *point = start;
    *fraction = 0.0f;
    return XK_SEGMENT_INSIDE;
  }
  if (!entered || parallelOutside) return XK_SEGMENT_MISS;
  // The second pass needs the final entry, since a plane early in the list may be left before a
  // later one is entered. A start already outside a plane it moves away from gets -kFar, which is
  // below any entry.
  for (int i = 0; i < planeCount; ++i) {
    const float g = -xk_V3_Dot(planes[i].n, d);
    if (g >= 0.0f) continue;
    const float s = xk_V3_Dot(planes[i].n, start) - planes[i].d;
    const float l = grow - s;
    const float h = -g;
    const float t = h < l ? kFar : (l < 0.0f ? -kFar : l / h);
    if (t < best) return XK_SEGMENT_MISS;
  }
  PointAt(point, start, end, best);
  *fraction = best;
  return face + 1;
}

// Only the face planes that start lies beyond, or lies on while moving in, can be entered, at most
// one for each axis. The largest of their fractions is the entry, and the point there must lie
// within the box on the other two axes. Returns the axis plus 5 for a minimum face and plus 1 for
// a maximum face.
int xk_AlignedBox_ClipSegment(const xkV3& end, const xkV3& start, const xkBox& box, xkV3* point, float* fraction) {
  float best = -kFar;
  int bestAxis = -1;
  bool onMinimum = false;
  bool onFace = false;
  float entry = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    const float s = Axis(start, axis);
    const float direction = Axis(end, axis) - s;
    float plane;
    bool minimum;
    // A start on a face touches it: it enters there when it moves in, else it does not enter
    // through that face.
    if (s < Axis(box.min, axis) || (s == Axis(box.min, axis) && direction > 0.0f)) {
      if (direction <= 0.0f) return XK_SEGMENT_MISS;
      plane = Axis(box.min, axis);
      minimum = true;
    } else if (s > Axis(box.max, axis) || (s == Axis(box.max, axis) && direction < 0.0f)) {
      if (direction >= 0.0f) return XK_SEGMENT_MISS;
      plane = Axis(box.max, axis);
      minimum = false;
    } else if (s == Axis(box.min, axis) || s == Axis(box.max, axis)) {
      if (direction != 0.0f) return XK_SEGMENT_MISS;  // leaving the face it starts on
      onFace = true;
      continue;
    } else {
      continue;
    }
    float t = (plane - s) / direction;
    if (t < 0.0f) t = -kFar;
    // Of several faces touched at the start, the one approached fastest wins, as in the polyhedron
    // test.
    if (bestAxis < 0 || t > best || (t == 0.0f && best == 0.0f && std::fabs(direction) > entry)) {
      best = t;
      entry = std::fabs(direction);
      bestAxis = axis;
      onMinimum = minimum;
    }
  }
  if (bestAxis < 0) {
    // Sliding within a face plane without entering through another axis is a miss, not a start
    // inside.
    if (onFace) return XK_SEGMENT_MISS;
    *point = start;
    *fraction = 0.0f;
    return XK_SEGMENT_INSIDE;
  }
  if (best < 0.0f || best > 1.0f) return XK_SEGMENT_MISS;
  xkV3 p;
  PointAt(&p, start, end, best);
  // The face coordinate is copied from the box, so rounding in PointAt cannot leave the point
  // slightly off the plane.
  Axis(p, bestAxis) = onMinimum ? Axis(box.min, bestAxis) : Axis(box.max, bestAxis);
  for (int axis = 0; axis < 3; ++axis) {
    if (axis == bestAxis) continue;
    if (Axis(p, axis) < Axis(box.min, axis) || Axis(p, axis) > Axis(box.max, axis)) return XK_SEGMENT_MISS;
  }
  *point = p;
  *fraction = best;
  return bestAxis + (onMinimum ? 5 : 1);
}

// Solves |a + t m| = radius for the smaller root, where the segment goes in. A start 3 from the
// centre moving 4 straight at a sphere of radius 1 has b = -12, mm = 16 and disc = 16, so t = (12
// - 4) / 16 = 0.5. The normal may be null and is written only on a hit.
int xk_Sphere_ClipSegment(const xkV3& end, const xkV3& start, xkV3* normal, const xkSphereForm& sphere, xkV3* point,
                          float* fraction) {
  xkV3 a, m;
  xk_V3_SubtractInto(&a, start, sphere.centre);
  const float r2 = sphere.radius * sphere.radius;
  // A start exactly on the surface is not inside: moving in it hits at 0, moving out its smaller
  // root is negative and it misses.
  if (xk_V3_LengthSquared(a) < r2) {
    *point = start;
    *fraction = 0.0f;
    return XK_SEGMENT_INSIDE;
  }
  xk_V3_SubtractInto(&m, end, start);
  const float mm = xk_V3_LengthSquared(m);
  if (mm < XK_SWEEP_TINY) return XK_SEGMENT_MISS;
  const float b = xk_V3_Dot(a, m);
  const float disc = b * b - mm * (xk_V3_LengthSquared(a) - r2);
  if (disc < 0.0f) return XK_SEGMENT_MISS;
  const float t = (-b - std::sqrt(disc)) / mm;
  if (t < 0.0f || t > 1.0f) return XK_SEGMENT_MISS;
  PointAt(point, start, end, t);
  *fraction = t;
  if (normal) {
    xk_V3_SubtractInto(normal, sphere.centre, *point);
    xk_V3_Normalise(normal);
  }
  return 1;
}

// Clamps each coordinate to the box. The limit is a squared distance, and closest is written even
// when the result is false.
bool xk_AlignedBox_ClosestPoint(const xkV3& point, const xkBox& box, xkV3* closest, float limitSq) {
  for (int axis = 0; axis < 3; ++axis) {
    const float v = Axis(point, axis);
    Axis(*closest, axis) = v < Axis(box.min, axis) ? Axis(box.min, axis) : (v > Axis(box.max, axis) ? Axis(box.max, axis) : v);
  }
  return xk_V3_DistanceSquared(point, *closest) <= limitSq;
}

// Tests a point, not a segment: being more than margin outside one face is enough to miss. The
// point is handed back unprojected.
int xk_Polyhedron_PointContact(xkV3* normal, const xkPolyhedron& form, const xkV3& point, float margin, xkV3* out) {
  xkV3 sum = {};
  int outside = 0;
  int nearest = -1;
  float nearestDepth = 0.0f;
  for (int i = 0; i < form.faceCount; ++i) {
    const float s = xk_V3_Dot(form.planes[i].n, point) - form.planes[i].d;
    if (s > margin) return XK_SEGMENT_MISS;
    if (s > 0.0f) {
      xk_V3_Subtract(&sum, form.planes[i].n);
      ++outside;
    } else if (nearest < 0 || -s < nearestDepth) {
      nearest = i;
      nearestDepth = -s;
    }
  }
  if (outside == 0) {
    if (nearest < 0) return XK_SEGMENT_MISS;
    sum = form.planes[nearest].n;
  } else if (outside > 1) {
    // Outside several faces the point is near an edge or corner, so their reversed normals are
    // blended and need normalising; a single one is used as it is.
    xk_V3_Normalise(&sum);
  }
  *normal = sum;
  *out = point;
  return XK_SEGMENT_RESTING;
}

int xk_AlignedBox_IntersectSegment(const xkV3& end, const xkV3& start, const xkBox& box, xkV3* point, float* fraction,
                                   xkV3* normal) {
  const int result = xk_AlignedBox_ClipSegment(end, start, box, point, fraction);
  if (result > 0) {
    *normal = BoxFaceNormal(result);
    return result;
  }
  if (result < 0) return result;
  xkV3 closest;
  if (!xk_AlignedBox_ClosestPoint(end, box, &closest, XK_SWEEP_MARGIN * XK_SWEEP_MARGIN)) return XK_SEGMENT_MISS;
  xkV3 n = {};
  // ClosestPoint copies the box limits when it clamps, so exact equality finds the faces
  // concerned. Near an edge two axes are set and near a corner three, giving a diagonal normal.
  for (int axis = 0; axis < 3; ++axis) {
    if (Axis(closest, axis) == Axis(box.max, axis)) Axis(n, axis) = -1.0f;
    else if (Axis(closest, axis) == Axis(box.min, axis)) Axis(n, axis) = 1.0f;
  }
  // An end strictly within the box sets no axis, and a zero vector must not be normalised.
  if (xk_V3_LengthSquared(n) > 0.0f) xk_V3_Normalise(&n);
  *normal = n;
  *point = closest;
  *fraction = 1.0f;
  return XK_SEGMENT_RESTING;
}

// The clip result selects the path: positive is a face met, negative is returned as it is, and
// zero goes on to test whether the end rests on the form.
int xk_Polyhedron_IntersectSegment(const xkPolyhedron& form, xkV3* normal, const xkV3& start, const xkV3& end,
                                   xkV3* point, float* fraction) {
  const int result = xk_Polyhedron_ClipSegment(form.planes, form.faceCount, start, end, 0.0f, point, fraction);
  if (result > 0) {
    xk_V3_NegateInto(normal, form.planes[result - 1].n);
    return result;
  }
  if (result < 0) {
    *normal = {1.0f, 0.0f, 0.0f};
    return result;
  }
  if (xk_Polyhedron_PointContact(normal, form, end, XK_SWEEP_MARGIN, point) != XK_SEGMENT_RESTING) return XK_SEGMENT_MISS;
  *fraction = 1.0f;
  return XK_SEGMENT_RESTING;
}

int xk_Sphere_IntersectSegment(xkV3* normal, const xkSphereForm& sphere, const xkV3& start, const xkV3& end,
                               xkV3* point, float* fraction) {
  const int result = xk_Sphere_ClipSegment(end, start, normal, sphere, point, fraction);
  if (result != XK_SEGMENT_MISS) return result;
  const float r = sphere.radius;
  const float d2 = xk_V3_DistanceSquared(end, sphere.centre);
  // The upper bound is (r + margin) squared without its tiny margin squared term, which avoids a
  // square root. An end that overlaps the sphere is not treated as resting.
  if (d2 < r * r || d2 > r * r + 2.0f * r * XK_SWEEP_MARGIN) return XK_SEGMENT_MISS;
  xk_V3_SubtractInto(normal, sphere.centre, end);
  xk_V3_Normalise(normal);
  xk_V3_AddScaledInto(point, sphere.centre, *normal, -r);
  *fraction = 1.0f;
  // 2 tells a resting end from the 1 of a swept hit.
  return 2;
}

// Wire frames have no faces to meet and miss quietly; a kind with no case here reports an error
// and then misses.
int xk_Form_IntersectSegment(xkV3* point, const xkV3& start, float* fraction, const xkV3& end, const xkForm& form,
                             xkV3* normal) {
  switch (form.kind) {
    case xkFormKind::AlignedCuboid:
    case xkFormKind::CrushableCuboid:
      return xk_AlignedBox_IntersectSegment(end, start, xk_Form_As<xkPolyForm>(&form)->poly.bounds, point, fraction, normal);
    case xkFormKind::Polyhedron:
    case xkFormKind::Polygon:
      return xk_Polyhedron_IntersectSegment(xk_Form_As<xkPolyForm>(&form)->poly, normal, start, end, point, fraction);
    case xkFormKind::WireFrame:
      return XK_SEGMENT_MISS;
    case xkFormKind::Sphere:
      return xk_Sphere_IntersectSegment(normal, *xk_Form_As<xkSphereForm>(&form), start, end, point, fraction);
    default:
      xk_Phys_ReportError("", PHYS_ERR_FORM_KIND);
      return XK_SEGMENT_MISS;
  }
}

// Clips without the resting test and also takes rounded polyhedra. The normal may be null and is
// written only on a hit, so callers must not read it after another result.
int xk_Form_ClipSegment(const xkV3& end, const xkV3& start, float* fraction, const xkForm& form, xkV3* point,
                        xkV3* normal) {
  xkV3 n;
  int result;
  switch (form.kind) {
    case xkFormKind::AlignedCuboid:
    case xkFormKind::CrushableCuboid:
      result = xk_AlignedBox_ClipSegment(end, start, xk_Form_As<xkPolyForm>(&form)->poly.bounds, point, fraction);
      if (result > 0) n = BoxFaceNormal(result);
      break;
    case xkFormKind::Polyhedron:
    case xkFormKind::Polygon: {
      const xkPolyhedron& poly = xk_Form_As<xkPolyForm>(&form)->poly;
      result = xk_Polyhedron_ClipSegment(poly.planes, poly.faceCount, start, end, 0.0f, point, fraction);
      if (result > 0) xk_V3_NegateInto(&n, poly.planes[result - 1].n);
      break;
    }
    case xkFormKind::WireFrame:
      return XK_SEGMENT_MISS;
    case xkFormKind::Sphere:
      return xk_Sphere_ClipSegment(end, start, normal, *xk_Form_As<xkSphereForm>(&form), point, fraction);
    case xkFormKind::RoundedPolyhedron: {
      xkRay ray = {start, {}, 0};
      xk_V3_SubtractInto(&ray.delta, end, start);
      float t = XK_SWEEP_EMPTY;
      result = xk_Form_CastSegment(ray, form, point, &t, &n);
      if (result == XK_SEGMENT_INSIDE) {
        *fraction = 0.0f;
        return result;
      }
      if (result > 0) {
        *fraction = t;
        // The cast's normal is reversed to suit this function's convention of normals into the
        // form.
        xk_V3_Negate(&n);
      }
      break;
    }
    default:
      xk_Phys_ReportError("", PHYS_ERR_FORM_KIND);
      return XK_SEGMENT_MISS;
  }
  if (result > 0 && normal) *normal = n;
  return result;
}

}  // namespace XK
