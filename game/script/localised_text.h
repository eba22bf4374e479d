#pragma once
// Localised texts of the engine's current text table, for the rows that hand names and labels
// to the menu and HUD scripts.

#include "engine/foundation/core/text.h"

#include <string>

// The localised text of a text id from the engine's current text table: the table's own text
// (valid as long as the table; never freed by the caller), or null without a table. A missing
// id gives its bracketed key. Main thread.
const xkText* GetLocalisedText(const char* textId);

// The text of `key` in the language that runs, as the 8-bit text the game's names are kept in;
// `fallback` without a text table or without the key. Main thread.
std::string InTheRunningLanguage(const std::string& key, const std::string& fallback);
