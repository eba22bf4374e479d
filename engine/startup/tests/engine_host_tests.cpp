// Runs the engine as a program (the xk_engine_host child process) on SDL's offscreen video
// driver: a real window, pumped events, a clean shut-down, and the single-instance guard
// between copies.

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace XK {
namespace {

struct HostRun {
  int status = -1;
  std::string out;
};

// Runs a shell command and returns its exit status and standard output.
HostRun RunCommand(const std::string& command) {
  HostRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    return run;
  }
  char buf[256];
  while (fgets(buf, sizeof buf, pipe)) {
    run.out += buf;
  }
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class EngineHost : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    setenv("TOLMARAN_USER_DIR", dir.Path().c_str(), 1);
  }

  std::string Host(const std::string& data, const std::string& args) const {
    return std::string(XK_ENGINE_HOST) + " --data '" + (dir.Path() / data).string() + "' " + args;
  }

  XK::Test::TempDir dir;
};

TEST_F(EngineHost, OpensAWindowRunsFramesAndShutsDownCleanly) {
  HostRun run = RunCommand(Host("a", "--frames 30"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("ready window 1"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("frames 30"), std::string::npos) << run.out;
}

TEST_F(EngineHost, ASecondCopyWithTheSameDataIsRefusedAndRaisesTheFirst) {
  std::string errors = (dir.Path() / "second.err").string();
  // The guard's lock file lives in the data directory itself.
  for (const char* data : {"a", "b"})
    std::filesystem::create_directories(dir.Path() / data);
  FILE* first = popen(Host("a", "--until-raised").c_str(), "r");
  ASSERT_NE(first, nullptr);
  char line[256] = {};
  ASSERT_NE(fgets(line, sizeof line, first), nullptr);
  EXPECT_STREQ(line, "ready window 1\n");

  HostRun other = RunCommand(Host("b", "--frames 5"));
  EXPECT_EQ(other.status, 0) << other.out;
  EXPECT_NE(other.out.find("frames 5"), std::string::npos) << other.out;

  HostRun second = RunCommand(Host("a", "--frames 5") + " 2>'" + errors + "'");
  EXPECT_EQ(second.status, 3);
  EXPECT_EQ(second.out.find("ready"), std::string::npos);
  std::string message = dir.Read("second.err");
  EXPECT_NE(message.find("The instance of Tolmaran is already running"), std::string::npos) << message;

  std::string rest;
  while (fgets(line, sizeof line, first)) {
    rest += line;
  }
  int status = pclose(first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(rest.find("raised 1"), std::string::npos) << rest;
}

// Without a runtime directory in the environment (a headless run from a service or a container)
// the display layer sets one up instead of letting the window system's probe complain.
TEST_F(EngineHost, AHeadlessRunWithoutARuntimeDirectoryPrintsNoComplaint) {
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const HostRun run = RunCommand(Host("a", "--frames 2") + " 2>&1");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find("XDG_RUNTIME_DIR"), std::string::npos) << run.out;
}

// Bad command lines are refused with one status and a message naming the option; --help lists
// the options with readable ranges and the exit statuses.
TEST_F(EngineHost, CommandLinesAreCheckedBeforeTheEngineStarts) {
  struct Case {
    const char* args;
    int status;
    const char* named;
  };
  const Case cases[] = {
      {"--help", 0, "[1, 100000]"},
      {"--help", 0, "Exit status: 0"},
      {"--os null --clear zz --frames 1", 2, "zz is not a colour"},
      {"--os null --clear FF33669 --frames 1", 2, "--clear"},
      {"--os null --frames 0", 2, "0 is not a number in [1, 100000]"},
      {"--os null --frames many", 2, "--frames"},
      {"--os null --shot a.png", 2, "needs --frames"},
      {"--os nowhere --frames 1", 2, "--os"},
      {"--os null --frames 1 --colour 1", 2, "--colour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const HostRun run = RunCommand(Host("a", c.args) + " 2>&1");
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_NE(run.out.find(c.named), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("ready"), std::string::npos) << run.out;
  }
}

TEST_F(EngineHost, AShotThatCannotBeWrittenFailsTheRun) {
  const std::string shot = (dir.Path() / "no-such-folder" / "a.png").string();
  const HostRun run = RunCommand(Host("a", "--os null --frames 2 --shot '" + shot + "'") + " 2>&1");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("cannot write the shot"), std::string::npos) << run.out;
}

} // namespace
} // namespace XK
