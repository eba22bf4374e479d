/*
 * Builds small models from literal triangles and hangs them in a lump tree. MakeTriangles fills
 * one mesh and grows the box with each corner, and AddModelLump then passes the model to a new
 * lump.
 */
#include "engine/scene/model/tests/pick_fixtures.h"

#include <algorithm>

#include "engine/materials/material.h"
#include "engine/maths/matrix.h"

namespace XK::Test {

Model* MakeTriangles(std::initializer_list<Triangle> triangles, Material* material) {
  auto* model = new Model();
  ModelGeometry* g = xk_Model_CreateGeometry(model);
  xk_ModelGeometry_AllocMeshes(g, 1, nullptr);
  if (material) {
    material->AddRef();
    g->meshes[0].material = material;
  }
  const float big = 3.4028235e38f;
  // Starts inside out so that the first corner sets both ends; with no triangles it stays inside
  // out.
  model->box = {{big, big, big}, {-big, -big, -big}};
  for (const Triangle& t : triangles) {
    ModelFace face{};
    for (int k = 0; k < 3; ++k) {
      // Read before the push, so corners are not shared: the second triangle gets 3, 4 and 5.
      face.index[k] = uint32_t(g->positions[0].size());
      g->positions[0].push_back(t.corners[k]);
      g->texCoords[0].push_back(t.uv[k]);
      xkBox& b = model->box;
      b.min = {std::min(b.min.x, t.corners[k].x), std::min(b.min.y, t.corners[k].y), std::min(b.min.z, t.corners[k].z)};
      b.max = {std::max(b.max.x, t.corners[k].x), std::max(b.max.y, t.corners[k].y), std::max(b.max.z, t.corners[k].z)};
    }
    g->faces.push_back(face);
  }
  g->faceCount = int32_t(g->faces.size());
  g->vertexCount = int32_t(g->positions[0].size());
  return model;
}

Lump* AddModelLump(Lump* parent, Model* model, const xkV3& offset, const char* name) {
  auto* lump = new Lump(XK_LUMP_TYPE_MODEL, name);
  Lump_SetObject(lump, model);
  // Gives up the caller's reference, only after the lump has the model.
  model->Release();
  lump->local.t = offset;
  if (parent) Lump_AttachAsLastChild(lump, parent);
  return lump;
}

Triangle FacingUp(float plane) {
  return {{{0.0f, 0.0f, plane}, {1.0f, 0.0f, plane}, {0.0f, 1.0f, plane}}, {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}}};
}

} // namespace XK::Test
