// The log echo prints what was logged after the mark, and the whole log when the engine started
// it again (shorter than the mark).
#include "tools/common/log_echo.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ToolLogEcho, EchoesOnlyTheLinesAfterTheMark) {
  XK::Test::TempDir dir;
  const std::string log = (dir.Path() / "LOG.TXT").string();
  EXPECT_EQ(xk_Tool_LogMark(log), 0u) << "no log yet";
  dir.Write("LOG.TXT", "start-up line\n");
  const uint64_t mark = xk_Tool_LogMark(log);
  dir.Write("LOG.TXT", "start-up line\nMODEL: [A.MDL] refused\n\nxkImage: B could not be read\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(xk_Tool_EchoLogSince("tool", log, mark), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "tool: MODEL: [A.MDL] refused\ntool: xkImage: B could not be read\n");

  dir.Write("LOG.TXT", "new\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(xk_Tool_EchoLogSince("tool", log, mark), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "tool: new\n");
}

}  // namespace
