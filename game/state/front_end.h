#pragma once
// IFrontEnd: what the application shell asks of its front end (the two menu systems, the
// "game" script object, the loading screen, movies and the front-end scenes). The front end
// proper (CFrontEnd, game/frontend) implements it; tests stand in their own.
//
// Threads: StartOnLoadingThread runs on the loading thread and StartOnDataThread on the data
// thread, each once; every other call comes from the main thread.

#include <cstdint>
#include <vector>

class IFrontEnd {
public:
  virtual ~IFrontEnd() = default;

  // The loading thread's part: the "game" object, the menu contexts, the sounds, the fonts and
  // the "loading_screen" menu.
  virtual void StartOnLoadingThread() = 0;
  // The data thread's part: the main menu system booted by "menu_boot", the HUD textures.
  // 0, or a code when the boot script failed (the shell reports it and stops).
  virtual int StartOnDataThread() = 0;

  // Per-frame update (menus, front-end scene and map, movie events) and drawing update.
  virtual void Update() = 0;
  virtual void DrawUpdate() = 0;
  // The menus' input step: true when a menu took the input.
  virtual bool HandleMenuInput() = 0;
  // The "game" object's quit request ("return_to_arcade").
  virtual bool HasQuitRequest() = 0;

  // The loading screen script's "get_is_loading_finished".
  virtual bool IsLoadingFinished() = 0;
  virtual void ShowLoadingScreen() = 0;
  virtual void HideLoadingScreen() = 0;
  virtual bool IsLoadingScreenReady() = 0;
  // Shows a message by its text id ("SAVE_GAME_CORRUPT") and whether it is still up.
  virtual void ShowMessage(const char* textId) = 0;
  // The same with "%0" in the text replaced by a player's name.
  virtual void ShowMessageWithName(const char* textId, const char* /*name*/) { ShowMessage(textId); }
  virtual bool IsMessageActive() = 0;
  // Opens the screen the application's return screen names, or restarts the menus there.
  virtual void OpenReturnScreen() = 0;
  virtual void RestartAtReturnScreen() = 0;
  // Coming back from a game: the front-end scenes are not prepared until ReturnToMenus.
  virtual bool AreScenesPrepared() = 0;
  virtual void ReturnToMenus() = 0;
  virtual void RemoveFrontEndScene() = 0;
  // Re-enables the main menu system's stacks; from a worker thread it waits for the main thread
  // like CallMenuFunction.
  virtual void ReactivateMenuStacks() = 0;
  // Asks whether to keep new display settings.
  virtual void AskKeepDisplaySettings() = 0;
  virtual bool IsCapturingInput() = 0;
  // Calls a function of the menu scripts ("finished_actual_loading"). From the game-start and
  // load-game threads the call waits for the main thread's next front-end update.
  virtual void CallMenuFunction(const char* name) = 0;
  // The same with one integer argument ("player_defeated" and the defeated player's id).
  virtual void CallMenuFunctionWith(const char* name, int argument) = 0;
  // The player name the HUD's start-of-turn banner announces (copied; from any thread, like
  // CallMenuFunction).
  virtual void SetHudBody(const char* name) = 0;
  // The attack dialog's dice limits and repeat flag for the HUD object (from any thread, like
  // CallMenuFunction).
  virtual void SetAttackDialog(int maxAttackers, int maxDefenders, bool repeat) = 0;
  // The most troops the move dialogs may move, for the HUD object (from any thread, like
  // CallMenuFunction).
  virtual void SetMoveMax(int troops) = 0;
  // Opens a menu of the main system by name (the HUD's dialogs the game asks for); from a
  // worker thread it waits for the main thread like CallMenuFunction.
  virtual void OpenMenu(const char* name) = 0;
  // The in-game dialogs: closes every one the menus show ("destroy_all_dialogs"), and how many
  // the HUD reports open (its "set_dialog_count").
  virtual void DestroyAllDialogs() = 0;
  virtual int GetHudDialogCount() = 0;
  // A screen that holds all input stands over the board (a dialog or a question of the HUD, the
  // players' or the objectives' list): the board takes no order from the mouse, the keys or a
  // controller while it does. Main thread.
  virtual bool HoldsBoardInput() = 0;
  // "dialog_save_game_prompt": offers to save the running game before an invitation leaves it.
  // Open while the question is open; Saved (written as by "save_and_quit") or NotSaved once the
  // player has answered; Unanswered when it closed without an answer (Escape, a time-out) or the
  // save failed: the game is then kept.
  enum class SavePromptAnswer { Open, Saved, NotSaved, Unanswered };
  virtual SavePromptAnswer AskSaveGamePrompt() = 0;
  // The controller of the session's main player drives the menus again (a hot-seat game hands
  // it back at its end).
  virtual void SetMainController(int controller) = 0;
  virtual bool IsMovieRunning() = 0;
  virtual void StopMovie() = 0;
  // "pause_game_from_code" and "unpause" (the latter only while paused).
  virtual void PauseGameFromCode() = 0;
  virtual void UnpauseGame() = 0;
  // How the game just ended for the local profile player, for the return to the campaign:
  // whether it won, whether it won the career mission for the first time, and the session's
  // career mission (-1 none).
  virtual void SetChapterResult(bool /*won*/, bool /*firstCompletion*/, int /*mission*/) {}
  // The leaderboards model: a score queued for upload; a ranked game's new rating queued to
  // the skill board of its game type, which the leaderboard screen then shows.
  virtual void QueueLeaderboardScore(int /*board*/, int /*score*/) {}
  // `result`: the game's result as the upload's details (platform/online/ranked_result.h).
  virtual void QueueRatingScore(int /*gameType*/, int /*rating*/, const std::vector<int32_t>& /*result*/) {}
};
