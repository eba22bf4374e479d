#include "engine/startup/startup.h"

#include "engine/foundation/core/engine_state.h"
#include "engine/foundation/core/error.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/foundation/system/window.h"
#include "engine/foundation/tasks/task.h"
#include "engine/startup/engine_hooks.h"
#include "engine/startup/frame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace XK {
namespace {

struct Seen {
  std::string logName;
  bool renderLockHeldAtStart = false;
  int presents = 0;
  int polls = 0;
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

// Starts the engine on the null backends with a few services present, runs frames and
// shuts down; the steps must follow the checked-in order.
TEST(EngineLifeCycle, StartsRunsFramesAndShutsDownInOrder) {
  g_seen = Seen{};
  std::vector<std::string> trace;
  xk_Engine_SetTrace(&trace);
  xk_Engine_SetHook(EngineHook::FileLayer, [](const EngineSettings*) {
    g_seen.renderLockHeldAtStart = xk_RenderLock_IsHeld();
    return 0;
  });
  xk_Engine_SetHook(EngineHook::DebugLogManager, [](const EngineSettings*) {
    g_seen.logName = xk_Engine_DataFolderName();
    return 0;
  });
  xk_Engine_SetHook(EngineHook::Present, [](const EngineSettings*) { return ++g_seen.presents, 0; });
  xk_Engine_SetHook(EngineHook::InputPoll, [](const EngineSettings*) { return ++g_seen.polls, 0; });
  xk_Engine_SetHook(EngineHook::RenderWorlds, [](const EngineSettings*) { return ++g_seen.worlds, 0; });

  EngineSettings settings;
  settings.applicationName = "Tolmaran";
  settings.workerThreads = -1;
  settings.shutdownCallback = [] { ++g_seen.shutdownCallbacks; };
  ASSERT_EQ(xk_Engine_Start(&settings), 0);
  EXPECT_TRUE(xk_Engine_IsStarted());
  EXPECT_TRUE(IsMainThread());
  EXPECT_TRUE(g_seen.renderLockHeldAtStart);
  EXPECT_EQ(xk_RenderLock_Owner(), 0u);
  EXPECT_EQ(g_seen.logName, "DATA");
  EXPECT_EQ(xk_Task_WorkerCount(), 0);
  ASSERT_NE(xk_Engine_Os(), nullptr);

  auto frame = [] {
    xk_Frame_PreUpdate();
    int rendered = xk_Frame_Render();
    xk_Frame_End();
    xk_Frame_Update();
    return rendered;
  };
  for (int i = 0; i < 19; ++i) {
    EXPECT_EQ(frame(), 1);
  }
  EXPECT_EQ(xk_Frame_Counter(), 19u);
  EXPECT_GT(xk_Frame_MeasuredRate(), 0.0f);  // refreshed on the tenth frames

  // With rendering disabled nothing is drawn, but the frame still presents and polls.
  xk_Window_SetRenderEnabled(false);
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(g_seen.worlds, 19);
  EXPECT_EQ(g_seen.presents, 20);
  EXPECT_EQ(g_seen.polls, 20);

  xk_Engine_Shutdown(&settings);
  EXPECT_FALSE(xk_Engine_IsStarted());
  EXPECT_EQ(g_seen.shutdownCallbacks, 1);
  xk_Engine_SetTrace(nullptr);
  xk_Engine_ClearHooks();

  std::vector<std::string> expected = ReadOrderFile();
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(trace, expected);
}

} // namespace
} // namespace XK
