#pragma once
// The career missions' rules: the files "Missions\mission_<n>.txt" are numbered from 0 without a
// gap (the campaign screen offers them in that order), each (and the tutorial's set-up,
// "Missions\tutorial.txt") loads through the game's own reader
// and plays on a map of the list whose player range holds its players, with distinct playable
// factions; its scenario loads onto that map through the game's own reader for those players,
// leaves no country without an owner and gives every player one capital in a country of its
// own; and a map that a mission unlocks names a mission that exists.

#include "tools/content_lint/content_lint.h"

#include <string>
#include <vector>

class CBoard;
class CMapList;

// `boards` holds the loaded board of each map of the list, in list order (empty for a map that
// failed to load, which the map checks report).
std::vector<CLintProblem> LintMissions(const std::string& dataRoot, const CMapList& maps, const std::vector<CBoard>& boards);
