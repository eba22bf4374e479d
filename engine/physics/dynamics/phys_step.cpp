/*
 * Runs one tick of physics for a world: bodies are prepared, sorted, limited in spin, resolved
 * against contacts, given friction, then committed and tested for rest. The committed pose stays
 * the start of the tick while the working pose holds its predicted end, and the swept box covers
 * both. Each body in the active list holds the address of the pointer that leads to it, so the
 * head needs no special case.
 */
#include "engine/physics/dynamics/phys_step.h"

#include <algorithm>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/dyn_local.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/lump_attrs.h"
#include "engine/physics/dynamics/phys_contact_pass.h"
#include "engine/physics/dynamics/phys_friction.h"
#include "engine/physics/dynamics/phys_restitution.h"
#include "engine/physics/phys_error.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

constexpr float kDegrees = 57.29578f;
constexpr float kSweptGrowth = 0.015f;
bool g_stepping = false;
xkPhysContactCallback g_contactCallback = nullptr;

// Orders by X, then Z, then Y of the committed translation.
bool Before(const xkDynObject* a, const xkDynObject* b) {
  const xkV3& p = a->dynamicsMatrix.t;
  const xkV3& q = b->dynamicsMatrix.t;
  if (p.x != q.x) return p.x < q.x;
  if (p.z != q.z) return p.z < q.z;
  return p.y < q.y;
}

void Unlink(xkDynObject* body) {
  *body->previous = body->next;
  if (body->next) body->next->previous = body->previous;
}

// Puts the body at the link itself, ahead of the body the link pointed to; a link holding null
// appends it at the end.
void InsertAfter(xkDynObject** link, xkDynObject* body) {
  body->next = *link;
  if (*link) (*link)->previous = &body->next;
  *link = body;
  body->previous = link;
}

}  // namespace

bool xk_PhysCore_IsStepping() { return g_stepping; }
void xk_PhysCore_SetContactCallback(xkPhysContactCallback callback) { g_contactCallback = callback; }
xkPhysContactCallback xk_PhysCore_ContactCallback() { return g_contactCallback; }

// Resets what one step keeps about a body, then predicts its pose. Parents come before children,
// because a child copies its parent's rest state.
void xk_PhysCore_PrepareBody(xkDynObject* body) {
  if (body->mass == 0.0f) xk_Phys_ReportError("", PHYS_ERR_NO_MASS);
  body->physicsFlags &= ~(XK_PHYS_UNRESOLVED_NOW | 0x8000u | XK_PHYS_NOT_ROTATING);
  body->step.inertiaScale = 1.0f;
  body->step.islandNumber = 0;
  body->step.contactBits = 0;
  body->step.stuckAgainstWorld = 0;
  body->step.touchingBody = nullptr;
  // A ring of one: the body is alone until islands are merged.
  body->islandRing = body;
  body->step.touchedStamp = body->step.searchedStamp = 0;
  if (body->physicsFlags & XK_PHYS_ROTATION_LOCKED) {
    // With zero inverse moments an impulse cannot turn the body, and clearing the attribute
    // removes the spin it already has.
    body->inverseMoments = {};
    const xkV3 zero = {};
    xk_DynObject_WriteAttr(body, XK_LUMP_ATTR_ANGULAR_VELOCITY, &zero);
  } else {
    body->inverseMoments = {1.0f / body->moments.x, 1.0f / body->moments.y, 1.0f / body->moments.z};
  }
  if (body->physicsFlags & XK_PHYS_TRANSLATION_LOCKED) {
    body->inverseMass = 0.0f;
    const xkV3 zero = {};
    xk_DynObject_WriteAttr(body, XK_LUMP_ATTR_LINEAR_VELOCITY, &zero);
  } else {
    body->inverseMass = 1.0f / body->mass;
  }
  if (body->parent) body->atRest = body->parent->atRest;
  body->step.frozenAtStart = body->atRest;
  xk_M34_InverseRotateVector(&body->step.bodyLinearVelocity, body->linearVelocity, body->dynamicsMatrix);
  xk_DynObject_WriteAttr(body, XK_LUMP_ATTR_STEP_START_LINEAR, &body->linearVelocity);
  body->stepStartAngularVelocity = body->angularVelocity;
  body->previousAngularVelocity = body->angularVelocity;
  body->step.workingMatrix = body->dynamicsMatrix;
  if (!body->atRest) {
    // Must come before the move, which starts from this matrix.
    xk_M34_OrthonormaliseInPlace(&body->dynamicsMatrix);
    xk_PhysCore_MoveBody(body, XK_PHYS_TICK);
  }
  // MoveBody has done this for moving bodies; resting ones skip it and need it here.
  xk_M34_TransformPoint(&body->step.worldCentreOfMass, body->centreOfMass, body->step.workingMatrix);
  xk_PhysCore_SweptBounds(body);
  for (xkDynObject* child = body->firstChild; child; child = child->next) xk_PhysCore_PrepareBody(child);
}

void xk_PhysCore_MoveBody(xkDynObject* body, float t) {
  xkM34& working = body->step.workingMatrix;
  working = body->dynamicsMatrix;
  xk_V3_AddScaled(&working.t, body->linearVelocity, t);
  const float length = xk_V3_Length(body->angularVelocity);
  const float angle = length * t;
  if (angle >= 0.0001f) {
    xkV3 axis;
    xk_V3_ScaleInto(&axis, body->angularVelocity, 1.0f / length);
    // Radians become degrees: 5 rad/s over 0.02 s is 0.1 rad, or about 5.73 degrees.
    xk_Dyn_TurnAboutCentre(*body, &working, axis, angle * kDegrees);
  }
  xk_M34_TransformPoint(&body->step.worldCentreOfMass, body->centreOfMass, working);
  xk_PhysCore_SweptBounds(body);
}

void xk_PhysCore_SweptBounds(xkDynObject* body) {
  xkBox& out = body->step.sweptBox;
  // An inverted box, so the first corner sets both ends; a body without bounds keeps it unless its
  // shape is unbounded.
  out = {{3.4e38f, 3.4e38f, 3.4e38f}, {-3.4e38f, -3.4e38f, -3.4e38f}};
  const xkBox* local = body->shape ? &body->shape->bounds : nullptr;
  if (!local || local->min.x > local->max.x) {
    if (body->shape && (body->shape->flags & XK_SHAPE_UNBOUNDED)) out = {{-3.4e38f, -3.4e38f, -3.4e38f}, {3.4e38f, 3.4e38f, 3.4e38f}};
    return;
  }
  for (const xkM34* m : {&body->dynamicsMatrix, &body->step.workingMatrix}) {
    for (int i = 0; i < 8; ++i) {
      xkV3 p;
      xk_M34_TransformPoint(&p, xk_Box_Corner(*local, i), *m);
      out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y), std::min(out.min.z, p.z)};
      out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y), std::max(out.max.z, p.z)};
    }
  }
  out.min = {out.min.x - kSweptGrowth, out.min.y - kSweptGrowth, out.min.z - kSweptGrowth};
  out.max = {out.max.x + kSweptGrowth, out.max.y + kSweptGrowth, out.max.z + kSweptGrowth};
}

// Insertion sort in place: the search starts at the head and puts each body ahead of the first one
// that does not sort before it, so bodies at equal positions swap. The next pointer is saved first
// because relinking changes it.
void xk_PhysCore_SortWorldList(xkDynWorld* world) {
  xkDynObject* body = world->firstActive ? world->firstActive->next : nullptr;
  while (body) {
    xkDynObject* next = body->next;
    xkDynObject** link = &world->firstActive;
    while (*link != body && Before(*link, body)) link = &(*link)->next;
    if (*link != body) {
      Unlink(body);
      InsertAfter(link, body);
    }
    body = next;
  }
}

// Brings a body into a step already running; outside one it does nothing, since Step prepares the
// list itself. The body must already be linked, as Unlink writes through its previous pointer.
void xk_PhysCore_AddBody(xkDynWorld* world, xkDynObject* body) {
  if (!g_stepping || body->parent) return;
  xk_PhysCore_PrepareBody(body);
  Unlink(body);
  xkDynObject** link = &world->firstActive;
  while (*link && Before(*link, body)) link = &(*link)->next;
  InsertAfter(link, body);
}

void xk_PhysCore_Step(xkDynWorld* world) {
  g_stepping = true;
  // Comes before the preparation, which records the velocities the step starts with.
  xk_PhysForce_ApplyBouncesAll(world->firstActive);
  for (xkDynObject* body = world->firstActive; body; body = body->next) xk_PhysCore_PrepareBody(body);
  xk_PhysCore_SortWorldList(world);
  // Needs the inverse moments set by the preparation.
  xk_PhysCore_LimitSpin(world);
  xk_PhysCore_UpdateFaceCaches(world);
  xk_PhysCore_ResolveContacts(world);
  xk_PhysForce_ApplyFrictionList();
  xk_PhysCore_CommitAndTestRest(world);
  xk_PhysCore_FreezeRestingIslands(world);
  g_stepping = false;
}

}  // namespace XK
