/*
 * Resolves engine paths against real files in a temporary folder and compares the result with the
 * spelling on disk. The tests cover case and separators, files that appear between lookups, and
 * very deep paths.
 */
#include "engine/foundation/files/disk_path.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(DiskPath, ResolvesEnginePathsWithoutRegardToCase) {
  XK::Test::TempDir dir;
  dir.Write("Data_Core/Maps/World.txt", "x");
  const std::string root = dir.Path().string();
  std::string out;
  ASSERT_TRUE(xk_DiskPath_Resolve((root + "\\DATA_CORE\\MAPS\\WORLD.TXT").c_str(), &out));
  EXPECT_EQ(out, root + "/Data_Core/Maps/World.txt");

  // A missing last component keeps the folder as spelled on disk, ready for a create.
  EXPECT_FALSE(xk_DiskPath_Resolve((root + "\\DATA_CORE\\NEW.TXT").c_str(), &out));
  EXPECT_EQ(out, root + "/Data_Core/NEW.TXT");
}

TEST(DiskPath, FindsFilesCreatedAfterTheFolderWasIndexed) {
  XK::Test::TempDir dir;
  dir.Write("a.txt", "x");
  const std::string root = dir.Path().string();
  std::string out;
  // One hit and one miss come before b.TXT exists; the lookup after the write must still find it,
  // so an earlier miss may not be final.
  ASSERT_TRUE(xk_DiskPath_Resolve((root + "/A.TXT").c_str(), &out));
  EXPECT_FALSE(xk_DiskPath_Resolve((root + "/B.TXT").c_str(), &out));
  dir.Write("b.TXT", "y");
  ASSERT_TRUE(xk_DiskPath_Resolve((root + "/B.TXT").c_str(), &out));
  EXPECT_EQ(out, root + "/b.TXT");
}

TEST(DiskPath, PrefersTheExactSpellingAndHandlesLongPaths) {
  XK::Test::TempDir dir;
  dir.Write("x.txt", "lower");
  // Needs a file system that tells case apart, as otherwise both writes reach one file.
  dir.Write("X.txt", "upper");
  const std::string root = dir.Path().string();
  std::string out;
  ASSERT_TRUE(xk_DiskPath_Resolve((root + "/X.txt").c_str(), &out));
  EXPECT_EQ(out, root + "/X.txt");

  std::string deep;
  // Forty folders make about 1070 characters.
  for (int i = 0; i < 40; ++i) deep += "folder_with_a_long_name_" + std::to_string(i) + "/";
  dir.Write(deep + "f.bin", "z");
  std::string engine = root + "/" + deep + "F.BIN";
  for (char& c : engine) c = c == '/' ? '\\' : c;
  ASSERT_TRUE(xk_DiskPath_Resolve(engine.c_str(), &out));
  EXPECT_EQ(out, root + "/" + deep + "f.bin");
}

} // namespace
