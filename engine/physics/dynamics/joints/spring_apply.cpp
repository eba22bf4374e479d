/*
 * Applies every spring, motor and damper in the global list for one fixed tick. Each element's two
 * ends are first resolved to world points and velocities, then its kind chooses a force pair at
 * the points, a pair of opposite spin changes, or a direct write of the angular velocity. Elements
 * act in list order on live velocities, so a later one sees what earlier ones did to a shared
 * body. A weakness callback may veto the action of some kinds for the tick.
 */
#include <algorithm>
#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_action.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/physics/dynamics/joints/springs.h"

namespace XK {

namespace {

constexpr float kTick = 0.04f;
constexpr float kPi = 3.14159265f;
constexpr float kTiny = 1.1920929e-7f;
// A sine, equal to about 1.15 degrees between the axes.
constexpr float kBent = 0.02f;
// The square of the spin, so the body wakes above roughly 0.032 rad/s.
constexpr float kWakeSpinSq = 0.001f;
constexpr xkV3 kZero = {};

// One end of an element: its body (null for the world), the point in world space and its
// velocity.
struct End {
  // The point and velocity are a snapshot taken before the element acts. An end with a body that
  // is not active still supplies both, but takes no impulse.
  xkDynObject* body = nullptr;
  Lump* lump = nullptr;
  bool active = false;
  xkV3 point{};     // world
  xkV3 velocity{};  // world
};

End MakeEnd(Lump* lump, const xkV3& point) {
  End end;
  end.lump = lump;
  end.body = lump ? xk_DynObject_Of(lump) : nullptr;
  // A lump without a dynamics object is treated like the world: the point is taken as world space
  // already and the velocity stays zero.
  if (!end.body) {
    end.point = point;
    return end;
  }
  end.active = end.body->mechanicsFlags != 0;
  const xkM34& m = end.body->dynamicsMatrix;
  xk_M34_TransformPoint(&end.point, point, m);
  // The angular velocity and the arm are both in the body's frame, so they are crossed there and
  // the result turned to world axes before the world-space linear velocity is added. A spin of 2
  // about z with an arm of 0.5 along x adds 1 along the body's y.
  xkV3 arm, spin;
  xk_V3_SubtractInto(&arm, point, end.body->centreOfMass);
  xk_V3_Cross(&spin, end.body->angularVelocity, arm);
  xk_M34_RotateVector(&end.velocity, spin, m);
  xk_V3_Add(&end.velocity, end.body->linearVelocity);
  return end;
}

// A body-frame vector of the end in world axes (world space without a body).
xkV3 ToWorld(const End& end, const xkV3& v) {
  if (!end.body) return v;
  xkV3 out;
  xk_M34_RotateVector(&out, v, end.body->dynamicsMatrix);
  return out;
}

// Needs an end with a body; the callers check active first.
xkV3 ToBody(const End& end, const xkV3& v) {
  xkV3 out;
  xk_M34_InverseRotateVector(&out, v, end.body->dynamicsMatrix);
  return out;
}

xkV3 Unit(const xkV3& v) {
  xkV3 out = v;
  const float length = xk_V3_Length(v);
  // A zero vector stays zero, so coincident points or cancelling axes produce no direction instead
  // of a division by zero.
  if (length > 0.0f) xk_V3_Scale(&out, 1.0f / length);
  return out;
}

// Adds an angular impulse (world axes) to the body, through its moments.
void AddSpin(const End& end, const xkV3& impulse, float sign) {
  if (!end.active) return;
  // The moments belong to the body's own axes, so the impulse has to be turned into that frame
  // before it is divided by them.
  const xkV3 local = ToBody(end, impulse);
  xkDynObject& b = *end.body;
  b.angularVelocity.x += sign * local.x / b.moments.x;
  b.angularVelocity.y += sign * local.y / b.moments.y;
  b.angularVelocity.z += sign * local.z / b.moments.z;
  b.changedAttributes |= XK_DYN_CHANGED_ANGULAR;
  xk_DynObject_WriteAttrsInPlace(&b, XK_DYN_CHANGED_ANGULAR);
}

// A force (world) at each end over one tick: +F on the first, -F on the second; each end is
// woken first.
void ApplyForcePair(const xkDynSpring& s, const End& a, const End& b, const xkV3& force) {
  if (a.active) {
    xk_DynObject_Wake(a.lump);
    xk_DynObject_ApplyAtPoint(force, a.lump, s.point1, kTick);
  }
  if (b.active) {
    xk_DynObject_Wake(b.lump);
    xkV3 back;
    xk_V3_NegateInto(&back, force);
    xk_DynObject_ApplyAtPoint(back, b.lump, s.point2, kTick);
  }
}

// The world axis of a motor or axial damper: the two bodies' axes averaged.
xkV3 JointAxis(const xkDynSpring& s, const End& a, const End& b) {
  xkV3 sum = ToWorld(a, s.axis1);
  xk_V3_Add(&sum, ToWorld(b, s.axis2));
  return Unit(sum);
}

float SpinAbout(const End& end, const xkV3& axis) {
  if (!end.body) return 0.0f;
  xkV3 world;
  xk_M34_RotateVector(&world, end.body->angularVelocity, end.body->dynamicsMatrix);
  return xk_V3_Dot(world, axis);
}

// n . (n / moments) of the body, n in world axes.
float InverseInertiaAbout(const End& end, const xkV3& axis) {
  // An end that cannot move counts as infinitely heavy and adds nothing to the sum.
  if (!end.active) return 0.0f;
  const xkV3 n = ToBody(end, axis);
  const xkV3& i = end.body->moments;
  return n.x * n.x / i.x + n.y * n.y / i.y + n.z * n.z / i.z;
}

void ApplyAxial(const End& a, const End& b, const xkV3& axis, float impulse) {
  xkV3 angular;
  xk_V3_ScaleInto(&angular, axis, impulse);
  AddSpin(a, angular, 1.0f);
  AddSpin(b, angular, -1.0f);
}

// Reflects v in the plane normal to the unit n.
xkV3 Reflect(const xkV3& v, const xkV3& n) {
  xkV3 out;
  xk_V3_AddScaledInto(&out, v, n, -2.0f * xk_V3_Dot(v, n));
  return out;
}

void Torsion(xkDynSpring& s, const End& a, const End& b) {
  const xkV3 axis1 = Unit(ToWorld(a, s.axis1));
  const xkV3 axis2 = Unit(ToWorld(b, s.axis2));
  const xkV3 reference1 = ToWorld(a, s.factors);
  // Without a reference of its own, the second body uses the same components as the first, read in
  // its own frame.
  const xkV3 reference2 = ToWorld(b, s.reference2 ? *s.reference2 : s.factors);
  xkV3 half = axis1;
  xk_V3_Add(&half, axis2);
  half = Unit(half);
  // Two reflections make a rotation: the first takes axis2 to minus axis1, the second to axis1.
  // The second reference is thus carried over without the bend between the axes, and only twist
  // about axis1 remains.
  const xkV3 carried = Reflect(Reflect(reference2, half), axis1);
  xkV3 cross;
  xk_V3_Cross(&cross, reference1, carried);
  const float sine = xk_V3_Dot(cross, axis1);
  const float angle = std::atan2(sine, xk_V3_Dot(reference1, carried));
  // The arctangent wraps at half a turn, so whole turns are counted apart. Going from 170 to -170
  // degrees adds one revolution, and the total reads 190.
  if (s.previousAngle >= kPi / 2 && angle < -kPi / 2) s.revolutions += 1.0f;
  else if (s.previousAngle < -kPi / 2 && angle >= kPi / 2) s.revolutions -= 1.0f;
  // Stored before the weakness callback can skip the torque, so the turn count stays right through
  // skipped ticks.
  s.previousAngle = angle;
  const float torque = (angle + s.revolutions * 2.0f * kPi) * s.gain;
  if (s.weakness && std::fabs(torque) > s.threshold &&
      s.weakness(s.first, s.second, &s, s.threshold) == XK_SPRING_SKIP) {
    return;
  }
  xkV3 impulse;
  xk_V3_ScaleInto(&impulse, half, torque * kTick);
  if (a.active) xk_DynObject_Wake(a.lump);
  // The twist of the second body from the first is undone: the second turns back, the first on.
  AddSpin(a, impulse, 1.0f);
  AddSpin(b, impulse, -1.0f);
}

void Alignment(xkDynSpring& s, const End& a, const End& b) {
  if (!a.active) return;
  const xkV3 axis1 = Unit(ToWorld(a, s.axis1));
  const xkV3 axis2 = Unit(ToWorld(b, s.axis2));
  xkV3 cross;
  xk_V3_Cross(&cross, axis1, axis2);
  const float sine = xk_V3_Length(cross);
  // Set before the early return, so it is also cleared once the axes are parallel.
  s.bent = sine > kBent ? 1 : 0;
  if (sine <= kTiny) return;
  const float angle = std::atan2(sine, xk_V3_Dot(axis1, axis2));
  // Turns the first axis towards the second.
  xkV3 impulse;
  // The cross product has length sine, so dividing by it leaves a unit axis and an impulse
  // proportional to the angle itself. Exactly opposite axes have no such axis and were turned away
  // above.
  xk_V3_ScaleInto(&impulse, cross, s.gain * angle * kTick / sine);
  AddSpin(a, impulse, 1.0f);
  xkDynObject& body = *a.body;
  // A resting body is woken only by a noticeable spin; a smaller one is reset to zero, so that it
  // cannot build up tick by tick while the body rests.
  if (body.atRest) {
    if (xk_V3_LengthSquared(body.angularVelocity) > kWakeSpinSq) xk_DynObject_Wake(a.lump);
    else xk_DynObject_WriteAttr(&body, XK_LUMP_ATTR_ANGULAR_VELOCITY, &kZero);
  }
}

void Apply(xkDynSpring& s) {
  const End a = MakeEnd(s.first, s.point1);
  const End b = MakeEnd(s.second, s.point2);
  if (!a.active && !b.active) return;
  xkV3 d, relative;
  xk_V3_SubtractInto(&d, b.point, a.point);
  xk_V3_SubtractInto(&relative, b.velocity, a.velocity);
  switch (s.kind) {
    case XK_SPRING_TORSION:
      Torsion(s, a, b);
      break;
    case XK_SPRING_ALIGNMENT:
      Alignment(s, a, b);
      break;
    case XK_SPRING_LINEAR: {
      const float length = xk_V3_Length(d);
      const float c = (length - s.restLength) * s.gain;
      // Coincident points have no direction between them, so the force falls back to the world x
      // axis.
      xkV3 force = {c, 0, 0};
      // Stretching gives a force on the first end towards the second: length 3, rest length 2 and
      // gain 10 pull with 10.
      if (length > kTiny) xk_V3_ScaleInto(&force, d, c / length);
      if (s.weakness && xk_V3_LengthSquared(force) > s.threshold * s.threshold &&
          s.weakness(s.first, s.second, &s, s.threshold) == XK_SPRING_SKIP) {
        return;
      }
      ApplyForcePair(s, a, b, force);
      break;
    }
    case XK_SPRING_MOTOR:
    case XK_SPRING_AXIAL_DAMPER: {
      const xkV3 axis = JointAxis(s, a, b);
      const float spin = SpinAbout(a, axis) - SpinAbout(b, axis);
      const float inverse = InverseInertiaAbout(a, axis) + InverseInertiaAbout(b, axis);
      // Also catches opposite axes, whose average is zero.
      if (inverse <= 0.0f) return;
      // The impulse that would end the relative spin in one go: spin 3 with inverse 0.5 gives -6.
      // A motor with maxImpulseRate 100 is limited to 4, so it applies -4 and leaves a spin of 1.
      const float stop = -spin / inverse;
      float impulse;
      if (s.kind == XK_SPRING_MOTOR) {
        const float limit = s.maxImpulseRate * kTick;
        impulse = std::clamp(stop, -limit, limit);
      } else {
        const float damped = -spin * kTick * s.damping;
        // Taking the smaller of the two keeps strong damping from reversing the spin.
        impulse = std::fabs(damped) < std::fabs(stop) ? damped : stop;
        if (s.weakness && std::fabs(impulse) > s.threshold * kTick &&
            s.weakness(s.first, s.second, &s, s.threshold) == XK_DAMPER_SKIP) {
          return;
        }
      }
      ApplyAxial(a, b, axis, impulse);
      break;
    }
    case XK_SPRING_DAMPER: {
      const xkV3 direction = Unit(d);
      xkV3 force;
      xk_V3_ScaleInto(&force, direction, xk_V3_Dot(relative, direction) < 0.0f ? -s.force : s.force);
      ApplyForcePair(s, a, b, force);
      break;
    }
    case XK_SPRING_ANGULAR_DAMPER: {
      // Against the world, factors are per-axis multipliers in the body's frame: 0.9 keeps nine
      // tenths of that component each tick.
      if (!b.body) {
        if (a.active) {
          const xkV3& w = a.body->angularVelocity;
          const xkV3 damped = {w.x * s.factors.x, w.y * s.factors.y, w.z * s.factors.z};
          xk_DynObject_WriteAttr(a.body, XK_LUMP_ATTR_ANGULAR_VELOCITY, &damped);
        }
        return;
      }
      xkV3 wa, wb, impulse;
      xk_M34_RotateVector(&wa, a.body->angularVelocity, a.body->dynamicsMatrix);
      xk_M34_RotateVector(&wb, b.body->angularVelocity, b.body->dynamicsMatrix);
      xk_V3_SubtractInto(&impulse, wa, wb);
      xk_V3_Scale(&impulse, -kTick * s.damping);
      AddSpin(a, impulse, 1.0f);
      AddSpin(b, impulse, -1.0f);
      break;
    }
    case XK_SPRING_LINEAR_DAMPER: {
      // Damps along an axis fixed in the first body, not along the line between the points.
      const xkV3 direction = Unit(ToWorld(a, s.axis1));
      const float amount = xk_V3_Dot(relative, direction) * kTick * s.damping;
      if (s.weakness && amount > s.threshold && s.weakness(s.first, s.second, &s, s.threshold) == XK_DAMPER_SKIP) return;
      xkV3 force;
      xk_V3_ScaleInto(&force, direction, amount);
      ApplyForcePair(s, a, b, force);
      break;
    }
    default:
      break;
  }
}

}  // namespace

void xk_Spring_ApplyAll() {
  // The link is read after the element has acted, so a weakness callback must not free its own
  // element.
  for (xkDynSpring* element = xk_Spring_First(); element; element = element->next) Apply(*element);
}

}  // namespace XK
