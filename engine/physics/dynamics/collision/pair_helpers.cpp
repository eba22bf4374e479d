/*
 * Shared helpers for the pair routines: they present different form kinds in one shape and turn
 * test results into contacts. Boxes are rewritten as polyhedra, and bounds and rounding radii are
 * read per kind, so a routine need not know which record a form uses. The contact helpers append
 * to the current pair's list and store the new count back, so the pair must be set up first. The
 * last routine combines swept segment and sphere tests to cover the ends of two edges.
 */
#include <algorithm>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/narrow_sweeps.h"
#include "engine/physics/dynamics/collision/pair_local.h"

namespace XK {

namespace {

// Outcodes use six bits and reach at most 63, so this value cannot be mistaken for one.
constexpr uint8_t kInsideMark = 255;

xkV3 Sub(const xkV3& a, const xkV3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

}  // namespace

// For a box the polyhedron points at the corners and planes inside the view itself, so a copied
// view would still point into the original. For polyhedral kinds it shares the form's arrays, and
// the form must outlive the view. Kinds without a polyhedral record give an empty polyhedron and
// radius 0.
void xk_PhysObject_ViewForm(const xkForm& form, xkPairFormView* view) {
  view->poly = {};
  view->radius = 0.0f;
  if (form.kind == xkFormKind::AlignedCuboid || form.kind == xkFormKind::CrushableCuboid) {
    const xkBox box = xk_PhysObject_FormBox(form);
    for (int i = 0; i < 8; ++i) view->corners[i] = xk_Box_Corner(box, i);
    // Each plane is an outward normal and its distance along that normal, so a minimum face
    // negates both: a minimum x of -2 gives normal (-1, 0, 0) and distance 2.
    view->boxPlanes[0] = {{1, 0, 0}, box.max.x};
    view->boxPlanes[1] = {{-1, 0, 0}, -box.min.x};
    view->boxPlanes[2] = {{0, 1, 0}, box.max.y};
    view->boxPlanes[3] = {{0, -1, 0}, -box.min.y};
    view->boxPlanes[4] = {{0, 0, 1}, box.max.z};
    view->boxPlanes[5] = {{0, 0, -1}, -box.min.z};
    view->poly.bounds = box;
    view->poly.vertexCount = 8;
    view->poly.edgeCount = 12;
    view->poly.faceCount = 6;
    view->poly.vertices = view->corners;
    // The edge table is shared between boxes; the cast only fits the field's type, and nothing may
    // write through it.
    view->poly.edges = const_cast<xkPolyEdge*>(xk_Box_SharedEdges());
    view->poly.planes = view->boxPlanes;
    return;
  }
  if (!xk_Form_HasRecord<xkPolyForm>(form.kind)) return;
  view->poly = xk_Form_As<xkPolyForm>(&form)->poly;
  if (form.kind == xkFormKind::RoundedPolyhedron) view->radius = view->poly.radius;
}

// Sphere and capsule boxes already include the radius. For the polyhedral kinds the stored bounds
// are returned with no radius added.
xkBox xk_PhysObject_FormBox(const xkForm& form) {
  switch (form.kind) {
    case xkFormKind::CrushableCuboid:
      return xk_Form_As<xkCrushableCuboidForm>(&form)->bounds;
    case xkFormKind::Sphere: {
      const xkSphereForm* s = xk_Form_As<xkSphereForm>(&form);
      const xkV3& c = s->centre;
      const float r = s->radius;
      return {{c.x - r, c.y - r, c.z - r}, {c.x + r, c.y + r, c.z + r}};
    }
    case xkFormKind::TicTac: {
      const xkTicTacForm* t = xk_Form_As<xkTicTacForm>(&form);
      const float r = t->radius;
      return {{std::min(t->a.x, t->b.x) - r, std::min(t->a.y, t->b.y) - r, std::min(t->a.z, t->b.z) - r},
              {std::max(t->a.x, t->b.x) + r, std::max(t->a.y, t->b.y) + r, std::max(t->a.z, t->b.z) + r}};
    }
    default: {
      const xkPolyhedron& poly = xk_Form_As<xkPolyForm>(&form)->poly;
      return poly.bounds;
    }
  }
}

float xk_PhysObject_FormRadius(const xkForm& form) {
  switch (form.kind) {
    case xkFormKind::Sphere: return xk_Form_As<xkSphereForm>(&form)->radius;
    case xkFormKind::TicTac: return xk_Form_As<xkTicTacForm>(&form)->radius;
    case xkFormKind::RoundedPolyhedron: return xk_Form_As<xkPolyForm>(&form)->poly.radius;
    default: return 0.0f;
  }
}

void xk_PhysObject_AddRecord(const xkSweepBodies& bodies, const xkSweepRecord& record, int32_t kind) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  pair.contactCount = xk_Phys_AddSweptContact(bodies, record, pair.contacts, pair.contactCount, kind);
}

void xk_PhysObject_AddSweepContact(const xkSweepRecord& record) {
  xk_PhysObject_AddRecord(xk_PhysObject_FirstFixed(), record, XK_CONTACT_VERTEX_FACE);
}

// The lighter body is flagged, and on equal masses the preferred one. The flag makes later pair
// tests of that body begin with the overlap pass.
void xk_PhysObject_MarkInside(xkDynObject* preferred, xkDynObject* other) {
  xkDynObject* lighter = other->mass < preferred->mass ? other : preferred;
  lighter->physicsFlags |= XK_PHYS_UNRESOLVED | XK_PHYS_UNRESOLVED_NOW;
}

// The mark needs its own test: 255 & 0 is 0, so the shared-bit test alone would let an edge with a
// marked end through. A shared bit means the whole edge stays beyond one box face all tick.
bool xk_PhysObject_EdgeUsable(const uint8_t* outcodes, const xkPolyEdge& edge) {
  const uint8_t a = outcodes[edge.a], b = outcodes[edge.b];
  return a != kInsideMark && b != kInsideMark && (a & b) == 0;
}

// Gives the start of a, its motion, the edge vector at the start and the change in that vector. If
// a goes from x = 0 to 1 and b from 2 to 5, these are 0, 1, 2 and 2, and at the end the edge is 2
// + 2 = 4 long, as 5 - 1 requires.
xkMovingSegment xk_PhysObject_MovingSegment(const xkPreparedVertex& a, const xkPreparedVertex& b) {
  const xkV3 e0 = Sub(b.start, a.start);
  return {a.start, Sub(a.end, a.start), e0, Sub(Sub(b.end, a.end), e0)};
}

void xk_PhysObject_PointContact(float fraction, const xkV3& normal, xkDynObject* bodyA, const xkV3& centreA,
                                float radiusA, xkDynObject* bodyB, const xkV3& centreB, float radiusB, int32_t kind) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  // The pose is taken no later than the end of the tick, while the unclamped fraction goes into
  // the row, so a resting contact stays recognisable.
  const float t = std::min(fraction, 1.0f);
  const xkV3 world = xk_Phys_NormalAt(bodyA, normal, t);
  xkV3 onA, onB;
  // The normal points from B to A, so A's surface point lies against it and B's along it. Each is
  // worked out in its own body's frame.
  xk_V3_AddScaledInto(&onA, centreA, normal, -radiusA);
  xk_V3_AddScaledInto(&onB, centreB, xk_Phys_NormalInto(bodyB, world, t), radiusB);
  pair.contactCount = xk_PhysObject_AddContact(pair.contacts, fraction, onA, onB, world, pair.contactCount, bodyA, bodyB, kind);
}

void xk_PhysObject_SphereFaceContact(float fraction, const xkV3& point, const xkV3& normal, xkDynObject* bodyA,
                                     xkDynObject* sphereBody, const xkV3& centre, float radius) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  const float t = std::min(fraction, 1.0f);
  const xkV3 world = xk_Phys_NormalAt(bodyA, normal, t);
  xkV3 onSphere;
  // The face point is used as given; the sphere's own point is its centre moved by the radius
  // along the normal.
  xk_V3_AddScaledInto(&onSphere, centre, xk_Phys_NormalInto(sphereBody, world, t), radius);
  pair.contactCount = xk_PhysObject_AddContact(pair.contacts, fraction, point, onSphere, world, pair.contactCount, bodyA,
                                               sphereBody, XK_CONTACT_ROUND_FORM);
}

// Bits 0 and 1 of skip leave out the moving ends, bits 2 and 3 the fixed ends. Fixed and moving
// ends are both given in the fixed body's frame, and movingOwn repeats the moving ends in their
// own body's frame for the contact points.
void xk_PhysObject_EndPointSweeps(const xkSweepBodies& bodies, const xkV3 fixedEnds[2], float fixedRadius,
                                  const xkPreparedVertex movingEnds[2], const xkV3 movingOwn[2], float movingRadius,
                                  unsigned skip) {
  unsigned namedFixed = 0, namedMoving = 0;
  const xkV3 fixedVector = Sub(fixedEnds[1], fixedEnds[0]);
  for (int k = 0; k < 2; ++k) {
    if (skip & (1u << k)) continue;
    xkSweepRecord record = xk_PhysObject_EmptyRecord();
    const int result = xk_Phys_SweepSphereSegment(bodies, movingEnds[k].start, Sub(movingEnds[k].end, movingEnds[k].start),
                                                  fixedEnds[0], fixedVector, fixedRadius, movingRadius, &record);
    if (result == 1) {
      xk_PhysObject_AddRecord(bodies, record, XK_CONTACT_EDGE_EDGE);
    } else if (result < 0) {
      // A negative result names an end of the fixed segment instead of giving a contact; both ends
      // are noted for the sphere tests below.
      namedFixed |= result == XK_SWEEP_FIRST_END ? 1u : 2u;
      namedMoving |= 1u << k;
    }
  }
  const xkMovingSegment segment = xk_PhysObject_MovingSegment(movingEnds[0], movingEnds[1]);
  for (int j = 0; j < 2; ++j) {
    if (skip & (4u << j)) continue;
    xkSweepRecord record = xk_PhysObject_EmptyRecord();
    const int result = xk_Phys_SweepSegmentSegment(bodies, fixedEnds[j], segment.s0, segment.m, segment.e0, segment.de,
                                                   fixedRadius, movingRadius, &record);
    if (result == 1) {
      xk_PhysObject_AddRecord(bodies, record, XK_CONTACT_EDGE_EDGE);
    } else if (result < 0) {
      namedMoving |= result == XK_SWEEP_FIRST_END ? 1u : 2u;
      namedFixed |= 1u << j;
    }
  }
  // The loops can name an end that the caller asked to skip, so those are removed here. With skip
  // = 5, end 0 of both segments goes and each mask keeps at most bit 1.
  namedMoving &= ~skip & 3u;
  namedFixed &= ~(skip >> 2) & 3u;
  // Tests the combinations of named ends as two spheres. If moving end 0 named fixed end 1 and
  // nothing else was noted, the masks are 1 and 2 and one pair is tested.
  for (int j = 0; j < 2; ++j) {
    if (!(namedFixed & (1u << j))) continue;
    for (int k = 0; k < 2; ++k) {
      if (!(namedMoving & (1u << k))) continue;
      xkV3 normal;
      const float f = xk_Phys_SweepSphereSphere(movingEnds[k].start, movingEnds[k].end, fixedEnds[j],
                                                fixedRadius + movingRadius, &normal);
      // A fraction above 1 adds nothing here.
      if (f <= 1.0f)
        xk_PhysObject_PointContact(f, normal, bodies.fixed, fixedEnds[j], fixedRadius, bodies.moving, movingOwn[k],
                                   movingRadius, XK_CONTACT_ROUND_ROUND);
    }
  }
}

}  // namespace XK
