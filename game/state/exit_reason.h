#pragma once
// What ends or interrupts a game: the rules raise the game's own ends, the front end and the
// network game the others, and the application's exit handler acts on them. Below the rules, so
// every layer compares the reasons by name.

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
  kExitForcedLeave = 10,     // a leave that replaces a pending reason, as a quit does; a network
                             // game still waiting on players counts it lost
  kExitOwnPlayerRemoved = 14,
  kExitConnectionLost = 15,
  kExitMigrationEnded = 16,  // a host migration ended without a new host
  kExitMigrationCancelled = 17,
  kExitPlayerCreateFailed = 18,
  kExitAbandonClassic = 19,  // "abandon_game_classic"
  kExitHostBadFaction = 20,  // the host gave a seat a faction the game does not have: a client leaves
};
