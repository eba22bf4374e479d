#pragma once
// Models of a few hand-placed triangles for the bounds and picking tests.
#include <initializer_list>

#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"

namespace XK::Test {

struct Triangle {
  xkV3 corners[3];
  xkV2 uv[3];
};

// One mesh (with the material, when given) holding the triangles in order, box from the corners.
Model* MakeTriangles(std::initializer_list<Triangle> triangles, Material* material = nullptr);
// A model lump holding the model (which it takes over) under parent, translated by offset.
Lump* AddModelLump(Lump* parent, Model* model, const xkV3& offset, const char* name);
// The unit right triangle in z = plane facing +z, texture corners (0,0), (1,0), (0,1).
Triangle FacingUp(float plane);

} // namespace XK::Test
