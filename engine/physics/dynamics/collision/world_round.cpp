/*
 * Finds the contacts of capsules and rounded polyhedra with the world faces, treating each as
 * points and edges with a radius. A sweep first times the points as spheres against a face, which
 * also shows whether the whole form stays on one side of it; if not, the face's edges are swept
 * against the form's edges, and face corners are swept where those edge tests leave them open. The
 * resting tests work at the start pose, shooting the form's edges at the faces and testing its
 * points as spheres. Contacts go to the list in the shared collision state, and the work area must
 * be filled beforehand.
 */
#include <initializer_list>

#include "engine/physics/dynamics/collision/contact_lists.h"
#include "engine/physics/dynamics/collision/narrow_sweeps.h"
#include "engine/physics/dynamics/collision/pair_sweeps.h"
#include "engine/physics/dynamics/collision/world_coll_local.h"

namespace XK {

namespace {

// Near must stay zero: the marks are compared with it to decide which points and edges can still
// reach the face.
enum : uint32_t { kNearFace = 0, kBehindFace = 1, kBeforeFace = 2 };

const xkTicTacForm& Capsule() { return *xk_Form_As<xkTicTacForm>(xk_PhysWorld_State().form); }
const xkPolyhedron& Rounded() { return xk_Form_As<xkPolyForm>(xk_PhysWorld_State().form)->poly; }

xkSweepBodies WorldBodies() { return {nullptr, xk_PhysWorld_State().object}; }

// The face's corners (those with a zero mark) against the moving form edge with the radius;
// their contacts name the face.
void SweepCorners(const xkDynFace& face, const xkV3* corners, int cornerCount, const uint8_t* marks, int i0, int i1,
                  float radius) {
  xkWorldCollision& s = xk_PhysWorld_State();
  // Set before the sweep because these contacts are written straight into the list, without a face
  // argument to name it. The sweep returns the new list count, which has to be stored back.
  xk_PhysWorld_ContactSource().cornerFace = &face;
  const xkWorldMovingEdge m = xk_PhysWorld_MovingEdge(i0, i1);
  s.count = xk_Phys_SweepSphereVertices(WorldBodies(), corners, cornerCount, marks, m.s0, m.m, m.e0, m.de, radius,
                                        s.list, s.count);
}

void AddRecord(const xkSweepRecord& record, const xkDynFace& face) {
  xk_PhysWorld_Add(record.fraction, record.pointMoving, record.bodyNormal, 4, &face, nullptr);
}

// The resting contact of the capsule axis crossing a face at the hit: added while the
// material point there moves into the face.
void AxisRestingContact(const xkWorldFaceHit& hit, const xkDynFace* face) {
  xkWorldCollision& s = xk_PhysWorld_State();
  // Set even if the point turns out to be moving away and no contact follows.
  s.resting = true;
  const xkV3 local = xk_PhysWorld_StartLocal(hit.point);
  xkV3 velocity;
  // The point's velocity comes in the body's frame and is turned into the world to be compared
  // with the world normal.
  xk_M34_RotateVector(&velocity, xk_PhysWorld_LocalPointVelocity(local), s.object->dynamicsMatrix);
  if (!(xk_V3_Dot(velocity, hit.normal) < 0.0f)) return;
  xk_PhysWorld_Add(0.0f, local, xk_PhysWorld_StartDirection(hit.normal), 1, face, nullptr);
}

void RestingEnd(int end) {
  const xkTicTacForm& capsule = Capsule();
  // End 0 must be the capsule's a and end 1 its b, in the same order as the points in the work
  // area.
  const xkV3& local = end == 0 ? capsule.a : capsule.b;
  const xkV3 centre = xk_PhysWorld_Work().start[end];
  for (int f = 0; f < xk_PhysWorld_FaceCount(); ++f) {
    const xkDynFace& face = xk_PhysWorld_Face(f);
    if (xk_PhysWorld_IsCandidate(face)) xk_PhysWorld_RestingSphereFace(centre, local, capsule.radius, face);
  }
}

// A point is off to one side only if both its start and its end are beyond the reach on that side.
// With a reach of 0.5, distances of -0.7 and -0.6 are behind, while -0.7 and 0.6 count as near
// because the point crosses the plane.
uint32_t SideMark(const xkDynFace& face, int i, float reach) {
  const xkWorldWorkArea& work = xk_PhysWorld_Work();
  const float u = xk_V3_Dot(face.plane.n, work.start[i]) - face.plane.d;
  const float v = xk_V3_Dot(face.plane.n, work.end[i]) - face.plane.d;
  if (u < -reach && v < -reach) return kBehindFace;
  if (u > reach && v > reach) return kBeforeFace;
  return kNearFace;
}

}  // namespace

void xk_PhysWorld_SweepCapsule() {
  const xkTicTacForm& capsule = Capsule();
  const xkWorldWorkArea& work = xk_PhysWorld_Work();
  const xkV3 ends[2] = {capsule.a, capsule.b};
  for (int f = 0; f < xk_PhysWorld_FaceCount(); ++f) {
    const xkDynFace& face = xk_PhysWorld_Face(f);
    if (!xk_PhysWorld_IsCandidate(face)) continue;
    int sides[2];
    for (int i = 0; i < 2; ++i) {
      xkV3 point, normal;
      float fraction;
      sides[i] = xk_Phys_SweepSphereFace(work.start[i], work.end[i], capsule.radius, face, &point, &normal, &fraction);
      xk_PhysWorld_SphereFaceContact(fraction, normal, ends[i], capsule.radius, face);
    }
    // When both ends report the same nonzero side, the face's edges and corners are skipped.
    if (sides[0] == sides[1] && sides[0] != 0) continue;
    // One mark per face corner, set when an edge meeting there misses completely. If only edge 0
    // misses, corners 0 and 1 are marked and corner 2 alone is swept; a corner whose edges are not
    // tested keeps its zero and is swept too.
    uint8_t marks[3] = {0, 0, 0};
    xk_PhysWorld_ForEachTestedEdge(face, [&](int e) {
      xk_PhysWorld_RoundedEdgeContact(face, e, 0, 1, capsule.radius, &marks[e], &marks[(e + 1) % 3]);
    });
    if (!marks[0] || !marks[1] || !marks[2]) SweepCorners(face, face.corners, 3, marks, 0, 1, capsule.radius);
  }
}

void xk_PhysWorld_RestingCapsule() {
  const xkWorldWorkArea& work = xk_PhysWorld_Work();
  xkV3 along, back;
  xk_V3_SubtractInto(&along, work.start[1], work.start[0]);
  xk_V3_NegateInto(&back, along);
  xkWorldFaceHit forward, backward;
  const bool hasForward = xk_PhysWorld_NearestFaceHit(work.start[0], along, &forward);
  const bool hasBackward = xk_PhysWorld_NearestFaceHit(work.start[1], back, &backward);
  // An axis blocked from both ends counts as resting but gets no contact. With one hit, the
  // crossing is handled and the end that ray set out from is tested as a sphere; with none, both
  // ends are.
  if (hasForward && hasBackward) {
    xk_PhysWorld_State().resting = true;
  } else if (hasForward) {
    AxisRestingContact(forward, forward.face);
    RestingEnd(0);
  } else if (hasBackward) {
    AxisRestingContact(backward, nullptr);
    RestingEnd(1);
  } else {
    RestingEnd(0);
    RestingEnd(1);
  }
}

void xk_PhysWorld_SweepRounded() {
  const xkPolyhedron& poly = Rounded();
  xkWorldWorkArea& work = xk_PhysWorld_Work();
  const float reach = poly.radius + XK_SWEEP_MARGIN;
  for (int f = 0; f < xk_PhysWorld_FaceCount(); ++f) {
    const xkDynFace& face = xk_PhysWorld_Face(f);
    if (!xk_PhysWorld_IsCandidate(face)) continue;
    bool sameSide = true;
    for (int i = 0; i < work.pointCount; ++i) {
      // The marks are rewritten for each face, so the edge tests further down must run before the
      // loop moves on to the next one.
      work.marks[i] = SideMark(face, i, reach);
      // Stays true only while every point is off to the same side as point 0. Marks 1, 1, 1 skip
      // the edges of this face; 1, 2, 1 do not, since the form spans the plane.
      sameSide = sameSide && work.marks[i] != kNearFace && work.marks[i] == work.marks[0];
      // A face flagged for no contacts loses only its sphere contacts here; its marks are still
      // set and its edges still tested.
      if (work.marks[i] != kNearFace || (face.flags & DYNFACE_NO_CONTACTS)) continue;
      xkV3 point, normal;
      float fraction;
      xk_Phys_SweepSphereFacePolygon(work.start[i], work.end[i], poly.radius, face, &point, &normal, &fraction);
      xk_PhysWorld_SphereFaceContact(fraction, normal, poly.vertices[i], poly.radius, face);
    }
    if (sameSide) continue;
    xk_PhysWorld_ForEachTestedEdge(face, [&](int e) { xk_PhysWorld_RoundedFaceEdge(face, e); });
  }
}

void xk_PhysWorld_RoundedFaceEdge(const xkDynFace& face, int edge) {
  if (xk_PhysWorld_EdgeOutsideSweptBox(face, edge)) return;
  const xkWorldCollision& s = xk_PhysWorld_State();
  const xkWorldWorkArea& work = xk_PhysWorld_Work();
  const xkV3 corners[2] = {xk_PhysWorld_EdgeStart(face, edge), xk_PhysWorld_EdgeEnd(face, edge)};
  if (!s.object->touching) {
    xk_PhysWorld_FaceVertexContact(face, corners[0]);
    xk_PhysWorld_FaceVertexContact(face, corners[1]);
  }
  xk_PhysWorld_ContactSource().cornerFace = &face;
  const float radius = Rounded().radius;
  for (int k = 0; k < work.edgeCount; ++k) {
    const int i0 = work.edges[k].a, i1 = work.edges[k].b;
    // A form edge with both ends off to the same side cannot reach the face. Ends on opposite
    // sides are kept, as the edge between them crosses the plane.
    if (work.marks[i0] != kNearFace && work.marks[i0] == work.marks[i1]) continue;
    // These marks are only there to satisfy the call. Unless the edges miss completely, both
    // corners are swept.
    uint8_t mark0 = 0, mark1 = 0;
    if (xk_PhysWorld_RoundedEdgeContact(face, edge, i0, i1, radius, &mark0, &mark1))
      SweepCorners(face, corners, 2, nullptr, i0, i1, radius);
  }
}

void xk_PhysWorld_RestingRounded() {
  xkWorldCollision& s = xk_PhysWorld_State();
  const int before = s.count;
  xk_PhysWorld_RestingEdges();
  // This looks at the contacts added, not at the resting flag: if the edges crossed a face but
  // were all moving out of it, the points are not tested.
  if (s.count <= before) return;
  const xkPolyhedron& poly = Rounded();
  const xkWorldWorkArea& work = xk_PhysWorld_Work();
  for (int i = 0; i < work.pointCount; ++i) {
    for (int f = 0; f < xk_PhysWorld_FaceCount(); ++f) {
      const xkDynFace& face = xk_PhysWorld_Face(f);
      if (xk_PhysWorld_IsCandidate(face))
        xk_PhysWorld_RestingSphereFace(work.start[i], poly.vertices[i], poly.radius, face);
    }
  }
}

bool xk_PhysWorld_RoundedEdgeContact(const xkDynFace& face, int edge, int i0, int i1, float radius, uint8_t* mark0,
                                     uint8_t* mark1) {
  const xkWorldMovingEdge m = xk_PhysWorld_MovingEdge(i0, i1);
  const xkV3& v0 = xk_PhysWorld_EdgeStart(face, edge);
  const xkV3& v1 = xk_PhysWorld_EdgeEnd(face, edge);
  xkV3 along;
  xk_V3_SubtractInto(&along, v1, v0);
  xkSweepRecord record = {XK_SWEEP_EMPTY, {}, {}, {}, {}};
  const int result = xk_Phys_SweepEdgeEdge(WorldBodies(), v0, along, m.s0, m.m, m.e0, m.de, 0.0f, radius, &record);
  // A complete miss also rules out the two corners, which the marks tell the caller.
  if (result == 0) {
    *mark0 = 1;
    *mark1 = 1;
    return false;
  }
  if (result == 1) {
    AddRecord(record, face);
    return true;
  }
  const xkWorldWorkArea& work = xk_PhysWorld_Work();
  // The edges gave neither a clean miss nor a usable contact, so each end of the form edge is
  // swept as a sphere against the face edge. The result is true even if neither end hits, which
  // leaves the corners to the caller.
  for (int i : {i0, i1}) {
    xkV3 motion;
    xk_V3_SubtractInto(&motion, work.end[i], work.start[i]);
    xkSweepRecord end = {XK_SWEEP_EMPTY, {}, {}, {}, {}};
    if (xk_Phys_SweepSphereEdge(xk_PhysWorld_State().object, work.start[i], motion, v0, v1, radius, &end) == 1)
      AddRecord(end, face);
  }
  return true;
}

}  // namespace XK
