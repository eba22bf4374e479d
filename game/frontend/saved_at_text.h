#pragma once
// The time a saved game was made, as the Load Game screen shows it.

#include <cstdint>
#include <string>

// The save's time as the player's clock reads it, year first ("2026-12-15 18:44"); "" for a
// time the record cannot honestly hold: none, before 2001, or more than a day after `now`
// (a damaged or hostile record, or a clock set wrong since).
std::string xk_SavedAt_Text(int64_t savedAt, int64_t now);
