#include "engine/foundation/files/user_dir.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The program's command-line switch may set the directory from a static initialiser, which
// runs before the file layer's own static objects are built (this object file is linked first).
const XK::Test::TempDir g_early;
const bool g_setEarly = [] {
  xk_UserDir_Set((g_early.Path() / "a folder name longer than any short-string buffer").c_str());
  return true;
}();

TEST(UserDir, SetDuringStaticInitialisationIsKept) {
  ASSERT_TRUE(g_setEarly);
  const std::filesystem::path expected = g_early.Path() / "a folder name longer than any short-string buffer";
  EXPECT_EQ(xk_UserDir_Get(), expected.string());
  EXPECT_TRUE(std::filesystem::is_directory(expected)) << "created on first use";
  EXPECT_EQ(xk_UserDir_File("DUVEZA.TXT"), (expected / "DUVEZA.TXT").string());
  xk_UserDir_Set(nullptr);
}

} // namespace
