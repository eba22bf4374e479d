/*
 * Answers whether a placed form touches one world triangle, without depth or contact data. The
 * dispatcher picks a test by the form's kind, and the tests are built from two shared pieces: a
 * segment against the triangle and a sphere against the triangle. Flat-sided forms try their own
 * edges on the triangle and then the triangle's edges on the form, as either can pierce the other
 * alone. Capsules and rounded forms add spheres at their points.
 */
#include <cmath>

#include "engine/maths/collision/form_query.h"
#include "engine/maths/matrix.h"
#include "engine/maths/queries.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/foundation/core/fatal.h"
#include "engine/physics/phys_error.h"

namespace XK {

namespace {

// Compared with the normal times an unscaled direction, so a very short segment counts as parallel
// too.
constexpr float kParallel = 2.384185791015625e-07f;  // 2^-22
constexpr float kInside = 0.0001f;

// The twelve edges of a box's corners (corner i: bit 0 max x, bit 1 max y, bit 2 max z).
constexpr xkPolyEdge kBoxEdges[12] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                      {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

xkV3 Place(const xkM34& m, const xkV3& p) {
  xkV3 out;
  xk_M34_TransformPoint(&out, p, m);
  return out;
}

// The form's points and edges, placed in world space.
struct Placed {
  xkV3 points[XK_FACE_TEST_POINTS];
  int count = 0;
  const xkPolyEdge* edges = nullptr;
  int edgeCount = 0;
};

bool PlacePoly(const xkForm& form, const xkM34& m, Placed* out) {
  if (form.kind == xkFormKind::AlignedCuboid) {
    // The box form's corners come from its bounds and its edges from the fixed table, in the same
    // corner numbering.
    const xkBox& box = xk_Form_As<xkPolyForm>(&form)->poly.bounds;
    for (int i = 0; i < 8; ++i) out->points[i] = Place(m, xk_Box_Corner(box, i));
    out->count = 8;
    out->edges = kBoxEdges;
    out->edgeCount = 12;
    return true;
  }
  const xkPolyhedron& poly = xk_Form_As<xkPolyForm>(&form)->poly;
  // The placed points sit in a fixed array, so a larger form is reported and refused before
  // anything is written.
  if (poly.vertexCount > XK_FACE_TEST_POINTS) {
    xk_Phys_ReportError("a collision form has more points than face tests take", PHYS_ERR_FORM_KIND);
    return false;
  }
  for (int i = 0; i < poly.vertexCount; ++i) out->points[i] = Place(m, poly.vertices[i]);
  out->count = poly.vertexCount;
  out->edges = poly.edges;
  out->edgeCount = poly.edgeCount;
  return true;
}

// Signed distance from the plane, positive in front; it is a true distance only while the normal
// has unit length.
float Side(const xkDynFace& face, const xkV3& p) { return xk_V3_Dot(face.plane.n, p) - face.plane.d; }

bool EdgeHits(const xkDynFace& face, const xkV3& a, const xkV3& b) {
  xkV3 d;
  xk_V3_SubtractInto(&d, b, a);
  float fraction;
  // Sides are ignored because touching does not depend on which way an edge is listed.
  return xk_DynFace_SegmentHits(face, a, d, 1.0f, true, &fraction);
}

// Some edge of the face, carried into the form's frame, reaches the form: swept against a
// polyhedral form, tested against a rounded one.
bool FaceEdgesHitForm(const xkDynFace& face, const xkM34& m, const xkForm& form) {
  xkV3 local[3];
  // Moving three corners into the form's frame is enough here, and the form can be queried
  // unplaced.
  for (int k = 0; k < 3; ++k) xk_M34_InverseTransformPoint(&local[k], face.corners[k], m);
  for (int k = 0; k < 3; ++k) {
    const xkV3& a = local[k];
    const xkV3& b = local[(k + 1) % 3];
    if (form.kind == xkFormKind::RoundedPolyhedron) {
      if (xk_Form_SegmentHits(a, b, form)) return true;
      continue;
    }
    const xkRay segment = {a, {b.x - a.x, b.y - a.y, b.z - a.z}, 0};
    xkV3 point, normal;
    float fraction;
    if (xk_Shape_SweepSegment(&point, segment, &fraction, form, &normal) != XK_CAST_MISS) return true;
  }
  return false;
}

bool PolyTouches(const xkDynFace& face, const xkM34& m, const xkForm& form) {
  Placed placed;
  if (!PlacePoly(form, m, &placed)) return false;
  bool front = false, behind = false;
  for (int i = 0; i < placed.count; ++i) {
    const float s = Side(face, placed.points[i]);
    front = front || s > 0.0f;
    // A point exactly on the plane counts as behind. A form standing on the front of the face
    // therefore passes this test, while one touching it from behind does not.
    behind = behind || s <= 0.0f;
  }
  if (!front || !behind) return false;
  for (int e = 0; e < placed.edgeCount; ++e) {
    const xkV3& a = placed.points[placed.edges[e].a];
    const xkV3& b = placed.points[placed.edges[e].b];
    // Only an edge with its ends on different sides can cross the plane, so the full segment test
    // is kept for those.
    if ((Side(face, a) > 0.0f) != (Side(face, b) > 0.0f) && EdgeHits(face, a, b)) return true;
  }
  // Catches a triangle whose edge or corner enters through a side of the form while none of the
  // form's edges crosses the triangle.
  return FaceEdgesHitForm(face, m, form);
}

bool CapsuleTouches(const xkDynFace& face, const xkM34& m, const xkTicTacForm& capsule) {
  const xkV3 a = Place(m, capsule.a), b = Place(m, capsule.b);
  const float r = capsule.radius;
  const float sa = Side(face, a), sb = Side(face, b);
  // With radius 0.5, ends at 0.7 and 0.9 are clear of the plane, while ends at 0.7 and -0.7 may
  // pass through and go on.
  if ((sa > r && sb > r) || (sa < -r && sb < -r)) return false;
  for (int k = 0; k < 3; ++k) {
    xkV3 along, point, normal;
    xk_V3_SubtractInto(&along, face.corners[(k + 1) % 3], face.corners[k]);
    // Starts again at 1 for each edge, so one edge's result does not limit the next.
    float fraction = 1.0f;
    if (xk_Triangle_SweepSphere(&point, along, &normal, face.corners[k], a, b, r, &fraction) > 0) return true;
  }
  // The axis and the triangle are nearest at a triangle edge, at an end of the axis, or where they
  // cross. The loop took the first case; this line and the two end spheres take the others.
  if (EdgeHits(face, a, b)) return true;
  return xk_DynFace_SphereTouches(face, a, r) || xk_DynFace_SphereTouches(face, b, r);
}

bool RoundedTouches(const xkDynFace& face, const xkM34& m, const xkForm& form) {
  // There is no early test for points on one side as with plain polyhedra: the rounding reaches
  // past the points, so a form entirely in front can still touch.
  if (FaceEdgesHitForm(face, m, form)) return true;
  Placed placed;
  if (!PlacePoly(form, m, &placed)) return false;
  for (int e = 0; e < placed.edgeCount; ++e) {
    if (EdgeHits(face, placed.points[placed.edges[e].a], placed.points[placed.edges[e].b])) return true;
  }
  // Spheres of the rounding radius at each point find a triangle that a rounded corner reaches
  // while no edge crosses it.
  const float r = xk_Form_As<xkPolyForm>(&form)->poly.radius;
  for (int i = 0; i < placed.count; ++i) {
    if (xk_DynFace_SphereTouches(face, placed.points[i], r)) return true;
  }
  return false;
}

}  // namespace

bool xk_DynFace_IntersectsForm(const xkM34* matrix, const xkForm& form, const xkDynFace& face) {
  const xkM34& m = matrix ? *matrix : *xk_M34_GetIdentity();
  switch (form.kind) {
    // A box body's form is an aligned cuboid, and the trigger zones ask this of every form a body
    // has: it is tested by its corners and edges like any polyhedron, as world collision does,
    // so that boxes enter zones instead of stopping the game.
    case xkFormKind::AlignedCuboid:
    case xkFormKind::Polyhedron:
    case xkFormKind::WireFrame:
    case xkFormKind::Polygon:
      return PolyTouches(face, m, form);
    case xkFormKind::Sphere: {
      const xkSphereForm* sphere = xk_Form_As<xkSphereForm>(&form);
      return xk_DynFace_SphereTouches(face, Place(m, sphere->centre), sphere->radius);
    }
    case xkFormKind::TicTac:
      return CapsuleTouches(face, m, *xk_Form_As<xkTicTacForm>(&form));
    case xkFormKind::RoundedPolyhedron:
      return RoundedTouches(face, m, form);
    default:
      // An unknown kind is reported and then counts as not touching.
      xk_ReportError("xk_DynFace_IntersectsForm", "Unsupported form");
      return false;
  }
}

bool xk_DynFace_SegmentHits(const xkDynFace& face, const xkV3& start, const xkV3& direction, float maxFraction,
                            bool ignoreSides, float* fraction) {
  const xkV3& n = face.plane.n;
  const float along = xk_V3_Dot(n, direction);
  // A positive value means the segment runs with the normal, leaving the front side.
  if (!ignoreSides && !(face.flags & DYNFACE_TWO_SIDED) && along > 0.0f) return false;
  if (std::fabs(along) < kParallel) return false;
  // For the plane z = 2, a start at z = 5 and a direction of -6 along z give (2 - 5) / -6 = 0.5.
  // The parallel test above keeps the divisor away from zero.
  const float f = (face.plane.d - xk_V3_Dot(n, start)) / along;
  if (f < 0.0f || f > maxFraction) return false;
  xkV3 hit;
  xk_V3_AddScaledInto(&hit, start, direction, f);
  // Barycentric weights in the two coordinates left after dropping the normal's largest.
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  const int drop = ax >= ay && ax >= az ? 0 : (ay >= az ? 1 : 2);
  const int u = drop == 0 ? 1 : 0, v = drop == 2 ? 1 : 2;
  auto at = [](const xkV3& p, int axis) { return (&p.x)[axis]; };
  const xkV3& c0 = face.corners[0];
  const float e1u = at(face.corners[1], u) - at(c0, u), e1v = at(face.corners[1], v) - at(c0, v);
  const float e2u = at(face.corners[2], u) - at(c0, u), e2v = at(face.corners[2], v) - at(c0, v);
  const float pu = at(hit, u) - at(c0, u), pv = at(hit, v) - at(c0, v);
  const float det = e1u * e2v - e1v * e2u;
  // A triangle without projected area has no inside and cannot be hit.
  if (det == 0.0f) return false;
  const float b1 = (pu * e2v - pv * e2u) / det, b2 = (e1u * pv - e1v * pu) / det;
  // The small tolerance lets a segment through the shared edge of two triangles hit at least one
  // of them despite rounding.
  if (b1 < -kInside || b2 < -kInside || b1 + b2 > 1.0f + kInside) return false;
  *fraction = f;
  return true;
}

bool xk_DynFace_SphereTouches(const xkDynFace& face, const xkV3& centre, float radius) {
  // The plane is never farther away than the triangle, so this cheap test can refuse a sphere
  // before the nearest point is sought.
  if (std::fabs(Side(face, centre)) > radius) return false;
  xkV3 nearest;
  // Only the returned distance is used. A triangle exactly one radius away counts as touched.
  return xk_Triangle_ClosestPoint(&nearest, centre, face.corners[0], face.corners[1], face.corners[2]) <= radius;
}

}  // namespace XK
