/*
 * Runs the tick of a driven object: persistent actions first, then pending ones, then, unless the
 * object is simulated, its position and orientation from the new velocities. The angular velocity
 * is held in the body's axes, so a turning step must also carry the angular momentum over into the
 * turned axes if it is to stay fixed in the world. Rest is worked out afresh in each such tick,
 * and a change of it is reported to the lump's links. Waking and deriving velocities from two
 * poses work on the same state.
 */
#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/quat.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/attributes/deferred_links.h"
#include "engine/physics/dynamics/objects/dyn_action.h"
#include "engine/physics/dynamics/objects/dyn_local.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

namespace {

constexpr float kDegrees = 57.29578f;
constexpr float kSubStepThreshold = 0.007615435f;  // (5 degrees)^2 in radians^2
constexpr float kSubStepUnit = 0.03046174f;        // (10 degrees)^2 in radians^2
// Velocities derived from poses use this fixed rate, so the two poses must be one tick of 0.04 s
// apart.
constexpr float kTickRate = 25.0f;                 // 1 / 0.04 s

xkV3 Scale3(const xkV3& a, const xkV3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
xkV3 Divide3(const xkV3& a, const xkV3& b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }

bool WakeLater(xkDynHandle holder, xkAttrTriggerType*) {
  xk_DynObject_Wake(xk_Lump_OfElementHandle(holder));
  return true;
}

void ApplyPersistent(xkDynObject* o, float dt) {
  // Kept so that the change made by this object's own persistent actions can be recorded below.
  // Pending actions run later and are not in it, nor is what a parent's propagating action did to
  // a child before the child's turn.
  const xkV3 linear = o->linearVelocity;
  const xkV3 angular = o->angularVelocity;
  for (xkDynAction* action = o->actions; action;) {
    xkDynAction* next = action->next;
    if (!o->atRest && o->externalMode != 2) xk_DynAction_Apply(o->lump, *action->data, dt, false);
    // Time runs down even while the object rests and the action is not applied. With ticks of 0.04
    // s, a duration of 0.1 goes to 0.06, 0.02 and -0.02, so the action acts in three ticks, each
    // time for the full step.
    if (action->duration != 0.0f) {
      action->duration -= dt;
      if (action->duration <= 0.0f) xk_DynAction_Remove(action, o->lump);
    }
    action = next;
  }
  xk_V3_SubtractInto(&o->linearVelocityChange, o->linearVelocity, linear);
  xk_V3_SubtractInto(&o->angularVelocityChange, o->angularVelocity, angular);
  for (xkDynObject* child = o->firstChild; child; child = child->next) ApplyPersistent(child, dt);
}

void ApplyPending(xkDynObject* o, float dt) {
  // Unlike persistent actions, these are applied at rest too. Children come after their parent, so
  // a child's own velocity command overrides one propagated to it.
  while (xkDynActionData* data = o->pendingActions) {
    o->pendingActions = data->next;
    xk_DynAction_Apply(o->lump, *data, dt, false);
    xk_DynAction_FreeData(data);
  }
  for (xkDynObject* child = o->firstChild; child; child = child->next) ApplyPending(child, dt);
}

void IntegrateOrientation(xkDynObject* o, float dt, bool subStep) {
  o->previousAngularVelocity = o->angularVelocity;
  const xkV3& w = o->angularVelocity;
  if (w.x == 0.0f && w.y == 0.0f && w.z == 0.0f) return;
  const float q = xk_V3_LengthSquared(w) * dt * dt;
  // q is the square of the angle turned this tick, so turns below about 0.0003 rad are skipped and
  // do not count as movement.
  if (q < 1e-7f) return;
  if (subStep && q > kSubStepThreshold) {
    // One more sub-step than whole 10-degree turns, all of equal length; only the first
    // XK_DYN_MAX_SUBSTEPS run. Counted in floats so that no spin overflows the count.
    const float steps = std::floor(std::sqrt(q / kSubStepUnit)) + 1.0f;
    // At 10 rad/s over 0.04 s the turn is 0.4 rad, or 22.9 degrees: two whole 10-degree turns,
    // hence three sub-steps of about 7.6 degrees.
    const float t = dt / steps;
    const int run = steps < static_cast<float>(XK_DYN_MAX_SUBSTEPS) ? static_cast<int>(steps) : XK_DYN_MAX_SUBSTEPS;
    for (int i = 0; i < run; ++i) xk_DynObject_RotateGyroscopic(o->lump, t);
  } else {
    // Small turns still carry the momentum over when sub-stepping is on; without it the angular
    // velocity stays constant in the body's axes.
    xk_DynObject_RotatePlain(o->lump, dt, subStep);
  }
  o->atRest = 0;
}

}  // namespace

// The turn is made in the object's own frame about its centre of mass, so that centre keeps its
// place in the world while the matrix's origin may move. The turn is returned because the callers
// need it to bring the momentum into the new axes.
xkM34 xk_Dyn_TurnAboutCentre(const xkDynObject& object, xkM34* matrix, const xkV3& axis, float degrees) {
  xkM34 r;
  xk_M34_SetAxisRotationAboutPoint(&r, axis, degrees, object.centreOfMass);
  xk_M34_PreMul(matrix, r);
  return r;
}

void xk_DynObject_RotatePlain(Lump* lump, float t, bool momentum) {
  xkDynObject* o = xk_DynObject_Of(lump);
  const float length = xk_V3_Length(o->angularVelocity);
  const float angle = length * t;
  // Also catches a zero spin before the division by its length.
  if (angle < 0.0001f) return;
  xkV3 axis;
  xk_V3_ScaleInto(&axis, o->angularVelocity, 1.0f / length);
  const xkM34 r = xk_Dyn_TurnAboutCentre(*o, &o->dynamicsMatrix, axis, angle * kDegrees);
  o->changedAttributes |= XK_DYN_CHANGED_MATRIX;
  if (!momentum) return;
  // The momentum stays fixed in the world, so in the turned body's axes it turns the other way.
  xkV3 turned;
  xk_M34_InverseRotateVector(&turned, Scale3(o->angularVelocity, o->moments), r);
  // With three equal moments this gives back the same angular velocity; only unequal ones make the
  // spin axis wander.
  const xkV3 w = Divide3(turned, o->moments);
  xk_DynObject_WriteAttr(o, XK_LUMP_ATTR_ANGULAR_VELOCITY, &w);
  o->changedAttributes |= XK_DYN_CHANGED_ANGULAR;
}

// A midpoint step: the velocity estimated for the middle of the step turns the body for the whole
// of it, which follows a changing spin axis better than the velocity at the start.
void xk_DynObject_RotateGyroscopic(Lump* lump, float t) {
  xkDynObject* o = xk_DynObject_Of(lump);
  const float length = xk_V3_Length(o->angularVelocity);
  if (length == 0.0f) return;
  xkV3 u, half;
  xk_V3_ScaleInto(&u, o->angularVelocity, 1.0f / length);
  // As in the plain step, the momentum stays fixed in the world, so in the body's axes both its
  // half turn and its full turn go against the body's turn.
  const xkV3 momentum = Scale3(o->angularVelocity, o->moments);
  xk_V3_RotateAboutAxisInto(&half, momentum, u, -length * t * kDegrees * 0.5f);
  const xkV3 mid = Divide3(half, o->moments);
  const float midLength = xk_V3_Length(mid);
  if (midLength == 0.0f) return;
  xkV3 axis;
  xk_V3_ScaleInto(&axis, mid, 1.0f / midLength);
  const xkM34 r = xk_Dyn_TurnAboutCentre(*o, &o->dynamicsMatrix, axis, midLength * t * kDegrees);
  o->changedAttributes |= XK_DYN_CHANGED_MATRIX;
  xkV3 turned;
  // Uses the full momentum from the start of the step; the half-turned one served only to find the
  // axis and speed.
  xk_M34_InverseRotateVector(&turned, momentum, r);
  const xkV3 w = Divide3(turned, o->moments);
  xk_DynObject_WriteAttr(o, XK_LUMP_ATTR_ANGULAR_VELOCITY, &w);
  o->changedAttributes |= XK_DYN_CHANGED_ANGULAR;
}

void xk_DynObject_IntegrateDriven(uint32_t mechanicsFlags, Lump* lump, float dt) {
  xkDynObject* o = xk_DynObject_Of(lump);
  if (!o) return;
  ApplyPersistent(o, dt);
  ApplyPending(o, dt);
  // Simulated objects only have their velocities changed here; their pose is left alone.
  if (mechanicsFlags & XK_MECH_SIMULATED) return;
  // Read after the actions, so a wake they caused is not reported a second time below.
  const bool wasAtRest = o->atRest != 0;
  // Assumed at rest until a movement below proves otherwise.
  o->atRest = 1;
  if ((mechanicsFlags & XK_MECH_POSITION) &&
      (o->linearVelocity.x != 0.0f || o->linearVelocity.y != 0.0f || o->linearVelocity.z != 0.0f)) {
    // The velocity already includes this tick's actions: an awake body with no speed under an
    // acceleration of -9.81 gets -0.3924 and moves by about -0.0157 in the same 0.04 s tick.
    xk_V3_AddScaled(&o->dynamicsMatrix.t, o->linearVelocity, dt);
    o->changedAttributes |= XK_DYN_CHANGED_MATRIX;
    o->atRest = 0;
  }
  if (mechanicsFlags & XK_MECH_ORIENTATION) IntegrateOrientation(o, dt, (mechanicsFlags & XK_MECH_SUBSTEP) != 0);
  xk_DynObject_WriteAttrsInPlace(o, 1u << XK_LUMP_ATTR_DYNAMICS_MATRIX);
  if (o->lumpMatrix) xk_DynObject_WriteAttr(o, XK_LUMP_ATTR_LOCAL_MATRIX, &o->dynamicsMatrix);
  if (wasAtRest != (o->atRest != 0)) xk_Dyn_PollLumpLinks(lump, wasAtRest ? XK_TRIGGER_WAKE : XK_TRIGGER_FREEZE);
}

void xk_DynObject_Wake(Lump* lump) {
  xkDynObject* o = xk_DynObject_Of(lump);
  if (!o || !o->atRest || o->externalMode != 0) return;
  // Inside a step or another wake the object stays at rest until the step is over, when its
  // link wakes it and what it touches.
  if ((xk_PhysCore_IsStepping() || xk_PhysCore_IsWaking()) && xk_Dyn_DeferCall(lump, XK_TRIGGER_TICK_AFTER_PHYSICS, WakeLater))
    return;
  // Also reached during a step or another wake if the call could not be deferred.
  xk_PhysCore_Wake(o);
  o->atRest = 0;
}

void xk_DynObject_WakeIfActive(Lump* lump) {
  const xkDynObject* o = xk_DynObject_Of(lump);
  if (o && (o->mechanicsFlags & (XK_MECH_SIMULATED | 0x2000))) xk_DynObject_Wake(lump);
}

void xk_DynObject_VelocityFromPoses(const xkM34* newMatrix, Lump* lump, const xkM34& oldMatrix) {
  xkDynObject* o = xk_DynObject_Of(lump);
  if (!o) return;
  if (!newMatrix) {
    xk_DynObject_ClearVelocities(o);
    o->previousAngularVelocity = {};
    return;
  }
  xkV3 linear, angular = {};
  xkV3 before, after;
  // Following the centre of mass rather than the origin keeps a pure spin about that centre from
  // showing up as linear velocity.
  xk_M34_TransformPoint(&before, o->centreOfMass, oldMatrix);
  xk_M34_TransformPoint(&after, o->centreOfMass, *newMatrix);
  xk_V3_SubtractInto(&linear, after, before);
  xk_V3_Scale(&linear, kTickRate);
  xkM34 inverseNew, change;
  xk_M34_InvertOrthonormal(&inverseNew, *newMatrix);
  // This is the turn from the new pose back to the old, the reverse of the motion, which is why
  // the angular velocity below takes a minus sign.
  xk_M34_Mul(&change, oldMatrix, inverseNew);
  xkQuat q;
  xk_M33_ToQuat(&q, change);
  xkV3 v = {q.x, q.y, q.z};
  float s = xk_V3_Length(v);
  // Rounding can push the length slightly over 1, where asin has no value.
  if (s > 1.0f) s = 1.0f;
  // The vector part's length is the sine of half the angle: 0.1 gives about 0.2003 rad a tick, or
  // 5.01 rad/s. An angle of at most half a turn can come out, so the result never exceeds about
  // 78.5 rad/s. Near zero the division by s is avoided and the spin stays zero.
  if (s > 1.1920929e-7f) xk_V3_ScaleInto(&angular, v, -(2.0f * std::asin(s)) / s * kTickRate);
  xk_DynObject_WriteAttr(o, XK_LUMP_ATTR_LINEAR_VELOCITY, &linear);
  xk_DynObject_WriteAttr(o, XK_LUMP_ATTR_ANGULAR_VELOCITY, &angular);
  o->previousAngularVelocity = angular;
  o->changedAttributes |= XK_DYN_CHANGED_LINEAR | XK_DYN_CHANGED_ANGULAR;
}

}  // namespace XK
