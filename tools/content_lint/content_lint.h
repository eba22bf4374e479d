#pragma once
// content_lint: loads the game's content through the program's own loaders and reports every
// broken rule: a file that does not load (a dangling link among them), a one-way link, a
// continent without a link to another, a dam pair that is not linked, more countries than a saved
// game holds, too few non-city countries for the random cities, starting troops too low for every
// player to claim a share of the countries, an objective set that cannot fill its game, a card of
// no country, a missing text key, a name without a text in each shipped language, a duplicate
// name, factions whose ids do not match their positions, owner colours too alike to normal
// colour vision or to one of the common colour blindnesses (colour_vision.h), and a career mission that breaks the
// missions' rules (mission_lint.h).

#include <string>
#include <vector>

struct CLintProblem {
  std::string rule;    // short name of the broken rule, e.g. "one-way link"
  std::string detail;  // where and what
};

// Checks the content below `dataRoot` (the folder that holds Board\, Cards\, Factions\, the
// weights file and text.XML). Returns the problems found; none means the content passes.
std::vector<CLintProblem> LintContent(const std::string& dataRoot);
