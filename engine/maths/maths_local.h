#pragma once
// Helpers shared by the maths library's own sources and the collision library beside it.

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

// Value forms of the vector operations, for expressions: the same sums in the same order as
// the xk_V3_... forms, so either gives the same bits.
inline xkV3 Sub(const xkV3& a, const xkV3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline xkV3 Add(const xkV3& a, const xkV3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline xkV3 Scale(const xkV3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// a + s*b.
inline xkV3 AddScaled(const xkV3& a, const xkV3& b, float s) { return {a.x + s * b.x, a.y + s * b.y, a.z + s * b.z}; }
inline xkV3 Cross(const xkV3& a, const xkV3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Dot(const xkV3& a, const xkV3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// v.x*r0 + v.y*r1 + v.z*r2: a direction through a linear map (or an xkM34's rotation part).
inline xkV3 MapByM33(const xkV3& v, const xkM33& m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

}  // namespace XK
