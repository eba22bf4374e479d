#include <algorithm>
#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/step/phys_motion_local.h"
#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

namespace {

constexpr float kStill = 1e-7f;           // squared angle of a tick below which a body does not turn
constexpr float kOneStep = 0.008f;        // squared angle of a tick up to which one step serves
constexpr float kSeriesFloor = 9.999999e-9f;
constexpr float kSubStepFactor = 33.0f;   // n = int(sqrt(33 e)) + 1 sub-steps
constexpr int kMaxSubSteps = 400;

xkV3 Scale3(const xkV3& a, const xkV3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

// sin(theta) and sin(theta / 2) by their series (theta2 = theta^2): no trigonometric calls.
float SeriesSine(float theta, float theta2) {
  return theta * (1.0f - theta2 / 6.0f * (1.0f - theta2 / 20.0f * (1.0f - theta2 / 42.0f)));
}
float HalfSeriesSine(float theta, float theta2) {
  return theta * 0.5f * (1.0f - theta2 / 24.0f * (1.0f - theta2 / 80.0f * (1.0f - theta2 / 168.0f)));
}

// The turn about w / |w| by the angle with sine s over a time whose squared angle is theta2.
struct Turn {
  xkM34 rotation;
  bool any;
};

Turn TurnOf(const xkV3& w, float theta2, bool half) {
  Turn turn = {};
  if (theta2 < kSeriesFloor) return turn;
  const float theta = std::sqrt(theta2);
  const float s = half ? HalfSeriesSine(theta, theta2) : SeriesSine(theta, theta2);
  const float c = std::sqrt(std::max(0.0f, 1.0f - s * s));
  xkV3 axis;
  xk_V3_ScaleInto(&axis, w, 1.0f / xk_V3_Length(w));
  xk_M33_SetAxisRotationSinCos(&turn.rotation, axis, s, c);
  turn.rotation.t = {};
  turn.any = true;
  return turn;
}

// Turns the body's working matrix about its centre of mass (the turn in body axes, before the
// matrix) and carries the angular momentum, fixed in the world, into the turned body's axes.
void Apply(xkDynObject* body, Turn turn, xkV3* momentum) {
  xk_M34_ApplyAboutPoint(&turn.rotation, body->centreOfMass);
  xk_M34_PreMul(&body->step.workingMatrix, turn.rotation);
  xkV3 carried;
  xk_M34_InverseRotateVector(&carried, *momentum, turn.rotation);
  *momentum = carried;
}

void FirstOrderStep(xkDynObject* body, xkV3* momentum, float t) {
  const xkV3& w = body->angularVelocity;
  const Turn turn = TurnOf(w, xk_V3_LengthSquared(w) * t * t, false);
  if (!turn.any) return;
  Apply(body, turn, momentum);
  body->angularVelocity = Scale3(body->inverseMoments, *momentum);
}

// The spin at the middle of the step (the momentum turned by half the step) turns the body.
void SecondOrderStep(xkDynObject* body, xkV3* momentum, float t) {
  const xkV3& w = body->angularVelocity;
  const Turn half = TurnOf(w, xk_V3_LengthSquared(w) * t * t, true);
  if (!half.any) return;
  xkV3 midMomentum;
  xk_M34_InverseRotateVector(&midMomentum, *momentum, half.rotation);
  const xkV3 mid = Scale3(body->inverseMoments, midMomentum);
  const Turn turn = TurnOf(mid, xk_V3_LengthSquared(mid) * t * t, false);
  if (!turn.any) return;
  Apply(body, turn, momentum);
  body->angularVelocity = Scale3(body->inverseMoments, *momentum);
}

}  // namespace

int xk_PhysCore_RotationSubSteps(float squaredAngle) {
  if (squaredAngle < kStill) return 0;
  if (squaredAngle <= kOneStep) return 1;
  return static_cast<int>(std::sqrt(kSubStepFactor * squaredAngle)) + 1;
}

void xk_PhysCore_IntegrateRotation(xkDynObject* body, float time) {
  body->previousAngularVelocity = body->angularVelocity;
  const float e = xk_V3_LengthSquared(body->angularVelocity) * time * time;
  const int n = xk_PhysCore_RotationSubSteps(e);
  if (n == 0) {
    body->physicsFlags |= XK_PHYS_NOT_ROTATING;
    return;
  }
  body->physicsFlags &= ~XK_PHYS_NOT_ROTATING;
  xkV3 momentum = Scale3(body->moments, body->angularVelocity);
  xk_V3_Scale(&momentum, body->step.inertiaScale);
  if (e <= kOneStep) {
    FirstOrderStep(body, &momentum, time);
    return;
  }
  const float step = time / static_cast<float>(n);
  for (int i = 0; i < std::min(n, kMaxSubSteps); ++i) SecondOrderStep(body, &momentum, step);
}

void xk_PhysCore_IntegratePush(xkDynObject* body, float time) {
  xk_V3_AddScaled(&body->step.workingMatrix.t, body->step.pushLinear, time);
  const xkV3& w = body->step.pushSpin;
  Turn turn = TurnOf(w, xk_V3_LengthSquared(w) * time * time, false);
  if (!turn.any) return;
  xk_M34_ApplyAboutPoint(&turn.rotation, body->centreOfMass);
  xk_M34_PreMul(&body->step.workingMatrix, turn.rotation);
}

void xk_PhysCore_IntegratePosition(xkDynObject* body, float time) {
  xk_V3_AddScaled(&body->step.workingMatrix.t, body->linearVelocity, time);
}

}  // namespace XK
