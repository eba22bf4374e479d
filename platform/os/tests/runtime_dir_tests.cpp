// The runtime directory: a usable one from the environment is kept; otherwise a private one is
// made in the temporary directory and exported, and a fallback name someone else could have
// prepared is not used.
#include "platform/os/runtime_dir.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace XK {
namespace {

// Points TMPDIR at a fresh folder for each test, so the fallback directory is made there and not
// in the machine's real temporary folder. Both variables are process-wide, so their earlier values
// are put back afterwards.
class RuntimeDir : public ::testing::Test {
protected:
  void SetUp() override {
    if (const char* before = std::getenv("XDG_RUNTIME_DIR")) m_before = before;
    if (const char* before = std::getenv("TMPDIR")) m_tmpBefore = before;
    setenv("TMPDIR", dir.Path().c_str(), 1);
  }
  void TearDown() override {
    Restore("XDG_RUNTIME_DIR", m_before);
    Restore("TMPDIR", m_tmpBefore);
  }
  // An empty saved value stands for "was not set", so a variable that was set but empty comes back
  // unset.
  static void Restore(const char* name, const std::string& value) {
    if (value.empty()) unsetenv(name);
    else setenv(name, value.c_str(), 1);
  }
  // The name the code under test must choose: for effective user 1000, "tolmaran-runtime-1000"
  // inside TMPDIR.
  std::string Fallback() const { return (dir.Path() / ("tolmaran-runtime-" + std::to_string(geteuid()))).string(); }

  ::XK::Test::TempDir dir;

private:
  std::string m_before, m_tmpBefore;
};

TEST_F(RuntimeDir, AUsableDirectoryFromTheEnvironmentIsKept) {
  const std::string given = (dir.Path() / "session").string();
  ASSERT_EQ(mkdir(given.c_str(), 0700), 0);
  setenv("XDG_RUNTIME_DIR", given.c_str(), 1);
  EXPECT_EQ(xk_Os_PrepareRuntimeDir().string(), given);
  EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), given.c_str());
}

// The fallback is not removed between rounds: the first round makes it and the later ones must
// accept the directory already there, so both making and reusing it are covered.
TEST_F(RuntimeDir, AMissingOrUnusableSettingGetsAPrivateDirectory) {
  const std::string file = dir.Write("not-a-folder", "x").string();
  for (const char* given : {"", "relative/path", file.c_str(), "/no/such/folder"}) {
    SCOPED_TRACE(given);
    // The empty entry stands for a variable that is not set at all.
    if (*given) setenv("XDG_RUNTIME_DIR", given, 1);
    else unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(xk_Os_PrepareRuntimeDir().string(), Fallback());
    ASSERT_NE(std::getenv("XDG_RUNTIME_DIR"), nullptr);
    EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), Fallback());
    struct stat info {};
    // lstat does not follow links, so a link under the fallback name would fail the directory
    // check below.
    ASSERT_EQ(lstat(Fallback().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

TEST_F(RuntimeDir, AFallbackNameOthersCouldReachIsNotUsed) {
  // The link's target is itself a private folder, so a refusal in that case can only come from the
  // name being a link.
  const std::string open = (dir.Path() / "private").string();
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  enum Kind { kFile, kLink, kOpenFolder };
  const struct {
    const char* what;
    Kind kind;
  } cases[] = {{"a file", kFile}, {"a link to a private folder", kLink}, {"a folder open to others", kOpenFolder}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case planted; for a link this removes the link and leaves its
    // target.
    std::filesystem::remove_all(Fallback());
    const std::string fallback = Fallback();
    if (c.kind == kFile) dir.Write(std::filesystem::path(fallback).filename().string(), "x");
    if (c.kind == kLink) {
      ASSERT_EQ(symlink(open.c_str(), fallback.c_str()), 0);
    }
    if (c.kind == kOpenFolder) {
      // mkdir's mode is cut by the umask, while chmod's is not, so 0755 is certain to be set.
      ASSERT_TRUE(mkdir(fallback.c_str(), 0700) == 0 && chmod(fallback.c_str(), 0755) == 0);
    }
    // With no setting to keep, the call has to consider the planted name.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(xk_Os_PrepareRuntimeDir().empty());
    EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), nullptr) << "the variable is left alone";
  }
}

} // namespace
} // namespace XK
