#pragma once
// Poses the dynamics tests place bodies at.

#include "engine/maths/matrix.h"

namespace XK::Test {

// The identity rotation at (x, y, z).
inline xkM34 At(float x, float y, float z) {
  xkM34 m = *xk_M34_GetIdentity();
  m.t = {x, y, z};
  return m;
}

}  // namespace XK::Test
