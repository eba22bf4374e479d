/*
 * Works out where a lump should be drawn between two ticks by moving its object's dynamics matrix
 * back in time. The result goes to the lump's local matrix attribute; the dynamics matrix is
 * copied first and stays unchanged.
 */
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/action_replay.h"
#include "engine/physics/dynamics/objects/dyn_local.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/physics/dynamics/objects/mechanics.h"

namespace XK {

namespace {

constexpr float kSmallestTurn = 0.0001f;  // radians

}  // namespace

void xk_Mechanics_ExtrapolateLump(xkDynObject* object) {
  const bool playing = xk_ActionReplay_IsPlaying();
  float t = xk_Mechanics_TimeToNextTick();
  if (playing) t -= static_cast<float>(xk_ActionReplay_LagMs()) * 0.001f;
  xkM34 m = object->dynamicsMatrix;
  if ((playing || (object->mechanicsFlags & XK_MECH_NOTIFY)) && t > 0.0f) {
    xk_V3_AddScaled(&m.t, object->linearVelocity, -t);
    const float speed = xk_V3_Length(object->angularVelocity);
    // The threshold also keeps a zero speed from reaching the division below. At 2 rad/s with t =
    // 0.02 s the turn is 0.04 rad, applied as about -2.29 degrees.
    if (speed * t >= kSmallestTurn) {
      xkV3 axis;
      xk_V3_ScaleInto(&axis, object->angularVelocity, 1.0f / speed);
      xk_Dyn_TurnAboutCentre(*object, &m, axis, -speed * t * kRadToDeg);
    }
  }
  xk_DynObject_WriteAttr(object, XK_LUMP_ATTR_LOCAL_MATRIX, &m);
}

}  // namespace XK
