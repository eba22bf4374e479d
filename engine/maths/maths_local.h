#pragma once
// Helpers shared by the maths library's own sources.

#include "engine/maths/scalar.h"
#include "engine/maths/types.h"

namespace XK {

// Sine and cosine of an angle in degrees.
inline void SinCosDeg(float degrees, float* s, float* c) {
  *s = xk_SinDeg(degrees);
  *c = xk_CosDeg(degrees);
}

// The same, exact at exactly 0, 90, 180 and 270 degrees (float equality: -90 and 360 are
// not special), so quarter turns of board-aligned geometry keep exact zeros.
inline void SinCosDegExact(float degrees, float* s, float* c) {
  if (degrees == 0.0f) { *s = 0.0f; *c = 1.0f; }
  else if (degrees == 90.0f) { *s = 1.0f; *c = 0.0f; }
  else if (degrees == 180.0f) { *s = 0.0f; *c = -1.0f; }
  else if (degrees == 270.0f) { *s = -1.0f; *c = 0.0f; }
  else SinCosDeg(degrees, s, c);
}

// v.x*r0 + v.y*r1 + v.z*r2: a direction through a linear map (or an xkM34's rotation part).
inline xkV3 MapByM33(const xkV3& v, const xkM33& m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

}  // namespace XK
