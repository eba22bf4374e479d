// exit() called on a worker thread ends the program with its status without running the exit
// handlers (which would destroy the engine's static objects under the main thread's feet); on the
// main thread the handlers run as before.
#include "engine/foundation/core/engine_state.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

std::string g_marker;

void WriteMarker()
{
  if (FILE* file = std::fopen(g_marker.c_str(), "w"))
    std::fclose(file);
}

// Runs in the death test's child: the handler is registered, this thread becomes the main one,
// and `worker` says which thread calls exit().
void ExitFrom(bool worker, int status)
{
  std::atexit(WriteMarker);
  xk_MainThread_Record();
  if (worker)
    std::thread([status] { std::exit(status); }).join();
  else
    std::exit(status);
}

TEST(WorkerExit, AWorkersExitEndsWithItsStatusAndRunsNoExitHandler)
{
  const XK::Test::TempDir dir;
  g_marker = (dir.Path() / "worker").string();
  EXPECT_EXIT(ExitFrom(true, 7), ::testing::ExitedWithCode(7), "worker thread \\(status 7\\)");
  EXPECT_FALSE(std::filesystem::exists(g_marker)) << "an exit handler ran on the worker";

  g_marker = (dir.Path() / "main").string();
  EXPECT_EXIT(ExitFrom(false, 5), ::testing::ExitedWithCode(5), "");
  EXPECT_TRUE(std::filesystem::exists(g_marker)) << "the main thread's exit skipped the handlers";
}

} // namespace
