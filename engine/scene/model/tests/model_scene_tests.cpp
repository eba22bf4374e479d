// Model and skinned-model records of scene files: the model is loaded through the records' name
// and every reference the load took is given back with the lumps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/lump.h"
#include "engine/scene/model/model_file.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/model/skinned_model.h"
#include "engine/scene/model/tests/model_fixtures.h"
#include "engine/scene/scene_file.h"
#include "engine/scene/writer/scene_writer.h"

namespace XK::Test {
namespace {

// Makes a scene node whose record holds nothing but the model's name with its length in front. The
// save type decides whether the loader makes a plain or a skinned model of it.
SceneNode ModelNode(const char* name, uint32_t saveType, const std::string& modelName) {
  SceneNode node;
  node.hasName = true;
  node.name = name;
  node.saveType = saveType;
  SaveStream record;
  record.WriteLengthText(modelName.c_str());
  node.objectData = record.Bytes();
  return node;
}

TEST(ModelScene, RecordsLoadTheNamedModelOnce) {
  // The hooks have to be in place before the scene is loaded, as they connect the model records to
  // the model loader.
  xk_Models_InstallSceneHooks();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "xk_model_scene";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "Bar").string();
  std::vector<char> buffer(path.begin(), path.end());
  buffer.push_back('\0');
  Model* bar = MakeSkinnedBar(2);
  ASSERT_EQ(xk_Model_Save(buffer.data(), bar, false, true), 0);
  bar->Release();
  // The baseline is taken after bar is released, so it counts only models that exist apart from
  // this scene.
  const int models = xk_Models_LinkedCount();

  SceneNode root;
  root.hasName = true;
  root.name = "scene";
  root.saveType = xk_SaveType("NULL");
  root.children.push_back(ModelNode("static", xk_SaveType("MODL"), path));
  root.children.push_back(ModelNode("posed", xk_SaveType("SKIN"), path));
  SaveStream bytes;
  ASSERT_EQ(xk_SceneWriter_Write(root, XK_SCENE_WRITE_VERSION, &bytes), 0);
  {
    // The scene has a scope of its own, so its lumps are destroyed before the last count is taken.
    Lump scene;
    ASSERT_EQ(Lump_LoadFromMemory(&scene, bytes.Bytes().data(), bytes.Bytes().size(), ""), 0);
    Lump* still = Lump_FindByName(&scene, "static");
    Lump* posed = Lump_FindByName(&scene, "posed");
    ASSERT_NE(still, nullptr);
    ASSERT_NE(posed, nullptr);
    Model* model = still->GetObjectAsModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(posed->GetModel(), model) << "one model shared by the cache";
    EXPECT_NE(xk_SkinnedModel_FromLump(posed), nullptr);
    // The file is called "Bar" and the search asks for "bar": the object name is found regardless
    // of case.
    EXPECT_EQ(Lump_FindByObjectName(still, "bar"), still);
    // Two records name the same path but add one model, not two, because the second load finds the
    // first in the cache.
    EXPECT_EQ(xk_Models_LinkedCount(), models + 1);
  }
  EXPECT_EQ(xk_Models_LinkedCount(), models) << "deleting the lumps gave back every reference";
  std::filesystem::remove_all(folder);
}

} // namespace
} // namespace XK::Test
