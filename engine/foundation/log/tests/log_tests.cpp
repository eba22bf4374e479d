#include "engine/foundation/log/debug_log.h"
#include "engine/foundation/log/log.h"

#include "engine/foundation/files/user_dir.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(Log, WritesFlushedLinesOnlyOnceSomethingIsLogged) {
  XK::Test::TempDir dir;
  xk_UserDir_Set(dir.Path().c_str());
  const std::filesystem::path file = dir.Path() / "DUVEZA.TXT";

  xk_Log_PrintfIf(1, "category %d", 1); // no category is enabled
  EXPECT_FALSE(std::filesystem::exists(file));

  xk_Log_Printf("a=%d", 7);
  EXPECT_EQ(dir.Read("DUVEZA.TXT"), "a=7\n") << "each line is flushed as it is written";
  xk_Log_Printf("%s", std::string(3000, 'x').c_str());
  EXPECT_EQ(dir.Read("DUVEZA.TXT").size(), 4u + 1023u + 1u);
  EXPECT_TRUE(xk_Log_Close());
  EXPECT_FALSE(xk_Log_Close());
  xk_UserDir_Set(nullptr);
}

TEST(DebugLog, FiltersByLevelAndClosesQuietlyWhenEmpty) {
  XK::Test::TempDir dir;
  XK::DebugLog storage;
  XK::DebugLog* log = xk_DebugLog_Create(&storage);
  xk_DebugLog_CloseAll(log); // no outputs: nothing written anywhere
  xk_DebugLog_SetName(dir.Path().c_str());
  xk_DebugLog_Add("net", std::make_unique<XK::DebugLogFileOutput>());
  XK::IDebugLog& out = *log->outputs.at("net");
  out.SetLevel(1);
  out.Write("kept", 1);
  out.Write("dropped", 0);
  log->threshold = 0;
  out.Write("switched off", 3);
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
