#include "engine/startup/build_settings.h"
#include "engine/startup/startup.h"
#include "engine/maths/types.h"
#include "engine/scene/lump.h"

#include "engine/console/console.h"
#include "engine/foundation/core/engine_state.h"
#include "engine/foundation/core/error.h"
#include "engine/foundation/data/data_path.h"
#include "engine/foundation/files/file_io.h"
#include "engine/foundation/files/user_dir.h"
#include "engine/foundation/files/wad.h"
#include "engine/foundation/log/debug_log.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/foundation/system/window.h"
#include "engine/foundation/tasks/task.h"
#include "engine/startup/engine_hooks.h"
#include "engine/startup/frame.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace XK {
namespace {

struct Seen {
  bool renderLockHeldAtStart = false;
  int presents = 0;
  int polls = 0;
  int soundUpdates = 0;
  int worlds = 0;
  int shutdownCallbacks = 0;
};
Seen g_seen;

std::vector<std::string> ReadOrderFile() {
  std::ifstream in(XK_ENGINE_ORDER_FILE);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '#') {
      lines.push_back(line);
    }
  }
  return lines;
}

TEST(EngineStart, WithoutSettingsReturnsInvalidParameter) {
  EXPECT_EQ(xk_Engine_Start(nullptr), ERR_INVALID_PARAMETER);
  EXPECT_FALSE(xk_Engine_IsStarted());
  EXPECT_EQ(xk_RenderLock_Owner(), 0u);
}

// The application's own settings pass; a record size that differs from the engine's ends the
// program with a report naming it, the flags before the sizes.
TEST(BuildSettingsDeathTest, TheFirstDifferenceEndsTheProgram) {
  EXPECT_EQ(xk_TestGameBuildSettings(), 0);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(xk_TestBuildSettings(0, 0, 1, 0, sizeof(xkV3) + 4, sizeof(xkM34), sizeof(Lump), 0), "sizeof.xkV3. miss match");
  EXPECT_DEATH(xk_TestBuildSettings(0, 0, 0, 0, sizeof(xkV3) + 4, sizeof(xkM34), sizeof(Lump), 0),
               "XK_THREADING not defined in game");
}

TEST(EngineStartDeathTest, AFailingDynamicsStartStopsStartUpWithItsCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        xk_Engine_SetHook(EngineHook::Dynamics, [](const EngineSettings*) { return int{ERR_PHYSICS_INACTIVE}; });
        xk_Engine_SetHook(EngineHook::DebugLogManager, [](const EngineSettings*) -> int { std::_Exit(99); });
        EngineSettings settings;
        int code = xk_Engine_Start(&settings);
        // The render lock taken by start-up is released on the way out.
        std::_Exit(code == ERR_PHYSICS_INACTIVE && xk_RenderLock_Owner() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The child process below writes only in this folder; it ends without running destructors,
// so it removes the folder itself.
std::filesystem::path g_userDir;

// Ends the child process below.
[[noreturn]] void End(int status) {
  std::error_code ec;
  std::filesystem::remove_all(g_userDir, ec);
  std::fflush(nullptr);
  std::_Exit(status);
}

// Checks one condition of the child process below; a failure ends it with a message.
void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "failed: %s\n", what);
    End(1);
  }
}

// Starts the engine on the null backends with the foundation's services and a few others,
// runs frames and shuts down; the steps must follow the checked-in order. It runs in a child
// process that ends right after the shut-down: once the memory manager is down, nothing may
// be freed.
void RunLifeCycle() {
  static Test::TempDir userDir;
  g_userDir = userDir.Path();
  xk_UserDir_Set(g_userDir.c_str());
  std::vector<std::string> expected = ReadOrderFile();
  Require(!expected.empty(), "the order file is readable");
  static EngineTrace trace;
  xk_Engine_SetTrace(&trace);
  xk_Engine_SetHook(EngineHook::MaterialReaderHandlers, [](const EngineSettings*) {
    g_seen.renderLockHeldAtStart = xk_RenderLock_IsHeld();
    return 0;
  });
  xk_Engine_SetHook(EngineHook::Present, [](const EngineSettings*) { return ++g_seen.presents, 0; });
  xk_Engine_SetHook(EngineHook::InputPoll, [](const EngineSettings*) { return ++g_seen.polls, 0; });
  xk_Engine_SetHook(EngineHook::RenderWorlds, [](const EngineSettings*) { return ++g_seen.worlds, 0; });
  xk_Engine_SetHook(EngineHook::SoundUpdate, [](const EngineSettings*) { return ++g_seen.soundUpdates, 0; });

  EngineSettings settings;
  settings.applicationName = "Tolmaran";
  settings.workerThreads = -1;
  settings.shutdownCallback = [] { ++g_seen.shutdownCallbacks; };
  Require(xk_Engine_Start(&settings) == 0, "start-up succeeds");
  Require(xk_Engine_IsStarted() && IsMainThread(), "started on the main thread");
  Require(g_seen.renderLockHeldAtStart, "start-up holds the render lock");
  Require(xk_RenderLock_Owner() == 0, "start-up releases the render lock");
  Require(xk_DebugLog_Get() && xk_DebugLog_Get()->name == "DATA", "the debug-log manager is named DATA");
  Require(xk_DataPath_GetInstance() != nullptr, "the data-path manager exists");
  Require(xk_Console_CommandCount() > 0 && !xk_Console_IsOpen(), "the debug console is started, closed");
  // The archives layer, once started, hands the file functions back at shut-down.
  auto diskOpen = xk_FileIO_Functions().Fopen;
  xk_WAD_Init(nullptr, nullptr, false, false, false);
  Require(xk_FileIO_Functions().Fopen != diskOpen, "the archives serve the file layer");
  Require(xk_Task_WorkerCount() == 0, "a negative request starts no workers");
  Require(xk_Engine_Os() != nullptr, "the null backend stands in");

  auto frame = [] {
    xk_Frame_PreUpdate();
    int rendered = xk_Frame_Render();
    xk_Frame_End();
    xk_Frame_Update();
    return rendered;
  };
  for (int i = 0; i < 19; ++i) {
    Require(frame() == 1, "frames render");
  }
  Require(xk_Frame_Counter() == 19, "every frame is counted");
  Require(xk_Frame_MeasuredRate() > 0.0f, "the tenth frame measures the rate");

  // With rendering disabled nothing is drawn, but the frame still presents, polls and updates
  // the sound (a full-screen game without the focus plays on, muted).
  xk_Window_SetRenderEnabled(false);
  Require(frame() == 0, "a disabled frame draws nothing");
  Require(g_seen.worlds == 19 && g_seen.presents == 20 && g_seen.polls == 20, "present and poll go on");
  Require(g_seen.soundUpdates == 20, "the sound is updated in every frame");

  xk_Engine_Shutdown(&settings);
  Require(!xk_Engine_IsStarted(), "shut down");
  Require(g_seen.shutdownCallbacks == 1, "the shut-down callback ran once");
  Require(xk_DebugLog_Get() == nullptr, "the debug-log manager is gone");
  Require(xk_DataPath_GetInstance() == nullptr, "the data-path manager is gone");
  Require(xk_FileIO_Functions().Fopen == diskOpen, "the archives are shut down");
  xk_Engine_SetTrace(nullptr);
  Require(trace.count == static_cast<int>(expected.size()), "as many steps as the order file");
  for (int i = 0; i < trace.count; ++i) {
    if (expected[static_cast<size_t>(i)] != trace.steps[i]) {
      std::fprintf(stderr, "step %d: ran \"%s\", expected \"%s\"\n", i + 1, trace.steps[i],
                   expected[static_cast<size_t>(i)].c_str());
      End(1);
    }
  }
  End(0);
}

TEST(EngineLifeCycleDeathTest, StartsRunsFramesAndShutsDownInOrder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunLifeCycle(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace XK
