/*
 * Turns a seed into a starting pose and velocities, then steps the sandbox until the die rests or
 * the tick limit ends the throw. xk_Die_Create must supply the die first, and xk_Die_UpFace serves
 * both to hold off rest during the throw and to read the result.
 */
#include "engine/physics/dynamics/objects/die_throw.h"

#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/quat.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/sandbox.h"

namespace XK {

namespace {

// The cosine of about 1.8 degrees, the largest tilt still taken as lying flat.
constexpr float kFlat = 0.9995f;

// A small generator of its own, so that throws repeat on every machine.
struct Draw {
  uint32_t state;
  float Next(float low, float high) {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly and give a share from 0 up to but not including 1: a
    // state of 0x80000000 gives 0.5, the middle of the range.
    return low + (high - low) * static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
  }
};

}  // namespace

int xk_Die_UpFace(const xkM34& pose) {
  static const int kFaces[3][2] = {{1, 6}, {2, 5}, {3, 4}};
  for (int axis = 0; axis < 3; ++axis) {
    const float up = pose.m[axis][1];
    if (up > kFlat) return kFaces[axis][0];
    if (up < -kFlat) return kFaces[axis][1];
  }
  return 0;
}

xkDynObject* xk_Die_Create(PhysSandbox* sandbox) {
  sandbox->AddGround(0.0f);
  xkDynObject* die = sandbox->AddRoundedCube(0.5f, 0.08f, 1.0f, *xk_M34_GetIdentity());
  if (die) sandbox->SetGravity(die, {0.0f, -9.81f, 0.0f});
  return die;
}

DieThrowResult xk_Die_Throw(PhysSandbox* sandbox, xkDynObject* die, uint32_t seed, DieSampleCallback sample, void* user) {
  Draw draw{seed * 2654435761u + 1u};
  // Every draw advances the one state, so adding, dropping or reordering draws changes the throw
  // that a seed gives.
  for (int i = 0; i < 4; ++i) draw.Next(0.0f, 1.0f);
  // A uniformly random orientation.
  const float u1 = draw.Next(0, 1), u2 = draw.Next(0, 6.2831853f), u3 = draw.Next(0, 6.2831853f);
  const float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
  const xkQuat q = {a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)};
  xkM34 pose;
  xk_Quat_ToM34(&pose, q);
  pose.t = {draw.Next(-0.5f, 0.5f), draw.Next(1.5f, 2.5f), draw.Next(-0.5f, 0.5f)};
  // Braced initialisers are evaluated left to right, which fixes the order of the draws; function
  // arguments would not.
  const xkV3 linear = {draw.Next(-3, 3), draw.Next(-2, 1), draw.Next(-3, 3)};
  const xkV3 angular = {draw.Next(-15, 15), draw.Next(-15, 15), draw.Next(-15, 15)};
  sandbox->Place(die, pose, linear, angular);
  DieThrowResult result = {0, 0};
  if (sample) sample(*die, user);
  while (!die->atRest && result.ticks < XK_DIE_MAX_TICKS) {
    // A die balanced on an edge or a corner may not freeze: it must fall onto a face.
    if (xk_Die_UpFace(die->dynamicsMatrix) == 0) die->physicsFlags |= XK_PHYS_NEVER_REST;
    else die->physicsFlags &= ~XK_PHYS_NEVER_REST;
    sandbox->Step(1);
    ++result.ticks;
    if (sample) sample(*die, user);
  }
  if (die->atRest) result.face = xk_Die_UpFace(die->dynamicsMatrix);
  return result;
}

}  // namespace XK
