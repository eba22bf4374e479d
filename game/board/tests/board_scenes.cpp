/*
 * Builds scene descriptions node by node and turns the box names in them back into meshes. Tile()
 * formats its two corners into a "box:" name, ModelRecord() packs that name into the node's data,
 * and BoxModelHook() parses the name it is handed and builds the box. The boxes share one
 * material, cached in g_tileMaterial and parsed by TileMaterial() on first use. InstallBoxModels()
 * has to run before the boxes are wanted, since the hook is what understands their names.
 */
#include "game/board/tests/board_scenes.h"

#include <cstdio>
#include <cstring>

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

namespace BoardTest {
namespace {

XK::Material* g_tileMaterial = nullptr;

// The shader returns originalColour alone; the other constants are there to be found by name, as
// Constant() does.
constexpr const char* kTileMaterial = R"(<Material><Version/>
<Pass>
  <Constant Alias="originalColour" Type="float4" Value="0 0 0 0"/>
  <Constant Alias="attackersColour" Type="float4" Value="0 0 0 0"/>
  <Constant Alias="invadeAmount" Type="float" Value="0"/>
  <Constant Alias="attackerPos" Type="float4" Value="0 0 0 0"/>
  <Constant Alias="shortDist" Type="float" Value="0"/>
  <Constant Alias="longDist" Type="float" Value="1"/>
  <ManualCode>float4 ps_main(PS_IN In) : COLOR { return originalColour; }</ManualCode>
</Pass>
</Material>)";

XK::Model* BoxModelHook(XK::Lump*, const char*, const char* name)
{
  // A name that does not yield all six numbers gives nullptr before any model is created.
  float v[6];
  if (std::sscanf(name, "box:%f,%f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
    return nullptr;
  XK::Model* model = XK::xk_Model_Create(0, 0);
  XK::xk_Model_SetName(model, name);
  XK::xk_Model_BuildBox({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, model);
  if (model->geometry) {
    for (XK::ModelMesh& mesh : model->geometry->meshes) {
      // Each mesh takes a reference of its own, because the cached pointer stays shared with later
      // boxes.
      XK::xk_Material_AddRef(TileMaterial());
      mesh.material = TileMaterial();
    }
  }
  return model;
}

std::vector<uint8_t> ModelRecord(const std::string& name)
{
  // A 4-byte length, then the name zero-padded to a multiple of four: 17 characters take 20, so
  // the record is 24 bytes while the stored length stays 17.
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
  // With corners (0, 0) and (2, 4) the box is 0.2 high and the anchor stands at (1, 0, 2).
  const std::string tile = name + "01";
  return Group(name.c_str(), {Tile(tile.c_str(), {x0, 0.0f, z0}, {x1, 0.2f, z1}),
                              Group("troop", {}, {(x0 + x1) / 2, 0.0f, (z0 + z1) / 2})});
}

XK::Material* TileMaterial()
{
  // The handlers are registered before the parse, and later calls return the cached pointer.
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

void InstallBoxModels()
{
  XK::xk_Models_InstallSceneHooks();
  XK::xk_Model_SetSceneModelHook(BoxModelHook);
}

// Clears the box hook only; the scene hooks from InstallBoxModels() stay in place.
void RemoveBoxModels() { XK::xk_Model_SetSceneModelHook(nullptr); }

} // namespace BoardTest
