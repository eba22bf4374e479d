#pragma once
// Seeded headless games for the saved-game tests on the game's own data: a game played to a
// moment it may be saved at, and a game restored from a record.

#include "game/save/save_record.h"
#include "tools/headless_game/headless_game.h"

#include <memory>
#include <string>
#include <vector>

namespace SaveTestGames {

// Every country of the board, in board order.
std::vector<CCountry*> AllCountries(CBoard& board);

CHeadlessOptions Options(int mapIndex, int gameType, int players, uint32_t seed);

// True when the game is in play, no battle or decision is under way and the current player is
// not in a step a save refuses: the moments the in-game menu lets a player save at.
bool IsSavable(CGameRevised& game);

// Plays the game once through to learn its length, then again from the same seed to the first
// savable moment at or after that fraction of it; null (with a failure recorded) when there is none.
std::unique_ptr<CHeadlessGame> PlayToSavableMoment(const CHeadlessOptions& options, float fraction);

// A new game restored from the record; null with the reason in `error` when the restore
// refuses it. `replaying` seats players that only submit logged decisions.
std::unique_ptr<CHeadlessGame> Restore(CHeadlessOptions options, const CSaveRecord& record, bool replaying, std::string* error);

} // namespace SaveTestGames
