// Every tool as the shell sees it: --help lists the options and ends with the exit statuses, and
// an unknown option is refused on standard error with the status for a bad command line, before
// the tool does anything.
#include "tool_programs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct ProgramRun {
  int status = -1;
  std::string out;
};

ProgramRun RunProgram(const std::string& command) {
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(ToolPrograms, HelpAndBadOptionsFollowTheSharedConventions) {
  for (const ToolProgram& tool : kToolPrograms) {
    SCOPED_TRACE(tool.name);
    const std::string program = std::string("'") + tool.path + "'";
    const ProgramRun help = RunProgram(program + " --help 2>/dev/null");
    EXPECT_EQ(help.status, 0) << help.out;
    EXPECT_NE(help.out.find(std::string("Usage: ") + tool.name), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Exit status: 0 "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("2 for a bad command line"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("1797693"), std::string::npos) << "a double's bound in the help";

    const ProgramRun bad = RunProgram(program + " --no-such-option 2>&1 >/dev/null");
    EXPECT_EQ(bad.status, 2) << bad.out;
    EXPECT_NE(bad.out.find(std::string(tool.name) + ": "), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("--no-such-option"), std::string::npos) << bad.out;
  }
}

}  // namespace
