/*
 * Checks the engine log and the debug-log manager through the files they leave in a temporary
 * directory. The engine log keeps its file in static state, so each of its tests sets the user
 * directory before the first line and closes the log before it ends; otherwise the next test would
 * go on writing to the old file. The debug-log test uses a manager of its own on the stack.
 */
#include "engine/foundation/log/debug_log.h"
#include "engine/foundation/log/log.h"

#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/user_dir.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

namespace {

TEST(Log, WritesFlushedLinesOnlyOnceSomethingIsLogged) {
  XK::Test::TempDir dir;
  xk_UserDir_Set(dir.Path().c_str());
  const std::filesystem::path file = dir.Path() / "DUVEZA.TXT";

  // The mask is tested before the file is opened, so a rejected line must not even create it.
  xk_Log_PrintfIf(1, "category %d", 1); // no category is enabled
  EXPECT_FALSE(std::filesystem::exists(file));

  xk_Log_Printf("a=%d", 7);
  EXPECT_EQ(dir.Read("DUVEZA.TXT"), "a=7\n") << "each line is flushed as it is written";
  xk_Log_Printf("%s", std::string(3000, 'x').c_str());
  // 4 bytes for "a=7" and its newline, 1023 characters that fit the 1024-byte line buffer beside
  // its terminator, and 1 newline.
  EXPECT_EQ(dir.Read("DUVEZA.TXT").size(), 4u + 1023u + 1u);
  EXPECT_TRUE(xk_Log_Close());
  // The first close reset the text flag, and closing does not open a new file, so the second has
  // nothing to report.
  EXPECT_FALSE(xk_Log_Close());
  xk_UserDir_Set(nullptr);
}

TEST(Log, KeepsWritingAfterTheFileLayerStartsAgain) {
  XK::Test::TempDir dir;
  xk_UserDir_Set(dir.Path().c_str());
  xk_Log_Printf("before");
  xk_FileIO_Init(); // engine start-up, after something already logged
  const std::string other = (dir.Path() / "other.bin").string();
  // If the log's handle had been freed, one of these opens could receive the same memory and
  // "after" would land in other.bin. Each open truncates, so only the last digit, 3, remains
  // there.
  for (int i = 0; i < 4; ++i) { // opens that would reuse a freed log handle
    XK::FileHandle* h = xk_File_Open(other.c_str(), "wb");
    ASSERT_NE(h, nullptr);
    xk_fprintf(h, "%d", i);
    xk_fclose(h);
  }
  xk_Log_Printf("after");
  EXPECT_TRUE(xk_Log_Close());
  xk_UserDir_Set(nullptr);
  EXPECT_EQ(dir.Read("DUVEZA.TXT"), "before\nafter\n");
  EXPECT_EQ(dir.Read("other.bin"), "3");
}

TEST(Log, LinesFromManyThreadsAreAllWrittenWhole) {
  XK::Test::TempDir dir;
  xk_UserDir_Set(dir.Path().c_str());
  constexpr int kThreads = 8;
  constexpr int kLines = 400;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([t] {
      for (int n = 0; n < kLines; ++n) xk_Log_Printf("thread %d line %d %s", t, n, std::string(60, 'a' + t).c_str());
    });
  for (std::thread& writer : writers) writer.join();
  xk_Log_Close();
  xk_UserDir_Set(nullptr);

  std::map<std::string, int> seen;
  std::istringstream text(dir.Read("DUVEZA.TXT"));
  for (std::string line; std::getline(text, line);) ++seen[line];
  // 8 x 400 gives 3200 different lines. A lost line lowers the number of keys, and a torn one adds
  // a key that matches no expected line.
  ASSERT_EQ(seen.size(), size_t{kThreads * kLines});
  for (int t = 0; t < kThreads; ++t)
    for (int n = 0; n < kLines; ++n) {
      const std::string line = "thread " + std::to_string(t) + " line " + std::to_string(n) + " " +
                               std::string(60, static_cast<char>('a' + t));
      // Looking up a missing line inserts it with count 0, so the check fails and prints that
      // line; a count above 1 means it was written twice.
      EXPECT_EQ(seen[line], 1) << line;
    }
}

// Stands in for a report raised while the log writes a line: it logs again from inside the write.
int (*g_realFflush)(XK::FileHandle*) = nullptr;
bool g_reported = false;
// Runs while the outer write holds the log's lock. xk_Log_Printf sees the thread's depth above 0
// and returns; xk_Log_PrintfIf writes without locking again and flushes, which enters this
// function a second time. The flag is set before logging so that this inner call goes straight to
// the real flush.
int FlushThatLogs(XK::FileHandle* handle) {
  if (!g_reported) {
    g_reported = true;
    xk_Log_Printf("report raised inside a write");
    xk_Log_PrintfIf(1, "category line inside a write"); // unguarded: written, and must not deadlock
  }
  return g_realFflush(handle);
}

TEST(Log, AWriteReenteredOnItsOwnThreadIsDroppedButCategoryLinesAreNot) {
  XK::Test::TempDir dir;
  xk_UserDir_Set(dir.Path().c_str());
  XK::FileFunctions saved;
  xk_FileIO_GetFunctions(&saved);
  g_realFflush = saved.Fflush;
  XK::FileFunctions hook = {};
  hook.Fflush = FlushThatLogs;
  xk_FileIO_SetFunctions(&hook);
  xk_Log_SetCategories(1);

  xk_Log_Printf("outer");

  xk_Log_SetCategories(0);
  xk_FileIO_SetFunctions(&saved);
  xk_Log_Close();
  xk_UserDir_Set(nullptr);
  // "outer" comes first because its text is handed to the file before the flush that triggers the
  // nested line.
  EXPECT_EQ(dir.Read("DUVEZA.TXT"), "outer\ncategory line inside a write\n");
}

TEST(DebugLog, FiltersByLevelAndClosesQuietlyWhenEmpty) {
  XK::Test::TempDir dir;
  XK::DebugLog storage;
  XK::DebugLog* log = xk_DebugLog_Create(&storage);
  xk_DebugLog_CloseAll(log); // no outputs: nothing written anywhere
  xk_DebugLog_SetName(dir.Path().c_str());
  xk_DebugLog_Add("net", std::make_unique<XK::DebugLogFileOutput>());
  XK::IDebugLog& out = *log->outputs.at("net");
  // Adding the output gave it level 2, which is not below the threshold of 2, so nothing would
  // pass without this.
  out.SetLevel(1);
  out.Write("kept", 1);
  out.Write("dropped", 0);
  log->threshold = 0;
  out.Write("switched off", 3);
  // The closing message has level 3 and is filtered like any other, so the threshold must be back
  // before the manager is destroyed. That also destroys the output, so `out` must not be used
  // afterwards.
  log->threshold = 2;
  xk_DebugLog_Destroy(log);
  EXPECT_EQ(xk_DebugLog_Get(), nullptr);
  const std::string text = dir.Read("net.txt");
  EXPECT_NE(text.find("(L1)\tkept\n"), std::string::npos);
  EXPECT_EQ(text.find("dropped"), std::string::npos);
  EXPECT_EQ(text.find("switched off"), std::string::npos);
  EXPECT_NE(text.find("(L3)\tLogging system closing down"), std::string::npos);
}

} // namespace
