#pragma once
// CPlaceholderFrontEnd: the front end the program runs until the front-end issue lands. It
// makes the two menu systems the shell expects (the loading-screen system, booted from
// "loading_screen.lua" on the loading thread, and the main system, booted from
// "menu_boot.lua" on the data thread), draws them, and answers the shell's questions through
// the menu scripts' functions ("get_is_loading_finished", "finished_actual_loading", ...).
// A script function that does not exist is reported once in the log by name and answered
// with the value that lets the program go on, so the shell never waits on it for good.
//
// Threads: as IFrontEnd. The menu systems' hosts run under the engine's script lock.

#include "game/app/front_end.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>

class CHalden;

namespace XK {
class CLube;
}

class CPlaceholderFrontEnd final : public IFrontEnd {
public:
  static constexpr const char* kFontFolder = "DATA_CORE\\DATA_ALL_PLATFORMS\\Fonts";

  explicit CPlaceholderFrontEnd(CHalden* application);
  ~CPlaceholderFrontEnd() override;

  void StartOnLoadingThread() override;
  int StartOnDataThread() override;
  void Update() override;
  void DrawUpdate() override;
  bool HandleMenuInput() override;
  bool HasQuitRequest() override { return false; }
  bool IsLoadingFinished() override;
  void ShowLoadingScreen() override;
  void HideLoadingScreen() override;
  bool IsLoadingScreenReady() override;
  void ShowMessage(const char* textId) override;
  bool IsMessageActive() override { return false; }
  void OpenReturnScreen() override;
  void RestartAtReturnScreen() override { OpenReturnScreen(); }
  bool AreScenesPrepared() override { return true; }
  void ReturnToMenus() override {}
  void RemoveFrontEndScene() override {}
  void ReactivateMenuStacks() override;
  void AskKeepDisplaySettings() override {}
  bool IsCapturingInput() override;
  void CallMenuFunction(const char* name) override;
  bool IsMovieRunning() override { return false; }
  void StopMovie() override {}
  void PauseGameFromCode() override { CallMenuFunction("pause_game_from_code"); }
  void UnpauseGame() override {}

  // Names of the missing script functions reported so far (tests).
  std::set<std::string> GetReportedMissing() const;

private:
  // Calls a global function of a system's menu host; false (reported once) when it is missing.
  bool CallBool(XK::CLube* system, const char* name, bool* result);
  std::unique_ptr<XK::CLube> MakeSystem(const char* bootScript, int* code);

  CHalden* m_application;
  std::unique_ptr<XK::CLube> m_loading;
  std::unique_ptr<XK::CLube> m_main;
  bool m_loadingShown = false;
  mutable std::mutex m_missingLock;
  std::set<std::string> m_missing;
};
