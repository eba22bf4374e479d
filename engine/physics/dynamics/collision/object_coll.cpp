/*
 * Finds the contacts two bodies make during one tick and writes them as constraint rows into the
 * caller's buffer. The entry routine fills the shared pair record with both bodies' frames,
 * prepares the vertices of one body in the other's frame, and runs a table of pair routines over
 * the combinations of their forms. Those routines read and report through the record, so it must
 * be filled before a table runs. A body flagged unresolved sends the pair through the overlap
 * table first, and the sweep table follows when no overlap is found.
 */
#include "engine/physics/dynamics/collision/object_coll.h"

#include <utility>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/collision/contact_lists.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/collision/narrow_sweeps.h"
#include "engine/physics/dynamics/collision/pair_local.h"
#include "engine/physics/dynamics/collision/phys_contacts.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/phys_error.h"

namespace XK {

namespace {

// Cosine limit, about 18 degrees, kept as the float value widened to double.
constexpr double kSameDirection = static_cast<double>(0.95f);
constexpr float kHintTiny = XK_SWEEP_TINY_CROSS;

xkPhysPair g_pair = {};
uint8_t g_outcodes[2][XK_PAIR_FORM_VERTICES];

// The prepared records of one body: its forms' vertices in the other body's frame.
struct PreparedBody {
  xkPreparedVertex records[XK_PAIR_BODY_VERTICES];
  const xkForm* forms[XK_PAIR_FORMS];
  int first[XK_PAIR_FORMS];
  int count[XK_PAIR_FORMS];
  int formCount;
};
// Index 0 holds the first body's vertices in the second body's frame, index 1 the reverse.
PreparedBody g_prepared[2];

// The form's records under `start` and `end`; false after a report for a form that cannot
// take part or does not fit.
bool PrepareForm(const xkForm& form, const xkM34& start, const xkM34& end, PreparedBody* body) {
  if (body->formCount >= XK_PAIR_FORMS) {
    xk_Phys_ReportError("a shape has more forms than pair collision takes", PHYS_ERR_FORM_KIND);
    return false;
  }
  // Records are packed form after form: behind forms of 8 and 12 vertices the next starts at 20
  // and may use 236 of the 256 slots.
  const int at = body->formCount ? body->first[body->formCount - 1] + body->count[body->formCount - 1] : 0;
  const int n = xk_PhysObject_PrepareTable(form.kind)(form, start, end, body->records + at, XK_PAIR_BODY_VERTICES - at);
  // formCount has not moved yet, so a rejected form leaves no entry behind.
  if (n < 0) return false;
  body->forms[body->formCount] = &form;
  body->first[body->formCount] = at;
  body->count[body->formCount] = n;
  ++body->formCount;
  return true;
}

// One failing form fails the whole body, and the pair then gives no contacts. A body without a
// shape succeeds with zero forms.
bool PrepareBody(const xkDynObject& body, const xkM34& start, const xkM34& end, PreparedBody* out) {
  out->formCount = 0;
  for (const xkForm* form = body.shape ? body.shape->forms : nullptr; form; form = form->next) {
    if (!PrepareForm(*form, start, end, out)) return false;
  }
  return true;
}

// Derives a starting direction for the pair routines from the centres of the two shapes' bounds at
// the start poses. Both shapes must exist and startRelative and its inverse must be set.
void SetHints(xkDynObject* first, xkDynObject* second) {
  const xkBox& a = first->shape->bounds;
  const xkBox& b = second->shape->bounds;
  const xkV3 ca = {(a.min.x + a.max.x) * 0.5f, (a.min.y + a.max.y) * 0.5f, (a.min.z + a.max.z) * 0.5f};
  const xkV3 cb = {(b.min.x + b.max.x) * 0.5f, (b.min.y + b.max.y) * 0.5f, (b.min.z + b.max.z) * 0.5f};
  xkV3 cbInFirst, hint;
  xk_M34_TransformPoint(&cbInFirst, cb, g_pair.startRelative);
  xk_V3_SubtractInto(&hint, ca, cbInFirst);
  // Centres that coincide give no direction to normalise, so the x axis stands in.
  if (xk_V3_LengthSquared(hint) <= kHintTiny) hint = {1.0f, 0.0f, 0.0f};
  else xk_V3_Normalise(&hint);
  g_pair.firstHint = hint;
  // The same direction turned into the second body's frame, then negated so that it points away
  // from the first body.
  xk_M34_RotateVector(&g_pair.secondHint, hint, g_pair.startRelativeInverse);
  xk_V3_Negate(&g_pair.secondHint);
}

void SetEdges(const xkForm& form, const xkPolyEdge** edges, int* count) {
  *edges = nullptr;
  *count = 0;
  // Kinds not listed, such as spheres and capsules, keep the null list and zero count set above.
  switch (form.kind) {
    case xkFormKind::AlignedCuboid:
    case xkFormKind::CrushableCuboid:
      *edges = xk_Box_SharedEdges();
      *count = 12;
      break;
    case xkFormKind::Polyhedron:
    case xkFormKind::WireFrame:
    case xkFormKind::Polygon:
    case xkFormKind::RoundedPolyhedron: {
      const xkPolyhedron& poly = xk_Form_As<xkPolyForm>(&form)->poly;
      *edges = poly.edges;
      *count = poly.edgeCount > 0 ? poly.edgeCount : 0;
      break;
    }
    default:
      break;
  }
}

// Runs the cell of `table` for every form of the first body against every form of the second.
bool RunTable(xkPairRoutine (*table)(xkFormKind, xkFormKind)) {
  // A false return abandons the pair. Rows already written then stay in the buffer uncounted, as
  // the caller returns 0.
  PreparedBody& firstBody = g_prepared[0];
  PreparedBody& secondBody = g_prepared[1];
  for (int i = 0; i < firstBody.formCount; ++i) {
    for (int j = 0; j < secondBody.formCount; ++j) {
      const xkForm& a = *firstBody.forms[i];
      const xkForm& b = *secondBody.forms[j];
      // These per-form fields are set afresh for each cell, but the bodies, frames and hints are
      // not. A routine that swaps the sides must therefore swap them back before it returns.
      SetEdges(a, &g_pair.firstEdges, &g_pair.firstEdgeCount);
      SetEdges(b, &g_pair.secondEdges, &g_pair.secondEdgeCount);
      if (g_pair.firstEdgeCount > XK_PAIR_FORM_EDGES || g_pair.secondEdgeCount > XK_PAIR_FORM_EDGES) {
        xk_Phys_ReportError("a form has more edges than pair collision takes", PHYS_ERR_FORM_KIND);
        return false;
      }
      g_pair.firstForm = &a;
      g_pair.secondForm = &b;
      g_pair.firstFormNumber = i;
      g_pair.secondFormNumber = j;
      g_pair.firstOutcodes = g_outcodes[0];
      g_pair.secondOutcodes = g_outcodes[1];
      const int na = firstBody.count[i], nb = secondBody.count[j];
      // Zero means outside no face, so a routine that skips the box pre-test has no edge ruled out
      // by codes left from an earlier cell.
      for (int k = 0; k < na; ++k) g_outcodes[0][k] = 0;
      for (int k = 0; k < nb; ++k) g_outcodes[1][k] = 0;
      table(a.kind, b.kind)(firstBody.records + firstBody.first[i], secondBody.records + secondBody.first[j], na, nb);
    }
  }
  return true;
}

// A bit needs both ends of the straight path beyond the same face, which keeps the whole path
// outside it. With a minimum x of -1, moving from -3 to -2 sets bit 0, while moving from -3 to 5
// sets none because the path may cross the box.
uint8_t Outcode(const xkPreparedVertex& r, const xkBox& box) {
  uint8_t code = 0;
  const float* s = &r.start.x;
  const float* e = &r.end.x;
  const float* lo = &box.min.x;
  const float* hi = &box.max.x;
  for (int axis = 0; axis < 3; ++axis) {
    if (s[axis] < lo[axis] && e[axis] < lo[axis]) code |= static_cast<uint8_t>(1u << axis);
    if (s[axis] > hi[axis] && e[axis] > hi[axis]) code |= static_cast<uint8_t>(8u << axis);
  }
  return code;
}

// Cuts the list at the first contact whose normal turns away from the first one's.
int NormalFilter(const xkConstraintRow* list, int count) {
  // The list is sorted by fraction, so the first row is the earliest contact. Rows after the cut
  // are dropped even if their own normals would agree.
  for (int i = 1; i < count; ++i) {
    // Directions can be compared only within one body's frame. When row i has the two bodies the
    // other way round, its directionA shares a frame with the first row's directionB and its
    // normal is reversed, hence the minus sign.
    const double d = list[i].bodyA == list[0].bodyA ? xk_V3_Dot(list[i].directionA, list[0].directionA)
                                                    : -xk_V3_Dot(list[i].directionA, list[0].directionB);
    if (d < kSameDirection) return i;
  }
  return count;
}

bool JointHeld(const xkDynObject& body) { return body.parentJoint && (body.parentJoint->translationalKind & 3) == 3; }

}  // namespace

xkPhysPair& xk_PhysObject_CurrentPair() { return g_pair; }

// The contact list, its count, the capacity and the overlap flag belong to the pair as a whole and
// stay put. The prepared records are not exchanged here, so a caller must also swap its own record
// pointers and counts.
void xk_PhysObject_SwapPair() {
  std::swap(g_pair.first, g_pair.second);
  std::swap(g_pair.firstForm, g_pair.secondForm);
  std::swap(g_pair.firstFormNumber, g_pair.secondFormNumber);
  std::swap(g_pair.startRelative, g_pair.startRelativeInverse);
  std::swap(g_pair.endRelative, g_pair.endRelativeInverse);
  std::swap(g_pair.firstHint, g_pair.secondHint);
  std::swap(g_pair.firstEdges, g_pair.secondEdges);
  std::swap(g_pair.firstEdgeCount, g_pair.secondEdgeCount);
  std::swap(g_pair.firstOutcodes, g_pair.secondOutcodes);
}

// Place and turn may be held by different means, for example translation by a flag and rotation by
// the world joint. A joint holds when both low bits of its kind are set.
bool xk_PhysObject_IsImmovable(const xkDynObject& body) {
  const xkDynJoint* joint = body.worldJoint;
  const bool fixedPlace = (body.physicsFlags & XK_PHYS_TRANSLATION_LOCKED) || (joint && (joint->translationalKind & 3) == 3);
  const bool fixedTurn = (body.physicsFlags & XK_PHYS_ROTATION_LOCKED) || (joint && (joint->rotationalKind & 3) == 3);
  return fixedPlace && fixedTurn;
}

// The index is not checked against the vertex count. A sphere ignores it, and a capsule gives its
// second end for anything but 0.
xkV3 xk_PhysObject_FormVertex(const xkForm& form, int index) {
  switch (form.kind) {
    case xkFormKind::AlignedCuboid:
      return xk_Box_Corner(xk_Form_As<xkPolyForm>(&form)->poly.bounds, index);
    case xkFormKind::CrushableCuboid:
      return xk_Box_Corner(xk_Form_As<xkCrushableCuboidForm>(&form)->bounds, index);
    case xkFormKind::Sphere:
      return xk_Form_As<xkSphereForm>(&form)->centre;
    case xkFormKind::TicTac: {
      const xkTicTacForm* capsule = xk_Form_As<xkTicTacForm>(&form);
      return index == 0 ? capsule->a : capsule->b;
    }
    default:
      return xk_Form_As<xkPolyForm>(&form)->poly.vertices[index];
  }
}

uint8_t xk_PhysObject_Outcodes(const xkPreparedVertex* records, int count, const xkBox& box, float grow,
                               uint8_t* outcodes) {
  const xkBox grown = {{box.min.x - grow, box.min.y - grow, box.min.z - grow}, {box.max.x + grow, box.max.y + grow, box.max.z + grow}};
  // Starts with all six bits set, so a bit survives only if every record has it. Zero records
  // would return 0x3f, which is why the pre-test turns away empty lists first.
  uint8_t all = 0x3f;
  for (int i = 0; i < count; ++i) {
    outcodes[i] = Outcode(records[i], grown);
    all &= outcodes[i];
  }
  return all;
}

bool xk_PhysObject_BoxPretest(const xkPreparedVertex* first, const xkPreparedVertex* second, int firstCount,
                              int secondCount, float firstRadius, float secondRadius) {
  if (firstCount <= 0 || secondCount <= 0) return false;
  // The first form's records are already in the second body's frame, so they are tested against
  // the second form's box. A radius of 0.5 grows that box by 0.515.
  const uint8_t a = xk_PhysObject_Outcodes(first, firstCount, xk_PhysObject_FormBox(*g_pair.secondForm),
                                           XK_PAIR_TOLERANCE + firstRadius, g_pair.firstOutcodes);
  const uint8_t b = xk_PhysObject_Outcodes(second, secondCount, xk_PhysObject_FormBox(*g_pair.firstForm),
                                           XK_PAIR_TOLERANCE + secondRadius, g_pair.secondOutcodes);
  // Both sides are computed before this test so that both outcode arrays are filled. A bit left in
  // either AND means one form stays beyond a single face of the other's box all tick.
  return a == 0 && b == 0;
}

int xk_PhysObject_AddContact(xkConstraintRow* list, float fraction, const xkV3& pointA, const xkV3& pointB,
                             const xkV3& normal, int count, xkDynObject* bodyA, xkDynObject* bodyB, int32_t kind) {
  bool appendingLast;
  // MakeSlot updates the local count through the pointer, so the value returned below is right
  // whether or not a row was written.
  const int slot = xk_PhysContact_MakeSlot(list, &count, fraction, XK_APPENDING_PAIR, &appendingLast);
  if (slot < 0) {
    if (appendingLast) {
      xk_Phys_ReportMathsError(XK_MATHS_ERROR_PAIR, bodyB, bodyA, kind, fraction);
      xk_Phys_ReportError("Nan in physics(2)", PHYS_ERR_NAN);
    }
    return count;
  }
  xkConstraintRow& row = list[slot];
  row.fraction = fraction;
  row.bodyA = bodyA;
  row.bodyB = bodyB;
  row.face = nullptr;
  row.kind = kind;
  // Arms run from each body's centre of mass, and the one world normal is stored once in each
  // body's start frame.
  xk_V3_SubtractInto(&row.armA, pointA, bodyA->centreOfMass);
  xk_V3_SubtractInto(&row.armB, pointB, bodyB->centreOfMass);
  xk_M34_InverseRotateVector(&row.directionA, normal, bodyA->dynamicsMatrix);
  xk_M34_InverseRotateVector(&row.directionB, normal, bodyB->dynamicsMatrix);
  // Form numbers follow bodyA and bodyB rather than first and second, because a routine may pass
  // the bodies in either order.
  const bool aFirst = bodyA == g_pair.first;
  row.word0 = static_cast<uint32_t>(aFirst ? g_pair.firstFormNumber : g_pair.secondFormNumber);
  row.word1 = static_cast<uint32_t>(aFirst ? g_pair.secondFormNumber : g_pair.firstFormNumber);
  return count;
}

int xk_PhysObject_ParentContactFilter(const xkDynObject* body, xkConstraintRow* contacts, int count) {
  // Vector from the joint anchor to the centre of mass, or the centre of mass itself when there is
  // no parent joint.
  xkV3 d = body->centreOfMass;
  if (body->parentJoint) xk_V3_Subtract(&d, body->parentJoint->anchorOnBody);
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    const xkConstraintRow& c = contacts[i];
    // The normal pushes body A along itself and body B against itself, so both cases keep contacts
    // whose push on this body has no part along d. With d = (0, 0, 2), a normal of (0, 0, -1) is
    // kept when the body is A and dropped when it is B.
    const bool keep = (c.bodyA == body && xk_V3_Dot(c.directionA, d) <= 0.0f) ||
                      (c.bodyB == body && xk_V3_Dot(c.directionB, d) >= 0.0f);
    if (keep) contacts[kept++] = c;
  }
  return kept;
}

int xk_PhysObject_CollidePair(xkDynObject* body, xkDynObject* other, xkConstraintRow* buffer, int already) {
  // The body with the larger inverse mass becomes the first; equal values keep the caller's order.
  if (other->inverseMass > body->inverseMass) std::swap(body, other);
  if (already > XK_CONTACT_ROWS_LIMIT || !body->shape || !other->shape) return 0;
  g_pair.first = body;
  g_pair.second = other;
  xk_M34_ToLocalFrame(&g_pair.startRelative, body->dynamicsMatrix, other->dynamicsMatrix);
  xk_M34_ToLocalFrame(&g_pair.endRelative, body->step.workingMatrix, other->step.workingMatrix);
  xk_M34_ToLocalFrame(&g_pair.startRelativeInverse, other->dynamicsMatrix, body->dynamicsMatrix);
  xk_M34_ToLocalFrame(&g_pair.endRelativeInverse, other->step.workingMatrix, body->step.workingMatrix);
  g_pair.contacts = buffer + already;
  g_pair.contactCount = 0;
  g_pair.capacity = XK_ROW_BUFFER_ROWS - already;
  g_pair.overlapFound = false;
  if (!PrepareBody(*other, g_pair.startRelative, g_pair.endRelative, &g_prepared[1])) return 0;
  if (!PrepareBody(*body, g_pair.startRelativeInverse, g_pair.endRelativeInverse, &g_prepared[0])) return 0;
  SetHints(body, other);
  // An overlap found here ends the call, either with the overlap contacts or with none. Without
  // one the flags stay as they are and the sweep runs.
  if ((body->physicsFlags | other->physicsFlags) & XK_PHYS_UNRESOLVED) {
    if (!RunTable(xk_PhysObject_OverlapTable)) return 0;
    if (g_pair.overlapFound) {
      for (xkDynObject* b : {body, other}) {
        // The second flag is made to match XK_PHYS_UNRESOLVED, which an overlap routine may just
        // have set.
        b->physicsFlags = (b->physicsFlags & ~XK_PHYS_UNRESOLVED_NOW) |
                          ((b->physicsFlags & XK_PHYS_UNRESOLVED) ? XK_PHYS_UNRESOLVED_NOW : 0u);
      }
      if (g_pair.contactCount == 0) return 0;
      if (body->parent && body->parent == other->parent) return 0;
      if (xk_PhysObject_IsImmovable(*body) && xk_PhysObject_IsImmovable(*other)) return 0;
      if (body->parent && other->parent && JointHeld(*body) && JointHeld(*other)) return 0;
      return g_pair.contactCount;
    }
  }
  // Drops whatever the overlap pass counted, so the sweep writes from the start of the pair's
  // rows.
  g_pair.contactCount = 0;
  if (!RunTable(xk_PhysObject_SweepTable)) return 0;
  int count = g_pair.contactCount;
  if (count == 0 || (xk_PhysObject_IsImmovable(*body) && xk_PhysObject_IsImmovable(*other))) return 0;
  count = NormalFilter(g_pair.contacts, count);
  // Applies when a body and its parent both have the other body as their touching body. Both
  // filters can run in turn, the second on what the first kept.
  if (body->step.touchingBody == other && body->parent && body->parent->step.touchingBody == other)
    count = xk_PhysObject_ParentContactFilter(body, g_pair.contacts, count);
  if (other->step.touchingBody == body && other->parent && other->parent->step.touchingBody == body)
    return xk_PhysObject_ParentContactFilter(other, g_pair.contacts, count);
  return count;
}

}  // namespace XK
