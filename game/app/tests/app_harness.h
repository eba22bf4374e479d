#pragma once
// The application object under test: an injected clock (FakePlatform), a front end that
// records what it is asked (StandInFrontEnd), and the harness that builds a CHalden over them
// with the content's data files.
#include "game/app/app_platform.h"
#include "game/state/front_end.h"
#include "game/app/halden.h"

#include "engine/images/image_loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef XK_CONTENT_DIR
#error "XK_CONTENT_DIR names the content sources"
#endif

// Traces the application's states: `observer` is called with each new state after its entry
// action, under the state lock, on the thread that changed it.
struct AppStateProbe {
  static void SetStateObserver(CGameBase& app, std::function<void(int)> observer)
  {
    std::lock_guard<std::recursive_mutex> lock(app.m_stateLock);
    app.m_stateObserver = std::move(observer);
  }
};

namespace AppHarness {


// A frame takes 16 ms of the injected clock; sleeps advance it by their length.
class FakePlatform : public IAppPlatform {
public:
  uint32_t Milliseconds() override { return now.load(); }
  void Sleep(int ms) override
  {
    now += uint32_t(ms);
    // A little real time too: the frame limit counts frames, and a worker on a loaded machine
    // must get to run before a waiting loop spins through all of them.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  void FramePreUpdate() override {}
  void FrameRenderEndUpdate() override
  {
    now += 16;
    ++frames;
    if (frames > kFrameLimit)
      closing = true;  // a run that never ends fails instead of hanging the test
  }
  bool IsWindowClosing() override { return closing.load(); }
  void ReleaseRenderLock() override {}
  void TakeRenderLock() override {}
  void WriteArchiveProfile() override {}

  static constexpr int kFrameLimit = 20000;
  std::atomic<uint32_t> now{1000};
  std::atomic<int> frames{0};
  std::atomic<bool> closing{false};
};

// The front end as the menus would drive it: the loading screen finishes at once, and the
// scripts' requests come through `onUpdate`.
class StandInFrontEnd : public IFrontEnd {
public:
  void StartOnLoadingThread() override { loadingThread = std::this_thread::get_id(); }
  int StartOnDataThread() override
  {
    // The boot script runs Lua on this thread; a deep call chain must fit its stack.
    char deep[256 * 1024];
    for (size_t i = 0; i < sizeof deep; i += 4096)
      deep[i] = char(i);
    dataThread = std::this_thread::get_id();
    imageLoaderOnDataThread = xk_ImageLoader_IsRunning();
    return deep[4096] == char(4096) ? bootResult : -1;
  }
  void Update() override
  {
    if (onUpdate)
      onUpdate();
  }
  void DrawUpdate() override {}
  bool HandleMenuInput() override { return false; }
  bool HasQuitRequest() override { return false; }
  bool IsLoadingFinished() override { return true; }
  void ShowLoadingScreen() override {}
  void HideLoadingScreen() override {}
  bool IsLoadingScreenReady() override { return true; }
  void ShowMessage(const char* id) override { messages.push_back(id); }
  bool IsMessageActive() override { return false; }
  void OpenReturnScreen() override {}
  void RestartAtReturnScreen() override {}
  bool AreScenesPrepared() override { return true; }
  void ReturnToMenus() override {}
  void RemoveFrontEndScene() override {}
  void ReactivateMenuStacks() override {}
  void AskKeepDisplaySettings() override {}
  bool IsCapturingInput() override { return false; }
  void CallMenuFunction(const char* name) override { calls.push_back(name); }
  void CallMenuFunctionWith(const char* name, int argument) override
  {
    calls.push_back(std::string(name) + " " + std::to_string(argument));
  }
  void SetHudBody(const char* name) override { calls.push_back(std::string("body ") + name); }
  void SetMoveMax(int troops) override { calls.push_back("move max " + std::to_string(troops)); }
  void SetAttackDialog(int maxAttackers, int maxDefenders, bool repeat) override
  {
    calls.push_back("attack dialog " + std::to_string(maxAttackers) + " " + std::to_string(maxDefenders) + (repeat ? " repeat" : ""));
  }
  void OpenMenu(const char* name) override { calls.push_back(std::string("menu ") + name); }
  void DestroyAllDialogs() override { calls.push_back("destroy dialogs"); }
  int GetHudDialogCount() override { return hudDialogs; }
  bool HoldsBoardInput() override { return false; }
  // The save prompt answers `promptAnswer` once it has been asked `promptPasses` times.
  SavePromptAnswer AskSaveGamePrompt() override
  {
    calls.push_back("save prompt");
    return ++promptAsked > promptPasses ? promptAnswer : SavePromptAnswer::Open;
  }
  void SetMainController(int controller) override { mainController = controller; }
  bool IsMovieRunning() override { return false; }
  void StopMovie() override {}
  void PauseGameFromCode() override {}
  void UnpauseGame() override {}
  void SetChapterResult(bool won, bool firstCompletion, int mission) override
  {
    chapter = {won, firstCompletion, mission};
  }

  struct Chapter {
    bool won = false;
    bool firstCompletion = false;
    int mission = -2;
    bool operator==(const Chapter&) const = default;
  };
  std::function<void()> onUpdate;
  int hudDialogs = 0;
  int promptPasses = 0;
  int promptAsked = 0;
  SavePromptAnswer promptAnswer = SavePromptAnswer::NotSaved;
  int mainController = -2;
  Chapter chapter;
  std::thread::id loadingThread;
  std::thread::id dataThread;
  bool imageLoaderOnDataThread = false;
  int bootResult = 0;
  std::vector<std::string> messages;
  std::vector<std::string> calls;
};

inline std::string ContentFile(const char* name)
{
  std::string path = std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/" + name;
  for (char& c : path)
    if (c == '\\')
      c = '/';
  return path;
}

struct Harness {
  FakePlatform platform;
  StandInFrontEnd* frontEnd = new StandInFrontEnd;
  std::mutex lock;
  std::vector<int> trace;
  std::vector<uint32_t> enteredAt;
  std::atomic<int> gamesStarted{0};
  std::unique_ptr<CHalden> app;

  // Without `realGameStart` the game-start thread only counts the games asked for.
  explicit Harness(std::function<std::string(const char*)> resolve = ContentFile,
                   void (*moreHooks)(CHaldenHooks*) = nullptr, bool realGameStart = false)
  {
    CHaldenHooks hooks;
    if (moreHooks)
      moreHooks(&hooks);
    hooks.resolveDataFile = [resolve](const char* name) { return resolve(name); };
    if (!realGameStart)
      hooks.startGame = [this](CHalden&) { ++gamesStarted; };
    app = std::make_unique<CHalden>(&platform, std::move(hooks));
    AppStateProbe::SetStateObserver(*app, [this](int state) {
      std::lock_guard<std::mutex> hold(lock);
      trace.push_back(state);
      enteredAt.push_back(platform.now.load());
    });
    app->Attach(std::unique_ptr<IFrontEnd>(frontEnd));
  }

  // Plays the menus: the start screen asks for a game; in game, the player quits.
  void PlayOneGame()
  {
    frontEnd->onUpdate = [this] {
      if (app->GetAppState() == kAppStartScreen)
        app->SetAppState(kAppStartGame);
      else if (app->GetAppState() == kAppInGame)
        app->SetAppState(kAppQuit);
    };
  }

  // Plays the menus: the program quits at the start screen.
  void QuitAtTheStartScreen()
  {
    frontEnd->onUpdate = [this] {
      if (app->GetAppState() == kAppStartScreen)
        app->SetAppState(kAppQuit);
    };
  }

  uint32_t TimeOf(int state)
  {
    std::lock_guard<std::mutex> hold(lock);
    for (size_t i = 0; i < trace.size(); ++i)
      if (trace[i] == state)
        return enteredAt[i];
    return 0;
  }
};

} // namespace AppHarness
