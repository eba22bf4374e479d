/*
 * Ends a step: each active body's working pose is committed, and the body is tested for having
 * come to rest. Commit walks a hierarchy from its root down and leaves the result in
 * step.restState, which xk_PhysCore_FreezeRestingIslands reads, so the commit has to run first. An
 * island is frozen as a whole, when each member of its ring carries the tree bit. Waking is the
 * way back: it clears the rest fields of a whole hierarchy and spreads to resting bodies whose
 * swept boxes touch it. The wake depth and queue are file-wide state that keeps a wake raised
 * during another from nesting.
 */
#include <vector>

#include "engine/maths/collision/form.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/attributes/behaviours.h"
#include "engine/physics/dynamics/attributes/deferred_links.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/dynamics/solver/phys_articulation.h"
#include "engine/physics/dynamics/step/phys_motion_local.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/step/phys_step.h"
#include "engine/physics/dynamics/joints/springs.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

constexpr uint8_t kContactWorld = 0x1;
constexpr uint8_t kOwnRest = 1;
// Bits of step.restState: kOwnRest says the body passed its own test, kTreeRest is the bit that
// callers of Commit and the island freeze look at.
constexpr uint8_t kTreeRest = 2;
// Squared, so a corner may move at up to 0.5.
constexpr float kCornerSpeedSq = 0.25f;

int g_wakeDepth = 0;
std::vector<xkDynObject*> g_wakeQueue;

bool IsLockedBothWays(const xkDynObject* body) {
  const uint32_t both = XK_PHYS_ROTATION_LOCKED | XK_PHYS_TRANSLATION_LOCKED;
  return (body->physicsFlags & both) == both;
}

// Each corner's velocity is the linear velocity in body axes plus spin cross arm, so a slowly
// drifting body that is still tipping over fails. Without a shape, or with an inverted box, there
// are no corners to test and the body passes.
bool CornersSlow(const xkDynObject* body) {
  if ((body->physicsFlags & XK_PHYS_NO_CORNER_TEST) || !body->shape) return true;
  const xkBox& box = body->shape->bounds;
  if (box.min.x > box.max.x) return true;
  for (int i = 0; i < 8; ++i) {
    xkV3 r, spin, v;
    xk_V3_SubtractInto(&r, xk_Box_Corner(box, i), body->centreOfMass);
    xk_V3_Cross(&spin, body->angularVelocity, r);
    xk_V3_AddInto(&v, body->step.bodyLinearVelocity, spin);
    if (xk_V3_LengthSquared(v) > kCornerSpeedSq) return false;
  }
  return true;
}

void KeepSpeeds(xkDynObject* body, float m, float l) {
  // With this flag zeros are stored, so the next tick's check of the previous spin passes for such
  // a body.
  const bool history = (body->mechanicsFlags & XK_MECH_NET_HISTORY) != 0;
  body->step.lastLinearSpeedSq = history ? 0.0f : m;
  body->step.lastAngularSpeedSq = history ? 0.0f : l;
}

// The forces' pull, taken back by the contacts, with no corner moving fast.
bool ContactsHold(const xkDynObject* body) {
  const xkV3& g = body->linearVelocityChange;
  const float w = xk_V3_Length(g);
  xkV3 n = {};
  if (w > 0.0f) xk_V3_ScaleInto(&n, g, 1.0f / w);
  // Speeds are measured against the pull. With a pull of 0.2, a start velocity of 0.2 along it and
  // an end velocity of 0, f is 0 and f0 is -0.2; the difference 0.2 reaches 0.9 * 0.2 = 0.18, so
  // the contacts hold. With no pull n stays zero and these three comparisons pass.
  const float f = -xk_V3_Dot(body->linearVelocity, n);
  const float f0 = -xk_V3_Dot(body->stepStartLinearVelocity, n);
  return f < 0.3f && f > -0.3f && f - f0 >= 0.9f * w && CornersSlow(body) && !body->step.frozenAtStart;
}

bool SpinDriven(const xkDynObject* body) {
  const xkV3& spinChange = body->angularVelocityChange;
  const float gLength = xk_V3_Length(spinChange);
  // The spin along the direction of the change must exceed 0.005; the length floor keeps a
  // negligible change from counting as a drive.
  return gLength >= 0.0001f && xk_V3_Dot(spinChange, body->angularVelocity) > 0.005f * gLength &&
         !(body->physicsFlags & XK_PHYS_NOT_ROTATING);
}

// Starts or restarts the settle count of a body touching the world; false when it needs none.
bool StartSettling(xkDynObject* body) {
  xkDynStepFields& s = body->step;
  const bool restart = s.settleCounter == 0 || s.contactBits != s.settleContactBits || s.settleCounter == 5;
  if (!restart || !(s.contactBits & kContactWorld) || (body->physicsFlags2 & 0x4) ||
      (body->mechanicsFlags & XK_MECH_NET_HISTORY))
    return false;
  // The count goes 0, 5, 4, and both steps refuse rest. With unchanged contacts a body therefore
  // rests at the earliest on the third tick that passes the tests, when the counter stands at 4
  // and no restart is due.
  s.settleCounter = s.settleCounter == 0 ? 5 : 4;
  s.settleContactBits = s.contactBits;
  return true;
}

// The rest test of an unfrozen body: 1 at rest, 0 not.
uint8_t TestRest(xkDynObject* body) {
  xkDynStepFields& s = body->step;
  // A body alone in its ring starts afresh; in a larger ring the earlier rest state survives and
  // relaxes the tests below.
  if (body->islandRing == body) s.restState = 0;
  const float l = xk_V3_LengthSquared(body->angularVelocity);
  float m = xk_V3_LengthSquared(body->linearVelocity);
  if (s.contactBits == 0 && s.restState) m = 0.0f;
  // A body pushed out of another this tick may still be inside it, however slowly it moves.
  const bool pushed = xk_V3_LengthSquared(s.pushLinear) > 0.0f || xk_V3_LengthSquared(s.pushSpin) > 0.0f;
  // The limits are squared: 0.5 for linear speed and about 0.07 for spin. The previous tick's spin
  // must be read here, before KeepSpeeds overwrites it.
  bool rest = m < 0.25f && l < 0.005f && s.lastAngularSpeedSq < 0.005f && !pushed;
  KeepSpeeds(body, m, l);
  const bool restingInHierarchy = s.restState && (body->parent || body->firstChild);
  if (rest && !restingInHierarchy) rest = ContactsHold(body);
  if (rest && SpinDriven(body)) return 0;
  if (rest && StartSettling(body)) return 0;
  if (rest && !xk_Joint_FindBent(body->lump)) {
    // A lone body is stilled at once, though atRest is left to the island freeze. Members of a
    // hierarchy keep their velocities until FreezeTree.
    if (!body->parent && !body->firstChild) {
      xk_DynObject_ClearVelocities(body);
      body->previousAngularVelocity = {};
    }
    return kOwnRest;
  }
  // A failed tick uses up one count, so a brief disturbance does not restart settling; changed
  // contacts do.
  if (s.settleCounter > 0) --s.settleCounter;
  if (s.contactBits != s.settleContactBits) s.settleCounter = 0;
  return 0;
}

// A body whose contacts took back about what the forces gave it over the tick has stopped bouncing.
void ForgetBounces(xkDynObject* body) {
  // With a pull of 0.2, a velocity going from 0.2 to 0 along it gives a sum of 0, below 0.1, and
  // the records are cleared. An unchanged velocity gives 0.2 and keeps them.
  xkV3 change;
  xk_V3_SubtractInto(&change, body->linearVelocity, body->stepStartLinearVelocity);
  xk_V3_Add(&change, body->linearVelocityChange);
  if (xk_V3_Length(change) < 0.5f * xk_V3_Length(body->linearVelocityChange)) body->step.bounceRecords = 0;
}

// Commits one body and its children; returns the combined rest state.
uint8_t Commit(xkDynObject* body) {
  ForgetBounces(body);
  // Outside placement lasts for one step: the mode is cleared here and must be set again for the
  // next.
  if (body->externalMode != 0) {
    body->atRest = (body->physicsFlags & XK_PHYS_START_FROZEN) ? 1 : 0;
    body->externalMode = 0;
  }
  // The flag for this step is copied to the lasting one, because PrepareBody clears it when the
  // next step starts.
  body->physicsFlags = (body->physicsFlags & ~XK_PHYS_UNRESOLVED) |
                       ((body->physicsFlags & XK_PHYS_UNRESOLVED_NOW) ? XK_PHYS_UNRESOLVED : 0);
  body->step.block = nullptr;
  body->step.pairBlock = nullptr;
  // Setting atRest before the branch below means the working pose is dropped and the body stays at
  // its committed pose.
  if (body->physicsFlags & XK_PHYS_FREEZE_NOW) {
    body->atRest = 1;
    xk_DynObject_ClearVelocities(body);
  }
  uint8_t own;
  if (body->atRest) {
    own = kTreeRest;
  } else {
    xk_DynObject_WriteAttrsInPlace(body, 1u << XK_LUMP_ATTR_LINEAR_VELOCITY | 1u << XK_LUMP_ATTR_ANGULAR_VELOCITY);
    own = (body->physicsFlags & XK_PHYS_NEVER_REST) ? 0 : TestRest(body);
    // The committed pose is written first, since the local matrix is then taken from it.
    xk_DynObject_WriteAttr(body, XK_LUMP_ATTR_DYNAMICS_MATRIX, &body->step.workingMatrix);
    if (body->lumpMatrix) xk_DynObject_WriteAttr(body, XK_LUMP_ATTR_LOCAL_MATRIX, &body->dynamicsMatrix);
    if (body->lump) body->lump->flags |= XK_LUMP_FLAG_MOVED;
  }
  xk_M34_TransformPoint(&body->step.worldCentreOfMass, body->centreOfMass, body->dynamicsMatrix);
  bool childrenRest = true;
  for (xkDynObject* child = body->firstChild; child; child = child->next) {
    // Commit stands first in the test so that a child is committed even after a sibling was found
    // moving.
    if (!(Commit(child) & kTreeRest)) childrenRest = false;
  }
  if (own == 0) body->step.restState = 0;
  else if (!body->firstChild) body->step.restState = own * 3;
  else body->step.restState = own + (childrenRest ? kTreeRest : 0);
  return body->step.restState;
}

void FreezeTree(xkDynObject* body) {
  xk_Dyn_PollLumpLinks(body->lump, XK_TRIGGER_FREEZE);
  body->atRest = 1;
  xk_DynObject_ClearVelocities(body);
  body->step.restState = 0;
  for (xkDynObject* child = body->firstChild; child; child = child->next) FreezeTree(child);
}

bool BoxesTouch(const xkBox& woken, const xkBox& other) {
  // Touching faces count, and y has a margin on one side: over a woken top at 1.0, a box starting
  // at 1.005 still touches, so a body resting on it with a small gap wakes too.
  return other.min.x <= woken.max.x && other.max.x >= woken.min.x && other.min.z <= woken.max.z &&
         other.max.z >= woken.min.z && other.min.y <= woken.max.y + 0.01f && other.max.y >= woken.min.y;
}

void WakeOne(xkDynObject* body) {
  xk_Dyn_PollLumpLinks(body->lump, XK_TRIGGER_WAKE);
  body->atRest = 0;
  body->step.restState = 0;
  // A woken body has to go through the whole settle count again before it can rest on the world.
  body->step.settleCounter = 0;
  if (body->faceCache && !(body->physicsFlags & XK_PHYS_SHARE_PARENT_CACHE) && !xk_PhysCore_HeldByWorldJoint(*body) &&
      !IsLockedBothWays(body)) {
    body->step.workingMatrix = body->dynamicsMatrix;
    xk_PhysCore_RefreshFaceCache(body);
  }
  for (xkDynObject* child = body->firstChild; child; child = child->next) WakeOne(child);
  // Woken during a step, a hierarchy without a block has its joints solved for the passes.
  if (xk_PhysCore_IsStepping() && !body->parent && !body->step.block) xk_PhysCore_SolveArticulation(body, 0.0f);
}

// True when the box touches the woken body's swept box or that of one of its children.
bool TouchesWoken(const xkDynObject* woken, const xkBox& box) {
  if (BoxesTouch(woken->step.sweptBox, box)) return true;
  for (const xkDynObject* child = woken->firstChild; child; child = child->next) {
    if (BoxesTouch(child->step.sweptBox, box)) return true;
  }
  return false;
}

void WakeTouching(xkDynObject* list, const xkDynObject* woken) {
  for (xkDynObject* other = list; other; other = other->next) {
    if (other->atRest && other->externalMode == 0 && !IsLockedBothWays(other) && TouchesWoken(woken, other->step.sweptBox)) {
      // This call searches the list again around the newly woken body, so waking runs through a
      // pile. It ends because woken bodies no longer pass the atRest test.
      xk_PhysCore_Wake(other);
    }
    if (other->firstChild) WakeTouching(other->firstChild, woken);
  }
}

}  // namespace

bool xk_PhysCore_CommitAndTestRest(xkDynWorld* world) {
  bool all = true;
  for (xkDynObject* body = world->firstActive; body; body = body->next) {
    // The loop does not stop at the first moving body, as the rest still have to be committed. An
    // empty list returns true.
    if (!(Commit(body) & kTreeRest)) all = false;
  }
  return all;
}

void xk_PhysCore_FreezeIsland(xkDynObject* body) {
  xk_DynObject_EachInIsland(body, [](xkDynObject* member) {
    if (!member->atRest) FreezeTree(member);
    // The time is stamped on members that were already at rest as well.
    member->restTime = xk_Mechanics_ClockMs();
  });
}

void xk_PhysCore_FreezeRestingIslands(xkDynWorld* world) {
  for (xkDynObject* body = world->firstActive; body; body = body->next) {
    // Members of an island frozen earlier in this loop are skipped here by their atRest.
    if (body->atRest || !(body->step.restState & kTreeRest)) continue;
    bool all = true;
    for (xkDynObject* m = body->islandRing; m != body; m = m->islandRing) {
      if (!(m->step.restState & kTreeRest)) all = false;
    }
    if (all) xk_PhysCore_FreezeIsland(body);
  }
}

void xk_PhysCore_Wake(xkDynObject* body) {
  if (!body->atRest || IsLockedBothWays(body)) return;
  while (xk_PhysCore_JoinedToParent(*body)) body = body->parent;
  // A wake raised from inside WakeOne is queued, once per body, instead of entering a hierarchy
  // that is half woken.
  if (g_wakeDepth > 0) {
    for (const xkDynObject* queued : g_wakeQueue) {
      if (queued == body) return;
    }
    g_wakeQueue.push_back(body);
    return;
  }
  ++g_wakeDepth;
  WakeOne(body);
  --g_wakeDepth;
  // Indexed, with the size read each time: the depth is zero again here, so a wake raised by a
  // queued body runs through this function directly and clears the queue.
  for (size_t i = 0; i < g_wakeQueue.size(); ++i) {
    xkDynObject* queued = g_wakeQueue[i];
    if (queued->lump && !xk_PhysCore_HeldByWorldJoint(*queued) && !IsLockedBothWays(queued)) WakeOne(queued);
  }
  g_wakeQueue.clear();
  // Only a simulated body has been swept; a driven one has no swept box to touch others with.
  if (body->world && (body->mechanicsFlags & XK_MECH_SIMULATED)) WakeTouching(body->world->firstActive, body);
}

bool xk_PhysCore_IsWaking() { return g_wakeDepth > 0; }

void xk_PhysCore_Touch(xkDynObject* body) { xk_PhysSolver_TouchChain(body); }

}  // namespace XK
