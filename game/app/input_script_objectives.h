#pragma once
// The objective the input script's play aims at, as a player reading the objectives list would:
// of the active objectives nobody has claimed whose goal is a set of countries (a continent, a
// number of continents, cities, enemy capitals, barracks, refineries, crypts, the dams), the
// one cheapest to meet (the fewest troops on the countries it lacks, each country counted as at
// least one), and the countries the player still has to take for it.
// The play's attacks, moves and reinforcements prefer those countries (input_script_points.h).

#include <vector>

class CCountry;
class CGame;
class CInGamePlayer;

// The countries `player` does not hold that the aimed objective asks for; empty when no such
// objective is open (none is active, every one is claimed or met, or none names countries: a
// number of countries, deposits).
std::vector<const CCountry*> xk_InputScript_ObjectiveTargets(const CGame& game, const CInGamePlayer& player);
