#pragma once
// Whether the running game is at a moment Save and quit may save: the game is under way (not in
// its opening flight, not ended), a player has the turn, no decision of its is being applied,
// it is in no step that a save refuses (a reward being chosen, a trade being confirmed, a
// battle's round whose dice are thrown), and
// the record of this moment passes the load's own check, so a moment that would be written but
// refused at load is refused here instead. A game beyond the record's capacity passes: the
// capture refuses it with its own message when it is written.
// Main thread (the game is read, never changed).

#include <string>

class CGame;

// True when the game may be saved now; otherwise false with one line for the log in `why`.
bool IsSavableMoment(CGame& game, std::string* why = nullptr);
