/*
 * Builds the small models that the tests share, as edit data that xk_Model_BuildGeometry then
 * turns into render geometry. The two makers fill faces, vertices and skin first and build last,
 * because flags and groups set after the build would not show in the geometry. The other two
 * helpers pass a finished model on, one through a memory file, the other into a lump. Each maker
 * hands its caller a reference to release, unless ModelLump takes it.
 */
#include "engine/scene/model/tests/model_fixtures.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_build.h"
#include "engine/scene/model/model_file.h"
#include "engine/scene/model/model_procedural.h"

namespace XK::Test {

Model* MakeCube(bool perFaceGroups) {
  Model* model = xk_Model_CreateCube("TestCube", 2.0f);
  for (size_t f = 0; f < model->editData->faces.size(); ++f) {
    EditFace& face = model->editData->faces[f];
    // Faces come in pairs per side: f = 0 and 1 give bit 0, f = 10 and 11 give bit 5, so no two
    // sides share a group.
    face.group = perFaceGroups ? uint16_t(1u << (f / 2)) : 0;
    // One smoothing group only welds corners whose other attributes agree too.
    if (!perFaceGroups) std::memset(face.uv, 0, sizeof face.uv);
  }
  if (!perFaceGroups) model->editData->flags |= XK_EDIT_ONE_GROUP;
  xk_Model_BuildGeometry(model, nullptr, XK_BUILD_ALL);
  return model;
}

Model* MakeSkinnedBar(int quads) {
  const int columns = quads + 1;
  Model* model = xk_Model_Create(columns * 2, quads * 2);
  ModelEditData* e = model->editData;
  for (int c = 0; c < columns; ++c) {
    e->vertices[size_t(2 * c)].position = {float(c) / float(quads) * 2.0f, 0.0f, 0.0f};
    e->vertices[size_t(2 * c + 1)].position = {float(c) / float(quads) * 2.0f, 1.0f, 0.0f};
  }
  // Quad q uses columns q and q + 1: q = 1 takes vertices 2, 3, 4 and 5. The two triangles share
  // the edge b-c.
  for (int q = 0; q < quads; ++q) {
    const int a = 2 * q, b = 2 * q + 1, c = 2 * q + 2, d = 2 * q + 3;
    EditFace* f = &e->faces[size_t(2 * q)];
    f[0].index[0] = a, f[0].index[1] = c, f[0].index[2] = b;
    f[1].index[0] = b, f[1].index[1] = c, f[1].index[2] = d;
    for (int k = 0; k < 2; ++k) {
      f[k].group = 1;
      for (uint32_t& colour : f[k].colour) colour = 0xFFFFFFFF;
    }
  }
  e->flags |= XK_EDIT_HAS_SKIN;
  e->skin = new ModelSkin();
  e->skin->bones.resize(2);
  for (int b = 0; b < 2; ++b) {
    SkinBone& bone = e->skin->bones[size_t(b)];
    std::snprintf(bone.name, sizeof bone.name, "bone%d", b);
    // The value is the parent's index: -1 makes bone 0 the root, and bone 1 gets parent 0.
    bone.value = int8_t(b - 1);
    xk_M34_SetIdentity(&bone.bind);
    bone.bind.t = {float(b), 0.0f, 0.0f};
  }
  e->skin->vertices.resize(e->vertices.size());
  for (size_t v = 0; v < e->vertices.size(); ++v) {
    SkinVertex& w = e->skin->vertices[v];
    w = SkinVertex{};
    // The bar spans x = 0 to 2 for any quad count, so t runs from 0 to 1 and the two weights sum
    // to 1.
    const float t = e->vertices[v].position.x / 2.0f;
    w.count = 2;
    w.bone[0] = 0, w.weight[0] = 1.0f - t;
    w.bone[1] = 1, w.weight[1] = t;
  }
  model->flags |= XK_MODEL_SKINNED;
  xk_Model_BuildGeometry(model, nullptr, XK_BUILD_ALL);
  return model;
}

Model* RoundTrip(Model* model, bool withEditData) {
  std::vector<uint8_t> bytes;
  xk_Model_Write(&bytes, model, withEditData, true);
  return xk_Model_ReadFromMemory(bytes.data(), bytes.size(), "memory/RoundTrip.MDL", 0);
}

Lump* ModelLump(Model* model, xkV3 at) {
  auto* lump = new Lump(XK_LUMP_TYPE_MODEL);
  lump->local.t = lump->world.t = at;
  Lump_SetObject(lump, model);
  // Gives up the caller's reference, so deleting the lump is all the cleanup a test needs.
  model->Release();
  return lump;
}

} // namespace XK::Test
