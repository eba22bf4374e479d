// Which material draws a mesh, the merged vertex format, and the load cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/materials/material.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_buffers.h"
#include "engine/scene/model/model_build.h"
#include "engine/scene/model/model_file.h"
#include "engine/scene/model/tests/model_fixtures.h"

namespace XK::Test {
namespace {

// A cube whose three pairs of sides use materials a, b and none.
Model* ThreeMeshCube(Material* a, Material* b) {
  Model* model = MakeCube(true);
  // Faces 0 to 3 get a, 4 to 7 get b and 8 to 11 none. MakeCube has already built the geometry
  // without materials, so a second build is needed to divide it into meshes by material.
  for (size_t f = 0; f < 12; ++f) model->editData->faces[f].material = f < 4 ? a : f < 8 ? b : nullptr;
  xk_Model_BuildGeometry(model, nullptr, XK_BUILD_ALL);
  return model;
}

// Steps through the choice on one lump, so each expectation depends on the flags left by the lines
// before it.
TEST(ModelMaterials, MeshMaterialResolution) {
  auto* a = new Material("a");
  auto* b = new Material("b");
  auto* lumpMaterial = new Material("lump");
  Material* standard = xk_Material_CreateDefault();
  Model* model = ThreeMeshCube(a, b);
  ASSERT_EQ(model->geometry->MeshCount(), 3);
  // The order of the meshes is left to the build, so the one without a material is searched for
  // instead of assumed.
  int none = -1;
  for (int m = 0; m < 3; ++m) {
    if (!model->geometry->meshes[size_t(m)].material) none = m;
  }
  ASSERT_GE(none, 0);
  Lump lump(XK_LUMP_TYPE_MODEL, "m");
  EXPECT_EQ(xk_Model_GetMeshMaterial(model, none, &lump), standard) << "no override: the default";
  Lump_AssignMaterial(&lump, lumpMaterial);
  // With the flag clear, the lump's material fills in for a mesh that has none; with it set, such
  // a mesh gets the default again.
  lump.ClearFlags(XK_LUMP_FLAG_OVERRIDE_NOT_FALLBACK);
  EXPECT_EQ(xk_Model_GetMeshMaterial(model, none, &lump), lumpMaterial) << "the override as fallback";
  lump.SetFlags(XK_LUMP_FLAG_OVERRIDE_NOT_FALLBACK);
  EXPECT_EQ(xk_Model_GetMeshMaterial(model, none, &lump), standard);
  lump.SetFlags(XK_LUMP_FLAG_FORCE_MATERIAL);
  for (int m = 0; m < 3; ++m) EXPECT_EQ(xk_Model_GetMeshMaterial(model, m, &lump), lumpMaterial);
  // The force flag is still set here, so the null result shows that hiding a mesh wins over a
  // forced material.
  model->geometry->meshes[0].meshFlags |= XK_MESH_HIDDEN;
  EXPECT_EQ(xk_Model_GetMeshMaterial(model, 0, &lump), nullptr) << "hidden";
  EXPECT_EQ(xk_Model_GetMeshMaterial(model, 3, &lump), nullptr) << "past the mesh count";
  // The lump lives until the end of the function, so its material is taken away before the test
  // drops its own references.
  Lump_AssignMaterial(&lump, nullptr);
  model->Release();
  xk_Material_ReleaseDefault();
  for (Material* m : {a, b, lumpMaterial}) m->Release();
}

TEST(ModelMaterials, MergedFormatAndReplacement) {
  auto* two = new Material("two");
  auto* three = new Material("three");
  // Bits 13 to 16 hold a small number per material. The meshes ask for 2 and 3, and the merged
  // format must carry 3 to serve both.
  two->vertexNeeds = 2u << 13;
  three->vertexNeeds = 3u << 13;
  Model* model = ThreeMeshCube(two, three);
  EXPECT_EQ(xk_Model_GetMeshFlags(model->geometry) >> 13 & 15, 3u);
  auto* plain = new Material("plain");
  Model* bare = ThreeMeshCube(plain, nullptr);
  EXPECT_EQ(xk_Model_GetMeshFlags(bare->geometry), 0x4984u) << "no requirement: the default format";
  // A material only the edit faces use is replaced without touching reference counts.
  auto* other = new Material("other");
  // Without geometry only the edit faces still name the material. The count is read after this, so
  // that freeing the meshes cannot disturb the comparison.
  xk_Model_FreeGeometry(bare);
  const int before = plain->Count();
  // The new material comes before the one it replaces.
  EXPECT_TRUE(xk_Model_ReplaceMaterial(bare, other, plain));
  EXPECT_EQ(plain->Count(), before);
  EXPECT_EQ(bare->editData->faces[0].material, other);
  model->Release();
  bare->Release();
  for (Material* m : {two, three, plain, other}) m->Release();
}

TEST(ModelMaterials, LoadCacheSharesUntilPrivate) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "xk_model_cache";
  std::filesystem::create_directories(folder);
  std::string path = (folder / "Shared").string();
  // The save call takes a writable character buffer, so the path is copied with its terminating
  // zero.
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  Model* cube = MakeCube(true);
  ASSERT_EQ(xk_Model_Save(buffer.data(), cube, false, true), 0);
  cube->Release();
  Model* first = xk_Model_LoadByName(path.c_str());
  Model* second = xk_Model_LoadByName(path.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // Count gives the references beyond the first, so 1 stands for the two loads.
  EXPECT_EQ(first->Count(), 1) << "two references";
  // A private model is passed over by the cache, so the next load of the same path makes a
  // separate model.
  first->flags |= XK_MODEL_PRIVATE;
  Model* third = xk_Model_LoadByName(path.c_str());
  EXPECT_NE(third, first);
  // first and second are the same model, released once for each load.
  for (Model* m : {first, second, third}) m->Release();
  std::filesystem::remove_all(folder);
}

} // namespace
} // namespace XK::Test
