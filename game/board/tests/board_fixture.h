#pragma once
// Small board scenes built in code for the board tests: scene files written into a temporary
// folder (found through the data paths), whose model records name boxes ("box:x0,y0,z0,x1,y1,z1")
// that a scene-model hook builds, every mesh drawn with one tile material that declares the
// colour constants the board writes. The rules' board comes from the rules tests' small game.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/writer/scene_writer.h"
#include "game/board/gfx_board_pc.h"
#include "testsupport/temp_dir.h"

namespace XK {
class Material;
}

namespace BoardTest {

XK::SceneNode Group(const char* name, std::vector<XK::SceneNode> children = {}, XK::xkV3 at = {});
// A model lump showing the box from min to max (in the lump's space).
XK::SceneNode Tile(const char* name, XK::xkV3 min, XK::xkV3 max, std::vector<XK::SceneNode> children = {},
                   XK::xkV3 at = {});
// A country tile as the content tools make it: a group holding "<name>01" and a "troop" anchor.
XK::SceneNode Country(const std::string& name, float x0, float z0, float x1, float z1);

// The tile material every box draws with; its two colour constants in pass 0.
XK::Material* TileMaterial();
// The constant's four values of a material (pass 0), or all -1 when it has none.
std::vector<float> Constant(const XK::Material* material, const char* name);

class CBoardFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the scene as <relative>.CNT and returns its data name ("\\maps\\x") for the board file.
  std::string WriteScene(const std::string& relative, const XK::SceneNode& root);
  // A board file naming the scene, with the continents given as (name, countries).
  std::string WriteBoardFile(const std::string& sceneName,
                             const std::vector<std::pair<std::string, std::vector<std::string>>>& continents,
                             const std::string& extra = "", const std::string& fileName = "board.txt");
  // The standard fixture map: two continents of 2 and 3 countries in a row along X over a
  // 10 x 4 background at y = -0.1, with links and a temple; `scene` names it.
  std::string WriteStandardMap(const std::string& scene);

  XK::Test::TempDir dir;
  CGFX_Board_PC board{nullptr};

private:
  std::filesystem::path m_previous;
  bool m_ownsDataPaths = false;
};

} // namespace BoardTest
