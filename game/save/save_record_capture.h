#pragma once
// Building a saved-game record from a running game. The record has fixed capacities (6
// players, 80 countries, 17 active objectives, 42 cards, owner ids up to 30); a game beyond
// any of them cannot be saved, and the capture says which capacity it passed rather than
// writing a record that would load as a different game.
// Main thread (the game is read, never changed).

#include <string>

class CGame;
struct CSaveRecord;

enum ESaveCaptureError {
  SAVE_CAPTURE_OK = 0,
  SAVE_CAPTURE_TOO_MANY_PLAYERS = 1,
  SAVE_CAPTURE_TOO_MANY_COUNTRIES = 2,
  SAVE_CAPTURE_TOO_MANY_OBJECTIVES = 3,
  SAVE_CAPTURE_TOO_MANY_CARDS = 4,
  SAVE_CAPTURE_OWNER_OUT_OF_RANGE = 5,
  SAVE_CAPTURE_NO_CURRENT_PLAYER = 6,
};

// Fills `record` (cleared first) from the game and its session settings. 0, or the capacity
// the game passed; `why`, when given, then holds one line for the log and the user.
int CaptureSaveRecord(CGame& game, bool boardReady, CSaveRecord* record, std::string* why = nullptr);
