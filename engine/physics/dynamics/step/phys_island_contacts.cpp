#include "engine/physics/dynamics/step/phys_island_contacts.h"

#include <algorithm>

#include "engine/maths/box.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/dynamics/collision/object_coll.h"
#include "engine/physics/dynamics/joints/joint_limits.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/step/phys_contact_pass.h"
#include "engine/physics/dynamics/collision/phys_contacts.h"
#include "engine/physics/dynamics/solver/phys_force.h"
#include "engine/physics/dynamics/step/phys_motion_local.h"
#include "engine/physics/dynamics/step/phys_pass_checks.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/dynamics/collision/world_coll.h"

namespace XK {

namespace {

constexpr int kRows = XK_ROW_BUFFER_ROWS;
constexpr int kCandidates = 256;

// ---- World contacts ----

// The face cache the body collides with, or null when it sweeps nothing.
xkDynFaceCache* SweptCache(xkDynObject* body) {
  const uint32_t flags = body->physicsFlags;
  if ((flags & XK_PHYS_EXTERNAL_NO_WORLD) && body->externalMode != 0) return nullptr;
  if (xk_PhysCore_HeldByWorldJoint(*body)) return nullptr;
  if ((flags & XK_PHYS_SHARE_PARENT_CACHE) && body->parent) {
    xkDynFaceCache* cache = body->parent->faceCache;
    return cache && cache->list && !(flags & XK_PHYS_PARAM0) ? cache : nullptr;
  }
  xkDynFaceCache* cache = body->faceCache;
  const uint32_t locked = XK_PHYS_ROTATION_LOCKED | XK_PHYS_TRANSLATION_LOCKED;
  if (!cache || !cache->list || (flags & locked) == locked) return nullptr;
  xk_PhysCore_RefreshFaceCache(body);
  return cache;
}

// A descendant standing wholly above a level under which every cached face lies meets none of
// them: the level the last level pre-pass found.
bool AboveLevel(const xkDynObject& body) {
  const xkWorldCollision& s = xk_PhysWorld_State();
  return s.level != 0.0f && s.allBelowLevel && s.level <= body.step.hierarchyBox.min.y;
}

int WorldContacts(xkConstraintRow* rows, int count, xkDynObject* body) {
  const uint32_t skip = XK_PHYS_SKIP_WORLD | XK_PHYS_NO_COLLISION;
  if (!(body->physicsFlags & skip)) {
    if (SweptCache(body)) {
      const int added = xk_PhysWorld_Collide(count, body, rows);
      count += added;
      if (added > 0 && body->externalMode == 2) xk_PhysCore_PairCallback(body, nullptr);
      if (added > 0) xk_PhysCore_NumberIsland(xk_PhysSolver_TopParent(body));
    }
  }
  if (!(body->physicsFlags & XK_PHYS_SKIP_WORLD) && body->extraContactsCallback && count <= XK_CONTACT_ROWS_LIMIT) {
    const int written = body->extraContactsCallback(body->lump, rows + count);
    count += std::clamp(written, 0, kRows - count);
  }
  for (xkDynObject* child = body->firstChild; child; child = child->next) {
    if (!AboveLevel(*child)) count = WorldContacts(rows, count, child);
  }
  return count;
}

// ---- Candidates ----

// Each entry is followed by the entries gathered under it (its children met, recursively), up
// to end[entry].
struct Candidates {
  xkDynObject* list[kCandidates];
  int end[kCandidates];
  int count = 0;
  void Add(xkDynObject* body) {
    if (count == kCandidates) return;
    list[count] = body;
    end[count] = count + 1;
    ++count;
  }
};

// A body moved since the other was last searched, and the other since it was.
bool MovedSinceSearched(const xkDynObject& o, const xkDynObject& p) {
  return p.step.touchedStamp >= o.step.searchedStamp && o.step.touchedStamp >= p.step.searchedStamp;
}

// Adds the body, then, recursively, its children whose hierarchy boxes overlap O's.
void AddWithChildren(Candidates* out, xkDynObject* body, const xkDynObject& o) {
  const int at = out->count;
  out->Add(body);
  for (xkDynObject* child = body->firstChild; child; child = child->next) {
    if (xk_Box_Overlaps(child->step.hierarchyBox, o.step.hierarchyBox)) AddWithChildren(out, child, o);
  }
  if (at < out->count) out->end[at] = out->count;
}

// Gathers the children under the entry anew, in place of those gathered before (a callback
// may have changed them); the entries after them move up or down, the last ones dropped when
// the list is full.
void RegatherChildren(Candidates* c, int at, const xkDynObject& o) {
  Candidates fresh;
  AddWithChildren(&fresh, c->list[at], o);
  const int oldEnd = c->end[at];
  const int newEnd = std::min(at + fresh.count, kCandidates);
  const int count = std::min(c->count + newEnd - oldEnd, kCandidates);
  const int moved = count - newEnd;
  if (newEnd > oldEnd) {
    std::copy_backward(c->list + oldEnd, c->list + oldEnd + moved, c->list + count);
    std::copy_backward(c->end + oldEnd, c->end + oldEnd + moved, c->end + count);
  } else if (newEnd < oldEnd) {
    std::copy(c->list + oldEnd, c->list + oldEnd + moved, c->list + newEnd);
    std::copy(c->end + oldEnd, c->end + oldEnd + moved, c->end + newEnd);
  }
  const auto shift = [&](int end) { return std::min(end + newEnd - oldEnd, count); };
  for (int i = 0; i < at; ++i) {
    if (c->end[i] > at) c->end[i] = shift(c->end[i]);
  }
  for (int i = newEnd; i < count; ++i) c->end[i] = shift(c->end[i]);
  for (int i = 0; i < newEnd - at; ++i) {
    c->list[at + i] = fresh.list[i];
    c->end[at + i] = std::min(at + fresh.end[i], kCandidates);
  }
  c->count = count;
}

void Consider(Candidates* out, xkDynObject* p, const xkDynObject& o) {
  if (p != &o && MovedSinceSearched(o, *p) && xk_Box_Overlaps(p->step.hierarchyBox, o.step.hierarchyBox)) {
    AddWithChildren(out, p, o);
  }
}

// The world's boundless roots on one side of the root (before it in the list, or after it) that
// lie beyond the walk's reach on that side, considered nearest first, as a walk over the whole
// list would meet them: after every body the walk passed.
void ConsiderBeyondReach(Candidates* out, const xkDynWorld& world, const xkDynObject* root, const xkDynObject& o,
                         bool before, float reach) {
  xkDynObject* beyond[XK_BOUNDLESS_ROOTS];
  int count = 0;
  for (int i = 0; i < world.boundlessCount; ++i) {
    xkDynObject* w = world.boundless[i];
    if (w == root || xk_PhysCore_ListedBefore(w, root) != before) continue;
    const float x = w->dynamicsMatrix.t.x;
    if (!(before ? x < reach : x > reach)) continue;
    // Kept nearest the root first.
    int at = count++;
    for (; at > 0 && (before ? xk_PhysCore_ListedBefore(beyond[at - 1], w) : xk_PhysCore_ListedBefore(w, beyond[at - 1])); --at) {
      beyond[at] = beyond[at - 1];
    }
    beyond[at] = w;
  }
  for (int i = 0; i < count; ++i) Consider(out, beyond[i], o);
}

// Sweep and prune along X from O's root over the world list. The list holds top-level bodies
// only and the walk passes over O's root, so a candidate is another hierarchy's body, never O
// nor a part of its own hierarchy (those meet O through the hierarchy contacts). Boundless roots
// (a ground standing for the world) are kept out of the extents, or every walk would cover the
// whole list; a walk meets them in place when they lie within its reach, the others are met
// beyond it.
void FindCandidates(Candidates* out, xkDynWorld* world, xkDynObject* o) {
  xkDynObject* root = xk_PhysSolver_TopParent(o);
  const float back = o->step.hierarchyBox.min.x - xk_PhysCore_LargestExtent();
  const float ahead = o->step.hierarchyBox.max.x - xk_PhysCore_SmallestExtent();
  for (xkDynObject* p = xk_PhysCore_PreviousInList(world, root); p && back <= p->dynamicsMatrix.t.x;
       p = xk_PhysCore_PreviousInList(world, p)) {
    Consider(out, p, *o);
  }
  ConsiderBeyondReach(out, *world, root, *o, true, back);
  for (xkDynObject* p = root->next; p && ahead >= p->dynamicsMatrix.t.x; p = p->next) Consider(out, p, *o);
  ConsiderBeyondReach(out, *world, root, *o, false, ahead);
}

// ---- Object contacts ----

void Wake(xkDynObject* body) {
  if (body->atRest) xk_PhysCore_Wake(body);
}

int Proximity(xkDynObject* o, const Candidates& candidates, xkConstraintRow* rows, int count) {
  xkV3 centreO;
  xk_M34_TransformPoint(&centreO, o->centreOfMass, o->dynamicsMatrix);
  for (int i = 0; i < candidates.count && count < kRows; ++i) {
    xkDynObject* p = candidates.list[i];
    if (p->parent || p->proximityRadius <= 0.0f) continue;
    const float reach = o->proximityRadius + p->proximityRadius;
    const float distance = xk_V3_Distance(o->step.worldCentreOfMass, p->step.worldCentreOfMass);
    xkV3 centreP, line, closing;
    xk_M34_TransformPoint(&centreP, p->centreOfMass, p->dynamicsMatrix);
    xk_V3_SubtractInto(&line, centreO, centreP);  // from P towards O: closing counts positive
    const float length = xk_V3_Length(line);
    if (distance >= reach || length <= 0.0f) continue;
    xk_V3_Scale(&line, 1.0f / length);
    xk_V3_SubtractInto(&closing, p->linearVelocity, o->linearVelocity);
    const float speed = xk_V3_Dot(closing, line);
    if (speed <= XK_PROXIMITY_CLOSING) continue;
    xkConstraintRow& row = rows[count++];
    row = {};
    row.fraction = XK_FRACTION_AT_END;
    row.bodyA = o;
    row.bodyB = p;
    row.kind = 5;
    // Its target is the speed at which the two close: the solve stops the approach.
    row.depth = XK_CONTACT_SLOP + speed * XK_PHYS_TICK;
    xkV3 towardsO;
    xk_V3_NegateInto(&towardsO, line);
    xk_PhysContact_FillSide(o, o->step.worldCentreOfMass, line, &row.armA, &row.directionA, &row.responseA);
    xk_PhysContact_FillSide(p, p->step.worldCentreOfMass, towardsO, &row.armB, &row.directionB, &row.responseB);
    if (o->externalMode == 2) xk_PhysCore_PairCallback(o, p);
    if (p->externalMode == 2) xk_PhysCore_PairCallback(p, o);
    Wake(p);
    xk_PhysCore_MergeIslands(o, p);
    o->step.contactBits |= XK_CONTACT_PROXIMITY;
    p->step.contactBits |= XK_CONTACT_PROXIMITY;
  }
  return count;
}

// A swept contact keeps its normal (from body B towards body A) in each body's frame at its
// start pose; the solve takes it at the end pose on the solver's sides (body B's direction
// pointing from A towards B), with the responses.
void SweptToSolverSides(xkConstraintRow* row) {
  const auto side = [](xkDynObject& body, const xkV3& arm, xkV3* direction, xkV3* response, float sign) {
    xkV3 world;
    xk_M34_RotateVector(&world, *direction, body.dynamicsMatrix);
    xk_V3_Scale(&world, sign);
    xk_M34_InverseRotateVector(direction, world, body.step.workingMatrix);
    xk_PhysSolver_RowResponse(body, arm, *direction, response);
  };
  side(*row->bodyA, row->armA, &row->directionA, &row->responseA, 1.0f);
  side(*row->bodyB, row->armB, &row->directionB, &row->responseB, -1.0f);
}

// Half the thinnest extent of a body's shape.
float ThinnestHalf(const xkDynObject& body) {
  const xkBox& box = body.shape->bounds;
  return 0.5f * std::min({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
}

// How far the body's centre of mass moves within the tick, to its end-of-tick pose.
xkV3 MovedInTick(const xkDynObject& body) {
  xkV3 start, moved;
  xk_M34_TransformPoint(&start, body.centreOfMass, body.dynamicsMatrix);
  xk_V3_SubtractInto(&moved, body.step.worldCentreOfMass, start);
  return moved;
}

// True when one body moves past the other by more than half the thinner one's thinnest extent
// within the tick: far enough to pass through it between two end-of-tick poses.
bool MayPassThrough(const xkDynObject& o, const xkDynObject& p) {
  if (!o.shape || !p.shape) return false;
  xkV3 moved = MovedInTick(o);
  xk_V3_Subtract(&moved, MovedInTick(p));
  const float reach = std::min(ThinnestHalf(o), ThinnestHalf(p));
  return xk_V3_LengthSquared(moved) > reach * reach;
}

// True when a contact found at the end poses would push its body A on the way it moved against
// body B within the tick: A went in from the other side, and its way out is through.
bool OutThroughFarSide(const xkConstraintRow& row) {
  xkV3 normal, moved = MovedInTick(*row.bodyA);
  xk_M34_RotateVector(&normal, row.directionA, row.bodyA->step.workingMatrix);
  if (row.bodyB) xk_V3_Subtract(&moved, MovedInTick(*row.bodyB));
  return xk_V3_Dot(normal, moved) > 0.0f;
}

// True when one of the rows [from, to) was met within the tick (not only where the tick ends).
bool MetWithinTick(const xkConstraintRow* rows, int from, int to) {
  for (int i = from; i < to; ++i) {
    if (rows[i].fraction <= 1.0f) return true;
  }
  return false;
}

// The contacts of two bodies at their end-of-tick poses or, when one may have passed through the
// other, where their paths meet within the tick (time of impact): when they do not touch at
// their end poses, or touch there only where the way out is through the far side. Not swept
// against a body that stands for the world, whose half-space has no sweep. Found at the end
// poses alone, a small body moving faster than its size a tick passed through a thin one: a
// 5 cm box ending the tick beyond a 10 cm plate touched nothing, and one ending it inside,
// nearer the far side, left through it (at 3 to 9 m/s). The sweep is kept to such pairs: bodies
// that move slower than that or meet head on are met at their end poses: sweeping every near
// pair of a settling pile cost 8 times the step, and sweeping every fast pair before looking at
// its end poses cost a pile of 100 boxes 8 % more.
int PairContacts(xkDynObject* o, xkDynObject* p, xkConstraintRow* rows, int count) {
  const int added = xk_PhysContact_Pair(o, p, rows, count);
  if (xk_PhysContact_IsWorld(*o) || xk_PhysContact_IsWorld(*p) || !MayPassThrough(*o, *p)) return added;
  bool through = added == count;
  for (int i = count; i < added && !through; ++i) through = OutThroughFarSide(rows[i]);
  if (!through) return added;
  const int swept = xk_PhysObject_CollidePair(o, p, rows, count);
  if (added > count && !MetWithinTick(rows, count, count + swept)) return xk_PhysContact_Pair(o, p, rows, count);
  for (int i = count; i < count + swept; ++i) SweptToSolverSides(&rows[i]);
  return count + swept;
}

// A frozen partner's own say before it is woken: 1 go on, 0 skip, XK_PAIR_RETRY test again.
int FrozenPartnerAnswer(xkDynObject* p, xkDynObject* o) {
  if (!p->atRest || !p->pairCallback) return 1;
  const int answer = p->pairCallback(p->lump, o->lump);
  if (answer == XK_PAIR_RETRY) return XK_PAIR_RETRY;
  return answer == XK_PAIR_SKIP ? 0 : 1;
}

// The contacts of O against candidate P, after the pair callbacks; the pair's bodies join one
// island (not a body immovable for contacts, nor one that stands for the world). A frozen P
// asking for the pair again has its children gathered anew first.
int Pair(xkDynObject* o, Candidates* candidates, int at, xkConstraintRow* rows, int count) {
  xkDynObject* p = candidates->list[at];
  int added = count;
  int answer = XK_PAIR_RETRY;
  for (int tries = 0; tries < XK_PHYS_PASS_LIMIT && answer == XK_PAIR_RETRY; ++tries) {
    added = PairContacts(o, p, rows, count);
    if (added == count) return count;
    answer = xk_PhysCore_PairCallbacks(o, p);
    if (answer == 1 && !(p->physicsFlags & XK_PHYS_IMMOVABLE)) {
      answer = FrozenPartnerAnswer(p, o);
      if (answer == XK_PAIR_RETRY) RegatherChildren(candidates, at, *o);
    }
  }
  if (answer != 1) return count;
  xkPassState& state = xk_PhysCore_PassState();
  // O counts as well as P: rows of an island resolved from an immovable body must push the
  // other body alone, or a contact would move the body it is not to move.
  if ((o->physicsFlags | p->physicsFlags) & XK_PHYS_IMMOVABLE) state.immovable = true;
  if (!(p->physicsFlags & XK_PHYS_IMMOVABLE) && !xk_PhysContact_IsWorld(*p)) {
    Wake(p);
    xk_PhysCore_MergeIslands(o, p);
  }
  state.energyReference = 0.0f;
  return added;
}

int Pairs(xkDynObject* o, Candidates& candidates, xkConstraintRow* rows, int count) {
  for (int i = 0; i < candidates.count; ++i) {
    xkDynObject* p = candidates.list[i];
    if (p == o || xk_PhysCore_PairFiltered(*o, *p) || !xk_Box_Overlaps(o->step.sweptBox, p->step.sweptBox)) continue;
    count = Pair(o, &candidates, i, rows, count);
  }
  for (xkDynObject* child = o->firstChild; child; child = child->next) {
    if (!child->parentJoint) continue;
    Candidates near;
    for (int i = 0; i < candidates.count; ++i) {
      if (xk_Box_Overlaps(candidates.list[i]->step.sweptBox, child->step.hierarchyBox)) near.Add(candidates.list[i]);
    }
    count = Pairs(child, near, rows, count);
  }
  return count;
}

int ObjectContacts(xkDynObject* o, xkDynWorld* world, xkConstraintRow* rows, int count) {
  if (count >= XK_CONTACT_ROWS_LIMIT) return count;
  Candidates candidates;
  FindCandidates(&candidates, world, o);
  if (o->proximityRadius > 0.0f) {
    const int before = count;
    count = Proximity(o, candidates, rows, count);
    if (count > before) return count;
  }
  const int pass = xk_PhysCore_PassNumber();
  if (o->step.touchedStamp < pass) o->step.searchedStamp = static_cast<int16_t>(pass);
  if (!(o->physicsFlags & XK_PHYS_NO_OBJECT_SEARCH)) {
    const int before = count;
    count = xk_PhysCore_HierarchyContacts(o, rows, count);
    if (count > before && o->externalMode == 2) xk_PhysCore_PairCallback(o, nullptr);
  }
  return Pairs(o, candidates, rows, count);
}

// The island's joint-limit contacts, turned to the solver's sides; their partners join it.
int LimitContacts(xkDynObject* ring, xkConstraintRow* rows, int count) {
  const int first = count;
  count = xk_PhysForce_GroupLimitContacts(count, rows, ring);
  for (int i = first; i < count; ++i) {
    xk_PhysForce_LimitToSolverSides(&rows[i]);
    xk_PhysCore_MergeIslands(ring, rows[i].bodyA);
    if (!rows[i].bodyB) continue;
    Wake(rows[i].bodyB);
    xk_PhysCore_MergeIslands(rows[i].bodyA, rows[i].bodyB);
  }
  return count;
}

// A body joined to the other through its second joint meets it at the joint, never by contact,
// as a child never meets its parent: their shapes touch where the joint holds them, and contacts
// there fought the joint (a joined chain of colliding links reached non-finite poses).
bool JoinedTo(const xkDynObject& a, const xkDynObject& b) {
  const xkDynJoint* joint = a.secondJoint;
  return joint && a.secondPartner && a.secondPartner == b.lump && (joint->translationalKind | joint->rotationalKind) != 0;
}

}  // namespace

bool xk_PhysCore_PairFiltered(const xkDynObject& a, const xkDynObject& b) {
  return (b.collisionMaskComplement & a.collisionGroup) || (a.collisionMaskComplement & b.collisionGroup) ||
         ((a.physicsFlags | b.physicsFlags) & XK_PHYS_NO_COLLISION) || JoinedTo(a, b) || JoinedTo(b, a);
}

int xk_PhysCore_DetectIsland(xkConstraintRow* buffer, xkDynWorld* world, xkDynObject* body) {
  int count = 0;
  xkDynObject* q = body;
  do {
    xkDynObject* next = q->islandRing;
    xk_PhysWorld_MarkFacesBelowLevel(q, q->levelHeight, q->step.hierarchyBox);
    if (q->step.touchedStamp >= q->step.searchedStamp) count = WorldContacts(buffer, count, q);
    count = ObjectContacts(q, world, buffer, count);
    // Bodies the object contacts merged in follow Q in the ring: their world contacts now.
    for (xkDynObject* merged = q->islandRing; merged != next; merged = merged->islandRing) {
      count = WorldContacts(buffer, count, merged);
    }
    q = next;
  } while (q != body);
  return LimitContacts(body, buffer, count);
}

}  // namespace XK
