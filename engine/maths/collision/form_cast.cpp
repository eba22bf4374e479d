// Point containment and segment casts against forms.

#include <cmath>

#include "engine/maths/box.h"
#include "engine/maths/collision/collision_local.h"
#include "engine/maths/collision/form_query.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"

namespace XK {
namespace {

// Results of a clip against the grown face planes.
struct PlaneClip {
  // Faces are numbered from 1 so that 0 stays free to mean a miss.
  int answer = 0;  // -1 inside, entry face + 1, or 0
  float entry = 0.0f;
  xkV3 point = {};
  // Read it only when answer says the start is inside; other outcomes may leave a face here as
  // well.
  int leastDeepFace = -1;  // inside: the face whose grown plane the start is nearest
};

// Clips the segment against each face plane moved outward by margin. Along the segment the room
// behind a plane is room + rate * t, so it is crossed at t = -room / rate: for the face x = 1
// without margin, a start at x = 3 and a delta of -4 give room -2, rate 4 and t = 0.5. The latest
// entry and the earliest exit bound the part inside all planes.
PlaneClip ClipPlanes(const xkRay& seg, const xkPolyhedron& poly, float margin) {
  PlaneClip clip;
  if (poly.faceCount <= 0) return clip;
  bool inside = true;
  float entry = -kFloatMax, exit = kFloatMax, leastRoom = kFloatMax;
  int entryFace = -1;
  for (int i = 0; i < poly.faceCount; ++i) {
    const xkPlane& plane = poly.planes[i];
    const float rate = -Dot(plane.n, seg.delta);
    const float room = margin + plane.d - Dot(plane.n, seg.start);
    // A start exactly on a grown plane has room 0 and still counts as inside.
    if (room < 0.0f) inside = false;
    if (room < leastRoom) {
      leastRoom = room;
      clip.leastDeepFace = i;
    }
    // In front of the face and not closing on it: the segment stays outside.
    if (room < 0.0f && rate <= 0.0f) return clip;
    // Parallel to the face and behind it: the plane limits nothing, and dividing by the rate must
    // be avoided.
    if (rate == 0.0f) continue;
    const float t = -(room / rate);
    if (rate > 0.0f) {
      // A crossing beyond the end can only come from a start in front of this plane, so the whole
      // segment stays outside.
      if (t > 1.0f) return clip;
      // With equal entries the later face in the list is reported.
      if (t >= entry) {
        entry = t;
        entryFace = i;
      }
    } else if (t < exit) {
      exit = t;
    }
  }
  if (inside) {
    clip.answer = XK_CAST_STARTS_INSIDE;
    clip.point = seg.start;
    return clip;
  }
  // An outside start has at least one plane in front of which it lies and towards which it moves,
  // so the entry is not negative here. Leaving one plane before entering another is a miss; entry
  // and exit at the same t still hit.
  if (entryFace < 0 || exit < entry) return clip;
  clip.answer = entryFace + 1;
  clip.entry = entry;
  clip.point = AddScaled(seg.start, seg.delta, entry);
  return clip;
}

// True when p lies on or behind every face but `skip`.
bool BehindOtherFaces(const xkPolyhedron& poly, const xkV3& p, int skip) {
  // The skipped face is the one the point was just moved onto, where rounding could put it
  // slightly in front. There is no tolerance for the others. A skip of -1 matches no index, so all
  // faces are tested.
  for (int i = 0; i < poly.faceCount; ++i)
    if (i != skip && Dot(poly.planes[i].n, p) - poly.planes[i].d > 0.0f) return false;
  return true;
}

// The margin check of a clip: an entry is kept when its point pulled back onto the entry
// face lies on that face; an inside start when it pulled onto its least deep face does.
int CheckClipMargin(const PlaneClip& clip, const xkPolyhedron& poly, float margin, const xkV3& start) {
  if (clip.answer > 0) {
    const xkPlane& face = poly.planes[clip.answer - 1];
    // Grown planes meet in sharp corners that reach farther than margin from the solid, and this
    // drops entries there. On a box with faces x = 1 and y = 1 and margin 0.1, an entry at (1.1,
    // 1.05) through the x face pulls back to (1, 1.05), which is in front of y = 1, so the answer
    // is 0.
    return BehindOtherFaces(poly, AddScaled(clip.point, face.n, -margin), clip.answer - 1) ? clip.answer : 0;
  }
  if (clip.answer == XK_CAST_STARTS_INSIDE) {
    const xkPlane& face = poly.planes[clip.leastDeepFace];
    // Projects the start onto the face plane by removing its signed distance along the normal,
    // which works for starts on either side of the original face.
    const xkV3 onFace = AddScaled(start, face.n, -(Dot(face.n, start) - face.d));
    return BehindOtherFaces(poly, onFace, clip.leastDeepFace) ? XK_CAST_STARTS_INSIDE : 0;
  }
  return 0;
}

// Every output is optional, so callers that only need the answer pass null.
void WriteHit(float t, const xkV3& point, const xkV3& n, float* fraction, xkV3* hitPoint, xkV3* normal) {
  if (fraction) *fraction = t;
  if (hitPoint) *hitPoint = point;
  if (normal) *normal = n;
}

int CastPlane(const xkRay& seg, const xkPlane& plane, xkV3* hitPoint, float* fraction, xkV3* normal) {
  const float d0 = Dot(plane.n, seg.start) - plane.d;
  // The solid is open, so a start exactly on the plane is not inside and can still hit at t = 0.
  if (d0 < 0.0f) {
    if (hitPoint) *hitPoint = seg.start;
    if (normal) *normal = {0.0f, 0.0f, 0.0f};
    return XK_CAST_STARTS_INSIDE;
  }
  const float d1 = d0 + Dot(plane.n, seg.delta);
  // Written as a negated test so that a NaN distance also misses. Past this line d0 is at least 0
  // and d1 below 0, so the divisor is positive; d0 = 3 and d1 = -1 give t = 0.75.
  if (!(d1 < 0.0f)) return XK_CAST_MISS;
  const float t = d0 / (d0 - d1);
  WriteHit(t, AddScaled(seg.start, seg.delta, t), plane.n, fraction, hitPoint, normal);
  return XK_CAST_HIT;
}

// Solves for the nearer crossing of the line with the sphere. It reads radiusSquared, not radius,
// so the form must have been updated after its radius changed.
int CastSphere(const xkRay& seg, const xkSphereForm& sphere, xkV3* hitPoint, float* fraction, xkV3* normal) {
  const xkV3 toCentre = Sub(sphere.centre, seg.start);
  const float r2 = sphere.radiusSquared;
  if (Dot(toCentre, toCentre) < r2) {
    if (hitPoint) *hitPoint = seg.start;
    return XK_CAST_STARTS_INSIDE;
  }
  const float l = Dot(seg.delta, seg.delta);
  // The squared length is compared, so segments shorter than about 0.001 miss unless they start
  // inside; this also keeps the divisions by l sound.
  if (l < 1e-6f) return XK_CAST_MISS;
  // b is the fraction at which the line is closest to the centre, and e the squared distance
  // there. A start 5 before the centre with a delta of 10 through it and radius 1 gives b = 0.5, e
  // = 0 and t = 0.5 - 0.1 = 0.4.
  const float b = Dot(toCentre, seg.delta) / l;
  const float e = Dot(toCentre, toCentre) - l * b * b;
  if (r2 < e) return XK_CAST_MISS;
  const float t = b - std::sqrt((r2 - e) / l);
  // Only the nearer crossing matters, as inside starts have already returned. A negative t means
  // the sphere lies behind the start.
  if (t < 0.0f || t > 1.0f) return XK_CAST_MISS;
  const xkV3 point = AddScaled(seg.start, seg.delta, t);
  xkV3 n = Sub(point, sphere.centre);
  xk_V3_Normalise(&n);
  WriteHit(t, point, n, fraction, hitPoint, normal);
  return XK_CAST_HIT;
}

int CastCapsule(const xkRay& seg, const xkV3& a, const xkV3& b, float radius, xkV3* hitPoint, float* fraction,
                xkV3* normal) {
  xkV3 point, n;
  float t = 0.0f;
  // The results go to locals first, so on a miss the caller's outputs keep their values.
  const int answer = xk_Capsule_CastSegment(&point, seg.delta, &n, seg.start, a, b, radius, &t);
  if (answer == XK_CAST_HIT) WriteHit(t, point, n, fraction, hitPoint, normal);
  if (answer == XK_CAST_STARTS_INSIDE) {
    if (hitPoint) *hitPoint = seg.start;
    if (normal) *normal = {0.0f, 0.0f, 0.0f};
  }
  return answer;
}

int CastPolyhedron(const xkRay& seg, const xkPolyhedron& poly, xkV3* hitPoint, float* fraction, xkV3* normal) {
  // With margin 0 the planes bound the solid itself, so no check of the corner regions is needed.
  const PlaneClip clip = ClipPlanes(seg, poly, 0.0f);
  if (clip.answer > 0)
    WriteHit(clip.entry, clip.point, poly.planes[clip.answer - 1].n, fraction, hitPoint, normal);
  else if (clip.answer == XK_CAST_STARTS_INSIDE && hitPoint)
    *hitPoint = seg.start;
  return clip.answer;
}

// The polyhedron grown by its rounding radius: the face tops (a grown face plane whose point
// pulled back lies on the face) and the capsules round the edges; the first entry wins.
int CastRounded(const xkRay& seg, const xkPolyhedron& poly, xkV3* hitPoint, float* fraction, xkV3* normal) {
  const float r = poly.radius;
  // The grown planes enclose the whole rounded solid, so a segment that misses them can be dropped
  // before the costlier tests. A hit proves nothing yet, because the sharp corners between the
  // planes are not part of the solid.
  if (poly.faceCount <= 0 || ClipPlanes(seg, poly, r).answer == XK_CAST_MISS) return XK_CAST_MISS;
  if (RoundedContainsPoint(poly, seg.start)) {
    if (hitPoint) *hitPoint = seg.start;
    if (normal) *normal = {0.0f, 0.0f, 0.0f};
    return XK_CAST_STARTS_INSIDE;
  }
  float best = kFloatMax;
  int answer = XK_CAST_MISS;
  xkV3 bestPoint = {}, bestNormal = {};
  for (int i = 0; i < poly.faceCount; ++i) {
    const xkPlane& plane = poly.planes[i];
    const float rate = -Dot(plane.n, seg.delta);
    const float room = r + plane.d - Dot(plane.n, seg.start);
    // Only a face the segment moves towards, from on or in front of its grown plane, can be
    // entered through its top.
    if (rate <= 0.0f || room > 0.0f) continue;
    const float t = -(room / rate);
    if (t > 1.0f || t >= best) continue;
    const xkV3 point = AddScaled(seg.start, seg.delta, t);
    // The crossing is on the flat top only if it lies over the face; otherwise the rounded edges
    // decide.
    if (!BehindOtherFaces(poly, AddScaled(point, plane.n, -r), i)) continue;
    best = t;
    answer = i + 1;
    bestPoint = point;
    bestNormal = plane.n;
  }
  for (int e = 0; e < poly.edgeCount; ++e) {
    xkV3 point, n;
    float t = 0.0f;
    const xkV3& a = poly.vertices[poly.edges[e].a];
    const xkV3& b = poly.vertices[poly.edges[e].b];
    // Only proper hits count: an inside start has been settled above. The comparison with best is
    // strict in effect, so a face keeps a tie with an edge and the first edge keeps a tie with a
    // later one.
    if (xk_Capsule_CastSegment(&point, seg.delta, &n, seg.start, a, b, r, &t) != XK_CAST_HIT || t >= best) continue;
    best = t;
    // Edge answers follow the face answers: with 6 faces, 1 to 6 name faces and 7 names edge 0.
    answer = poly.faceCount + 1 + e;
    bestPoint = point;
    bestNormal = n;
  }
  if (answer != XK_CAST_MISS) WriteHit(best, bestPoint, bestNormal, fraction, hitPoint, normal);
  return answer;
}

// Casts in the box's own frame, where it is axis-aligned, then carries the point and normal back.
// The fraction needs no conversion, because a linear map keeps proportions along a segment.
int CastCuboid(const xkRay& seg, const xkCuboidForm& cuboid, xkV3* hitPoint, float* fraction, xkV3* normal) {
  xkM34 inverse;
  // A placement that cannot be inverted has no local frame to cast in, so the form is treated as
  // missed.
  if (!CuboidInverse(cuboid, &inverse)) return XK_CAST_MISS;
  xkRay local;
  xk_M34_TransformPoint(&local.start, seg.start, inverse);
  // The delta is a direction, so it is turned without the translation that the start receives.
  xk_M34_RotateVector(&local.delta, seg.delta, inverse);
  local.unbounded = 0;
  float t = 0.0f;
  xkV3 localPoint, localNormal;
  const int answer = xk_Box_IntersectSegment(cuboid.localBox, local, &t, &localPoint, &localNormal);
  if (answer == XK_BOX_MISS) return answer;
  xkV3 point, n;
  xk_M34_TransformPoint(&point, localPoint, cuboid.placement);
  xk_M34_RotateVector(&n, localNormal, cuboid.placement);
  // The placement may change the normal's length, so it is normalised again; a zero normal has no
  // direction and is passed on unchanged.
  if (Dot(n, n) > 0.0f) xk_V3_Normalise(&n);
  WriteHit(t, point, n, fraction, hitPoint, normal);
  return answer;
}

}  // namespace

// Turns either half-space kind into a plane, so the callers need one rule only. The low bit of the
// axis code gives the sign and the rest the axis: ZMinus is 5, giving axis 2 and normal (0, 0,
// -1), hence the solid z > -value. Any kind other than HalfSpace is read as the aligned record, so
// pass only these two kinds.
xkPlane HalfSpacePlane(const xkForm& form) {
  if (form.kind == xkFormKind::HalfSpace) return static_cast<const xkHalfSpaceForm&>(form).plane;
  const auto& aligned = static_cast<const xkAlignedHalfSpaceForm&>(form);
  const int code = static_cast<int>(aligned.axis);
  const float sign = (code & 1) ? -1.0f : 1.0f;
  xkPlane plane = {{0.0f, 0.0f, 0.0f}, aligned.value};
  (&plane.n.x)[(code >> 1) % 3] = sign;
  return plane;
}

// Leaves out unwritten when the placement is singular, so callers must test the result before
// using it.
bool CuboidInverse(const xkCuboidForm& cuboid, xkM34* out) {
  bool singular = false;
  xk_M34_Determinant(cuboid.placement, &singular);
  if (singular) return false;
  xk_M34_Invert(out, cuboid.placement);
  return true;
}

bool xk_Polyhedron_ContainsPoint(const xkPolyhedron& poly, const xkV3& point) {
  // Without the count test a polyhedron with no faces would contain every point, since no plane
  // could reject it.
  return poly.faceCount > 0 && BehindOtherFaces(poly, point, -1);
}

// Points on the surface count as inside for spheres, tic-tacs and polyhedra, but not for
// half-spaces, whose solid is open. Kinds without a case here, such as WireFrame and Polygon,
// contain no point.
bool xk_Form_ContainsPoint(const xkV3& point, const xkForm& form) {
  switch (form.kind) {
    case xkFormKind::AlignedCuboid:
      return xk_Box_ContainsPoint(point, static_cast<const xkPolyForm&>(form).poly.bounds);
    case xkFormKind::Polyhedron:
      return xk_Polyhedron_ContainsPoint(static_cast<const xkPolyForm&>(form).poly, point);
    case xkFormKind::Sphere: {
      const auto& sphere = static_cast<const xkSphereForm&>(form);
      return xk_V3_DistanceSquared(point, sphere.centre) <= sphere.radiusSquared;
    }
    case xkFormKind::TicTac: {
      const auto& tictac = static_cast<const xkTicTacForm&>(form);
      // The result is compared with the plain radius, unlike the squared distances used for the
      // sphere above; the closest point itself is not wanted.
      return xk_Segment_ClosestPoint(nullptr, point, tictac.a, tictac.b) <= tictac.radius;
    }
    case xkFormKind::Cuboid: {
      const auto& cuboid = static_cast<const xkCuboidForm&>(form);
      xkM34 inverse;
      if (!CuboidInverse(cuboid, &inverse)) return false;
      xkV3 local;
      xk_M34_TransformPoint(&local, point, inverse);
      return xk_Box_ContainsPoint(local, cuboid.localBox);
    }
    case xkFormKind::AlignedHalfSpace:
    case xkFormKind::HalfSpace: {
      const xkPlane plane = HalfSpacePlane(form);
      return Dot(plane.n, point) - plane.d < 0.0f;
    }
    case xkFormKind::RoundedPolyhedron:
      return RoundedContainsPoint(static_cast<const xkPolyForm&>(form).poly, point);
    default:
      return false;
  }
}

bool xk_Shape_ContainsPoint(const xkShape& shape, const xkV3& point) {
  for (const xkForm* form = shape.forms; form != nullptr; form = form->next)
    if (xk_Form_ContainsPoint(point, *form)) return true;
  return false;
}

// Chooses the cast for the form's kind. What a positive answer means depends on that kind: for a
// polyhedron it is a face number, for a rounded one a face or edge number.
int xk_Form_CastSegment(const xkRay& segment, const xkForm& form, xkV3* hitPoint, float* fraction, xkV3* normal) {
  // A value past the segment's end, so a fraction no cast has written cannot be taken for a hit,
  // which lies between 0 and 1.
  if (fraction) *fraction = 2.0f;
  switch (form.kind) {
    case xkFormKind::AlignedCuboid:
      return xk_Box_IntersectSegment(static_cast<const xkPolyForm&>(form).poly.bounds, segment, fraction, hitPoint,
                                     normal);
    case xkFormKind::Polyhedron:
    case xkFormKind::Polygon:
      return CastPolyhedron(segment, static_cast<const xkPolyForm&>(form).poly, hitPoint, fraction, normal);
    case xkFormKind::Sphere:
      return CastSphere(segment, static_cast<const xkSphereForm&>(form), hitPoint, fraction, normal);
    case xkFormKind::TicTac: {
      const auto& tictac = static_cast<const xkTicTacForm&>(form);
      return CastCapsule(segment, tictac.a, tictac.b, tictac.radius, hitPoint, fraction, normal);
    }
    case xkFormKind::Cuboid:
      return CastCuboid(segment, static_cast<const xkCuboidForm&>(form), hitPoint, fraction, normal);
    case xkFormKind::AlignedHalfSpace:
    case xkFormKind::HalfSpace:
      return CastPlane(segment, HalfSpacePlane(form), hitPoint, fraction, normal);
    case xkFormKind::RoundedPolyhedron:
      return CastRounded(segment, static_cast<const xkPolyForm&>(form).poly, hitPoint, fraction, normal);
    default:
      return XK_CAST_MISS;
  }
}

int xk_Shape_SweepSegment(xkV3* point, const xkRay& segment, float* fraction, const xkForm& form, xkV3* normal) {
  return xk_Form_CastSegment(segment, form, point, fraction, normal);
}

// A segment that starts inside the form counts as a hit too, because its answer also differs from
// a miss.
bool xk_Form_SegmentHits(const xkV3& a, const xkV3& b, const xkForm& form) {
  const xkRay segment = {a, Sub(b, a), 0};
  return xk_Form_CastSegment(segment, form, nullptr, nullptr, nullptr) != XK_CAST_MISS;
}

// Keeps the smallest fraction over all forms of the list. On a miss neither output is written, so
// callers must look at the result first.
bool xk_Shape_RayCastNearest(const xkShape& shape, const xkRay& segment, xkV3* normal, float* fraction) {
  float best = kFloatMax;
  xkV3 bestNormal = {};
  bool hit = false;
  for (const xkForm* form = shape.forms; form != nullptr; form = form->next) {
    float t = 0.0f;
    // Reset for each form, so a cast that leaves an output alone cannot pass on the values of the
    // form before it.
    xkV3 n = {};
    const int answer = xk_Form_CastSegment(segment, *form, nullptr, &t, &n);
    if (answer == XK_CAST_MISS) continue;
    if (answer == XK_CAST_STARTS_INSIDE || (form->kind == xkFormKind::AlignedCuboid && answer == XK_BOX_START_INSIDE)) {
      // Not every cast writes a fraction or normal for an inside start, so both are set here. Zero
      // then beats any later entry.
      t = 0.0f;
      n = {0.0f, 0.0f, 0.0f};
    }
    // Strict, so the first form in the list keeps a tie.
    if (t < best) {
      best = t;
      bestNormal = n;
      hit = true;
    }
  }
  if (hit) {
    if (fraction) *fraction = best;
    if (normal) *normal = bestNormal;
  }
  return hit;
}

// Reports the raw clip, including entries in the sharp corners between grown planes, which lie
// farther than margin from the solid. An inside start gives the start as the hit point and leaves
// the fraction at 2.
int xk_Form_ClipSegmentPlanes(const xkRay& segment, const xkPolyhedron& poly, float margin, float* fraction,
                              xkV3* hitPoint) {
  if (fraction) *fraction = 2.0f;
  const PlaneClip clip = ClipPlanes(segment, poly, margin);
  if (clip.answer > 0 && fraction) *fraction = clip.entry;
  if (clip.answer != 0 && hitPoint) *hitPoint = clip.point;
  return clip.answer;
}

// The same clip, but an answer that fails the margin check becomes 0 and then leaves the fraction
// at 2 and the point unwritten.
int xk_Polyhedron_ClipSegmentMargin(const xkRay& segment, const xkPolyhedron& poly, float margin, float* fraction,
                                    xkV3* hitPoint) {
  if (fraction) *fraction = 2.0f;
  const PlaneClip clip = ClipPlanes(segment, poly, margin);
  const int answer = CheckClipMargin(clip, poly, margin, segment.start);
  if (answer > 0 && fraction) *fraction = clip.entry;
  if (answer != 0 && hitPoint) *hitPoint = clip.point;
  return answer;
}

// Does the clip for a box without building planes. Faces run +x, -x, +y, -y, +z, -z and the answer
// is the face index + 1. For a box from 0 to 1 with margin 0.5, a segment along x from 3 to -1 at
// y = z = 0.5 has room -1.5 and rate 4 on +x, enters at t = 0.375 and returns 1.
int xk_Box_ClipSegmentMargin(const xkBox& box, const xkV3& start, const xkV3& end, float margin) {
  const xkV3 delta = Sub(end, start);
  // The coordinates are read as arrays so one loop serves all three axes; this relies on x, y and
  // z lying next to each other.
  const float* s = &start.x;
  const float* d = &delta.x;
  const float* lo = &box.min.x;
  const float* hi = &box.max.x;
  bool inside = true;
  float entry = -kFloatMax;
  int entryFace = -1;
  for (int face = 0; face < 6; ++face) {
    const int axis = face >> 1;
    const bool maxFace = (face & 1) == 0;
    // Signed room of the start behind the grown face, and its rate of change.
    const float room = maxFace ? hi[axis] + margin - s[axis] : s[axis] - (lo[axis] - margin);
    const float rate = maxFace ? -d[axis] : d[axis];
    if (room < 0.0f) inside = false;
    if (rate > 0.0f) {  // the room grows: the segment enters through this face
      const float t = -(room / rate);
      if (t >= entry) {
        entry = t;
        entryFace = face;
      }
    } else if (room < 0.0f) {
      // In front of this grown face and not approaching it, so the segment can never get behind
      // it.
      return 0;
    }
  }
  if (inside) {
    // Inside the grown box counts only within the margin of the box itself: its edge and
    // corner regions are farther away.
    xkV3 clamped;
    // The limit is a squared distance. With the box from 0 to 1 and margin 0.5, a start at (1.4,
    // 1.4, 0.5) is inside the grown box but 0.32 > 0.25, so the answer is 0.
    return xk_Box_ClosestPointWithin(start, box, &clamped, margin * margin) ? XK_CAST_STARTS_INSIDE : 0;
  }
  if (entryFace < 0 || entry > 1.0f || entry < 0.0f) return 0;
  const int entryAxis = entryFace >> 1;
  // The entry point must lie over the original face on the other two axes, so entries in the edge
  // and corner regions return 0. This also replaces an exit test, which the loop above does not
  // keep.
  for (int axis = 0; axis < 3; ++axis) {
    if (axis == entryAxis) continue;
    const float p = s[axis] + entry * d[axis];
    if (p < lo[axis] || p > hi[axis]) return 0;
  }
  return entryFace + 1;
}

}  // namespace XK
