#pragma once
// The career missions' rules: the files "Missions\mission_<n>.txt" are numbered from 0 without a
// gap (the campaign screen offers them in that order), each loads through the game's own reader
// and plays on a map of the list whose player range holds its players, with distinct playable
// factions; and a map that a mission unlocks names a mission that exists.

#include "tools/content_lint/content_lint.h"

#include <string>
#include <vector>

class CMapList;

std::vector<CLintProblem> LintMissions(const std::string& dataRoot, const CMapList& maps);
