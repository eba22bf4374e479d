// The bound on the program's end once its display went away: a program whose main thread is
// stuck is ended with the status given once the bound has passed; a watch destroyed before
// then (the program ended its own way) ends nothing.
#include "game/app/program_end.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(DisplayLossDeadline, EndsAStuckProgramPastTheBoundAndNothingOnceDestroyed)
{
  // The program's own threads run beside the watch, as the test program's earlier tests' may.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const CDisplayLossDeadline deadline([] { return true; }, 50, 7);
        for (;;)
          pause();
      },
      ::testing::ExitedWithCode(7), "");
  for (const bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "lost" : "not lost");
    const CDisplayLossDeadline deadline([lost] { return lost; }, 600000, 7);
  }
}

} // namespace
