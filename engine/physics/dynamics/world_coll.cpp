/*
 * Finds where a moving body meets the world faces in its face cache and writes the contacts as
 * constraint rows. For each form of the shape, xk_PhysWorld_Collide has the form's points and
 * planes prepared, flags the faces its swept box can reach, then tests points against faces and
 * face corners against the form. Candidates from all the forms gather in one shared state record
 * before being reduced, sorted and turned into rows. The level set by
 * xk_PhysWorld_MarkFacesBelowLevel lives in the same record and lets later collisions return
 * early. A separate pair of functions sums the energy of a group of bodies.
 */
#include "engine/physics/dynamics/world_coll.h"

#include <algorithm>
#include <cmath>

#include "engine/maths/box.h"
#include "engine/maths/matrix.h"
#include "engine/maths/queries.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/face_cache.h"
#include "engine/physics/dynamics/phys_contacts.h"
#include "engine/physics/phys_error.h"

namespace XK {

namespace {

constexpr float kSweptGrowth = 0.01f;
// Applied to the triangle's edge coordinates, not to distances, so it scales with the face: along
// an edge 10 units long it allows 0.001 units.
constexpr float kInsideTolerance = 0.0001f;
constexpr float kLevelBand = 0.01f;

enum : int32_t { kPointOnFace = 1, kCornerInForm = 2, kRoundOnFace = 3, kRoundOnEdge = 4 };

// The test in progress.
struct CollisionState {
  xkDynObject* object = nullptr;
  xkDynFaceList* faces = nullptr;
  xkM34 motion;  // start-local to end-local
  // The current form: points at the start and end poses (world), its own points, its planes
  // (none for round forms) and its rounding radius.
  int pointCount = 0;
  xkV3 local[XK_WORLD_FORM_POINTS];
  xkV3 start[XK_WORLD_FORM_POINTS];
  xkV3 end[XK_WORLD_FORM_POINTS];
  xkPlane boxPlanes[6];
  const xkPlane* planes = nullptr;
  int planeCount = 0;
  float radius = 0.0f;
  xkBox localBox;
  xkBox sweptBox;  // end-local
  xkContactCandidate found[XK_WORLD_CANDIDATES];
  int foundCount = 0;
  // Unlike the fields above, the level and its flag are not reset by a collision; they hold until
  // the next xk_PhysWorld_MarkFacesBelowLevel, so one marking serves a whole run of collisions.
  float level = 0.0f;
  bool allBelowLevel = false;
};
CollisionState g_state;

// Only xk_PhysWorld_Collide sets the object, after its early returns. The preparing and culling
// steps dereference it, so a collision must have got that far before either is called on its own.
xkDynObject& Object() { return *g_state.object; }

xkBox Grown(const xkBox& box, float by) {
  return {{box.min.x - by, box.min.y - by, box.min.z - by}, {box.max.x + by, box.max.y + by, box.max.z + by}};
}

// Once the array is full, further candidates are dropped, so the order of forms, faces and points
// decides which ones stay.
void Keep(const xkContactCandidate& c) {
  if (g_state.foundCount < XK_WORLD_CANDIDATES) g_state.found[g_state.foundCount++] = c;
}

// The comparison is exact on purpose: triangles that share a corner hold the same coordinates, and
// the corner should give one contact, not one per triangle.
bool HasPoint(const xkV3& p) {
  for (int i = 0; i < g_state.foundCount; ++i) {
    const xkV3& q = g_state.found[i].point;
    if (q.x == p.x && q.y == p.y && q.z == p.z) return true;
  }
  return false;
}

// Whether the point, in the face's plane, lies in the triangle (with a small tolerance).
bool InTriangle(const xkDynFace& face, const xkV3& p) {
  xkV3 e0, e1, d;
  xk_V3_SubtractInto(&e0, face.corners[1], face.corners[0]);
  xk_V3_SubtractInto(&e1, face.corners[2], face.corners[0]);
  xk_V3_SubtractInto(&d, p, face.corners[0]);
  const float a = xk_V3_Dot(e0, e0), b = xk_V3_Dot(e0, e1), c = xk_V3_Dot(e1, e1);
  const float u = xk_V3_Dot(d, e0), v = xk_V3_Dot(d, e1);
  // Zero for a triangle without area, whose edge vectors are parallel; rejecting it also avoids
  // the division by zero below.
  const float det = a * c - b * b;
  if (det <= 0.0f) return false;
  const float s = (c * u - b * v) / det, t = (a * v - b * u) / det;
  return s >= -kInsideTolerance && t >= -kInsideTolerance && s + t <= 1.0f + kInsideTolerance;
}

bool EdgeTested(const xkDynFace& face, const xkV3& q) {
  // The closest point lies on an edge when it is on the edge's segment; flagged edges take
  // no contacts.
  static constexpr uint32_t kEdgeFlags[3] = {0x20, 0x40, 0x80};
  // A corner of the triangle lies on two edges, so a flag on either one is enough to refuse it.
  for (int e = 0; e < 3; ++e) {
    const xkV3& a = face.corners[e];
    const xkV3& b = face.corners[(e + 1) % 3];
    xkV3 on;
    xk_Segment_ClosestPoint(&on, q, a, b);
    if (xk_V3_DistanceSquared(on, q) < 1e-10f && (face.flags & kEdgeFlags[e])) return false;
  }
  return true;
}

void Add(const xkV3& point, const xkV3& normal, float depth, float fraction, int32_t kind, const xkDynFace& face) {
  xkContactCandidate c{};
  c.point = point;
  c.normal = normal;
  c.depth = depth;
  c.fraction = fraction;
  c.kind = kind;
  c.face = &face;
  Keep(c);
}

// Point i (grown by the form's radius) against the face: met where it crosses the face during
// the tick, else where it ends within reach of the face.
void PointAgainstFace(int i, const xkDynFace& face) {
  const float r = g_state.radius;
  const xkV3& n = face.plane.n;
  const float s0 = xk_V3_Dot(n, g_state.start[i]) - face.plane.d;
  const float s1 = xk_V3_Dot(n, g_state.end[i]) - face.plane.d;
  // s0 and s1 are the signed heights of the point above the face's plane at the start and end. A
  // point that ends out of reach above, or began too far behind, gives nothing.
  if (s1 >= r + XK_CONTACT_MARGIN || s0 < -(r + XK_WORLD_BEHIND)) return;
  const int32_t kind = r > 0.0f ? kRoundOnFace : kPointOnFace;
  xkV3 surface;
  if (s0 >= r + XK_CONTACT_MARGIN && s1 < r) {
    // The share of the tick at which the rounded surface touches the plane. With radius 0.3,
    // falling from height 1.0 to 0.1 gives 0.7 / 0.9, about 0.78, and a depth of 0.2. The triangle
    // test uses the crossing point, so a fast point that ends beyond the triangle's outline is
    // still caught.
    const float f = (s0 - r) / (s0 - s1);
    xkV3 step, crossing, onPlane;
    xk_V3_SubtractInto(&step, g_state.end[i], g_state.start[i]);
    xk_V3_AddScaledInto(&crossing, g_state.start[i], step, f);
    xk_V3_AddScaledInto(&onPlane, crossing, n, -s0 + f * (s0 - s1));
    if (InTriangle(face, onPlane)) {
      xk_V3_AddScaledInto(&surface, g_state.end[i], n, -r);
      Add(surface, n, r - s1, f, kind, face);
      return;
    }
  }
  xkV3 onPlane;
  xk_V3_AddScaledInto(&onPlane, g_state.end[i], n, -s1);
  if (InTriangle(face, onPlane)) {
    xk_V3_AddScaledInto(&surface, g_state.end[i], n, -r);
    Add(surface, n, r - s1, 0.0f, kind, face);
    return;
  }
  if (r <= 0.0f) return;
  // A round point beside the triangle: its nearest edge or corner.
  xkV3 q, normal;
  const float distance = xk_Triangle_ClosestPoint(&q, g_state.end[i], face.corners[0], face.corners[1], face.corners[2]);
  // A distance of zero leaves no direction to scale into a normal, so it is refused before the
  // division.
  if (distance >= r + XK_CONTACT_MARGIN || distance <= 0.0f || !EdgeTested(face, q)) return;
  xk_V3_SubtractInto(&normal, g_state.end[i], q);
  xk_V3_Scale(&normal, 1.0f / distance);
  // A normal pointing away from the face's front would push the body out through the back.
  if (xk_V3_Dot(normal, n) <= 0.0f) return;
  xk_V3_AddScaledInto(&surface, g_state.end[i], normal, -r);
  Add(surface, normal, r - distance, 0.0f, kRoundOnEdge, face);
}

// The face's corners that end the tick inside the form (its planes grown by the radius).
void CornersInForm(const xkDynFace& face) {
  const xkM34& working = Object().step.workingMatrix;
  const float reach = g_state.radius + XK_CONTACT_MARGIN;
  for (const xkV3& corner : face.corners) {
    if (HasPoint(corner)) continue;
    xkV3 local;
    xk_M34_InverseTransformPoint(&local, corner, working);
    // The plane with the greatest signed distance is the nearest way out. For a box of half size
    // 0.5 and a corner at local (0, -0.45, 0), the bottom plane gives -0.05 and the sides -0.5, so
    // the bottom wins. Its outward normal points down; negated, it pushes the body up, with depth
    // 0.05.
    int best = -1;
    float distance = -3.4e38f;
    for (int p = 0; p < g_state.planeCount; ++p) {
      const float d = xk_V3_Dot(g_state.planes[p].n, local) - g_state.planes[p].d;
      if (d > distance) {
        distance = d;
        best = p;
      }
    }
    if (best < 0 || distance >= reach) continue;
    xkV3 outward, normal;
    xk_M34_RotateVector(&outward, g_state.planes[best].n, working);
    xk_V3_NegateInto(&normal, outward);
    if (xk_V3_Dot(normal, face.plane.n) <= 0.0f) continue;
    Add(corner, normal, g_state.radius - distance, 0.0f, kCornerInForm, face);
  }
}

void CollideForm() {
  const xkDynFaceList* faces = g_state.faces;
  for (int f = 0; f < faces->count; ++f) {
    const xkDynFace& face = *xk_DynFaceList_At(faces, f);
    if (face.flags & (DYNFACE_NOT_CANDIDATE | DYNFACE_NO_CONTACTS)) continue;
    for (int i = 0; i < g_state.pointCount; ++i) PointAgainstFace(i, face);
    if (g_state.planeCount > 0) CornersInForm(face);
  }
}

void SetPoints(const xkV3* points, int count) {
  g_state.pointCount = count;
  for (int i = 0; i < count; ++i) {
    g_state.local[i] = points[i];
    xk_M34_TransformPoint(&g_state.start[i], points[i], Object().dynamicsMatrix);
    xk_M34_TransformPoint(&g_state.end[i], points[i], Object().step.workingMatrix);
  }
}

// Each plane holds the points where n . p = d, with n pointing outwards, so the minimum sides
// negate their coordinate: min.x = -0.5 gives d = 0.5, and a point at x = -0.6 lies 0.1 outside.
void SetBoxPlanes(const xkBox& box) {
  g_state.boxPlanes[0] = {{1, 0, 0}, box.max.x};
  g_state.boxPlanes[1] = {{-1, 0, 0}, -box.min.x};
  g_state.boxPlanes[2] = {{0, 1, 0}, box.max.y};
  g_state.boxPlanes[3] = {{0, -1, 0}, -box.min.y};
  g_state.boxPlanes[4] = {{0, 0, 1}, box.max.z};
  g_state.boxPlanes[5] = {{0, 0, -1}, -box.min.z};
  g_state.planes = g_state.boxPlanes;
  g_state.planeCount = 6;
}

bool SortedByFraction(const xkContactCandidate& a, const xkContactCandidate& b) { return a.fraction < b.fraction; }

}  // namespace

bool xk_PhysWorld_PrepareForm(const xkForm& form) {
  // Cleared for every form because round forms set no planes and the box sets no radius; values
  // left from the form before would make CollideForm test corners or reach wrongly.
  g_state.planes = nullptr;
  g_state.planeCount = 0;
  g_state.radius = 0.0f;
  switch (form.kind) {
    case xkFormKind::AlignedCuboid: {
      const xkBox& box = xk_Form_As<xkPolyForm>(&form)->poly.bounds;
      xkV3 corners[8];
      for (int i = 0; i < 8; ++i) corners[i] = xk_Box_Corner(box, i);
      SetPoints(corners, 8);
      SetBoxPlanes(box);
      g_state.localBox = box;
      return true;
    }
    case xkFormKind::Polyhedron:
    case xkFormKind::WireFrame:
    case xkFormKind::Polygon:
    case xkFormKind::RoundedPolyhedron: {
      const xkPolyhedron& poly = xk_Form_As<xkPolyForm>(&form)->poly;
      if (poly.vertexCount > XK_WORLD_FORM_POINTS) {
        xk_Phys_ReportError("a collision form has more points than world collision takes", PHYS_ERR_FORM_KIND);
        return false;
      }
      SetPoints(poly.vertices, poly.vertexCount);
      g_state.planes = poly.planes;
      g_state.planeCount = poly.faceCount;
      // The planes stay those of the unrounded core; the radius is added in the tests and to the
      // bounding box.
      g_state.radius = form.kind == xkFormKind::RoundedPolyhedron ? poly.radius : 0.0f;
      g_state.localBox = Grown(poly.bounds, g_state.radius);
      return true;
    }
    case xkFormKind::Sphere: {
      const xkSphereForm* sphere = xk_Form_As<xkSphereForm>(&form);
      SetPoints(&sphere->centre, 1);
      g_state.radius = sphere->radius;
      g_state.localBox = Grown({sphere->centre, sphere->centre}, sphere->radius);
      return true;
    }
    case xkFormKind::TicTac: {
      const xkTicTacForm* capsule = xk_Form_As<xkTicTacForm>(&form);
      const xkV3 ends[2] = {capsule->a, capsule->b};
      SetPoints(ends, 2);
      g_state.radius = capsule->radius;
      xkBox box = {ends[0], ends[0]};
      xk_Box_UnionInPlace(&box, {ends[1], ends[1]});
      g_state.localBox = Grown(box, capsule->radius);
      return true;
    }
    default:
      xk_Phys_ReportError("", PHYS_ERR_FORM_KIND);
      return false;
  }
}

int xk_PhysWorld_CullFaces(const xkForm&) {
  const xkM34& working = Object().step.workingMatrix;
  xkBox moved;
  // Both boxes are in the end pose's local frame: the start box is carried there by the motion,
  // and joining the two covers the travel of a fast body, not just where it stops.
  xk_Box_Transform(&moved, g_state.localBox, g_state.motion);
  xk_Box_UnionInPlace(&moved, g_state.localBox);
  g_state.sweptBox = Grown(moved, kSweptGrowth);
  const xkBox& box = g_state.sweptBox;
  xkV3 corners[8];
  for (int i = 0; i < 8; ++i) xk_M34_TransformPoint(&corners[i], xk_Box_Corner(box, i), working);
  const xkV3 axes[3] = {{working.m[0][0], working.m[0][1], working.m[0][2]},
                        {working.m[1][0], working.m[1][1], working.m[1][2]},
                        {working.m[2][0], working.m[2][1], working.m[2][2]}};
  int candidates = 0;
  for (int f = 0; f < g_state.faces->count; ++f) {
    xkDynFace& face = *xk_DynFaceList_At(g_state.faces, f);
    bool candidate = !(face.flags & DYNFACE_NO_CONTACTS);
    if (candidate) {
      float low = 3.4e38f, high = -3.4e38f;
      for (const xkV3& c : corners) {
        xkV3 d;
        xk_V3_SubtractInto(&d, c, face.corners[0]);
        const float s = xk_V3_Dot(face.plane.n, d);
        low = std::min(low, s);
        high = std::max(high, s);
      }
      // The face's plane must pass through the swept box. If the box spans heights 0.3 to 1.3
      // above a floor, low is 0.3 and the face is dropped.
      candidate = low <= 0.0f && high >= 0.0f;
    }
    for (int axis = 0; axis < 3 && candidate; ++axis) {
      const float offset = xk_V3_Dot(axes[axis], working.t);
      bool below = true, above = true;
      for (const xkV3& c : face.corners) {
        const float v = xk_V3_Dot(axes[axis], c) - offset;
        below = below && v < (&box.min.x)[axis];
        above = above && v > (&box.max.x)[axis];
      }
      candidate = !below && !above;
    }
    if (candidate) {
      // The flag is written both ways because the forms share one face list. It describes the
      // latest form culled, so CollideForm has to run before the next form is culled.
      face.flags &= ~DYNFACE_NOT_CANDIDATE;
      ++candidates;
    } else {
      face.flags |= DYNFACE_NOT_CANDIDATE;
    }
  }
  return candidates;
}

int xk_PhysWorld_Collide(int count, xkDynObject* object, xkConstraintRow* buffer) {
  if (!object || !object->faceCache || !object->faceCache->list || object->faceCache->list->count == 0 || !object->shape) return 0;
  // With every cached face below the level, a body whose swept box stays above the level cannot
  // reach one, and the search is skipped.
  if (g_state.level != 0.0f && object->step.sweptBox.min.y > g_state.level && g_state.allBelowLevel) return 0;
  if (count > XK_CONTACT_ROWS_LIMIT) return 0;
  g_state.object = object;
  g_state.faces = object->faceCache->list;
  g_state.foundCount = 0;
  xkM34 inverseWorking;
  xk_M34_InvertOrthonormal(&inverseWorking, object->step.workingMatrix);
  xk_M34_Mul(&g_state.motion, object->dynamicsMatrix, inverseWorking);
  for (const xkForm* form = object->shape->forms; form; form = form->next) {
    if (!xk_PhysWorld_PrepareForm(*form)) continue;
    if (xk_PhysWorld_CullFaces(*form) == 0) continue;
    CollideForm();
  }
  object->touching = 0;
  const int kept = xk_PhysContact_Reduce(g_state.found, g_state.foundCount);
  // Contacts held from the start have fraction 0 and come first, then crossings by time; the
  // stable sort keeps the reduction's order among equals.
  std::stable_sort(g_state.found, g_state.found + kept, SortedByFraction);
  for (int i = 0; i < kept; ++i) {
    const xkContactCandidate& c = g_state.found[i];
    if (c.fraction == 0.0f) object->touching = 1;
    xkConstraintRow& row = buffer[count + i];
    row = {};
    row.bodyA = object;
    row.kind = c.kind;
    row.fraction = c.fraction;
    row.depth = c.depth;
    // This points at the cached face rather than a copy, so the row depends on the face list
    // staying in place.
    row.face = c.face;
    xk_PhysContact_FillSide(object, c.point, c.normal, &row.armA, &row.directionA, &row.responseA);
  }
  return kept;
}

void xk_PhysWorld_MarkFacesBelowLevel(xkDynObject* object, float levelHeight, const xkBox& hierarchyBox) {
  g_state.level = 0.0f;
  g_state.allBelowLevel = false;
  if (!(object->physicsFlags & XK_PHYS_LEVEL) || levelHeight == 0.0f || !object->faceCache) return;
  // The level is measured up from the bottom of the hierarchy's box: a height of 0.2 over a bottom
  // at 0.1 gives 0.3, and a face counts as below only when all three corners are under 0.29.
  g_state.level = levelHeight + hierarchyBox.min.y;
  g_state.allBelowLevel = true;
  const xkDynFaceList* faces = object->faceCache->list;
  for (int f = 0; f < faces->count; ++f) {
    xkDynFace& face = *xk_DynFaceList_At(faces, f);
    const float limit = g_state.level - kLevelBand;
    if (face.corners[0].y < limit && face.corners[1].y < limit && face.corners[2].y < limit) {
      face.flags |= DYNFACE_BELOW_LEVEL;
    } else {
      face.flags &= ~DYNFACE_BELOW_LEVEL;
      g_state.allBelowLevel = false;
    }
  }
}

namespace {

void AddEnergy(const xkDynObject* object, float* energy, float* mass) {
  *mass += object->mass;
  if (!(object->physicsFlags & XK_PHYS_ATTACHED)) {
    const xkV3& w = object->angularVelocity;
    const xkV3& i = object->moments;
    *energy += object->mass * xk_V3_LengthSquared(object->linearVelocity) + i.x * w.x * w.x + i.y * w.y * w.y +
               i.z * w.z * w.z;
  }
  for (const xkDynObject* child = object->firstChild; child; child = child->next) AddEnergy(child, energy, mass);
}

}  // namespace

float xk_Phys_GroupEnergyPerMass(xkDynObject* object) {
  float energy = 0.0f, mass = 0.0f;
  const xkDynObject* member = object;
  // The ring is followed until it returns to the object or ends in null, so a body in no ring is
  // counted alone. Mass 2 at speed 3 without spin gives 18 / 2 = 9, the speed squared.
  do {
    AddEnergy(member, &energy, &mass);
    member = member->islandRing;
  } while (member && member != object);
  return mass > 0.0f ? energy / mass : 0.0f;
}

}  // namespace XK
