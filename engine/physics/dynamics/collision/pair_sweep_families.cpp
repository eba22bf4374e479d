/*
 * Finds the contacts two bodies make during one tick, with a routine for each supported pairing of
 * polyhedra, spheres and capsules. The routines work on the current pair, which holds the forms,
 * edges, outcodes and contact list, and move one body's prepared points through the other's frame.
 * Polyhedra pass a box pretest, then vertices are swept against faces, then edges against edges;
 * the order matters because the edge stage reads the contacts the vertex stage added. Round forms
 * are swept as points or axes with their radii added, with separate tests for capsule ends.
 */
#include <algorithm>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/collision/contact_lists.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/narrow_sweeps.h"
#include "engine/physics/dynamics/collision/pair_local.h"
#include "engine/physics/dynamics/solver/phys_solver.h"

namespace XK {

namespace {

// Replaces the zero outcode of a vertex found inside the other form. The same array later goes to
// xk_PhysObject_EdgeUsable, so the edge stage sees the mark too.
constexpr uint8_t kInsideMark = 255;
// Keeps the six low bits of an outcode. A bit set at both ends of an edge puts both beyond the
// same side, so the edge can be dropped: codes 1 and 5 share bit 1, while codes 1 and 2 share
// nothing and the edge is kept.
constexpr uint8_t kSideBits = 0x3f;

xkV3 Sub(const xkV3& a, const xkV3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xkV3 Negated(const xkV3& v) { return {-v.x, -v.y, -v.z}; }

// The records of one side swept as points against the other side's form (in its frame).
void SweepVertices(xkPreparedVertex* records, int count, uint8_t* outcodes, xkDynObject* mover, const xkForm& moverForm,
                   xkDynObject* fixed, const xkForm& fixedForm) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  for (int i = 0; i < count; ++i) {
    // A nonzero outcode takes the vertex out before the costlier segment test.
    if (outcodes[i]) continue;
    xkV3 point, normal;
    float f = 0.0f;
    const int result = xk_Form_IntersectSegment(&point, records[i].start, &f, records[i].end, fixedForm, &normal);
    // A vertex inside the form gets no contact and no time of impact; the pair is marked instead.
    if (result == XK_SEGMENT_INSIDE) {
      outcodes[i] = kInsideMark;
      xk_PhysObject_MarkInside(mover, fixed);
      continue;
    }
    if (result == XK_SEGMENT_MISS) continue;
    xkV3 world;
    // A resting vertex gets the fixed resting fraction, and its normal is turned by the working
    // matrix rather than interpolated, since there is no impact time to interpolate at.
    if (result == XK_SEGMENT_RESTING) {
      f = XK_FRACTION_RESTING;
      xk_M34_RotateVector(&world, Negated(normal), fixed->step.workingMatrix);
      xk_V3_Normalise(&world);
    } else {
      // The form's normal is reversed before it is turned to world space at the rotation the fixed
      // body has at fraction f.
      world = xk_Phys_NormalAt(fixed, Negated(normal), f);
    }
    // Index i picks both the record and the form's own vertex, so records must keep the form's
    // vertex order. The returned count must be stored because it is passed in again for the next
    // contact.
    pair.contactCount = xk_PhysObject_AddContact(pair.contacts, f, xk_PhysObject_FormVertex(moverForm, i), point, world,
                                                 pair.contactCount, mover, fixed, XK_CONTACT_VERTEX_FACE);
  }
}

// A sphere (centre path in the form's frame) against the faces of a box or polyhedron; true
// with the face met within the tick.
bool SphereOnFaces(const xkForm& form, const xkPreparedVertex& centre, float radius, xkV3* point, xkV3* normal,
                   float* fraction) {
  // The outputs are meaningful only when this returns true; an unsupported kind leaves them
  // unwritten.
  switch (form.kind) {
    case xkFormKind::AlignedCuboid:
      // The sweep must answer 1 before its fraction is compared, and a fraction above 1 lies
      // beyond the tick.
      return xk_AlignedBox_SweepSphere(point, radius, xk_PhysObject_FormBox(form), centre.start, centre.end, normal,
                                       fraction) == 1 &&
             *fraction <= 1.0f;
    case xkFormKind::Polyhedron:
    // Polygons share this path, so both kinds must be readable as xkPolyForm.
    case xkFormKind::Polygon: {
      const xkPolyhedron& poly = xk_Form_As<xkPolyForm>(&form)->poly;
      *fraction = xk_Polyhedron_SweepSphere(point, poly.planes, poly.faceCount, radius, centre.start, centre.end, normal);
      return *fraction <= 1.0f;
    }
    default:
      return false;
  }
}

}  // namespace

void xk_PhysObject_VertexSweeps(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  // A wireframe is never the target of a vertex sweep, but its own vertices are still swept
  // against the other form.
  if (pair.secondForm->kind != xkFormKind::WireFrame)
    SweepVertices(first, firstCount, pair.firstOutcodes, pair.first, *pair.firstForm, pair.second, *pair.secondForm);
  if (pair.firstForm->kind != xkFormKind::WireFrame)
    SweepVertices(second, secondCount, pair.secondOutcodes, pair.second, *pair.secondForm, pair.first, *pair.firstForm);
}

// listPosition is the contact count from before the vertex sweeps, which tells this pair's
// contacts from earlier ones in the list.
void xk_PhysObject_EdgeSweeps(xkPreparedVertex* first, xkPreparedVertex* second, int, int, int listPosition) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  // The body B of the first vertex contact becomes the fixed side; without one it is the second
  // body. With listPosition 3 and a count of 5, contacts[3] decides; with a count of 3, nothing
  // was added and pair.second is used.
  xkDynObject* listed = pair.contactCount > listPosition ? pair.contacts[listPosition].bodyB : pair.second;
  const bool listedFirst = listed == pair.first;
  const xkForm& listedForm = listedFirst ? *pair.firstForm : *pair.secondForm;
  const xkForm& movingForm = listedFirst ? *pair.secondForm : *pair.firstForm;
  const xkPolyEdge* listedEdges = listedFirst ? pair.firstEdges : pair.secondEdges;
  const int listedCount = listedFirst ? pair.firstEdgeCount : pair.secondEdgeCount;
  const xkPolyEdge* movingEdges = listedFirst ? pair.secondEdges : pair.firstEdges;
  const int movingCount = listedFirst ? pair.secondEdgeCount : pair.firstEdgeCount;
  const uint8_t* listedCodes = listedFirst ? pair.firstOutcodes : pair.secondOutcodes;
  const uint8_t* movingCodes = listedFirst ? pair.secondOutcodes : pair.firstOutcodes;
  // Each side's records lie in the other body's frame.
  const xkPreparedVertex* listedRecords = listedFirst ? first : second;
  // The moving side's records already lie in the listed body's frame, so they can be swept against
  // the listed form's own vertices without further transformation.
  const xkPreparedVertex* movingRecords = listedFirst ? second : first;
  const xkSweepBodies bodies = {listed, listedFirst ? pair.second : pair.first};

  // Holds the listed edges that pass the outcode test, so that the test runs once per edge and not
  // once per edge pair. listedCount must not exceed XK_PAIR_FORM_EDGES.
  int usable[XK_PAIR_FORM_EDGES];
  int usableCount = 0;
  for (int e = 0; e < listedCount; ++e)
    if (xk_PhysObject_EdgeUsable(listedCodes, listedEdges[e])) usable[usableCount++] = e;
  for (int me = 0; me < movingCount; ++me) {
    const xkPolyEdge& moving = movingEdges[me];
    if (!xk_PhysObject_EdgeUsable(movingCodes, moving)) continue;
    const xkMovingSegment segment = xk_PhysObject_MovingSegment(movingRecords[moving.a], movingRecords[moving.b]);
    for (int k = 0; k < usableCount; ++k) {
      const xkPolyEdge& edge = listedEdges[usable[k]];
      const xkV3 p = xk_PhysObject_FormVertex(listedForm, edge.a);
      const xkV3 e1 = Sub(xk_PhysObject_FormVertex(listedForm, edge.b), p);
      // Each edge pair needs an empty record: the sweep gives up when the record already holds an
      // earlier fraction, so a shared one would hide later contacts.
      xkSweepRecord record = xk_PhysObject_EmptyRecord();
      if (xk_Phys_SweepMovingEdge(bodies, p, e1, segment.s0, segment.m, segment.e0, segment.de, &record) != 1) continue;
      xkV3 point;
      float f;
      // Both edges are checked at their start positions, each in the other form's frame. An edge
      // that already cuts through the other form gives no edge contact. The clip fraction and
      // point are not used.
      if (xk_Form_ClipSegment(movingRecords[moving.b].start, movingRecords[moving.a].start, &f, listedForm, &point, nullptr) ||
          xk_Form_ClipSegment(listedRecords[edge.b].start, listedRecords[edge.a].start, &f, movingForm, &point, nullptr))
        continue;
      xk_PhysObject_AddRecord(bodies, record, XK_CONTACT_EDGE_EDGE);
    }
  }
}

void xk_PhysObject_PolyhedronPair(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount) {
  if (!xk_PhysObject_BoxPretest(first, second, firstCount, secondCount, 0.0f, 0.0f)) return;
  // Must be read before the vertex sweeps, or the edge stage could not find their first contact.
  const int listPosition = xk_PhysObject_CurrentPair().contactCount;
  xk_PhysObject_VertexSweeps(first, second, firstCount, secondCount);
  xk_PhysObject_EdgeSweeps(first, second, firstCount, secondCount, listPosition);
}

void xk_PhysObject_SpherePolyhedron(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  const xkForm& form = *pair.firstForm;
  const xkSphereForm& sphere = *xk_Form_As<xkSphereForm>(pair.secondForm);
  // The polyhedron's records are coded against the sphere's box; a nonzero answer ends the pair,
  // and otherwise the codes serve the edge loop below.
  if (xk_PhysObject_Outcodes(first, firstCount, xk_PhysObject_FormBox(sphere), XK_PAIR_TOLERANCE, pair.firstOutcodes))
    return;
  // The sphere has a single record, its centre, moving in the polyhedron's frame.
  const xkPreparedVertex& centre = second[0];
  xkV3 point, normal;
  float f;
  if (SphereOnFaces(form, centre, sphere.radius, &point, &normal, &f))
    xk_PhysObject_SphereFaceContact(f, point, normal, pair.first, pair.second, sphere.centre, sphere.radius);
  // Edges are swept even after a face hit, so one pair can yield several contacts.
  for (int e = 0; e < pair.firstEdgeCount; ++e) {
    const xkPolyEdge& edge = pair.firstEdges[e];
    if (pair.firstOutcodes[edge.a] & pair.firstOutcodes[edge.b] & kSideBits) continue;
    // The sphere's centre is swept against the edge as a segment; a result above 1 means no
    // contact within the tick.
    f = xk_Phys_SweepSphereForm(centre.start, xk_PhysObject_FormVertex(form, edge.a), xk_PhysObject_FormVertex(form, edge.b),
                                centre.end, sphere.radius, &point, &normal, 0, 0);
    if (f <= 1.0f) xk_PhysObject_SphereFaceContact(f, point, normal, pair.first, pair.second, sphere.centre, sphere.radius);
  }
}

void xk_PhysObject_SphereSphere(xkPreparedVertex*, xkPreparedVertex* second, int, int) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  const xkSphereForm& a = *xk_Form_As<xkSphereForm>(pair.firstForm);
  const xkSphereForm& b = *xk_Form_As<xkSphereForm>(pair.secondForm);
  xkV3 normal;
  // Adding both radii turns the problem into a point against one sphere: radii 1 and 0.5 touch
  // when the centres are 1.5 apart.
  const float f = xk_Phys_SweepSphereSphere(second[0].start, second[0].end, a.centre, a.radius + b.radius, &normal);
  if (f <= 1.0f)
    xk_PhysObject_PointContact(f, normal, pair.first, a.centre, a.radius, pair.second, b.centre, b.radius,
                               XK_CONTACT_ROUND_ROUND);
}

void xk_PhysObject_TicTacSphere(xkPreparedVertex*, xkPreparedVertex* second, int, int) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  const xkTicTacForm& capsule = *xk_Form_As<xkTicTacForm>(pair.firstForm);
  const xkSphereForm& sphere = *xk_Form_As<xkSphereForm>(pair.secondForm);
  const xkSweepBodies bodies = xk_PhysObject_FirstFixed();
  const xkPreparedVertex& centre = second[0];
  xkSweepRecord record = xk_PhysObject_EmptyRecord();
  // Three kinds of answer follow: 1 is a hit on the capsule's side, 0 is a miss, and an end code
  // asks for a test against that end.
  const int result = xk_Phys_SweepSphereSegment(bodies, centre.start, Sub(centre.end, centre.start), capsule.a,
                                                Sub(capsule.b, capsule.a), capsule.radius, sphere.radius, &record);
  if (result == 1) {
    xk_PhysObject_AddRecord(bodies, record, XK_CONTACT_EDGE_EDGE);
    return;
  }
  if (result == 0) return;
  // The chosen end is treated as a sphere of the capsule's radius. Codes other than
  // XK_SWEEP_FIRST_END select the second end.
  const xkV3& end = result == XK_SWEEP_FIRST_END ? capsule.a : capsule.b;
  xkV3 normal;
  const float f = xk_Phys_SweepSphereSphere(centre.start, centre.end, end, capsule.radius + sphere.radius, &normal);
  if (f <= 1.0f)
    xk_PhysObject_PointContact(f, normal, pair.first, end, capsule.radius, pair.second, sphere.centre, sphere.radius,
                               XK_CONTACT_ROUND_ROUND);
}

void xk_PhysObject_TicTacPair(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  const xkTicTacForm& a = *xk_Form_As<xkTicTacForm>(pair.firstForm);
  const xkTicTacForm& b = *xk_Form_As<xkTicTacForm>(pair.secondForm);
  if (!xk_PhysObject_BoxPretest(first, second, firstCount, secondCount, a.radius, b.radius)) return;
  const xkSweepBodies bodies = xk_PhysObject_FirstFixed();
  // The second capsule's axis moves in the first one's frame, so the first capsule's own points
  // can be used as they are.
  const xkMovingSegment axis = xk_PhysObject_MovingSegment(second[0], second[1]);
  xkSweepRecord record = xk_PhysObject_EmptyRecord();
  const int result = xk_Phys_SweepEdgeEdge(bodies, a.a, Sub(a.b, a.a), axis.s0, axis.m, axis.e0, axis.de, a.radius,
                                           b.radius, &record);
  if (result == 1) {
    xk_PhysObject_AddRecord(bodies, record, XK_CONTACT_EDGE_EDGE);
    return;
  }
  if (result == 0) return;
  const xkV3 fixedEnds[2] = {a.a, a.b};
  const xkV3 movingOwn[2] = {b.a, b.b};
  // Bits 0 and 1 leave out the second capsule's ends, bits 2 and 3 the first capsule's. A nonzero
  // code at the second capsule's end 1 and the first capsule's end 0 gives 2 | 4 = 6.
  unsigned skip = 0;
  for (int k = 0; k < 2; ++k) {
    if (pair.secondOutcodes[k]) skip |= 1u << k;
    if (pair.firstOutcodes[k]) skip |= 4u << k;
  }
  // A capsule may keep its second end cap from bodies under another parent.
  if (pair.first->parent != pair.second->parent) {
    // These are the bits the loop above sets for k = 1, so a suppressed end is skipped just like
    // one ruled out by its outcode.
    if (b.noSecondEnd) skip |= 2u;
    if (a.noSecondEnd) skip |= 8u;
  }
  xk_PhysObject_EndPointSweeps(bodies, fixedEnds, a.radius, second, movingOwn, b.radius, skip);
}

void xk_PhysObject_TicTacPolyhedron(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  const xkTicTacForm& capsule = *xk_Form_As<xkTicTacForm>(pair.firstForm);
  const xkForm& form = *pair.secondForm;
  if (!xk_PhysObject_BoxPretest(first, second, firstCount, secondCount, capsule.radius, 0.0f)) return;
  // Both capsule ends are swept as spheres against the form's faces; an end with a nonzero outcode
  // is passed over.
  for (int k = 0; k < 2; ++k) {
    if (pair.firstOutcodes[k]) continue;
    xkV3 point, normal;
    float f;
    if (!SphereOnFaces(form, first[k], capsule.radius, &point, &normal, &f)) continue;
    xkV3 through;
    float g;
    // If the capsule's axis already runs through the form at the start, the face hit is dropped
    // and the pair is marked inside. Otherwise the form's body is passed first, the reverse of the
    // pair's order, because here the form is the second one.
    if (xk_Form_ClipSegment(first[1].start, first[0].start, &g, form, &through, nullptr))
      xk_PhysObject_MarkInside(pair.first, pair.second);
    else
      xk_PhysObject_SphereFaceContact(f, point, normal, pair.second, pair.first, k ? capsule.b : capsule.a, capsule.radius);
  }
  xkPairFormView view;
  xk_PhysObject_ViewForm(form, &view);
  const xkSweepBodies bodies = xk_PhysObject_SecondFixed();
  const xkMovingSegment axis = xk_PhysObject_MovingSegment(first[0], first[1]);
  // The smaller count keeps the loop within both the form's vertices and the prepared records.
  // Vertices with a nonzero outcode are skipped inside the call, which returns the new contact
  // count.
  pair.contactCount = xk_Phys_SweepSphereVertices(bodies, view.poly.vertices, std::min<int>(view.poly.vertexCount, secondCount),
                                                  pair.secondOutcodes, axis.s0, axis.m, axis.e0, axis.de, capsule.radius,
                                                  pair.contacts, pair.contactCount);
  for (int e = 0; e < pair.secondEdgeCount; ++e) {
    const xkPolyEdge& edge = pair.secondEdges[e];
    if (!xk_PhysObject_EdgeUsable(pair.secondOutcodes, edge)) continue;
    const xkV3 v0 = xk_PhysObject_FormVertex(form, edge.a);
    const xkV3 e1 = Sub(xk_PhysObject_FormVertex(form, edge.b), v0);
    xkSweepRecord record = xk_PhysObject_EmptyRecord();
    // The polyhedron's edge has no thickness, so the whole distance is the capsule's radius.
    const int result = xk_Phys_SweepEdgeEdge(bodies, v0, e1, axis.s0, axis.m, axis.e0, axis.de, 0.0f, capsule.radius, &record);
    if (result == 1) {
      xk_PhysObject_AddRecord(bodies, record, XK_CONTACT_EDGE_EDGE);
      continue;
    }
    if (result == 0) continue;
    // The edge sweep could not settle it, so each axis end is swept as a point against the edge.
    // Both ends can add a contact, and the record is emptied for each so that nothing carries
    // over.
    for (int k = 0; k < 2; ++k) {
      record = xk_PhysObject_EmptyRecord();
      if (xk_Phys_SweepPointSegment(bodies, first[k].start, Sub(first[k].end, first[k].start), v0, e1, capsule.radius,
                                    &record) == 1)
        xk_PhysObject_AddRecord(bodies, record, XK_CONTACT_EDGE_EDGE);
    }
  }
}

}  // namespace XK
