#pragma once
// The application's states and exit reasons: the numbers the menu scripts read through the
// front-end object and the exit handler acts on.

#include "game/state/exit_reason.h"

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
