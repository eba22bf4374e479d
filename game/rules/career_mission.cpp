/*
 * Builds mission file names, counts the missions by opening their files in turn, and reads one
 * file into a CCareerMission. Loading demands the map and player sections, takes the computer
 * level only when its section is found, and hands the result over after the last check.
 */
#include "game/rules/career_mission.h"

#include "game/rules/game_data_local.h"

#include "engine/foundation/core/error.h"

#include <cstdio>

std::string CareerMissionFileName(int mission)
{
  char name[CCareerMission::kMaxNameLength + 1];
  const int length = std::snprintf(name, sizeof name, "Missions\\mission_%d.txt", mission);
  // snprintf returns the length it needed, so a name that was cut shows up here as too long.
  if (length < 0 || static_cast<size_t>(length) > CCareerMission::kMaxNameLength)
    return {};
  return name;
}

int CountCareerMissions(const std::function<std::string(const std::string& name)>& resolve)
{
  int missions = 0;
  for (; missions < CCareerMission::kMaxMissions; ++missions) {
    // The count ends at the first gap: with files 0, 1 and 3 it is 2, and mission 3 is not
    // counted.
    const std::string file = resolve(CareerMissionFileName(missions));
    if (file.empty() || !GameData::Open(file.c_str()))
      break;
  }
  return missions;
}

int LoadCareerMission(const char* file, CCareerMission* mission, CGameDataError* error)
{
  GameData::ScriptPtr reader = GameData::Open(file);
  if (!reader)
    return GameData::Fail(error, XK::ERR_FILE_NOT_FOUND, file, "cannot open the mission");
  CCareerMission read;
  if (!xk_Script_FindSection(reader.get(), "MAP", false) || !GameData::ReadInts(reader.get(), &read.mapIndex, 1))
    return GameData::Fail(error, XK::ERR_BAD_DATA, file, "no map index in [MAP]");
  int players = 0;
  if (!xk_Script_FindSection(reader.get(), "PLAYERS", false) || !GameData::ReadInts(reader.get(), &players, 1))
    return GameData::Fail(error, XK::ERR_BAD_DATA, file, "no player count in [PLAYERS]");
  // Checked before the resize, where a negative count would turn into a huge size.
  if (players < 1 || players > CCareerMission::kMaxPlayers)
    return GameData::Fail(error, XK::ERR_BAD_DATA, file, std::to_string(players) + " players (1 to 6 allowed)");
  read.factions.resize(static_cast<size_t>(players));
  for (int& faction : read.factions)
    if (!GameData::ReadInts(reader.get(), &faction, 1))
      return GameData::Fail(error, XK::ERR_BAD_DATA, file, "fewer faction ids than players in [PLAYERS]");
  // Without this section the level keeps its initial COMPUTER_LEVEL_NORMAL.
  if (xk_Script_FindSection(reader.get(), "COMPUTER_LEVEL", false)) {
    if (!GameData::ReadInts(reader.get(), &read.computerLevel, 1))
      return GameData::Fail(error, XK::ERR_BAD_DATA, file, "no level in [COMPUTER_LEVEL]");
    if (read.computerLevel != COMPUTER_LEVEL_NORMAL && read.computerLevel != COMPUTER_LEVEL_BEGINNER)
      return GameData::Fail(error, XK::ERR_BAD_DATA, file, "computer level " + std::to_string(read.computerLevel) + " (0 or 1 allowed)");
  }
  *mission = std::move(read);
  return 0;
}
