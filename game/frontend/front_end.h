#pragma once
// CFrontEnd: the application's front end. It owns the two menu systems (the loading-screen
// system, one screen stack, which shows "loading_screen" while data loads; the main system,
// three screen stacks, which runs "menu_boot", the front-end menus and the in-game menus), the
// "game" script object, the logo images and the flags the menu scripts and the application
// read. The application creates it, calls Start on its loading thread and StartMenuSystem on
// its data thread (each once), and drives everything else from the main thread.
//
// The main system's handle is the engine's main menu handle (xk_MenuHandle_SetMain); the
// loading-screen handle is the front end's own.
//
// Owner: both systems' script states belong to the frame thread, the thread that made the front
// end (the program's main thread), which runs every frame's menu work without a lock. Until then
// each is the start-up's: the loading-screen system the loading thread's, which gives it to the
// frame thread at the end of Start; the main system nobody's (any thread under the script lock)
// from Start on, booted on the data thread under that lock and given to the frame thread at the
// end of StartMenuSystem. The game-start and load-game threads never enter the scripts: their
// menu calls wait in order for the frame thread's next update (see OnMainThread).
//
// Parts that are not built yet (saving a running game) answer through
// the narrow seams below, so the scripts get the values a finished program gives when those
// parts are absent.

#include "game/state/front_end.h"

#include "engine/foundation/core/text.h"
#include "engine/menu/menu_handle.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class CHalden;
class CFrontEndCallBack;
class CGFX_Dialog;
class CHaldenHudApplication;
class CFrontEndScene;
class CFrontEndMap;
class CLeaderboards;
struct CLeaderboardPage;
struct xkImage;

namespace XK {
class CLube;
}

// Saving the running game into a profile's saved-game slot (the game-start area owns it).
// Without a saver nothing can be saved and every answer is false.
class IGameSaver {
public:
  virtual ~IGameSaver() = default;
  virtual bool CanSaveGame() = 0;
  // Writes the running game into the slot: true on success.
  virtual bool SaveGame(int slot) = 0;
};

class CFrontEnd final : public IFrontEnd {
public:
  // The picture the loading screen shows for a career game is its mission number; a Classic
  // game shows 0; other games on a listed map show its picture, the rest a random -9..-1.
  static constexpr int kRandomPictures = 9;
  static constexpr int kCanvasWidth = 1280;
  static constexpr int kCanvasHeight = 720;
  // Longest movie file name play_movie accepts.
  static constexpr size_t kMaxMovieName = 64;
  static constexpr const char* kDefaultMovie = "ANIMATIC_chapter01.avi";
  // The two HUD images the menus' start loads.
  static constexpr const char* kHudImages[2] = {"\\textures\\spiral", "\\textures\\lube\\hud\\shadow"};
  // The publisher's, the game's and the legal notice's logo images the start loads.
  static constexpr const char* kLogoImages[3] = {"\\textures\\Lube\\frontend\\pellor_logo",
                                                 "\\textures\\Lube\\frontend\\ferrand_logo",
                                                 "\\textures\\Lube\\frontend\\legal_logo"};
  static constexpr int kHideLoadingSound = 44;

  explicit CFrontEnd(CHalden* application);
  ~CFrontEnd() override;
  CFrontEnd(const CFrontEnd&) = delete;
  CFrontEnd& operator=(const CFrontEnd&) = delete;

  // Start-up. Start: loading thread; StartMenuSystem and StartMenus: data thread. The result
  // is the boot script's code (0 when it ran).
  void Start();
  int StartMenuSystem();
  int StartMenus();
  void PrepareScenes();
  void LoadBackgroundScene();
  void LoadFrontEndMap();

  // Per frame (main thread).
  void Update() override;
  void Render();
  bool HandleInput();
  void UpdatePointerMode(XK::xkMenuHandle* handle);

  // Loading screen.
  void ShowLoadingScreen() override;
  void HideLoadingScreen() override;
  bool IsLoadingFinished() override;
  bool IsLoadingScreenShown() const { return m_loadingScreenShown; }

  // Menus and messages.
  void ReturnToMenus() override;
  void ShowReturnMenu();
  void ReactivateMenus();
  bool IsMenuStackActive();
  bool IsMenuCapturing();
  void ShowPauseMenu();
  void PauseFromCode();
  void UnpauseFromCode();
  void DestroyAllDialogs() override;
  int GetHudDialogCount() override;
  bool HoldsBoardInput() override;
  SavePromptAnswer AskSaveGamePrompt() override;
  void SetMainController(int controller) override;
  void ShowMessage(const xkText& text);
  void ShowMessageById(const char* textId);
  void AskKeepNewSettings();
  void ReleaseLogos();
  void UnloadBackgroundScene();
  void MoveBackgroundCamera(int position);
  // The front-end 3D map as the scripts drive it; nothing before the map exists.
  void ShowFrontEndMap();
  void HideFrontEndMap();
  void SetFrontEndMapIndex(int index);
  CFrontEndScene* GetBackgroundScene() const { return m_scene.get(); }
  CFrontEndMap* GetFrontEndMap() const { return m_map.get(); }
  // A data file's path through the data search paths; the name itself when none holds it.
  static std::string ResolveDataPath(const char* name);
  const xkText& GetPendingMessage() const { return m_pendingMessage; }

  // Controllers.
  void SetMainPlayerIndex(int controller);
  int GetMainPlayerIndex();
  void AddController(int controller);
  void ClearControllers();
  void LockProfileIndex(int controller);

  // Game flow (the "game" rows).
  void StartGame(int ignored, int careerIndex);
  void LoadSavedGame(int slot);
  void Quit();
  void Pause();
  void Unpause();
  bool IsPaused() const;
  void AbandonGame();
  void AbandonClassicGame();
  bool SaveAndQuit();
  void SendQuitEarly();
  void SwapLocalPlayerFaction(int faction);
  void CycleFaction(int player, int direction);
  const char* GetLocale() const;
  const char* GetRegion() const { return "none"; }

  // Chapter completion, set by the game's end-of-game step.
  void SetChapterWon(bool won) { m_chapterWon = won; }
  void SetChapterFirstCompletion(bool first) { m_chapterFirstCompletion = first; }
  void SetChapterMission(int mission) { m_chapterMission = mission; }

  void AwardAchievement(int n);

  // Movies. PlayMovie: true when the movie could not be started (a refused name included),
  // false when it plays.
  bool PlayMovie(const char* file);
  void StopMovie() override;
  // A movie file name the movie folders may hold: no separators, no "..", not empty, at most
  // kMaxMovieName characters.
  static bool IsMovieNameAcceptable(const char* file);
  // Chains the movie's draw after the engine's 2D list (after the text and fade hooks), so a
  // playing movie covers the whole frame.
  static void InstallEngineHooks();

  // The application's loading image, released on the main thread only (the loading thread
  // runs "game" rows too, while the main thread draws that image).
  void RequestLoadingImageRelease();
  bool IsLoadingImageReleasePending() const { return m_loadingImageReleaseWanted; }

  // Flags the rows and the application read and set.
  CHalden& GetApplication() const { return *m_application; }
  CFrontEndCallBack* GetGameObject() const { return m_game.get(); }
  // The HUD object ("dialog_sys"), made with the main menu system; null before.
  CGFX_Dialog* GetDialogObject() const { return m_dialog.get(); }
  XK::CLube* GetMainSystem() const { return m_main.get(); }
  XK::CLube* GetLoadingSystem() const { return m_loading.get(); }
  XK::xkMenuHandle* GetMainHandle() { return &m_mainHandle; }
  void SetGameSaver(IGameSaver* saver) { m_saver = saver; }
  IGameSaver* GetGameSaver() const { return m_saver; }
  bool IsFrontEndReady() const { return m_frontEndReady; }
  void SetBlackout() { m_blackout = true; }
  bool IsBlackout() const { return m_blackout; }
  void SetQuitRequest() { m_quitRequest = true; }
  void SetWarRecordShown(bool shown) { m_warRecordShown = shown; }
  void SetOnlineMenus(bool online) { m_onlineMenus = online; }
  void SetMouseHidden(bool hidden) { m_mouseHidden = hidden; }
  bool IsMouseHidden() const { return m_mouseHidden; }
  void SetKeyboardCapture(bool capture) { m_keyboardCapture = capture; }
  void SetContinueCampaign(bool doContinue) { m_continueCampaign = doContinue; }
  bool GetContinueCampaign() const { return m_continueCampaign; }
  void SetLoadingScreenContinue() { m_loadingScreenContinue = true; }
  void SetLeaderboardScreenActive(bool active) { m_leaderboardScreenActive = active; }
  bool IsLeaderboardScreenActive() const { return m_leaderboardScreenActive; }
  // The leaderboard page stored for drawing (lb_update_draw); null for none.
  void SetDrawnLeaderboardPage(const CLeaderboardPage* page) { m_drawnPage = page; }
  const CLeaderboardPage* GetDrawnLeaderboardPage() const { return m_drawnPage; }
  // Set once a loaded board has been refreshed for the screen; cleared while the service works.
  void SetLeaderboardPostLoadRefresh(bool done) { m_leaderboardPostLoadRefresh = done; }
  bool GetLeaderboardPostLoadRefresh() const { return m_leaderboardPostLoadRefresh; }
  // The leaderboard model: made at the first frame (the online services run on the main
  // thread), its uploads pumped every frame. Null before.
  CLeaderboards* Leaderboards() { return m_leaderboards.get(); }
  bool IsAppLoading() const;

  // The localised text of a text id; "[ID]" when no text table holds it.
  static xkText LocalisedText(const char* textId);

  // Calls a global function of a menu system's scripts with the arguments `push` leaves on
  // the stream; `result` (may be null) receives its first result read as a boolean. False
  // when the system or the function does not exist or the call failed.
  bool CallScript(XK::CLube* system, const char* function, void (*push)(IStack&, const void*) = nullptr,
                  const void* context = nullptr, bool* result = nullptr);
  // Whether the system's scripts define the global function. A missing one is reported once
  // in the log by name.
  bool HasScriptFunction(XK::CLube* system, const char* function);

  // IFrontEnd: the application's names for the operations above.
  void StartOnLoadingThread() override { Start(); }
  int StartOnDataThread() override { return StartMenuSystem(); }
  void DrawUpdate() override { Render(); }
  bool HandleMenuInput() override { return HandleInput(); }
  bool HasQuitRequest() override { return m_quitRequest; }
  bool IsLoadingScreenReady() override;
  void ShowMessage(const char* textId) override { ShowMessageById(textId); }
  void ShowMessageWithName(const char* textId, const char* name) override;
  // A message the menus show as a screen of their own ("is_message_shown"), or a dialog.
  bool IsMessageActive() override;
  void OpenReturnScreen() override { ShowReturnMenu(); }
  void SetChapterResult(bool won, bool firstCompletion, int mission) override
  {
    SetChapterWon(won);
    SetChapterFirstCompletion(firstCompletion);
    SetChapterMission(mission);
  }
  void QueueLeaderboardScore(int board, int score) override;
  void QueueRatingScore(int gameType, int rating, const std::vector<int32_t>& result) override;
  void RestartAtReturnScreen() override;
  bool AreScenesPrepared() override { return m_frontEndReady; }
  void RemoveFrontEndScene() override { UnloadBackgroundScene(); }
  void ReactivateMenuStacks() override;
  void AskKeepDisplaySettings() override { AskKeepNewSettings(); }
  bool IsCapturingInput() override { return IsMenuCapturing(); }
  void CallMenuFunction(const char* name) override;
  void CallMenuFunctionWith(const char* name, int argument) override;
  void SetHudBody(const char* name) override;
  void SetAttackDialog(int maxAttackers, int maxDefenders, bool repeat) override;
  void SetMoveMax(int troops) override;
  void OpenMenu(const char* name) override;
  bool IsMovieRunning() override;
  void PauseGameFromCode() override { PauseFromCode(); }
  void UnpauseGame() override { UnpauseFromCode(); }

private:
  // What both systems share before their boot scripts run: language, platform, canvas, the
  // main viewport and the game's control numbers.
  void SetUpSystem(XK::CLube& system);
  // The main system's set-up, published objects and boot script: the boot script's code.
  int BootMainSystem();
  // Closes every menu of the main system's stacks (a game starts: nothing may stay on them and
  // hold the start back).
  void CloseMainMenus();
  void ShowMenu(const char* name);
  // Runs a menu call now on the frame thread, or keeps it for the frame thread's next Update
  // outside the loading states: the menu systems are the frame thread's, and the game-start and
  // load-game threads open the in-game menus and announce the first turn while it draws them.
  bool OnFrameThread() const { return std::this_thread::get_id() == m_frameThread; }
  struct DeferredCall;
  void OnMainThread(DeferredCall call);
  void RunDeferredCall(const DeferredCall& call);
  void RunDeferredCalls();
  // A script function the loading screen defines runs there, any other in the main system.
  void CallMenuFunctionHere(const char* name);

  CHalden* m_application;
  const std::thread::id m_frameThread = std::this_thread::get_id();
  std::unique_ptr<XK::CLube> m_main;
  std::unique_ptr<CFrontEndCallBack> m_game;
  std::unique_ptr<CGFX_Dialog> m_dialog;
  std::unique_ptr<CHaldenHudApplication> m_hudApplication;
  std::unique_ptr<XK::CLube> m_loading;
  std::unique_ptr<CFrontEndScene> m_scene;
  std::unique_ptr<CFrontEndMap> m_map;
  XK::xkMenuHandle m_mainHandle;
  XK::xkMenuHandle m_loadingHandle;
  IGameSaver* m_saver = nullptr;
  bool m_blackout = false;
  std::atomic<bool> m_frontEndReady{false};
  std::atomic<bool> m_quitRequest{false};
  bool m_warRecordShown = false;
  bool m_onlineMenus = false;
  bool m_chapterFirstCompletion = false;
  bool m_chapterWon = false;
  bool m_mouseHidden = false;
  bool m_keyboardCapture = false;
  int m_chapterMission = 0;
  xkText m_pendingMessage;
  xkImage* m_logos[3] = {};
  xkImage* m_hudImages[2] = {};
  bool m_continueCampaign = false;
  std::atomic<bool> m_loadingScreenShown{false};
  std::atomic<bool> m_loadingScreenContinue{false};
  bool m_leaderboardScreenActive = false;
  std::unique_ptr<CLeaderboards> m_leaderboards;
  const CLeaderboardPage* m_drawnPage = nullptr;
  bool m_leaderboardPostLoadRefresh = false;
  std::atomic<bool> m_loadingImageReleaseWanted{false};
  // Script functions found missing, each reported once in the log.
  std::mutex m_missingLock;
  std::set<std::string> m_missing;
  // Menu calls made off the frame thread, in order. A call: re-enable the main system's stacks,
  // open a menu, call a script function (with its integer argument when it has one; without
  // one, in whichever system defines it), store the HUD banner's name, the attack dialog's
  // limits or the move dialogs' limit (in `argument`).
  struct DeferredCall {
    enum Kind { Reactivate, Menu, Function, Body, AttackDialog, MoveMax };
    Kind kind = Function;
    std::string name;
    bool hasArgument = false;
    int argument = 0;
    // AttackDialog: the most attacking dice in `argument`, the most defending ones here, the
    // repeat flag in `hasArgument`.
    int secondArgument = 0;
  };
  std::mutex m_deferredLock;
  std::vector<DeferredCall> m_deferred;
};
