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

// What ended or interrupted a game; the exit handler acts on it.
enum ExitReason : int {
  kExitNone = 0,
  kExitGameWon = 1,          // objectives met; held back until the HUD says the game can end now
  kExitRoundLimit = 2,       // the round limit is reached
  kExitLastPlayer = 3,       // only one player is left
  kExitInvite = 4,           // leaving: "abandon_game", "leave_session", an invitation accepted
  kExitQuit = 5,             // the quit control, the window closed in a session, "return_to_arcade"
  kExitSaveAndQuit = 6,      // "save_and_quit" after the save was written
  kExitSessionClosed = 7,    // the network session closed
  kExitHostEnded = 8,        // the host ended the game for another reason
  kExitNoOtherHuman = 9,     // no other human player is left in the network game
  kExitOwnPlayerRemoved = 14,
  kExitConnectionLost = 15,
  kExitMigrationEnded = 16,
  kExitMigrationCancelled = 17,
  kExitPlayerCreateFailed = 18,
  kExitAbandonClassic = 19,  // "abandon_game_classic"
};
