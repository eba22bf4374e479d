#pragma once
// The board tests' fixture: a temporary working folder holding the scenes and board files of
// board_scenes.h (found through the data paths), and a PC board view without an application.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/writer/scene_writer.h"
#include "game/board/gfx_board_pc.h"
#include "game/board/tests/board_scenes.h"
#include "testsupport/temp_dir.h"

namespace BoardTest {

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
