#pragma once
// Shared by the object-versus-object collision and its pair routines.

#include <cstdint>

#include "engine/maths/collision/form.h"
#include "engine/physics/dynamics/collision/narrow_sweeps.h"
#include "engine/physics/dynamics/collision/object_coll.h"
#include "engine/physics/dynamics/collision/pair_sweeps.h"

namespace XK {

// A cell of the sweep and overlap tables.
using xkPairRoutine = void (*)(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount);
xkPairRoutine xk_PhysObject_SweepTable(xkFormKind first, xkFormKind second);
xkPairRoutine xk_PhysObject_OverlapTable(xkFormKind first, xkFormKind second);

// A preparation routine: the form's vertices carried by `start` and `end` (its own frame to the
// other body's) into `out`, which has room for `room` records; how many it wrote, or -1 after a
// report for a form kind that cannot take part or a form that does not fit.
using xkPrepareRoutine = int (*)(const xkForm& form, const xkM34& start, const xkM34& end, xkPreparedVertex* out,
                                 int room);
// The preparation routine of a form kind (an unknown kind is reported as unsupported).
xkPrepareRoutine xk_PhysObject_PrepareTable(xkFormKind kind);

// A polyhedral form seen uniformly: its vertices, edges and face planes (a box kind's made from
// its box) and its rounding radius.
struct xkPairFormView {
  xkPolyhedron poly;
  float radius;
  xkV3 corners[8];
  xkPlane boxPlanes[6];
};
void xk_PhysObject_ViewForm(const xkForm& form, xkPairFormView* view);
// The form's own bounds (the sphere's and capsule's included).
xkBox xk_PhysObject_FormBox(const xkForm& form);
// The rounding radius a form gives its vertices (sphere and capsule radii, the rounded
// polyhedron's rounding, 0 otherwise).
float xk_PhysObject_FormRadius(const xkForm& form);

// The sweep bodies with the first (fixed) or second side's body fixed.
inline xkSweepBodies xk_PhysObject_FirstFixed() {
  const xkPhysPair& p = xk_PhysObject_CurrentPair();
  return {p.first, p.second};
}
inline xkSweepBodies xk_PhysObject_SecondFixed() {
  const xkPhysPair& p = xk_PhysObject_CurrentPair();
  return {p.second, p.first};
}
// Adds a sweep record to the current pair's list.
void xk_PhysObject_AddRecord(const xkSweepBodies& bodies, const xkSweepRecord& record, int32_t kind);
// A sweep record before a sweep.
inline xkSweepRecord xk_PhysObject_EmptyRecord() { return {XK_SWEEP_EMPTY, {}, {}, {}, {}}; }
// Marks the lighter body (`preferred` on equal masses) as found inside the other.
void xk_PhysObject_MarkInside(xkDynObject* preferred, xkDynObject* other);
// A usable edge: its ends' outcodes share no bit and neither end was found inside.
bool xk_PhysObject_EdgeUsable(const uint8_t* outcodes, const xkPolyEdge& edge);
// The moving segment of records a and b.
struct xkMovingSegment {
  xkV3 s0, m, e0, de;
};
xkMovingSegment xk_PhysObject_MovingSegment(const xkPreparedVertex& a, const xkPreparedVertex& b);
// A point contact of two rounded points: the world normal (from B towards A) is `normal` in A's
// frame at the fraction; the points lie `radiusA` and `radiusB` from the centres.
void xk_PhysObject_PointContact(float fraction, const xkV3& normal, xkDynObject* bodyA, const xkV3& centreA,
                                float radiusA, xkDynObject* bodyB, const xkV3& centreB, float radiusB, int32_t kind);
// A sphere (or capsule end) met on a polyhedral form of body A: the point on A (its frame), the
// normal into A (its frame), the sphere's centre in its own body's frame.
void xk_PhysObject_SphereFaceContact(float fraction, const xkV3& point, const xkV3& normal, xkDynObject* bodyA,
                                     xkDynObject* sphereBody, const xkV3& centre, float radius);
// The end-point fallback of two segments with radii: the moving segment's ends against the
// fixed one, the fixed one's ends against the moving one, and the named ends against each
// other. fixedEnds are in the fixed body's frame, movingEnds the moving ends' records in it and
// movingOwn the same ends in the moving body's frame. Skip bits 1 and 2 leave out the moving
// segment's first or second end, bits 4 and 8 the fixed segment's.
void xk_PhysObject_EndPointSweeps(const xkSweepBodies& bodies, const xkV3 fixedEnds[2], float fixedRadius,
                                  const xkPreparedVertex movingEnds[2], const xkV3 movingOwn[2], float movingRadius,
                                  unsigned skip);

// The routines of the two tables.
void xk_PhysObject_PolyhedronPair(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount);
void xk_PhysObject_VertexSweeps(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount);
void xk_PhysObject_EdgeSweeps(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount,
                              int listPosition);
void xk_PhysObject_SpherePolyhedron(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount);
void xk_PhysObject_SphereSphere(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount);
void xk_PhysObject_TicTacSphere(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount);
void xk_PhysObject_TicTacPair(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount);
void xk_PhysObject_TicTacPolyhedron(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount);
void xk_PhysObject_RoundedBox(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount);
void xk_PhysObject_RoundedVerticesBox(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount,
                                      int secondCount);
void xk_PhysObject_RoundedPair(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount);
void xk_PhysObject_RoundedSphere(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount);
void xk_PhysObject_RoundedTicTac(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount);
// The first form's records swept as points of radius vertexRadius against the second form
// grown by formRadius.
void xk_PhysObject_RoundedVertexSweeps(xkPreparedVertex* first, int firstCount, float vertexRadius, float formRadius,
                                       bool reportInside);
// The first form's usable edges moving against the second form's, standing in its frame.
void xk_PhysObject_RoundedEdgePairs(xkPreparedVertex* first, float firstRadius, float secondRadius);
void xk_PhysObject_RoundedEdgesTicTac(xkPreparedVertex* capsule, float capsuleRadius, float formRadius);
void xk_PhysObject_RoundedEdgesSphere(xkPreparedVertex* sphere, float sphereRadius, float formRadius);
void xk_PhysObject_OverlapForms(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount);
void xk_PhysObject_OverlapBoxRounded(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount,
                                     int secondCount);
void xk_PhysObject_OverlapPolyhedra(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount,
                                    int secondCount);
void xk_PhysObject_OverlapEdges(xkPreparedVertex* first, int firstCount);
void xk_PhysObject_OverlapRounded(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount);
// Adds a filled sweep record as a vertex contact (body A the second body).
void xk_PhysObject_AddSweepContact(const xkSweepRecord& record);

}  // namespace XK
