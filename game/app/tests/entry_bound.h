#pragma once
// A whole-program test's bound on each program it runs, kept inside the bound of the CTest entry
// that runs the test. Each such test is an entry of its own (cmake/xk_suite_tests.cmake), which
// tells it its bound in XK_TEST_ENTRY_SECONDS. A program still running when CTest stops the
// entry dies with it and its output is lost; so the harness ends every program in time for its
// own end, the test's checks and their report:
// - a bound that could not fit in an entry even as its first program is refused before the
//   program starts, the same on every machine (the test fails and says what bound fits);
// - any other bound is cut to what is left of the entry's time, so programs run one after
//   another never outlast it together, however long each took.
// Run by hand outside CTest, or in a tree that registers each test through the framework's
// discovery (XK_TEST_PER_SUITE off), no entry tells its bound: a program has the one its test asks.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace XK::ProgramRun {

// What a program's `timeout` allows after its bound: the kill ten seconds after the stop.
inline constexpr int kKillSeconds = 10;
// The entry's time kept after its last program's end: the test's checks, the shots it keeps and
// its report, on a loaded machine.
inline constexpr int kEntryReserveSeconds = 60;

struct ProgramBound {
  int seconds = 0;
  // Why the program is not run: its bound cannot fit in the entry. Empty: it runs.
  std::string refusal;
};

// The bound a program asking for `requested` seconds gets in the running test.
inline ProgramBound BoundWithinEntry(int requested)
{
  const char* entry = std::getenv("XK_TEST_ENTRY_SECONDS");
  const int entrySeconds = entry ? std::atoi(entry) : 0;
  if (entrySeconds <= 0)
    return {requested, ""};
  const int most = entrySeconds - kEntryReserveSeconds - kKillSeconds;
  if (requested > most) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return {0, "a program's bound of " + std::to_string(requested) + " s does not fit in the " + std::to_string(entrySeconds) +
                   " s bound of the CTest entry of " + (test ? std::string(test->test_suite_name()) + "." + test->name() : "this test") +
                   ", which keeps " + std::to_string(kEntryReserveSeconds + kKillSeconds) + " s for the program's kill and the test's checks: give it " +
                   std::to_string(most) + " s at most (programs run one after another share that time: each is cut to what is left)"};
  }
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // The framework stamps a test's start in milliseconds of the system clock.
  const long long nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const long long spentMs = test ? nowMs - test->result()->start_timestamp() : 0;
  const long long left = most - spentMs / 1000;
  return {int(std::clamp<long long>(left, 1, requested)), ""};
}

} // namespace XK::ProgramRun
