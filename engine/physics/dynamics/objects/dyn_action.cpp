/*
 * Keeps the pushes waiting on each body and turns them into velocity changes. Persistent actions
 * pair a record with its data and sit in the object's actions list, while posted ones are bare
 * data in a queue. Applying either kind goes through xk_DynAction_Apply, which changes the
 * velocities, marks the changed attributes and can descend into the children. The two pools must
 * exist before anything is added or posted, and records and data go back to the pool they came
 * from.
 */
#include "engine/physics/dynamics/objects/dyn_action.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

// Zero means no pool: xk_DynAction_Add and xk_DynAction_Post then refuse instead of allocating.
int g_dataPool = 0;
int g_actionPool = 0;

// These three are ordinary entries of the actions list that the object also points to directly.
// The bulk removal and the template copy use this to leave them out.
bool IsMedia(const xkDynObject* object, const xkDynAction* action) {
  return action == object->gravityAction || action == object->linearDragAction || action == object->angularDragAction;
}

// A force, impulse or velocity wakes a body at rest; a drag cannot set it moving.
bool Wakes(xkDynActionKind kind) { return kind != xkDynActionKind::LinearDrag && kind != xkDynActionKind::AngularDrag; }

// The linear velocity is in world axes but the angular velocity is in the body's, so the vector is
// turned into the body's axes before the cross product with the arm from the centre of mass. For a
// force, scale is the time step: 10 on a mass of 2 for 0.04 s adds 0.2 to the speed. Mass and all
// three moments must be non-zero.
void PushAtPoint(xkDynObject* o, const xkV3& vector, const xkV3& point, float scale) {
  xk_V3_AddScaled(&o->linearVelocity, vector, scale / o->mass);
  xkV3 r, local, torque;
  xk_V3_SubtractInto(&r, point, o->centreOfMass);
  xk_M34_InverseRotateVector(&local, vector, o->dynamicsMatrix);
  xk_V3_Cross(&torque, r, local);
  o->angularVelocity.x += torque.x * scale / o->moments.x;
  o->angularVelocity.y += torque.y * scale / o->moments.y;
  o->angularVelocity.z += torque.z * scale / o->moments.z;
}

// Each component moving along the drag loses it, stopping at 0; the others stay.
void Drag(xkV3* velocity, const xkV3& a) {
  // Walking from x by index needs x, y and z to lie next to each other as floats.
  float* v = &velocity->x;
  const float* d = &a.x;
  for (int i = 0; i < 3; ++i) {
    // Opposite signs mean the drag would speed this component up, so it is left alone. With a drag
    // of 0.1 on each axis, a velocity of (1, -1, 0.05) becomes (0.9, -1, 0).
    if (v[i] * d[i] < 0.0f) continue;
    const float after = v[i] - d[i];
    v[i] = (after * v[i] <= 0.0f) ? 0.0f : after;
  }
}

// Applies one action to the object's velocities; returns the change bits of those it touched.
uint32_t ApplyOne(xkDynObject* o, const xkDynActionData& a, float dt) {
  switch (a.kind) {
    case xkDynActionKind::Force: xk_V3_AddScaled(&o->linearVelocity, a.vector, dt / o->mass); break;
    case xkDynActionKind::Impulse: xk_V3_AddScaled(&o->linearVelocity, a.vector, 1.0f / o->mass); break;
    case xkDynActionKind::ForceAtPoint:
      PushAtPoint(o, a.vector, a.point, dt);
      return XK_DYN_CHANGED_LINEAR | XK_DYN_CHANGED_ANGULAR;
    case xkDynActionKind::ImpulseAtPoint:
      PushAtPoint(o, a.vector, a.point, 1.0f);
      return XK_DYN_CHANGED_LINEAR | XK_DYN_CHANGED_ANGULAR;
    // Mass plays no part here, so bodies of different weight gain the same speed.
    case xkDynActionKind::Acceleration: xk_V3_AddScaled(&o->linearVelocity, a.vector, dt); break;
    case xkDynActionKind::LinearDrag: {
      xkV3 d;
      xk_V3_ScaleInto(&d, a.vector, dt);
      Drag(&o->linearVelocity, d);
      break;
    }
    case xkDynActionKind::SetLinearVelocity: o->linearVelocity = a.vector; break;
    case xkDynActionKind::AngularAcceleration: xk_V3_AddScaled(&o->angularVelocity, a.vector, dt); return XK_DYN_CHANGED_ANGULAR;
    case xkDynActionKind::AngularDrag: {
      xkV3 d;
      xk_V3_ScaleInto(&d, a.vector, dt);
      Drag(&o->angularVelocity, d);
      return XK_DYN_CHANGED_ANGULAR;
    }
    case xkDynActionKind::SetAngularVelocity: o->angularVelocity = a.vector; return XK_DYN_CHANGED_ANGULAR;
    case xkDynActionKind::Stop:
      o->linearVelocity = {};
      o->angularVelocity = {};
      return XK_DYN_CHANGED_LINEAR | XK_DYN_CHANGED_ANGULAR;
  }
  // Shared by the kinds that leave the switch with break, which touch only the linear velocity. A
  // new kind that changes the spin must return its own bits.
  return XK_DYN_CHANGED_LINEAR;
}

void ApplyTo(xkDynObject* o, const xkDynActionData& a, float dt, bool withSiblings) {
  do {
    if (Wakes(a.kind)) xk_DynObject_Wake(o->lump);
    const uint32_t changed = ApplyOne(o, a, dt);
    o->changedAttributes |= changed;
    xk_DynObject_WriteAttrsInPlace(o, changed);
    // Passing true covers all the children from the first one on, whatever the caller asked for at
    // the top level.
    if (a.propagate && o->firstChild) ApplyTo(o->firstChild, a, dt, true);
    o = withSiblings ? o->next : nullptr;
  } while (o);
}

}  // namespace

int xk_DynAction_Initialise() {
  g_dataPool = xk_Pool_Create(sizeof(xkDynActionData), 64, 1);
  g_actionPool = xk_Pool_Create(sizeof(xkDynAction), 64, 1);
  return (g_dataPool && g_actionPool) ? 0 : ERR_OUT_OF_MEMORY;
}

// Clearing the handles makes later adds and posts fail cleanly, and testing each one copes with a
// start-up that created only one pool.
void xk_DynAction_Shutdown() {
  if (g_dataPool) xk_Pool_Destroy(g_dataPool);
  if (g_actionPool) xk_Pool_Destroy(g_actionPool);
  g_dataPool = g_actionPool = 0;
}

xkDynAction* xk_DynAction_Add(Lump* lump, xkDynActionKind kind, float duration, bool propagate) {
  xkDynObject* object = xk_DynObject_Of(lump);
  if (!object || !g_actionPool) return nullptr;
  auto* data = static_cast<xkDynActionData*>(xk_Pool_Alloc(g_dataPool, MEM_ZERO));
  auto* action = static_cast<xkDynAction*>(xk_Pool_Alloc(g_actionPool, MEM_ZERO));
  // A record is no use without its data, so failure of either allocation gives up both.
  if (!data || !action) {
    xk_Mem_Free(data);
    xk_Mem_Free(action);
    return nullptr;
  }
  data->kind = kind;
  data->propagate = propagate ? 1 : 0;
  action->lump = lump;
  action->data = data;
  action->duration = duration;
  // New actions go to the head, so the latest is applied first. previousLink holds the address of
  // whichever pointer leads to the record, the list head or the previous record's next, so removal
  // needs no special case for the first entry.
  action->next = object->actions;
  if (object->actions) object->actions->previousLink = &action->next;
  object->actions = action;
  action->previousLink = &object->actions;
  if (Wakes(kind)) xk_DynObject_Wake(lump);
  return action;
}

xkDynAction* xk_DynAction_AddAcceleration(Lump* lump, const xkV3& acceleration, float duration, bool propagate) {
  xkDynAction* action = xk_DynAction_Add(lump, xkDynActionKind::Acceleration, duration, propagate);
  if (action) action->data->vector = acceleration;
  return action;
}

xkDynAction* xk_DynAction_AddLinearDrag(Lump* lump, const xkV3& drag, float duration, bool propagate) {
  xkDynAction* action = xk_DynAction_Add(lump, xkDynActionKind::LinearDrag, duration, propagate);
  if (action) action->data->vector = drag;
  return action;
}

xkDynAction* xk_DynAction_AddAngularDrag(Lump* lump, const xkV3& drag, float duration, bool propagate) {
  xkDynAction* action = xk_DynAction_Add(lump, xkDynActionKind::AngularDrag, duration, propagate);
  if (action) action->data->vector = drag;
  return action;
}

xkDynAction* xk_DynAction_AddCopy(Lump* lump, const xkDynActionData& data, float duration) {
  xkDynAction* action = xk_DynAction_Add(lump, data.kind, duration, data.propagate != 0);
  if (action) {
    // The source data may itself be linked in a pending queue; copying its next would tie this
    // action to that queue.
    xkDynActionData* keep = action->data->next;
    *action->data = data;
    action->data->next = keep;
  }
  return action;
}

// Does not wake the body, so a body at rest stays at rest until something else wakes it.
void xk_DynAction_SetVector(xkDynAction* action, const xkV3& vector) { action->data->vector = vector; }

// The lump must be the one the action was added to, because the shortcuts are cleared on its
// object. Left in place, they would point at a freed record that the pool may hand out again.
// Removing a drag wakes the body too, although adding one does not.
void xk_DynAction_Remove(xkDynAction* action, Lump* lump) {
  if (xkDynObject* object = xk_DynObject_Of(lump)) {
    if (action == object->gravityAction) object->gravityAction = nullptr;
    if (action == object->linearDragAction) object->linearDragAction = nullptr;
    if (action == object->angularDragAction) object->angularDragAction = nullptr;
  }
  *action->previousLink = action->next;
  if (action->next) action->next->previousLink = action->previousLink;
  xk_Pool_Free(g_dataPool, action->data);
  xk_Pool_Free(g_actionPool, action);
  xk_DynObject_Wake(lump);
}

void xk_DynAction_RemoveAll(Lump* lump) {
  xkDynObject* object = xk_DynObject_Of(lump);
  if (!object) return;
  while (object->actions) xk_DynAction_Remove(object->actions, lump);
  // Reached with an empty list as well, so the wake does not depend on anything having been
  // removed.
  xk_DynObject_Wake(lump);
}

void xk_DynAction_RemoveAllButMedia(Lump* lump) {
  xkDynObject* object = xk_DynObject_Of(lump);
  if (!object) return;
  for (xkDynAction* action = object->actions; action;) {
    // Read first, because the removal frees the record.
    xkDynAction* next = action->next;
    if (!IsMedia(object, action)) xk_DynAction_Remove(action, lump);
    action = next;
  }
}

void xk_DynAction_CopyFrom(Lump* templateLump, Lump* lump) {
  const xkDynObject* source = xk_DynObject_Of(templateLump);
  if (!source) return;
  for (const xkDynAction* action = source->actions; action; action = action->next) {
    // The duration copied is the time the source has left, not what it started with. Each copy
    // goes to the head, so source actions A, B, C end up as C, B, A, ahead of those the lump
    // already had.
    if (!IsMedia(source, action)) xk_DynAction_AddCopy(lump, *action->data, action->duration);
  }
}

// Posting does not wake the body; that happens when the data is applied. The point stays zero, so
// a kind that acts at a point pushes at the origin of the object's frame.
int xk_DynAction_Post(Lump* lump, xkDynActionKind kind, bool propagate, const xkV3& vector) {
  xkDynObject* object = xk_DynObject_Of(lump);
  if (!object) return DYN_ERR_NO_ELEMENT;
  auto* data = g_dataPool ? static_cast<xkDynActionData*>(xk_Pool_Alloc(g_dataPool, MEM_ZERO)) : nullptr;
  if (!data) return ERR_OUT_OF_MEMORY;
  data->kind = kind;
  data->propagate = propagate ? 1 : 0;
  data->vector = vector;
  // Following the address of each link treats an empty queue like any other: the tail is then the
  // head pointer itself.
  xkDynActionData** tail = &object->pendingActions;
  while (*tail) tail = &(*tail)->next;
  *tail = data;
  return 0;
}

int xk_DynAction_PostLinearVelocity(Lump* lump, const xkV3& velocity) {
  return xk_DynAction_Post(lump, xkDynActionKind::SetLinearVelocity, false, velocity);
}

int xk_DynAction_PostAngularVelocity(Lump* lump, const xkV3& velocity) {
  return xk_DynAction_Post(lump, xkDynActionKind::SetAngularVelocity, false, velocity);
}

// The persistent actions go at once, gravity and drags included, but the velocities become zero
// only when the posted commands are applied. With propagate the children lose their velocities
// too, yet keep their own persistent actions.
void xk_DynAction_Stop(bool propagate, Lump* lump) {
  xk_DynAction_RemoveAll(lump);
  xk_DynAction_Post(lump, xkDynActionKind::SetLinearVelocity, propagate, {});
  xk_DynAction_Post(lump, xkDynActionKind::SetAngularVelocity, propagate, {});
}

void xk_DynAction_FreeData(xkDynActionData* data) { xk_Pool_Free(g_dataPool, data); }

void xk_DynAction_FreePending(Lump* lump) {
  xkDynObject* object = xk_DynObject_Of(lump);
  if (!object) return;
  while (xkDynActionData* data = object->pendingActions) {
    // The head moves on before the data is freed, so the queue never points at a freed entry.
    object->pendingActions = data->next;
    xk_DynAction_FreeData(data);
  }
}

void xk_DynAction_Apply(Lump* lump, const xkDynActionData& data, float dt, bool withSiblings) {
  if (xkDynObject* object = xk_DynObject_Of(lump)) ApplyTo(object, data, dt, withSiblings);
}

// Acts immediately and on this one object, with no queue and no children. Pass the time step as
// scale for a force and 1 for an impulse.
void xk_DynObject_ApplyAtPoint(const xkV3& vector, Lump* lump, const xkV3& point, float scale) {
  xkDynObject* o = xk_DynObject_Of(lump);
  if (!o) return;
  xk_DynObject_Wake(lump);
  PushAtPoint(o, vector, point, scale);
  o->changedAttributes |= XK_DYN_CHANGED_LINEAR | XK_DYN_CHANGED_ANGULAR;
  xk_DynObject_WriteAttrsInPlace(o, XK_DYN_CHANGED_LINEAR | XK_DYN_CHANGED_ANGULAR);
}

}  // namespace XK
