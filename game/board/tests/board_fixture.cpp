/*
 * Gives a board test a temporary working folder and writes the scenes and board files it loads.
 * SetUp moves the process into that folder so that the data names resolve there, and TearDown
 * moves it back. WriteStandardMap passes a node tree to WriteScene, then hands the data name it
 * gets back to WriteBoardFile, whose disk path the test loads.
 */
#include "game/board/tests/board_fixture.h"

#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/disk_path.h"
#include "engine/scene/save_stream.h"

namespace BoardTest {

void CBoardFixture::SetUp()
{
  InstallBoxModels();
  // Data names ("\\maps\\x") resolve from the working folder through the data-path manager.
  m_ownsDataPaths = xk_DataPath_GetInstance() == nullptr;
  // A manager that already exists is used as it is and outlives the test; TearDown destroys only
  // one constructed here.
  if (m_ownsDataPaths)
    xk_DataPath_Construct();
  m_previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  xk_DiskPath_ForgetAll();
}

void CBoardFixture::TearDown()
{
  RemoveBoxModels();
  // The process leaves the folder while dir still exists, as members are destroyed after TearDown.
  std::filesystem::current_path(m_previous);
  xk_DiskPath_ForgetAll();
  if (m_ownsDataPaths)
    xk_DataPath_Destroy();
}

std::string CBoardFixture::WriteScene(const std::string& relative, const XK::SceneNode& root)
{
  XK::SaveStream stream;
  // A failure here marks the test failed without stopping it, so the file is still written.
  EXPECT_EQ(XK::xk_SceneWriter_Write(root, XK::XK_SCENE_WRITE_VERSION, &stream), 0);
  const std::vector<uint8_t>& bytes = stream.Bytes();
  dir.Write(relative + ".CNT", std::string(bytes.begin(), bytes.end()));
  // "maps/x" becomes "\maps\x", without the .CNT extension of the file on disk.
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
  // A non-empty extra must end with its own newline, or the first [CONTINENT] joins its last line.
  std::string text = "[MAP_FILE]\n" + sceneName + "\n" + extra;
  for (size_t c = 0; c < continents.size(); ++c) {
    text += "[CONTINENT]\n" + std::to_string(c) + "\n" + continents[c].first + "\n";
    // Country numbers restart in each continent: east_a is 0 under continent 1.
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
  // The land stands on the background, as the board builder makes it.
  root.children.push_back(
      Tile("Background", {0, 0, -1}, {10, 0.05f, 3}, {Tile("land", {1, 0.05f, 0}, {9, 0.06f, 2})}, {0, -0.1f, 0}));
  const std::string name = WriteScene(scene, root);
  return WriteBoardFile(name, {{"west", {"west_a", "west_b"}}, {"east", {"east_a", "east_b", "east_c"}}});
}

} // namespace BoardTest
