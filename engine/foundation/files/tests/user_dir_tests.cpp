#include "engine/foundation/files/user_dir.h"
#include "engine/foundation/log/log.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The program's command-line switch may set the directory, and start-up code may log, from a
// static initialiser, which runs before the file layer's own static objects are built (this
// object file is linked first).
const XK::Test::TempDir g_early;
const std::filesystem::path g_earlyDir = g_early.Path() / "a folder name longer than any short-string buffer";
const bool g_setEarly = [] {
  xk_UserDir_Set(g_earlyDir.c_str());
  xk_Log_Printf("written during static initialisation");
  return true;
}();

TEST(UserDir, SetAndLoggedToDuringStaticInitialisation) {
  ASSERT_TRUE(g_setEarly);
  EXPECT_EQ(xk_UserDir_Get(), g_earlyDir.string());
  EXPECT_TRUE(std::filesystem::is_directory(g_earlyDir)) << "created on first use";
  EXPECT_EQ(xk_UserDir_File("DUVEZA.TXT"), (g_earlyDir / "DUVEZA.TXT").string());
  xk_Log_Close();
  std::ifstream log(g_earlyDir / "DUVEZA.TXT");
  std::string first;
  std::getline(log, first);
  EXPECT_EQ(first, "written during static initialisation");
  xk_UserDir_Set(nullptr);
}

} // namespace
