#include "platform/os/message_box_process.h"
#include "platform/os/stop_signals.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace XK {
namespace {

// Whether a process has ended (gone, or a zombie nobody has reaped yet).
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) {
    return true;
  }
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

TEST(MessageBoxProcess, TheBoxsAnswerComesBack) {
  EXPECT_EQ(xk_Os_RunMessageBoxProcess([] { return true; }), OsBoxEnd::Closed);
  EXPECT_EQ(xk_Os_RunMessageBoxProcess([] { return false; }), OsBoxEnd::NotShown);
}

// A box that never closes, and a process it forked (as the window system's box code does),
// both end at once on SIGTERM; a later box is not shown at all. Run in a process of its own,
// since the stop request stays.
TEST(MessageBoxProcess, AStopSignalEndsTheBoxAndWhatItForked) {
  XK::Test::TempDir dir;
  const std::string forkedFile = (dir.Path() / "forked").string();
  EXPECT_EXIT(
      {
        xk_Os_InstallStopSignals();
        const pid_t program = getpid();
        if (fork() == 0) {
          // Once the box has forked (a minute at most, for a loaded machine).
          pid_t seen = 0;
          for (int i = 0; i < 6000 && !(std::ifstream(forkedFile) >> seen); ++i) {
            usleep(10 * 1000);
          }
          kill(program, SIGTERM);
          _exit(0);
        }
        const OsBoxEnd end = xk_Os_RunMessageBoxProcess([&] {
          const pid_t forked = fork();
          if (forked == 0) {
            for (;;) {
              pause();
            }
          }
          std::ofstream(forkedFile) << forked;
          for (;;) {
            pause();
          }
          return true;
        });
        pid_t forked = 0;
        std::ifstream(forkedFile) >> forked;
        for (int i = 0; i < 100 && forked > 0 && !Ended(forked); ++i) {
          usleep(10 * 1000);
        }
        const bool later = xk_Os_RunMessageBoxProcess([] { return true; }) == OsBoxEnd::Stopped;
        _exit(end == OsBoxEnd::Stopped && xk_Os_StopRequested() && forked > 0 && Ended(forked) && later ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace XK
