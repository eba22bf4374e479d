#pragma once
// The application's states and exit reasons: the numbers the menu scripts read through the
// front-end object and the exit handler acts on.

enum AppState : int {
  kAppStateNone = 0,      // constructed, not initialised
  kAppInitialised = 1,    // set at the end of CHalden::Init
  kAppLoading = 2,        // the front end has started, game data still loading
  kAppDataLoaded = 3,     // waiting for the loading screen to finish
  kAppSaveCorrupt = 4,    // saved-game file corrupt: message shown
  kAppStartScreen = 5,
  kAppFrontEnd = 6,       // front-end menus
  kAppStartGame = 7,      // start game requested
  kAppWaitGameBuilt = 8,  // game-start or load-game thread running, loading screen shown
  kAppWaitBeginPlay = 9,
  kAppLoadSavedGame = 10,
  kAppInGame = 11,
  kAppPaused = 12,
  kAppGameOver = 13,      // game over / leaving the game
  kAppQuit = 14,
};

// The exit reasons the shell itself raises; the exit handler knows the others.
enum ExitReason : int {
  kExitNone = 0,
  kExitGameWon = 1,       // held back until the HUD says the game can end now
  kExitInvite = 4,        // an invitation is being accepted
  kExitQuit = 5,          // the quit control, the window closed in a session, "return_to_arcade"
  kExitConnectionLost = 15,
};
