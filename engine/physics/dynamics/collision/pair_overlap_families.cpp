/*
 * Tests whether the current pair's forms already overlap at the start of the tick, and adds
 * contacts at fraction 0 where an edge of one form enters the other. Results go into the shared
 * pair record: overlapFound is raised and contacts are appended. The edge test works one way, the
 * first form's edges against the second form, so its callers swap the pair, run it again and swap
 * back. The rounded test settles the overlap with the radii first, then treats both forms as plain
 * polyhedra and falls back to sweep contacts when no edge cuts in.
 */
#include "engine/maths/collision/form_pair.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/narrow_sweeps.h"
#include "engine/physics/dynamics/collision/pair_local.h"
#include "engine/physics/dynamics/solver/phys_solver.h"

namespace XK {

namespace {

// An edge gives a contact only if its outward normal runs against pair.secondHint by this much: a
// dot of -0.5 passes, a dot of 0 is skipped.
constexpr float kFacesOther = 0.2f;
constexpr float kFromOther = 0.1f;

xkV3 Lerp(const xkV3& a, const xkV3& b, float t) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)}; }

// The world velocity of a point of the body (its own frame).
xkV3 PointVelocity(const xkDynObject& body, const xkV3& point) {
  xkV3 arm, spin, turned, v;
  xk_V3_SubtractInto(&arm, point, body.centreOfMass);
  xk_V3_Cross(&spin, body.angularVelocity, arm);
  // The spin is worked out in the body's own frame, so it must be turned into the world before
  // linearVelocity is added.
  xk_M34_RotateVector(&turned, spin, body.dynamicsMatrix);
  xk_V3_AddInto(&v, body.linearVelocity, turned);
  return v;
}

void SetTouching(xkDynObject* body, xkDynObject* other) {
  body->step.touchingBody = other;
  for (xkDynObject* child = body->firstChild; child; child = child->next) SetTouching(child, other);
}

bool TouchingElsewhere(const xkDynObject& body, const xkDynObject* other) {
  // Having no partner yet, or this same one, counts as free, so later edges of a pair still pass
  // after SetTouching.
  return body.step.touchingBody && body.step.touchingBody != other;
}

// Turns a rounded polyhedron into a plain one while it lives (same record, kind changed).
class AsPolyhedron {
public:
  explicit AsPolyhedron(const xkForm* form) : form_(const_cast<xkForm*>(form)), kind_(form->kind) {
    // Changes the form record in place; the destructor puts the kind back on every return path.
    if (kind_ == xkFormKind::RoundedPolyhedron) form_->kind = xkFormKind::Polyhedron;
  }
  ~AsPolyhedron() { form_->kind = kind_; }
  AsPolyhedron(const AsPolyhedron&) = delete;
  AsPolyhedron& operator=(const AsPolyhedron&) = delete;

private:
  xkForm* form_;
  xkFormKind kind_;
};

}  // namespace

void xk_PhysObject_OverlapForms(xkPreparedVertex*, xkPreparedVertex*, int, int) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  if (xk_Form_IntersectsCurrentPair({pair.firstForm, pair.secondForm, pair.startRelative})) pair.overlapFound = true;
}

void xk_PhysObject_OverlapBoxRounded(xkPreparedVertex*, xkPreparedVertex*, int, int) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  const bool boxFirst = pair.secondForm->kind == xkFormKind::RoundedPolyhedron;
  const xkForm& rounded = boxFirst ? *pair.secondForm : *pair.firstForm;
  const xkForm& box = boxFirst ? *pair.firstForm : *pair.secondForm;
  const xkM34& boxToRounded = boxFirst ? pair.startRelativeInverse : pair.startRelative;
  const xkM34& roundedToBox = boxFirst ? pair.startRelative : pair.startRelativeInverse;
  if (xk_Rounded_OverlapPoints(xk_Form_As<xkPolyForm>(&rounded)->poly, xk_PhysObject_FormBox(box), boxToRounded,
                               roundedToBox))
    pair.overlapFound = true;
}

void xk_PhysObject_OverlapEdges(xkPreparedVertex* first, int) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  const xkForm& form = *pair.secondForm;
  for (int e = 0; e < pair.firstEdgeCount; ++e) {
    const xkPolyEdge& edge = pair.firstEdges[e];
    if (pair.firstOutcodes[edge.a] & pair.firstOutcodes[edge.b]) continue;
    const xkV3& a = first[edge.a].start;
    const xkV3& b = first[edge.b].start;
    xkV3 forwardPoint, backPoint, forwardNormal, backNormal;
    float forward = 0.0f, back = 0.0f;
    // The far end is passed first: forward runs from a towards b, back from b towards a.
    const int fromA = xk_Form_ClipSegment(b, a, &forward, form, &forwardPoint, &forwardNormal);
    const int fromB = xk_Form_ClipSegment(a, b, &back, form, &backPoint, &backNormal);
    if (fromA || fromB) pair.overlapFound = true;
    float along;
    xkV3 entry, inward;
    if (fromA > 0 && fromB == XK_SEGMENT_INSIDE) {
      along = forward;
      entry = forwardPoint;
      inward = forwardNormal;
    } else if (fromB > 0 && fromA == XK_SEGMENT_INSIDE) {
      // Recounted from a, as Lerp expects: a back of 0.25 becomes 0.75.
      along = 1.0f - back;
      entry = backPoint;
      inward = backNormal;
    } else {
      continue;
    }
    const xkV3 outward = {-inward.x, -inward.y, -inward.z};
    if (-xk_V3_Dot(outward, pair.secondHint) < kFacesOther) continue;
    // The partners do not depend on the edge, so the whole pass ends; overlapFound is already
    // raised for this edge.
    if (TouchingElsewhere(*pair.first, pair.second) || TouchingElsewhere(*pair.second, pair.first)) return;
    SetTouching(pair.first, pair.second);
    SetTouching(pair.second, pair.first);
    const xkV3 onEdge = Lerp(xk_PhysObject_FormVertex(*pair.firstForm, edge.a), xk_PhysObject_FormVertex(*pair.firstForm, edge.b), along);
    xkV3 normal, closing;
    xk_M34_RotateVector(&normal, outward, pair.second->dynamicsMatrix);
    xk_V3_SubtractInto(&closing, PointVelocity(*pair.second, entry), PointVelocity(*pair.first, onEdge));
    // The normal points out of the second body. With normal (0,0,1), the first body falling at 3
    // and the second at rest, the dot is 3 and the contact stays; parting bodies get none.
    if (xk_V3_Dot(closing, normal) <= 0.0f) continue;
    pair.contactCount = xk_PhysObject_AddContact(pair.contacts, 0.0f, onEdge, entry, normal, pair.contactCount, pair.first,
                                                 pair.second, XK_CONTACT_EDGE_EDGE);
  }
}

void xk_PhysObject_OverlapPolyhedra(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount) {
  if (!xk_PhysObject_BoxPretest(first, second, firstCount, secondCount, 0.0f, 0.0f)) return;
  xk_PhysObject_OverlapEdges(first, firstCount);
  xk_PhysObject_SwapPair();
  xk_PhysObject_OverlapEdges(second, secondCount);
  xk_PhysObject_SwapPair();
}

void xk_PhysObject_OverlapRounded(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount) {
  xkPhysPair& pair = xk_PhysObject_CurrentPair();
  // The radii must be read before the guards below change the kinds, since a plain polyhedron has
  // radius 0.
  const float a = xk_PhysObject_FormRadius(*pair.firstForm), b = xk_PhysObject_FormRadius(*pair.secondForm);
  if (!xk_PhysObject_BoxPretest(first, second, firstCount, secondCount, a, b)) return;
  xkPairFormView higher, lower;
  xk_PhysObject_ViewForm(*pair.firstForm, &higher);
  xk_PhysObject_ViewForm(*pair.secondForm, &lower);
  if (!xk_Polyhedra_OverlapWithMargin(higher.poly, lower.poly, pair.startRelative, pair.startRelativeInverse, b, a)) return;
  const AsPolyhedron firstPlain(pair.firstForm), secondPlain(pair.secondForm);
  // Cleared so that it tells whether the edge passes found anything; the margin test has already
  // settled the overlap, so it is raised again below.
  pair.overlapFound = false;
  xk_PhysObject_OverlapEdges(first, firstCount);
  xk_PhysObject_SwapPair();
  xk_PhysObject_OverlapEdges(second, secondCount);
  xk_PhysObject_SwapPair();
  if (pair.overlapFound) return;
  pair.overlapFound = true;
  const int from = pair.contactCount;
  xk_PhysObject_PolyhedronPair(first, second, firstCount, secondCount);
  int kept = from;
  for (int i = from; i < pair.contactCount; ++i) {
    const xkConstraintRow& c = pair.contacts[i];
    const xkV3& hint = c.bodyA == pair.first ? pair.firstHint : pair.secondHint;
    // Filters only the rows the sweep added, packing them in place. With from 2 and five rows, if
    // rows 2 and 4 pass, row 4 moves to slot 3 and the count becomes 4.
    if (xk_V3_Dot(c.directionA, hint) >= kFromOther) pair.contacts[kept++] = c;
  }
  pair.contactCount = kept;
}

}  // namespace XK
