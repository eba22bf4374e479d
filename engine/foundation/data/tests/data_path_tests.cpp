/*
 * Checks path normalising, name lookup and application-info loading against real files written to
 * a temporary folder. The fixture constructs the process's one instance for each of its tests and
 * destroys it afterwards, so search paths added by one test do not reach the next. Expected
 * numbers are the kinds returned by the lookups, with 0 for not found.
 */
#include "engine/foundation/data/data_path.h"

#include "engine/foundation/data/script_file.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

// Runs each test inside a temporary folder: engine paths are relative to the current one.
class DataPath : public ::testing::Test {
protected:
  void SetUp() override {
    // Saved before the move, as it is the only record of the folder to go back to.
    m_previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    info = xk_DataPath_Construct();
  }
  void TearDown() override {
    xk_DataPath_Destroy();
    // TearDown runs before the fixture's members are destroyed, so the process has left the
    // temporary folder by the time dir goes.
    std::filesystem::current_path(m_previous);
  }
  XK::Test::TempDir dir;
  XK::ApplicationInfo* info = nullptr;

private:
  std::filesystem::path m_previous;
};

// Without stripping, a relative path gains a leading '\' but a drive path does not. Doubled and
// trailing separators go, and a leading "." is dropped, while one after ".." stays.
TEST(DataPathNormalise, Cases) {
  EXPECT_EQ(xk_DataPath_NormalisePath("data/maps//world.txt", false), "\\DATA\\MAPS\\WORLD.TXT");
  EXPECT_EQ(xk_DataPath_NormalisePath("data/maps//world.txt", true), "DATA\\MAPS\\WORLD.TXT");
  EXPECT_EQ(xk_DataPath_NormalisePath("C:/GAME/", false), "C:\\GAME");
  EXPECT_EQ(xk_DataPath_NormalisePath(".\\MAPS\\X", false), "\\MAPS\\X");
  EXPECT_EQ(xk_DataPath_NormalisePath("..\\.\\X", false), "\\..\\.\\X");
  EXPECT_EQ(xk_DataPath_NormalisePath("", true), "");
}

TEST_F(DataPath, ResolvesMixedCaseNamesThroughTheDataPaths) {
  dir.Write("Data/Maps/World.txt", "[MAP]\n1\n");
  std::string out;
  // With a null test, a file that is found gives kind 1.
  EXPECT_EQ(xk_DataPath_FindData(info, out, "MAPS\\WORLD.TXT", nullptr), 1);
  EXPECT_EQ(out, "DATA\\MAPS\\WORLD.TXT");
  EXPECT_EQ(info->lastDataPath, "DATA");
  EXPECT_EQ(xk_DataPath_FindData(info, out, "MAPS\\NONE.TXT", nullptr), 0);
  // A failed lookup hands the name back in out, so the caller can still try it as given.
  EXPECT_EQ(out, "MAPS\\NONE.TXT");

  // The tokenised reader goes through the same search, and falls back to ".TXT".
  XK::ScriptFile* r = xk_Script_Open("maps\\world");
  ASSERT_NE(r, nullptr);
  int v = 0;
  EXPECT_TRUE(xk_Script_FindSection(r, "MAP", false) && xk_Script_ReadInt(r, &v));
  EXPECT_EQ(v, 1);
  xk_Script_Close(r);
}

TEST_F(DataPath, TexturesTryTheCommonDirectoryFirst) {
  dir.Write("Common/Tex/Stone.img", "i");
  dir.Write("Data/Wood.tdx", "t");
  xk_DataPath_SetCommonDirectories(info, "COMMON\\TEX", nullptr);
  std::string out;
  // The kind tells which extension matched, 6 for the .img file and 7 for the .tdx one, while the
  // path comes back without it.
  EXPECT_EQ(xk_DataPath_FindTexture(info, out, "STONE"), 6);
  EXPECT_EQ(out, "COMMON\\TEX\\STONE");
  EXPECT_EQ(xk_DataPath_FindTexture(info, out, "WOOD"), 7) << "[DATA_PATHS] tries every data path";
  EXPECT_EQ(out, "DATA\\WOOD");
}

TEST_F(DataPath, ApplicationInfoRevisions) {
  auto write = [&](const char* name, int revision, const char* body) {
    dir.Write(std::string("Info/") + name + ".xml",
              "<?xml version=\"1.0\"?>\n<applicationinfo Revision=\"" + std::to_string(revision) + "\">" + body +
                "</applicationinfo>");
  };
  // The entry without a priority and the element named Other must both be left out, and Core with
  // priority 1 must come before Late with 2, although it is written second.
  write("A", 3, "<DataPaths><DataPath Priority=\"2\">Late</DataPath><DataPath Priority=\"1\">Content/Core</DataPath>"
                "<DataPath>NoPriority</DataPath><Other Priority=\"1\">x</Other></DataPaths>"
                "<RootDir>root</RootDir><ModelPaths><ModelPath Priority=\"9\">MDL</ModelPath></ModelPaths>");
  write("B", 2, "<DataPaths><DataPath Priority=\"1\">Old</DataPath></DataPaths>");
  write("C", 3, "<DataPaths><DataPath Priority=\"1\">Merged</DataPath></DataPaths>");
  write("D", 4, "<DataPaths><DataPath Priority=\"1\">Fresh</DataPath></DataPaths>");

  ASSERT_TRUE(xk_DataPath_LoadApplicationInfo("INFO\\A", info));
  // A reference into info, so the checks below see the list as each later load leaves it.
  const auto& data = info->lists[XK::kDataPaths];
  ASSERT_EQ(data.size(), 2u) << "the built-in data path is replaced";
  EXPECT_EQ(data[0].path, "Content/Core");
  EXPECT_EQ(data[1].path, "Late");
  EXPECT_EQ(info->rootDirectory, "ROOT");
  // The file names no texture paths, yet its revision 3 against the defaults' 0 empties that list
  // too.
  EXPECT_EQ(info->lists[XK::kTexturePaths].size(), 0u);
  dir.Write("content/CORE/Maps/Island.TXT", "i");
  std::string out;
  EXPECT_EQ(xk_DataPath_FindData(info, out, "maps\\island.txt", nullptr), 1) << "mixed case through the file's path";
  EXPECT_EQ(out, "CONTENT\\CORE\\MAPS\\ISLAND.TXT");

  // True means the file was read, not that it changed anything.
  EXPECT_TRUE(xk_DataPath_LoadApplicationInfo("INFO\\B", info));
  EXPECT_EQ(data.size(), 2u) << "an older revision changes nothing";
  EXPECT_TRUE(xk_DataPath_LoadApplicationInfo("INFO\\C", info));
  EXPECT_EQ(data.size(), 3u) << "the same revision merges";
  EXPECT_TRUE(xk_DataPath_LoadApplicationInfo("INFO\\D", info));
  // Revision 4 is newer than 3, so one entry replaces the three merged ones.
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].path, "Fresh");
  EXPECT_EQ(info->lists[XK::kModelPaths].size(), 2u) << "model paths are kept";
  EXPECT_FALSE(xk_DataPath_LoadApplicationInfo("INFO\\MISSING", info));

  // The root element has the wrong name, so loading fails however high the revision is.
  dir.Write("Info/Bad.xml", "<?xml?><Other Revision=\"9\"/>");
  EXPECT_FALSE(xk_DataPath_LoadApplicationInfo("INFO\\BAD", info));
}

} // namespace
