/*
 * Works out how strongly a light cone shows from the camera's place and angle, then hands that one
 * fade to the material as alpha and to the caller as a scale. The directions are compared in
 * camera space.
 */
#include "engine/render/light_cone.h"

#include <algorithm>
#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/render/draw_layer.h"

namespace XK {
namespace {

constexpr float kDegrees = 180.0f / kPi;

// The cosine of the angle whose cosine is c, spread by 1 / k (k: the cone's angle over 180
// degrees), so the fade reaches 0 at the cone's edge.
float SpreadCosine(float c, float k) { return std::cos(std::acos(std::clamp(c, -1.0f, 1.0f)) / k); }

}  // namespace

bool xk_LightCone_Transform(const xkM34& lumpMatrix, const MeshPart& part, const xkM34& cameraMatrix, xkM34* out) {
  const LightConeShape shape = part.material->LightCone();
  // A cone byte of 255 gives acos(1), an angle of 0, and is rejected below; a byte of 0 gives 180
  // degrees.
  const float angle = 2.0f * std::acos(float(shape.cone) / 255.0f) * kDegrees;
  const float minimum = float(shape.minimum & 0x7F) / 127.0f;
  if (angle <= 0.0f) return false;
  xkM34 toCamera;
  xk_M34_InvertOrthonormal(&toCamera, cameraMatrix);
  xkV3 d, a;
  xk_M34_TransformPoint(&d, lumpMatrix.t, toCamera);
  xk_M34_RotateVector(&a, {lumpMatrix.m[2][0], lumpMatrix.m[2][1], lumpMatrix.m[2][2]}, toCamera);
  if (shape.flatten) d.y = a.y = 0.0f;
  if (xk_V3_LengthSquared(d) == 0.0f || xk_V3_LengthSquared(a) == 0.0f) return false;
  xk_V3_Normalise(&d);
  xk_V3_Normalise(&a);
  // d runs from the camera to the lump, so a beam aimed at the camera has a dot of -1. For an
  // angle of 60 degrees the limit is cos(120), or -0.5.
  if (xk_V3_Dot(a, d) > std::cos((180.0f - angle) / kDegrees)) return false;
  const float k = angle / 180.0f;
  const float f1 = (SpreadCosine(d.z, k) + 1.0f) * 0.5f;
  float f2 = (SpreadCosine(-xk_V3_Dot(a, d), k) + 1.0f) * 0.5f * f1;
  f2 = std::max(std::min(f2, 1.0f), minimum);
  if (f2 <= 0.0f) return false;
  part.material->SetLightConeAlpha(f2);
  *out = {};
  out->m[0][0] = out->m[1][1] = out->m[2][2] = f2;
  out->t = lumpMatrix.t;
  return true;
}

}  // namespace XK
