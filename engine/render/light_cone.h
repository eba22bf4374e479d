#pragma once
// Light cones: a translucent mesh part that stands for the beam of a light fades with the angle
// it is seen at and is drawn scaled by that fade, facing the camera.
//
// Main thread (the scene render task and the shadow caster draw).

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

struct MeshPart;

// The material's cone: the half-angle's cosine as a byte (cone / 255; 255 is no cone), the
// faintest fade as 7 bits (minimum / 127), and whether the cone ignores heights (flatten).
struct LightConeShape {
  uint8_t cone = 255;
  uint8_t minimum = 0;
  bool flatten = false;
};

// The fade of a light-cone part seen from the camera: the material's first colour layer gets it
// as alpha, and *out is a uniform scale by it with the lump's world position as translation.
// False when the part is not seen (no cone, seen from behind, faded out); *out is untouched then.
bool xk_LightCone_Transform(const xkM34& lumpMatrix, const MeshPart& part, const xkM34& cameraMatrix, xkM34* out);

}  // namespace XK
