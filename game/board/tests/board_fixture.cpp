#include "game/board/tests/board_fixture.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/disk_path.h"
#include "engine/materials/material.h"
#include "engine/materials/material_lookup.h"
#include "engine/materials/mt2_handler.h"
#include "engine/materials/rendering_pass.h"
#include "engine/materials/shaders/material_programs.h"
#include "engine/scene/lump_object.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_accessors.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/model/model_procedural.h"
#include "engine/scene/save_stream.h"

namespace BoardTest {
namespace {

XK::Material* g_tileMaterial = nullptr;

constexpr const char* kTileMaterial = R"(<Material><Version/>
<Pass>
  <Constant Alias="originalColour" Type="float4" Value="0 0 0 0"/>
  <Constant Alias="attackersColour" Type="float4" Value="0 0 0 0"/>
  <ManualCode>float4 ps_main(PS_IN In) : COLOR { return originalColour; }</ManualCode>
</Pass>
</Material>)";

XK::Model* BoxModel(XK::Lump*, const char*, const char* name)
{
  float v[6];
  if (std::sscanf(name, "box:%f,%f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
    return nullptr;
  XK::Model* model = XK::xk_Model_Create(0, 0);
  XK::xk_Model_SetName(model, name);
  XK::xk_Model_BuildBox({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, model);
  if (model->geometry) {
    for (XK::ModelMesh& mesh : model->geometry->meshes) {
      XK::xk_Material_AddRef(TileMaterial());
      mesh.material = TileMaterial();
    }
  }
  return model;
}

std::vector<uint8_t> ModelRecord(const std::string& name)
{
  std::vector<uint8_t> data(4 + ((name.size() + 3) & ~size_t(3)), 0);
  const uint32_t length = uint32_t(name.size());
  std::memcpy(data.data(), &length, 4);
  std::memcpy(data.data() + 4, name.data(), name.size());
  return data;
}

std::string Format(float v)
{
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

} // namespace

XK::SceneNode Group(const char* name, std::vector<XK::SceneNode> children, XK::xkV3 at)
{
  XK::SceneNode node;
  node.hasName = true;
  node.name = name;
  node.saveType = XK::xk_SaveType("NULL");
  node.matrix.t = at;
  node.children = std::move(children);
  return node;
}

XK::SceneNode Tile(const char* name, XK::xkV3 min, XK::xkV3 max, std::vector<XK::SceneNode> children, XK::xkV3 at)
{
  XK::SceneNode node = Group(name, std::move(children), at);
  node.saveType = XK::xk_SaveType("MODL");
  node.objectData = ModelRecord("box:" + Format(min.x) + "," + Format(min.y) + "," + Format(min.z) + "," +
                                Format(max.x) + "," + Format(max.y) + "," + Format(max.z));
  return node;
}

XK::SceneNode Country(const std::string& name, float x0, float z0, float x1, float z1)
{
  const std::string tile = name + "01";
  return Group(name.c_str(), {Tile(tile.c_str(), {x0, 0.0f, z0}, {x1, 0.2f, z1}),
                              Group("troop", {}, {(x0 + x1) / 2, 0.0f, (z0 + z1) / 2})});
}

XK::Material* TileMaterial()
{
  if (!g_tileMaterial) {
    XK::xk_Mat2XML_RegisterHandlers();
    g_tileMaterial = XK::xk_Mat2XML_Parse(new XK::Material("board_tile"), kTileMaterial, std::strlen(kTileMaterial));
  }
  return g_tileMaterial;
}

std::vector<float> Constant(const XK::Material* material, const char* name)
{
  const XK::xkPassConstant* constant = XK::xk_Material_FindPassConstant(material, 0, name);
  if (!constant)
    return {-1, -1, -1, -1};
  return {constant->value[0], constant->value[1], constant->value[2], constant->value[3]};
}

void CBoardFixture::SetUp()
{
  XK::xk_Models_InstallSceneHooks();
  XK::xk_Model_SetSceneModelHook(BoxModel);
  // Data names ("\\maps\\x") resolve from the working folder through the data-path manager.
  m_ownsDataPaths = xk_DataPath_GetInstance() == nullptr;
  if (m_ownsDataPaths)
    xk_DataPath_Construct();
  m_previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  xk_DiskPath_ForgetAll();
}

void CBoardFixture::TearDown()
{
  XK::xk_Model_SetSceneModelHook(nullptr);
  std::filesystem::current_path(m_previous);
  xk_DiskPath_ForgetAll();
  if (m_ownsDataPaths)
    xk_DataPath_Destroy();
}

std::string CBoardFixture::WriteScene(const std::string& relative, const XK::SceneNode& root)
{
  XK::SaveStream stream;
  EXPECT_EQ(XK::xk_SceneWriter_Write(root, XK::XK_SCENE_WRITE_VERSION, &stream), 0);
  const std::vector<uint8_t>& bytes = stream.Bytes();
  dir.Write(relative + ".CNT", std::string(bytes.begin(), bytes.end()));
  std::string name = "\\" + relative;
  for (char& c : name) {
    if (c == '/')
      c = '\\';
  }
  return name;
}

std::string CBoardFixture::WriteBoardFile(const std::string& sceneName,
                                          const std::vector<std::pair<std::string, std::vector<std::string>>>& continents,
                                          const std::string& extra, const std::string& fileName)
{
  std::string text = "[MAP_FILE]\n" + sceneName + "\n" + extra;
  for (size_t c = 0; c < continents.size(); ++c) {
    text += "[CONTINENT]\n" + std::to_string(c) + "\n" + continents[c].first + "\n";
    for (size_t j = 0; j < continents[c].second.size(); ++j)
      text += "<COUNTRY>\n" + std::to_string(j) + "\n" + continents[c].second[j] + "\n0, 0\n<CITY>\n";
  }
  return dir.Write(fileName, text).string();
}

std::string CBoardFixture::WriteStandardMap(const std::string& scene)
{
  XK::SceneNode root = Group("root");
  root.children.push_back(Group("west", {Country("west_a", 0, 0, 2, 2), Country("west_b", 2, 0, 4, 2),
                                         Tile("west_border", {0, 0.2f, 0}, {4, 0.21f, 2})}));
  root.children.push_back(
      Group("east", {Country("east_a", 4, 0, 6, 2), Country("east_b", 6, 0, 8, 2), Country("east_c", 8, 0, 10, 2)}));
  root.children.push_back(Group("connections", {Tile("link", {1, 0.25f, 1}, {9, 0.3f, 1.1f})}));
  root.children.push_back(Group("lake", {Tile("Temple_FIRE", {5, 0, 1}, {5.5f, 1, 1.5f})}));
  root.children.push_back(Tile("Background", {0, 0, -1}, {10, 0.05f, 3}, {}, {0, -0.1f, 0}));
  const std::string name = WriteScene(scene, root);
  return WriteBoardFile(name, {{"west", {"west_a", "west_b"}}, {"east", {"east_a", "east_b", "east_c"}}});
}

} // namespace BoardTest
