#pragma once
// Rebuilding a game's running state from a saved-game record. The record comes from a file a
// user can edit, so every value is checked against the game it is applied to (its board, deck,
// objective picks and players) before any of it is used; a record that does not fit is refused
// whole, with a line saying which field is wrong.
//
// The game must be loaded and hold its players (one per record player, in order), and must
// not have been set up or started: the restore places everything itself and starts the game
// at the stored player and turn state.
// Main thread, or the load-game thread while the main thread leaves the game alone.

#include <string>

class CGame;
struct CSaveRecord;

enum ESaveRestoreError {
  SAVE_RESTORE_OK = 0,
  SAVE_RESTORE_BAD_SETTINGS = 1,
  SAVE_RESTORE_BAD_PLAYERS = 2,
  SAVE_RESTORE_BAD_COUNTRY = 3,
  SAVE_RESTORE_BAD_OBJECTIVE = 4,
  SAVE_RESTORE_BAD_CARD = 5,
  SAVE_RESTORE_BAD_FEATURE = 6,
  SAVE_RESTORE_BAD_TURN = 7,
};

// 0 when the record fits the game, else the first reason it does not; `why` names the field.
int CheckSaveRecord(const CSaveRecord& record, CGame& game, std::string* why = nullptr);
// Checks the record, then restores countries, objectives, the frozen country, the players'
// game data, hands and claimed objectives, starts the game at the stored player and turn
// state, the card sets traded and the airfields. 0, or CheckSaveRecord's reason with the game
// unchanged.
int RestoreSaveRecord(const CSaveRecord& record, CGame& game, std::string* why = nullptr);
