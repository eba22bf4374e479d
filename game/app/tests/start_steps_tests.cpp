// The start's steps in the log: those before the log may be opened come first, in order, once
// it is; each is stamped with the seconds since the process began (never going back) and the
// memory then.
#include "game/app/start_steps.h"

#include "testsupport/log_capture.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(StartSteps, StepsBeforeTheLogOpensAreItsFirstLinesAndEveryStepIsStamped)
{
  XK::Test::TempDir dir;
  XK::Test::LogCapture log(dir.Path().string());
  CStartSteps start;
  start.Step("first");
  start.Step("second");
  EXPECT_EQ(log.Read(), "") << "a step was logged before the log was opened";
  XK::Test::LogCapture opened(dir.Path().string());
  start.OpenLog();
  start.Step("third");
  std::istringstream lines(opened.Read());
  std::vector<std::string> steps;
  double last = 0.0;
  for (std::string line; std::getline(lines, line);) {
    double seconds = -1.0;
    long mib = -1;
    char what[64] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "START: %lf s, %ld MiB: %63[^\n]", &seconds, &mib, what), 3) << line;
    EXPECT_GE(seconds, last) << line;
    EXPECT_GT(mib, 0) << line;
    last = seconds;
    steps.push_back(what);
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"first", "second", "third"}));
}

} // namespace
