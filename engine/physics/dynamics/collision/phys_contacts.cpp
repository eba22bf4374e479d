/*
 * Builds contact rows for two bodies at their working poses. xk_PhysContact_Pair views each usable
 * form as points with a radius, planes or a half space, and tests the form pairs, collecting
 * candidates in one shared list. That list is cut down to a few well-spread contacts, and each
 * survivor becomes a row with its arm, direction and response per body. Candidate points and
 * normals are in world space, and the normal points from body B towards body A whichever side
 * supplied the points.
 */
#include "engine/physics/dynamics/collision/phys_contacts.h"

#include <algorithm>
#include <cmath>

#include "engine/maths/collision/form.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/phys_error.h"

namespace XK {

namespace {

// Cap for a whole body pair, not a form pair; Keep drops candidates that come after the list is
// full.
constexpr int kMaxxkContactCandidates = 64;

// A form seen as points grown by a radius, or as a plane.
struct FormView {
  int vertexCount = 0;
  // May point into this view's own boxCorners or into the form, so a copied view would still refer
  // to the first one, and the form must outlive the view.
  const xkV3* vertices = nullptr;
  xkV3 boxCorners[8];
  int planeCount = 0;
  const xkPlane* planes = nullptr;
  xkPlane boxPlanes[6];
  float radius = 0.0f;
  bool aligned = false;  // an aligned cuboid `box`: its planes are boxPlanes, along the axes
  xkBox box = {};
  bool halfSpace = false;
  xkPlane plane = {};
};

// Sets just the fields its kind needs, so v must be freshly made. False means the form takes no
// part in contacts.
bool ViewOf(const xkForm& form, FormView* v) {
  switch (form.kind) {
    case xkFormKind::AlignedCuboid: {
      const xkBox& box = xk_Form_As<xkPolyForm>(&form)->poly.bounds;
      for (int i = 0; i < 8; ++i) v->boxCorners[i] = xk_Box_Corner(box, i);
      v->vertices = v->boxCorners;
      v->vertexCount = 8;
      // Planes hold n.x = d with n outward, so n.x - d is positive outside: min.x = -2 gives d =
      // 2, and a point at x = -3 measures 3 - 2 = 1. BestFace depends on this order, plus side
      // then minus side for each axis in turn.
      v->boxPlanes[0] = {{1, 0, 0}, box.max.x};
      v->boxPlanes[1] = {{-1, 0, 0}, -box.min.x};
      v->boxPlanes[2] = {{0, 1, 0}, box.max.y};
      v->boxPlanes[3] = {{0, -1, 0}, -box.min.y};
      v->boxPlanes[4] = {{0, 0, 1}, box.max.z};
      v->boxPlanes[5] = {{0, 0, -1}, -box.min.z};
      v->planes = v->boxPlanes;
      v->planeCount = 6;
      v->aligned = true;
      v->box = box;
      return true;
    }
    case xkFormKind::Polyhedron:
    case xkFormKind::RoundedPolyhedron: {
      const xkPolyhedron& poly = xk_Form_As<xkPolyForm>(&form)->poly;
      // LocalPoints has fixed arrays of this size, so a larger form is reported and left out.
      if (poly.vertexCount > XK_CONTACT_MAX_VERTICES) {
        xk_Phys_ReportError("a collision form has more vertices than contacts take", PHYS_ERR_FORM_KIND);
        return false;
      }
      v->vertices = poly.vertices;
      v->vertexCount = poly.vertexCount;
      v->planes = poly.planes;
      v->planeCount = poly.faceCount;
      v->radius = form.kind == xkFormKind::RoundedPolyhedron ? poly.radius : 0.0f;
      return true;
    }
    case xkFormKind::Sphere: {
      const xkSphereForm* sphere = xk_Form_As<xkSphereForm>(&form);
      v->boxCorners[0] = sphere->centre;
      v->vertices = v->boxCorners;
      v->vertexCount = 1;
      v->radius = sphere->radius;
      return true;
    }
    case xkFormKind::HalfSpace:
      v->halfSpace = true;
      v->plane = xk_Form_As<xkHalfSpaceForm>(&form)->plane;
      return true;
    case xkFormKind::AlignedHalfSpace: {
      const xkAlignedHalfSpaceForm* h = xk_Form_As<xkAlignedHalfSpaceForm>(&form);
      // The low bit of the code is the sign and the rest the axis: 3 gives axis 1 and sign -1, the
      // normal (0, -1, 0).
      const int axis = static_cast<int>(h->axis) >> 1;
      const float sign = (static_cast<int>(h->axis) & 1) ? -1.0f : 1.0f;
      xkV3 n = {};
      (&n.x)[axis] = sign;
      v->halfSpace = true;
      v->plane = {n, h->value};
      return true;
    }
    default:
      return false;
  }
}

xkPlane PlaneToWorld(const xkPlane& plane, const xkM34& m) {
  xkPlane out;
  xk_M34_RotateVector(&out.n, plane.n, m);
  // Moving a plane adds the shift along its normal: n = (0, 1, 0), d = 1 moved by (0, 5, 0) gives
  // d = 6.
  out.d = plane.d + xk_V3_Dot(out.n, m.t);
  return out;
}

void Keep(xkContactCandidate* list, int* count, const xkContactCandidate& c) {
  if (*count < kMaxxkContactCandidates) list[(*count)++] = c;
}

// The points of `points` (under pm) against the solid `solid` (under sm). flip: the points
// belong to body B, so the normal is reversed and the point moved onto A's surface.
void PointsAgainst(const FormView& points, const xkM34& pm, const FormView& solid, const xkM34& sm, bool flip,
                   xkContactCandidate* list, int* count) {
  // The margin lets in points that do not touch yet; they get a negative depth, no lower than
  // minus the margin.
  const float reach = points.radius + solid.radius + XK_CONTACT_MARGIN;
  const xkPlane worldPlane = solid.halfSpace ? PlaneToWorld(solid.plane, sm) : xkPlane{};
  for (int i = 0; i < points.vertexCount; ++i) {
    xkV3 world;
    xk_M34_TransformPoint(&world, points.vertices[i], pm);
    xkV3 normal;
    float distance;
    if (solid.halfSpace) {
      normal = worldPlane.n;
      distance = xk_V3_Dot(worldPlane.n, world) - worldPlane.d;
    } else if (solid.planeCount > 0) {
      xkV3 local;
      xk_M34_InverseTransformPoint(&local, world, sm);
      int face = 0;
      // The distance to a convex solid is taken as the greatest of its plane distances, so the
      // least deep face wins for a point inside.
      distance = -3.4e38f;
      for (int f = 0; f < solid.planeCount; ++f) {
        const float d = xk_V3_Dot(solid.planes[f].n, local) - solid.planes[f].d;
        if (d > distance) {
          distance = d;
          face = f;
        }
      }
      xk_M34_RotateVector(&normal, solid.planes[face].n, sm);
    } else {
      xkV3 centre;
      xk_M34_TransformPoint(&centre, solid.vertices[0], sm);
      xk_V3_SubtractInto(&normal, world, centre);
      distance = xk_V3_Length(normal);
      // Coinciding centres give no direction for a normal, so the point is skipped.
      if (distance <= 0.0f) continue;
      xk_V3_Scale(&normal, 1.0f / distance);
    }
    if (distance >= reach) continue;
    xkContactCandidate c{};
    c.depth = points.radius + solid.radius - distance;
    if (flip) {
      // Steps back to the face and out by the solid's radius: distance 0.3 and radius 0.1 move the
      // point by -0.2, leaving it 0.1 above the face, on A's rounded surface.
      xk_V3_AddScaledInto(&c.point, world, normal, -distance + solid.radius);
      xk_V3_NegateInto(&c.normal, normal);
    } else {
      xk_V3_AddScaledInto(&c.point, world, normal, -points.radius);
      c.normal = normal;
    }
    Keep(list, count, c);
  }
}

// The points of a form carried into another form's frame.
struct LocalPoints {
  xkV3 p[XK_CONTACT_MAX_VERTICES];
  int count;
};

void Carry(const FormView& points, const xkM34& toFrame, LocalPoints* out) {
  out->count = points.vertexCount;
  for (int i = 0; i < points.vertexCount; ++i) xk_M34_TransformPoint(&out->p[i], points.vertices[i], toFrame);
}

// The face of `reference` along which the carried points are least deep; writes its
// separation (the least distance of a point to that face's plane).
int BestFace(const FormView& reference, const LocalPoints& points, float* separation) {
  // Stays -1 when the reference has no planes. Otherwise the result is the face with the greatest
  // separation, and a positive separation means a gap along that face's normal.
  int best = -1;
  *separation = -3.4e38f;
  // An aligned cuboid's face measures one coordinate: the least distance to each face comes
  // from the points' least and greatest coordinates along its axis.
  float lowest[3] = {3.4e38f, 3.4e38f, 3.4e38f}, highest[3] = {-3.4e38f, -3.4e38f, -3.4e38f};
  if (reference.aligned) {
    for (int i = 0; i < points.count; ++i) {
      const float c[3] = {points.p[i].x, points.p[i].y, points.p[i].z};
      for (int k = 0; k < 3; ++k) {
        lowest[k] = std::min(lowest[k], c[k]);
        highest[k] = std::max(highest[k], c[k]);
      }
    }
  }
  for (int f = 0; f < reference.planeCount; ++f) {
    const xkPlane& plane = reference.planes[f];
    float least = 3.4e38f;
    if (reference.aligned) {
      // Odd faces look down the axis, so the greatest coordinate is the nearest. For face 3 with
      // min.y = -1, plane.d is 1, and points reaching up to y = -1.5 give 1.5 - 1 = 0.5.
      least = (f % 2 == 0 ? lowest[f / 2] : -highest[f / 2]) - plane.d;
    } else {
      for (int i = 0; i < points.count; ++i) least = std::min(least, xk_V3_Dot(plane.n, points.p[i]) - plane.d);
    }
    if (least > *separation) {
      *separation = least;
      best = f;
    }
  }
  return best;
}

// The carried points near the reference face f and within its other faces. flip as for
// PointsAgainst; rm carries the reference's frame into the world.
void FacePoints(const FormView& reference, const xkM34& rm, int f, const FormView& incident, const LocalPoints& points,
                bool flip, xkContactCandidate* list, int* count) {
  const float radii = reference.radius + incident.radius;
  const xkPlane& face = reference.planes[f];
  xkV3 normal;
  xk_M34_RotateVector(&normal, face.n, rm);
  for (int i = 0; i < points.count; ++i) {
    const xkV3& local = points.p[i];
    const float distance = xk_V3_Dot(face.n, local) - face.d;
    if (distance >= radii + XK_CONTACT_MARGIN) continue;
    bool inside = true;
    for (int g = 0; g < reference.planeCount && inside; ++g) {
      // Points may overhang the side faces by the radii plus the margin; beyond that they are not
      // over this face.
      if (g != f && xk_V3_Dot(reference.planes[g].n, local) - reference.planes[g].d > radii + XK_CONTACT_MARGIN) inside = false;
    }
    if (!inside) continue;
    xkV3 world;
    xk_M34_TransformPoint(&world, local, rm);
    xkContactCandidate c{};
    c.depth = radii - distance;
    if (flip) {
      xk_V3_AddScaledInto(&c.point, world, normal, -distance + reference.radius);
      xk_V3_NegateInto(&c.normal, normal);
    } else {
      xk_V3_AddScaledInto(&c.point, world, normal, -incident.radius);
      c.normal = normal;
    }
    Keep(list, count, c);
  }
}

// True when the aligned cuboid `a`, carried into the frame of the aligned cuboid `b`, lies
// beyond one of b's faces by `reach` or more, measured by a's centre and turned half sizes.
bool BoxesApart(const xkBox& a, const xkM34& aToB, const xkBox& b, float reach) {
  const xkV3 half = {(a.max.x - a.min.x) * 0.5f, (a.max.y - a.min.y) * 0.5f, (a.max.z - a.min.z) * 0.5f};
  const xkV3 middle = {(a.max.x + a.min.x) * 0.5f, (a.max.y + a.min.y) * 0.5f, (a.max.z + a.min.z) * 0.5f};
  xkV3 centre;
  xk_M34_TransformPoint(&centre, middle, aToB);
  const float c[3] = {centre.x, centre.y, centre.z};
  const float low[3] = {b.min.x, b.min.y, b.min.z}, high[3] = {b.max.x, b.max.y, b.max.z};
  for (int k = 0; k < 3; ++k) {
    // Half the width of the turned box along b's axis k, with absolute values so that the furthest
    // corner counts. Half sizes of 1 by 1 turned 45 degrees reach 0.707 + 0.707 = 1.414. Only b's
    // axes are measured, which is why Polytopes asks both ways round.
    const float extent = std::fabs(aToB.m[0][k]) * half.x + std::fabs(aToB.m[1][k]) * half.y + std::fabs(aToB.m[2][k]) * half.z;
    if (c[k] - extent - high[k] >= reach || low[k] - (c[k] + extent) >= reach) return true;
  }
  return false;
}

// Two polytopes: the least-deep face of either is the reference; points of both sides near
// it are kept when the two faces are about as deep.
void Polytopes(const FormView& va, const xkM34& ma, const FormView& vb, const xkM34& mb, xkContactCandidate* list, int* count) {
  xkM34 aToB, bToA;
  xk_M34_ToLocalFrame(&aToB, mb, ma);
  xk_M34_ToLocalFrame(&bToA, ma, mb);
  const float reach = va.radius + vb.radius + XK_CONTACT_MARGIN;
  // Two boxes clearly apart along either's faces meet nowhere: the face tests below would find
  // the same without carrying every corner. The slack covers the rounding of the two measures.
  constexpr float kApartSlack = 0.001f;
  if (va.aligned && vb.aligned &&
      (BoxesApart(va.box, aToB, vb.box, reach + kApartSlack) || BoxesApart(vb.box, bToA, va.box, reach + kApartSlack))) {
    return;
  }
  LocalPoints aInB, bInA;
  Carry(va, aToB, &aInB);
  float onB;
  const int faceB = BestFace(vb, aInB, &onB);
  if (faceB < 0 || onB >= reach) return;
  Carry(vb, bToA, &bInA);
  float onA;
  const int faceA = BestFace(va, bInA, &onA);
  if (faceA < 0 || onA >= reach) return;
  constexpr float kTie = 0.005f;
  // The face with the greater separation is used, and both are when they differ by no more than
  // kTie. With onB = -0.010, an onA of -0.012 keeps both faces, while -0.020 keeps B's alone.
  if (onB >= onA - kTie) FacePoints(vb, mb, faceB, va, aInB, false, list, count);
  if (onA >= onB - kTie) FacePoints(va, ma, faceA, vb, bInA, true, list, count);
}

}  // namespace

// Reorders the list in place, choosing greedily: the deepest point, the one furthest from it, the
// one making the largest triangle with those two, then the one whose nearest chosen point is
// furthest away. The four slots are written out by hand, so XK_CONTACTS_PER_PAIR cannot be changed
// without this function.
int xk_PhysContact_Reduce(xkContactCandidate* list, int count) {
  if (count <= XK_CONTACTS_PER_PAIR) return count;
  auto swapTo = [&](int slot, int index) { std::swap(list[slot], list[index]); };
  int best = 0;
  for (int i = 1; i < count; ++i) if (list[i].depth > list[best].depth) best = i;
  swapTo(0, best);
  best = 1;
  for (int i = 1; i < count; ++i) if (xk_V3_DistanceSquared(list[i].point, list[0].point) > xk_V3_DistanceSquared(list[best].point, list[0].point)) best = i;
  swapTo(1, best);
  // Compares squared cross products, which rank as the areas do. It reads slots 0 and 1, so both
  // must be settled first.
  auto area = [&](int i) {
    xkV3 e, f, c;
    xk_V3_SubtractInto(&e, list[1].point, list[0].point);
    xk_V3_SubtractInto(&f, list[i].point, list[0].point);
    xk_V3_Cross(&c, e, f);
    return xk_V3_LengthSquared(c);
  };
  best = 2;
  for (int i = 2; i < count; ++i) if (area(i) > area(best)) best = i;
  swapTo(2, best);
  auto spread = [&](int i) {
    return std::min({xk_V3_DistanceSquared(list[i].point, list[0].point), xk_V3_DistanceSquared(list[i].point, list[1].point),
                     xk_V3_DistanceSquared(list[i].point, list[2].point)});
  };
  best = 3;
  for (int i = 3; i < count; ++i) if (spread(i) > spread(best)) best = i;
  swapTo(3, best);
  return XK_CONTACTS_PER_PAIR;
}

// Takes a world point and normal and expresses them in the body's frame, the arm measured from the
// centre of mass. The response is worked out last because it needs both.
void xk_PhysContact_FillSide(xkDynObject* body, const xkV3& point, const xkV3& normal, xkV3* arm, xkV3* direction,
              xkV3* response) {
  xkV3 local;
  xk_M34_InverseTransformPoint(&local, point, body->step.workingMatrix);
  xk_V3_SubtractInto(arm, local, body->centreOfMass);
  xk_M34_InverseRotateVector(direction, normal, body->step.workingMatrix);
  xk_PhysSolver_RowResponse(*body, *arm, *direction, response);
}

bool xk_PhysContact_IsWorld(const xkDynObject& body) {
  const uint32_t both = XK_PHYS_ROTATION_LOCKED | XK_PHYS_TRANSLATION_LOCKED;
  return (body.physicsFlags & both) == both;
}

int xk_PhysContact_Pair(xkDynObject* a, xkDynObject* b, xkConstraintRow* rows, int count) {
  // Tested once, before adding, so rows needs room for XK_CONTACTS_PER_PAIR entries beyond the
  // limit.
  if (count > XK_CONTACT_ROWS_LIMIT) return count;
  // Puts the world on side B, where a row can hold a null body.
  if (xk_PhysContact_IsWorld(*a)) std::swap(a, b);
  xkContactCandidate found[kMaxxkContactCandidates];
  int total = 0;
  const xkM34& ma = a->step.workingMatrix;
  const xkM34& mb = b->step.workingMatrix;
  for (const xkForm* fa = a->shape->forms; fa; fa = fa->next) {
    FormView va;
    // A half space has no points to offer, so it is taken on side B only.
    if (!ViewOf(*fa, &va) || va.halfSpace) continue;
    for (const xkForm* fb = b->shape->forms; fb; fb = fb->next) {
      FormView vb;
      if (!ViewOf(*fb, &vb)) continue;
      if (va.planeCount > 0 && vb.planeCount > 0) {
        Polytopes(va, ma, vb, mb, found, &total);
      } else {
        PointsAgainst(va, ma, vb, mb, false, found, &total);
        // Reached when one side has no planes. A box A against a sphere B is tested both ways,
        // corners against the sphere and then its centre against the box's faces; two spheres need
        // the first pass alone.
        if (!vb.halfSpace && va.planeCount > 0) PointsAgainst(vb, mb, va, ma, true, found, &total);
      }
    }
  }
  // Reduced once over the forms of both bodies together, so the limit holds per body pair.
  total = xk_PhysContact_Reduce(found, total);
  const bool world = xk_PhysContact_IsWorld(*b);
  for (int i = 0; i < total; ++i) {
    xkConstraintRow& row = rows[count++];
    row = {};
    row.fraction = XK_FRACTION_AT_END;
    row.bodyA = a;
    row.bodyB = world ? nullptr : b;
    row.kind = world ? 0 : 5;
    row.depth = found[i].depth;
    xk_PhysContact_FillSide(a, found[i].point, found[i].normal, &row.armA, &row.directionA, &row.responseA);
    if (!world) {
      xkV3 reversed;
      // B is pushed the opposite way at the same point.
      xk_V3_NegateInto(&reversed, found[i].normal);
      xk_PhysContact_FillSide(b, found[i].point, reversed, &row.armB, &row.directionB, &row.responseB);
    }
  }
  return count;
}

}  // namespace XK
