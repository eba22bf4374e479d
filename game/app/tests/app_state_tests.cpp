// The application's main loop and state machine with a stand-in front end, an injected clock
// and the real worker threads.
#include "game/app/tests/app_harness.h"
#include "game/profiles/player_profile.h"

#include "platform/online/online_backend.h"
#include "platform/online/online_startup.h"
#include "platform/online/sim/sim_online.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace AppHarness;

namespace {

TEST(AppStateMachine, OfflineGameRunsThroughTheStatesInOrder)
{
  Harness h;
  h.PlayOneGame();
  // Players set up in the menus keep the unassigned faction until the game starts.
  CSessionPlayerEntry* human = h.app->GetSessionPlayers().AddPlayer(PLAYERTYPE_LOCAL_HUMAN, "Human", -1);
  CSessionPlayerEntry* computer = h.app->GetSessionPlayers().AddPlayer(PLAYERTYPE_LOCAL_AI, "", -1);
  h.app->Run();
  h.app->JoinWorkers();
  EXPECT_FALSE(h.app->HasFatal()) << h.app->GetFatalMessage();
  EXPECT_EQ(h.trace, (std::vector<int>{1, 2, 3, 5, 7, 8, 9, 11, 14}));
  // Starting the game gave each its own playable faction.
  EXPECT_NE(human->GetFaction(), CSessionPlayerEntry::kNoFaction);
  EXPECT_NE(computer->GetFaction(), CSessionPlayerEntry::kNoFaction);
  EXPECT_NE(human->GetFaction(), computer->GetFaction());
  EXPECT_EQ(h.gamesStarted.load(), 1);
  EXPECT_EQ(h.frontEnd->calls, (std::vector<std::string>{"finished_actual_loading"}));
  // The loading and data steps ran on workers of their own, not on the main thread.
  EXPECT_NE(h.frontEnd->loadingThread, std::this_thread::get_id());
  EXPECT_NE(h.frontEnd->dataThread, std::this_thread::get_id());
  EXPECT_NE(h.frontEnd->loadingThread, h.frontEnd->dataThread);
  // Texture files are decoded on the background loader while the data thread loads the menus;
  // the loader has stopped once the program is loaded.
  EXPECT_TRUE(h.frontEnd->imageLoaderOnDataThread);
  EXPECT_FALSE(xk_ImageLoader_IsRunning());
  EXPECT_GT(h.app->GetMapList().GetNumMaps(), 0);
  EXPECT_GT(h.app->GetFactions().GetNumFactions(), 0);
  EXPECT_TRUE(h.app->IsLoaded());
  h.app->Shutdown();
  EXPECT_EQ(h.app->GetMapList().GetNumMaps(), 0);  // released with the rest
}

// The application's own profile steps over the simulated online services: the loading
// thread reads the stored profile into all five, and the saved-game questions of the state
// machine reach the active profile's store.
TEST(AppStateMachine, LoadingPreparesTheFiveProfilesAndTheSaveStoreAnswers)
{
  auto backend = std::make_unique<XK::SimOnline>();
  backend->hasFriends = false;
  xk_Online_UseBackend(std::move(backend));
  ASSERT_EQ(xk_Steam_Startup(1, nullptr), 0);
  {
    XK::CPlayerProfile stored;
    stored.SetName("Ada");
    stored.saves.InitStorage();
    ASSERT_EQ(stored.saves.WriteProfile(stored), 0);
  }
  Harness h(ContentFile, &xk_App_ProfileHooks);
  h.QuitAtTheStartScreen();
  h.app->Run();
  h.app->JoinWorkers();
  ASSERT_FALSE(h.app->HasFatal()) << h.app->GetFatalMessage();

  XK::CPlayerProfileManager& profiles = h.app->GetProfileManager();
  ASSERT_EQ(profiles.GetProfileCount(), 5);
  EXPECT_EQ(profiles.GetActiveProfile(), profiles.GetProfile(0));
  EXPECT_EQ(profiles.GetProfile(0)->name.Text(), "Ada");
  for (int i = 1; i < profiles.GetProfileCount(); ++i)
    EXPECT_FALSE(profiles.GetProfile(i)->IsInUse()) << "profile " << i << " has files of its own";
  EXPECT_NE(profiles.GetActiveProfile()->achievements.service, nullptr) << "set up by the data thread";

  std::array<uint8_t, XK::CSaveGameStore::kRecordSize> record{};
  for (int slot : {0, 1, 2, -1})
    EXPECT_FALSE(h.app->IsSaveSlotValid(slot)) << slot;
  ASSERT_EQ(profiles.GetActiveProfile()->saves.WriteSlot(record.data(), 1), 0);
  EXPECT_TRUE(h.app->IsSaveSlotValid(1));
  EXPECT_FALSE(h.app->IsSaveSlotValid(0));
  EXPECT_TRUE(h.app->DeleteSaveSlot(1));
  EXPECT_FALSE(h.app->IsSaveSlotValid(1));
  EXPECT_FALSE(h.app->DeleteSaveSlot(7)) << "a delete that fails says so";
  h.app->Shutdown();
  h.app.reset();
  xk_Steam_Shutdown();
}

TEST(AppStateMachine, CareerStartWaitsSixSecondsBeforePlay)
{
  for (const bool career : {false, true}) {
    SCOPED_TRACE(career ? "career" : "other");
    Harness h;
    h.app->GetGameSession().SetCareerMission(career ? 0 : -1);
    h.PlayOneGame();
    h.app->Run();
    h.app->Shutdown();
    // The game is built on a worker while the loop waits in state 8; state 9 then holds a
    // career start until 6000 ms after the wait began, and lets any other game in at once.
    const uint32_t begin = h.TimeOf(kAppWaitBeginPlay);
    const uint32_t play = h.TimeOf(kAppInGame);
    const uint32_t due = career ? std::max(begin, h.app->GetWaitStartTime() + 6000) : begin;
    if (career) {
      EXPECT_GT(play - h.app->GetWaitStartTime(), 6000u);
    }
    EXPECT_GE(play, due);
    EXPECT_LE(play - due, 40u) << "one loaded pass (a 16 ms frame) after it is due";
  }
}

TEST(AppStateMachine, MissingRequiredFileEndsTheLoopWithAReportNamingIt)
{
  for (const char* missing : {"Board\\maps.txt", "Factions\\factions.txt"}) {
    SCOPED_TRACE(missing);
    Harness h([missing](const char* name) { return std::string(name) == missing ? std::string() : ContentFile(name); });
    h.app->Run();
    h.app->Shutdown();
    ASSERT_TRUE(h.app->HasFatal());
    EXPECT_NE(h.app->GetFatalMessage().find(missing), std::string::npos) << h.app->GetFatalMessage();
    EXPECT_FALSE(h.app->IsLoaded());
    EXPECT_LT(h.platform.frames.load(), FakePlatform::kFrameLimit) << "ended by the report, not by the frame limit";
  }
}

TEST(AppStateMachine, FailedMenuBootIsReported)
{
  Harness h;
  h.frontEnd->bootResult = 3;
  h.app->Run();
  h.app->Shutdown();
  ASSERT_TRUE(h.app->HasFatal());
  EXPECT_NE(h.app->GetFatalMessage().find("menu_boot"), std::string::npos);
}

TEST(AppStateMachine, WindowClosingWhileLoadingEndsTheLoopAndJoinsTheWorkers)
{
  Harness h;
  h.platform.closing = true;
  h.app->Run();
  h.app->Shutdown();  // joins whatever was started
  EXPECT_TRUE(h.app->IsQuitting());
  EXPECT_TRUE(h.app->HasFirstPass());
}

std::atomic<bool> g_soundEntered{false};
std::atomic<bool> g_soundReleased{false};

// A quit while the data thread is in a step stops it at the next: the data are not loaded. A
// worker that does not stop is waited for a bounded time only, and joined once it has ended.
TEST(AppStateMachine, AQuitStopsTheLoadingAtItsNextStepAndTheWaitForAWorkerIsBounded)
{
  g_soundEntered = false;
  g_soundReleased = false;
  Harness h(ContentFile, [](CHaldenHooks* hooks) {
    hooks->createSound = [](CHalden&) {
      g_soundEntered = true;
      g_soundEntered.notify_all();
      g_soundReleased.wait(false);
    };
  });
  std::thread closer([&h] {
    g_soundEntered.wait(false);
    h.platform.closing = true;
  });
  h.app->Run();
  g_soundEntered = true;  // a run that never reached the step lets the closer go too
  g_soundEntered.notify_all();
  closer.join();
  EXPECT_FALSE(h.app->StopWorkers(50)) << "the data thread is still in its step";
  g_soundReleased = true;
  g_soundReleased.notify_all();
  EXPECT_TRUE(h.app->StopWorkers(60000));
  EXPECT_FALSE(h.app->IsLoaded());
  EXPECT_EQ(h.trace, (std::vector<int>{1, 2}));
  EXPECT_TRUE(h.app->Shutdown());
}

// A quit asked while the workers still load (the input script's first line, the window's
// close) stays: the loading and data threads finishing their steps do not undo it.
TEST(AppStateMachine, QuitAskedWhileLoadingIsNotUndoneByTheWorkers)
{
  Harness h;
  h.app->SetAppState(kAppQuit);
  h.app->SetAppState(kAppLoading);
  h.app->SetAppState(kAppDataLoaded);
  EXPECT_EQ(h.app->GetAppState(), kAppQuit);
}

// A damaged saved-games file found at start-up is kept aside, told (state 4) and, once the
// message is closed, no longer reported: the start screen follows and the data thread ends.
TEST(AppStateMachine, ADamagedSavedGamesFileIsToldAtStartUpAndKeptAside)
{
  auto backend = std::make_unique<XK::SimOnline>();
  XK::SimOnline* sim = backend.get();
  xk_Online_UseBackend(std::move(backend));
  ASSERT_EQ(xk_Steam_Startup(1, nullptr), 0);
  const std::vector<uint8_t> damaged(XK::CSaveGameStore::kSaveFileSize - 4, 0x5A);
  sim->storage.files[XK::kSaveFileName] = damaged;
  Harness h(ContentFile, &xk_App_ProfileHooks);
  h.QuitAtTheStartScreen();
  h.app->Run();
  h.app->JoinWorkers();
  ASSERT_FALSE(h.app->HasFatal()) << h.app->GetFatalMessage();
  EXPECT_EQ(h.trace, (std::vector<int>{1, 2, 3, 4, 5, 14}));
  EXPECT_EQ(h.frontEnd->messages, (std::vector<std::string>{"SAVE_GAME_CORRUPT"}));
  EXPECT_EQ(sim->storage.files[XK::kDamagedSaveFileName], damaged);
  EXPECT_EQ(sim->storage.files[XK::kSaveFileName], damaged);  // nothing wrote over it
  EXPECT_FALSE(h.app->GetProfileManager().GetActiveProfile()->saves.IsSaveCorrupt());
  h.app->Shutdown();
  h.app.reset();
  xk_Steam_Shutdown();
}

TEST(AppStateMachine, EntryActionsClearTheExitReasonAndShowTheCorruptSaveMessage)
{
  Harness h;
  struct Case {
    int state;
    bool clears;
  } const cases[] = {{kAppStartScreen, true}, {kAppFrontEnd, true}, {kAppStartGame, true}, {kAppLoadSavedGame, true},
                     {kAppInGame, false}, {kAppGameOver, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    h.app->SetAppState(kAppPaused);
    h.app->SetExitReason(kExitQuit);
    h.app->SetLeaveNow(true);
    h.app->SetAppState(c.state);
    EXPECT_EQ(h.app->GetExitReason(), c.clears ? kExitNone : kExitQuit);
    EXPECT_EQ(h.app->IsLeaveNow(), !c.clears);
  }
  h.app->SetAppState(kAppSaveCorrupt);
  EXPECT_EQ(h.frontEnd->messages, (std::vector<std::string>{"SAVE_GAME_CORRUPT"}));
}

TEST(AppStateMachine, StateChangesFromManyThreadsKeepEachExitAndEntryTogether)
{
  Harness h;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  AppStateProbe::SetStateObserver(*h.app, [&](int) {
    if (inside.fetch_add(1) != 0)
      overlapped = true;
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    inside.fetch_sub(1);
  });
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      while (!go.load())
        std::this_thread::yield();
      for (int i = 0; i < 300 && !overlapped.load(); ++i)
        h.app->SetAppState(i % 2 ? kAppInGame : kAppPaused + (t & 1));
    });
  go = true;
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_FALSE(overlapped.load());
}

} // namespace
