/*
 * Sweeps a rounded polyhedron through the tick against a box, another rounded polyhedron, a sphere
 * or a capsule. Each pair routine drops out early if the bounds grown by the radii fail the
 * pretest, then sweeps vertices against the other form and edges against edges or the round form's
 * path. The helpers read their sides from the current pair, so a pass in the other direction runs
 * inside Swapped, with the records and radii exchanged to match. Hits end up as contacts or sweep
 * records of that pair.
 */
#include <algorithm>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/collision/contact_lists.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/narrow_sweeps.h"
#include "engine/physics/dynamics/collision/pair_local.h"

namespace XK {

namespace {

xkV3 Sub(const xkV3& a, const xkV3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xkV3 Negated(const xkV3& v) { return {-v.x, -v.y, -v.z}; }

// A vertex contact of the first body: the point on it `radius` back from its vertex along the
// normal (world, from the second body towards the first).
void VertexContact(int vertex, float radius, float fraction, const xkV3& world, const xkV3& pointOnSecond) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  xkV3 inFirst, onFirst;
  // The vertex is in the first body's own frame, so the world normal is brought there before
  // stepping back. With radius 0.5, normal (0,0,1) and vertex (0,0,2), the contact point is
  // (0,0,1.5), on the side facing the second body.
  xk_M34_InverseRotateVector(&inFirst, world, pair.first->dynamicsMatrix);
  xk_V3_AddScaledInto(&onFirst, xk_PhysObject_FormVertex(*pair.firstForm, vertex), inFirst, -radius);
  pair.contactCount = xk_PhysObject_AddContact(pair.contacts, fraction, onFirst, pointOnSecond, world, pair.contactCount,
                                               pair.first, pair.second, XK_CONTACT_VERTEX_FACE);
}

// Runs `sweep` with the two sides of the current pair exchanged.
template <typename F>
void Swapped(F sweep) {
  // The helpers see the second side as pair.first while the sweep runs. A return inside the sweep
  // leaves only the lambda, so the sides are still swapped back.
  xk_PhysObject_SwapPair();
  sweep();
  xk_PhysObject_SwapPair();
}

}  // namespace

void xk_PhysObject_RoundedVertexSweeps(xkPreparedVertex* first, int firstCount, float vertexRadius, float formRadius,
                                       bool reportInside) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  xkPairFormView view;
  xk_PhysObject_ViewForm(*pair.secondForm, &view);
  for (int i = 0; i < firstCount; ++i) {
    // One outcode bit is enough to drop a vertex, while an edge is dropped for outcodes only when
    // both its ends share a bit.
    if (pair.firstOutcodes[i]) continue;
    xkV3 point, normal;
    float f;
    // This sweep takes the end position ahead of the start, unlike xk_AlignedBox_SweepSphere
    // below.
    const int result = xk_Phys_SweepRoundedForm(first[i].end, &point, vertexRadius, formRadius, first[i].start, view.poly,
                                                &normal, &f, reportInside, pair.secondOutcodes);
    if (result == XK_ROUNDED_DEEP_INSIDE) {
      xk_PhysObject_MarkInside(pair.first, pair.second);
      continue;
    }
    if (result == 0) continue;
    xkV3 world;
    // A fraction past 1 lies outside the tick, so it is replaced by the resting value and the
    // normal is turned by the second body's workingMatrix instead of being taken at that fraction.
    if (f > 1.0f) {
      f = XK_FRACTION_RESTING;
      xk_M34_RotateVector(&world, normal, pair.second->step.workingMatrix);
      xk_V3_Normalise(&world);
    } else {
      world = xk_Phys_NormalAt(pair.second, normal, f);
    }
    VertexContact(i, vertexRadius, f, world, point);
  }
}

void xk_PhysObject_RoundedVerticesBox(xkPreparedVertex* first, xkPreparedVertex*, int firstCount, int) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  const float radius = xk_PhysObject_FormRadius(*pair.firstForm);
  const xkBox box = xk_PhysObject_FormBox(*pair.secondForm);
  for (int i = 0; i < firstCount; ++i) {
    if (pair.firstOutcodes[i]) continue;
    xkV3 point, normal;
    float f;
    const int result = xk_AlignedBox_SweepSphere(&point, radius, box, first[i].start, first[i].end, &normal, &f);
    if (result < 0) xk_PhysObject_MarkInside(pair.first, pair.second);
    // The box sweep's normal has the opposite sign to the one VertexContact takes, hence the
    // negation. A negative result has only marked the body and adds no contact.
    if (result == 1) VertexContact(i, radius, f, xk_Phys_NormalAt(pair.second, Negated(normal), f), point);
  }
}

void xk_PhysObject_RoundedEdgePairs(xkPreparedVertex* first, float firstRadius, float secondRadius) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  const xkSweepBodies bodies = xk_PhysObject_SecondFixed();
  for (int me = 0; me < pair.firstEdgeCount; ++me) {
    const xkPolyEdge& moving = pair.firstEdges[me];
    if (!xk_PhysObject_EdgeUsable(pair.firstOutcodes, moving)) continue;
    // The same two ends are kept in two frames: ends holds their paths in the second body's frame
    // for the sweep, own their places in the first body's frame for the contact points. Both must
    // keep the order a, b.
    const xkPreparedVertex ends[2] = {first[moving.a], first[moving.b]};
    const xkV3 own[2] = {xk_PhysObject_FormVertex(*pair.firstForm, moving.a), xk_PhysObject_FormVertex(*pair.firstForm, moving.b)};
    const xkMovingSegment segment = xk_PhysObject_MovingSegment(ends[0], ends[1]);
    for (int e = 0; e < pair.secondEdgeCount; ++e) {
      const xkPolyEdge& edge = pair.secondEdges[e];
      if (!xk_PhysObject_EdgeUsable(pair.secondOutcodes, edge)) continue;
      const xkV3 fixedEnds[2] = {xk_PhysObject_FormVertex(*pair.secondForm, edge.a),
                                 xk_PhysObject_FormVertex(*pair.secondForm, edge.b)};
      xkSweepRecord record = xk_PhysObject_EmptyRecord();
      // The fixed edge's radius goes before the moving one's. A result of 1 is a hit between the
      // edges, a negative one hands over to the end-point sweeps, and 0 adds nothing.
      const int result = xk_Phys_SweepEdgeEdge(bodies, fixedEnds[0], Sub(fixedEnds[1], fixedEnds[0]), segment.s0, segment.m,
                                               segment.e0, segment.de, secondRadius, firstRadius, &record);
      if (result == 1) xk_PhysObject_AddRecord(bodies, record, XK_CONTACT_EDGE_EDGE);
      else if (result < 0) xk_PhysObject_EndPointSweeps(bodies, fixedEnds, secondRadius, ends, own, firstRadius, 0);
    }
  }
}

void xk_PhysObject_RoundedEdgesTicTac(xkPreparedVertex* capsule, float capsuleRadius, float formRadius) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  const xkTicTacForm& tictac = *xk_Form_As<xkTicTacForm>(pair.secondForm);
  // The polyhedron's edges stand still here and the capsule's axis moves in their frame, so the
  // pair must not be swapped: the capsule is read as the second form.
  const xkSweepBodies bodies = xk_PhysObject_FirstFixed();
  const xkMovingSegment axis = xk_PhysObject_MovingSegment(capsule[0], capsule[1]);
  const xkV3 own[2] = {tictac.a, tictac.b};
  // Outcodes 0 and 4 give skip 2, leaving out the capsule's second end; a missing second cap does
  // the same. Bits 4 and 8 are not set, so the edge's own ends are still swept against the
  // capsule.
  unsigned skip = (pair.secondOutcodes[0] ? 1u : 0u) | (pair.secondOutcodes[1] || tictac.noSecondEnd ? 2u : 0u);
  for (int e = 0; e < pair.firstEdgeCount; ++e) {
    const xkPolyEdge& edge = pair.firstEdges[e];
    if (!xk_PhysObject_EdgeUsable(pair.firstOutcodes, edge)) continue;
    const xkV3 fixedEnds[2] = {xk_PhysObject_FormVertex(*pair.firstForm, edge.a), xk_PhysObject_FormVertex(*pair.firstForm, edge.b)};
    xkSweepRecord record = xk_PhysObject_EmptyRecord();
    const int result = xk_Phys_SweepEdgeEdge(bodies, fixedEnds[0], Sub(fixedEnds[1], fixedEnds[0]), axis.s0, axis.m,
                                             axis.e0, axis.de, formRadius, capsuleRadius, &record);
    if (result == 1) xk_PhysObject_AddRecord(bodies, record, XK_CONTACT_EDGE_EDGE);
    else if (result < 0) xk_PhysObject_EndPointSweeps(bodies, fixedEnds, formRadius, capsule, own, capsuleRadius, skip);
  }
}

void xk_PhysObject_RoundedEdgesSphere(xkPreparedVertex* sphere, float sphereRadius, float formRadius) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  const xkV3& centre = xk_Form_As<xkSphereForm>(pair.secondForm)->centre;
  const xkSweepBodies bodies = xk_PhysObject_FirstFixed();
  const xkPreparedVertex& path = sphere[0];
  for (int e = 0; e < pair.firstEdgeCount; ++e) {
    const xkPolyEdge& edge = pair.firstEdges[e];
    if (!xk_PhysObject_EdgeUsable(pair.firstOutcodes, edge)) continue;
    const xkV3 v0 = xk_PhysObject_FormVertex(*pair.firstForm, edge.a);
    const xkV3 v1 = xk_PhysObject_FormVertex(*pair.firstForm, edge.b);
    xkSweepRecord record = xk_PhysObject_EmptyRecord();
    const int result = xk_Phys_SweepSphereSegment(bodies, path.start, Sub(path.end, path.start), v0, Sub(v1, v0),
                                                  formRadius, sphereRadius, &record);
    if (result == 1) {
      xk_PhysObject_AddRecord(bodies, record, XK_CONTACT_EDGE_EDGE);
    } else if (result < 0) {
      // A negative result names the end of the edge to try instead. That end is swept as a ball:
      // with formRadius 0.1 and sphereRadius 0.5 they meet when the centres are 0.6 apart, and a
      // fraction above 1 is no hit in this tick.
      const xkV3& end = result == XK_SWEEP_FIRST_END ? v0 : v1;
      xkV3 normal;
      const float f = xk_Phys_SweepSphereSphere(path.start, path.end, end, formRadius + sphereRadius, &normal);
      if (f <= 1.0f)
        xk_PhysObject_PointContact(f, normal, pair.first, end, formRadius, pair.second, centre, sphereRadius,
                                   XK_CONTACT_ROUND_ROUND);
    }
  }
}

void xk_PhysObject_RoundedBox(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount) {
  const float radius = xk_PhysObject_FormRadius(*xk_PhysObject_CurrentPair().firstForm);
  if (!xk_PhysObject_BoxPretest(first, second, firstCount, secondCount, radius, 0.0f)) return;
  xk_PhysObject_RoundedVerticesBox(first, second, firstCount, secondCount);
  // Box corners are sharp, so they sweep with radius 0 and the whole rounding goes to the form
  // they are tested against.
  Swapped([&] { xk_PhysObject_RoundedVertexSweeps(second, secondCount, 0.0f, radius, false); });
  xk_PhysObject_RoundedEdgePairs(first, radius, 0.0f);
  // The radii change places with the sides: the box's edges now move with radius 0 against the
  // rounded edges.
  Swapped([&] { xk_PhysObject_RoundedEdgePairs(second, 0.0f, radius); });
}

void xk_PhysObject_RoundedPair(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  const float a = xk_PhysObject_FormRadius(*pair.firstForm), b = xk_PhysObject_FormRadius(*pair.secondForm);
  if (!xk_PhysObject_BoxPretest(first, second, firstCount, secondCount, a, b)) return;
  xk_PhysObject_RoundedVertexSweeps(first, firstCount, a, b, false);
  xk_PhysObject_RoundedEdgePairs(first, a, b);
  // Inside reports are asked of the second vertex pass only if the pair has no contact after the
  // passes above.
  const bool none = pair.contactCount == 0;
  Swapped([&] { xk_PhysObject_RoundedVertexSweeps(second, secondCount, b, a, none); });
}

void xk_PhysObject_RoundedSphere(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  const float a = xk_PhysObject_FormRadius(*pair.firstForm), b = xk_PhysObject_FormRadius(*pair.secondForm);
  if (!xk_PhysObject_BoxPretest(first, second, firstCount, secondCount, a, b)) return;
  // The sphere's centre is the only vertex swept. The rounded form's own vertices are reached
  // through the end case of xk_PhysObject_RoundedEdgesSphere, which needs the sides unswapped.
  Swapped([&] { xk_PhysObject_RoundedVertexSweeps(second, secondCount, b, a, false); });
  xk_PhysObject_RoundedEdgesSphere(second, b, a);
}

void xk_PhysObject_RoundedTicTac(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  const float a = xk_PhysObject_FormRadius(*pair.firstForm), b = xk_PhysObject_FormRadius(*pair.secondForm);
  if (!xk_PhysObject_BoxPretest(first, second, firstCount, secondCount, a, b)) return;
  // A capsule that leaves out its second end cap sweeps only its first end point.
  const int ends = xk_Form_As<xkTicTacForm>(pair.secondForm)->noSecondEnd ? 1 : secondCount;
  Swapped([&] { xk_PhysObject_RoundedVertexSweeps(second, ends, b, a, false); });
  // Called after the swap is undone, because it reads the capsule from pair.secondForm. It still
  // takes both end records, as the axis needs them even when the second cap is left out.
  xk_PhysObject_RoundedEdgesTicTac(second, b, a);
}

}  // namespace XK
