// A test program started by hand, without a user folder chosen, writes below a temporary folder
// of its own, never into the home directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/foundation/files/user_dir.h"
#include "testsupport/temp_dir.h"

namespace {

// Run only by the test below, in a child process: writes a file into the user folder.
TEST(TestMain, DISABLED_WritesIntoTheUserFolder) {
  std::ofstream out(xk_UserDir_File("probe.txt"));
  out << "written";
  EXPECT_TRUE(out.good());
}

TEST(TestMain, ARunStartedByHandWritesIntoATemporaryFolder) {
  const XK::Test::TempDir home;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "env -u TOLMARAN_USER_DIR -u XDG_DATA_HOME HOME='" + home.Path().string() + "' '" +
                              self +
                              "' --gtest_also_run_disabled_tests"
                              " --gtest_filter=TestMain.DISABLED_WritesIntoTheUserFolder > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(home.Path() / ".local")) << "nothing written below the home directory";
}

} // namespace
