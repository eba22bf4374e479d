#pragma once
// The content the network game tests load their boards from.

#include <algorithm>
#include <string>

#include "game/rules/game.h"
#include "game/rules/map_list.h"

// A data file's path from its engine name ("Board\\maps.txt").
inline std::string NetTestDataPath(std::string relative) {
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return std::string(XK_TEST_DATA_ROOT) + "/" + relative;
}

// What a game loads for one of the map list's maps, with its objectives and the cards of the
// World Conquest and Command Room games.
inline CGameLoadSettings NetTestLoadSettings(const CMapEntry& map) {
  CGameLoadSettings settings;
  settings.mapFile = NetTestDataPath(map.mapFile);
  settings.continentFile = NetTestDataPath(map.continentFile);
  settings.cardFile = NetTestDataPath("Cards\\reinvented_cards.txt");
  std::copy(map.startingTroops.begin(), map.startingTroops.end(), settings.ruleValues);
  settings.objectivesFile = NetTestDataPath("Board\\All_objectives.txt");
  settings.objectiveSetFile = NetTestDataPath(map.objectiveSetFile);
  return settings;
}
