/*
 * Finds the contacts of straight-edged forms with the world faces. The sweep times form points
 * against the faces, then face edges against the moving form edges; if the body was not touching
 * at the start, the ends of those face edges are also run through the form. The resting test
 * instead shoots each form edge, at its start pose, from both ends and keeps at most one hit. All
 * of it reads the points and edges of the shared work area, which must be filled first, and
 * appends to the body's contact list.
 */
#include <algorithm>

#include "engine/maths/collision/form_query.h"
#include "engine/physics/dynamics/collision/narrow_sweeps.h"
#include "engine/physics/dynamics/collision/pair_sweeps.h"
#include "engine/physics/dynamics/collision/world_coll_local.h"

namespace XK {

namespace {

constexpr float kEmbedded = 10.0f;
constexpr float kEmbeddedLast = 11.2f;
constexpr float kBothHitsScore = 0.05f;
constexpr float kOneHitScore = 0.01f;
constexpr uint32_t kAnyCornerEnters = 0x2;  // physics flags 2: no containment check

// How squarely a hit faces the body's centre.
float Score(const xkWorldFaceHit& hit, const xkV3& centre) {
  // With a unit normal this is the cosine of the angle between the normal and the line from the
  // hit to the centre: 1 when the face looks straight at the centre, negative when the centre is
  // behind it. A hit exactly at the centre scores 0.
  xkV3 towards;
  xk_V3_SubtractInto(&towards, centre, hit.point);
  const float length = xk_V3_Length(towards);
  return length > 0.0f ? xk_V3_Dot(hit.normal, towards) / length : 0.0f;
}

// The resting edge's hit, if one is to be used.
const xkWorldFaceHit* ChosenHit(const xkWorldFaceHit* forward, const xkWorldFaceHit* backward, const xkV3& centre) {
  // Two hits are dropped only if both score under 0.05; otherwise the higher score wins and a tie
  // goes to forward. Scores of 0.03 and 0.2 thus give the backward hit. A lone hit has the lower
  // bar of 0.01.
  if (forward && backward) {
    const float f = Score(*forward, centre), b = Score(*backward, centre);
    if (f < kBothHitsScore && b < kBothHitsScore) return nullptr;
    return b > f ? backward : forward;
  }
  if (forward) return Score(*forward, centre) > kOneHitScore ? forward : nullptr;
  if (backward) return Score(*backward, centre) >= kOneHitScore ? backward : nullptr;
  return nullptr;
}

bool Earlier(const xkSweepRecord& a, const xkSweepRecord& b) { return a.fraction < b.fraction; }

}  // namespace

bool xk_PhysWorld_NearestFaceHit(const xkV3& start, const xkV3& motion, xkWorldFaceHit* hit) {
  hit->face = nullptr;
  hit->fraction = XK_SWEEP_NONE;
  for (int f = 0; f < xk_PhysWorld_FaceCount(); ++f) {
    const xkDynFace& face = xk_PhysWorld_Face(f);
    if (!xk_PhysWorld_IsCandidate(face)) continue;
    xkV3 point, normal;
    float fraction;
    // Written as a negated comparison so that a fraction that is not a number is rejected together
    // with those of 2 and more.
    if (!xk_Phys_SweepPointFace(start, motion, face, &point, &normal, &fraction) || !(fraction < 2.0f)) continue;
    if (fraction < hit->fraction) *hit = {&face, fraction, normal, point};
  }
  return hit->face != nullptr;
}

void xk_PhysWorld_SweepPolyhedron() {
  xk_PhysWorld_SweepVertices();
  xk_PhysWorld_SweepFaceEdges();
}

void xk_PhysWorld_SweepVertices() {
  const xkWorldWorkArea& work = xk_PhysWorld_Work();
  for (int i = 0; i < work.pointCount; ++i) {
    // A nonzero mark takes the point out of this sweep.
    if (work.marks[i]) continue;
    xkV3 motion;
    xk_V3_SubtractInto(&motion, work.end[i], work.start[i]);
    xkWorldFaceHit hit;
    if (!xk_PhysWorld_NearestFaceHit(work.start[i], motion, &hit)) continue;
    // The contact sits at the form point itself, taken at its start pose, and not at the place on
    // the face where it arrives.
    const xkV3 point = xk_PhysWorld_StartLocal(work.start[i]);
    const xkV3 normal = xk_PhysWorld_StartDirection(hit.normal);
    xk_PhysWorld_Add(hit.fraction, point, normal, 1, hit.face, nullptr);
  }
}

void xk_PhysWorld_SweepFaceEdges() {
  for (int f = 0; f < xk_PhysWorld_FaceCount(); ++f) {
    const xkDynFace& face = xk_PhysWorld_Face(f);
    if (!xk_PhysWorld_IsCandidate(face)) continue;
    xk_PhysWorld_ForEachTestedEdge(face, [&](int e) { xk_PhysWorld_FaceEdgeContacts(face, e); });
  }
}

void xk_PhysWorld_FaceEdgeContacts(const xkDynFace& face, int edge) {
  if (xk_PhysWorld_EdgeOutsideSweptBox(face, edge)) return;
  xkWorldCollision& s = xk_PhysWorld_State();
  const xkV3& a = xk_PhysWorld_EdgeStart(face, edge);
  const xkV3& b = xk_PhysWorld_EdgeEnd(face, edge);
  // The corner tests are for bodies that start the tick clear of the world; a touching body gets
  // only the edge contacts below.
  if (!s.object->touching) {
    xk_PhysWorld_FaceVertexContact(face, a);
    xk_PhysWorld_FaceVertexContact(face, b);
  }
  const xkSweepBodies bodies = {nullptr, s.object};
  xkV3 along;
  xk_V3_SubtractInto(&along, b, a);
  const xkWorldWorkArea& work = xk_PhysWorld_Work();
  // The two earliest hits over all form edges, earliest first. Fractions 0.6, 0.3 and 0.5 in turn
  // end as 0.3 and 0.5: the 0.3 pushes 0.6 into second place, then 0.5 replaces it.
  xkSweepRecord best[2] = {{XK_SWEEP_EMPTY, {}, {}, {}, {}}, {XK_SWEEP_EMPTY, {}, {}, {}, {}}};
  for (int k = 0; k < work.edgeCount; ++k) {
    const xkWorldMovingEdge m = xk_PhysWorld_MovingEdge(work.edges[k].a, work.edges[k].b);
    xkSweepRecord record = {XK_SWEEP_EMPTY, {}, {}, {}, {}};
    xk_Phys_SweepMovingEdge(bodies, a, along, m.s0, m.m, m.e0, m.de, &record);
    if (!(record.fraction < 2.0f)) continue;
    if (Earlier(record, best[0])) {
      best[1] = best[0];
      best[0] = record;
    } else if (Earlier(record, best[1])) {
      best[1] = record;
    }
  }
  if (!(best[0].fraction < 2.0f)) return;
  // The earliest hit pushes against the face's own normal. If the face edge already cuts the form
  // at the start pose, both contacts are dropped.
  if (xk_V3_Dot(face.plane.n, best[0].normal) < 0.0f) {
    const xkV3 from = xk_PhysWorld_StartLocal(a), to = xk_PhysWorld_StartLocal(b);
    float fraction;
    xkV3 point;
    if (xk_Form_ClipSegment(to, from, &fraction, *s.form, &point, nullptr) != XK_SEGMENT_MISS) return;
  }
  // The second record is still empty when only one form edge was hit.
  for (const xkSweepRecord& r : best) {
    if (!(r.fraction < 2.0f)) continue;
    xk_PhysWorld_Add(r.fraction, r.pointMoving, r.bodyNormal, 0, &face, &r.pointFixed);
  }
}

void xk_PhysWorld_FaceVertexContact(const xkDynFace& face, const xkV3& corner) {
  const xkWorldCollision& s = xk_PhysWorld_State();
  // The corner is fixed in the world, so seen from the body it travels from its start-local to its
  // end-local position. That lets a moving, turning body be tested as one straight segment against
  // a form that stands still.
  const xkV3 start = xk_PhysWorld_StartLocal(corner), end = xk_PhysWorld_EndLocal(corner);
  xkV3 point, normal;
  float fraction = 0.0f;
  if (s.form->kind == xkFormKind::RoundedPolyhedron) {
    const xkPolyhedron& poly = xk_Form_As<xkPolyForm>(s.form)->poly;
    const int result = xk_Phys_SweepRoundedForm(end, &point, 0.0f, poly.radius, start, poly, &normal, &fraction, true,
                                                nullptr);
    if (result <= 0) return;
    xk_V3_Negate(&normal);
  } else if (xk_Form_IntersectSegment(&point, start, &fraction, end, *s.form, &normal) <= 0) {
    return;
  }
  // Unless the flag lifts this rule, a corner that passes right through the form and is outside
  // again at the end pose gives no contact.
  if (!(s.object->physicsFlags2 & kAnyCornerEnters) && !xk_Form_ContainsPoint(end, *s.form)) return;
  // The offset puts these contacts above every fraction the sweeps accept as a hit, which are all
  // under 2: 0.4 becomes 10.4, and anything beyond 1.2 is held at 11.2.
  xk_PhysWorld_Add(std::min(kEmbedded + fraction, kEmbeddedLast), point, normal, 2, &face, nullptr);
}

void xk_PhysWorld_RestingEdges() {
  xkWorldCollision& s = xk_PhysWorld_State();
  const xkWorldWorkArea& work = xk_PhysWorld_Work();
  xkV3 centre;
  xk_M34_TransformPoint(&centre, s.object->centreOfMass, s.object->dynamicsMatrix);
  for (int k = 0; k < work.edgeCount; ++k) {
    const int i0 = work.edges[k].a, i1 = work.edges[k].b;
    xkV3 along, back;
    xk_V3_SubtractInto(&along, work.start[i1], work.start[i0]);
    xk_V3_NegateInto(&back, along);
    xkWorldFaceHit forward, backward;
    const bool hasForward = xk_PhysWorld_NearestFaceHit(work.start[i0], along, &forward);
    const bool hasBackward = xk_PhysWorld_NearestFaceHit(work.start[i1], back, &backward);
    const xkWorldFaceHit* hit =
        ChosenHit(hasForward ? &forward : nullptr, hasBackward ? &backward : nullptr, centre);
    if (!hit) continue;
    // Set before the direction test below, so the form counts as touching even when this edge adds
    // no contact.
    s.resting = true;
    const xkV3 p = xk_PhysWorld_StartLocal(hit->point);
    xkV3 q, behind;
    // Carries the body's material point at the hit to its end pose. A contact is added only if
    // that point has moved against the normal: with an upward normal and a hit at height 1.0,
    // ending at 0.98 adds one and ending at 1.01 does not.
    xk_M34_TransformPoint(&q, p, s.object->step.workingMatrix);
    xk_V3_SubtractInto(&behind, hit->point, q);
    if (!(xk_V3_Dot(hit->normal, behind) > 0.0f)) continue;
    xk_PhysWorld_Add(0.0f, p, xk_PhysWorld_StartDirection(hit->normal), 1, hit->face, nullptr);
  }
}

}  // namespace XK
