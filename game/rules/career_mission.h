#pragma once
// A career mission's set-up file ("Missions\mission_<n>.txt" among the data files, and the
// tutorial's "Missions\tutorial.txt"): the map it is played on and the factions of its players,
// the first of them the player's own.
//   [MAP]      one value: the 1-based map index
//   [PLAYERS]  the player count, then one faction id a line
//   [COMPUTER_LEVEL]  optional: how the computer players play (EComputerLevel; 0 when left out)
// The same file is the game's scenario (CBoard::LoadScenario), whose owners are faction ids.
// Main thread or the game-start thread.

#include <functional>
#include <string>
#include <vector>

struct CGameDataError;

// How a game's computer players play. A beginner (the tutorial's opponents) follows no plan: it
// places, attacks and moves by its evaluation alone, so it conquers at most one country a turn.
enum EComputerLevel { COMPUTER_LEVEL_NORMAL = 0, COMPUTER_LEVEL_BEGINNER = 1 };

struct CCareerMission {
  static constexpr int kMaxPlayers = 6;
  static constexpr size_t kMaxNameLength = 128;
  // The most missions a campaign holds: a profile keeps the results of 32.
  static constexpr int kMaxMissions = 32;

  int mapIndex = 0;
  std::vector<int> factions;  // one a player, in seat order
  int computerLevel = COMPUTER_LEVEL_NORMAL;
};

// The tutorial's set-up file.
constexpr const char* kTutorialMissionFile = "Missions\\tutorial.txt";

// The mission file's data name for a mission number; empty when the name would pass
// kMaxNameLength.
std::string CareerMissionFileName(int mission);
// The campaign's missions: the mission files 0, 1, ... up to the first that is missing (at
// most kMaxMissions); `resolve` gives a data name's file ("" for none).
int CountCareerMissions(const std::function<std::string(const std::string& name)>& resolve);
// Reads a mission file. 0, or the error code (the mission is then untouched): a missing file,
// a missing section or value, a player count outside 1 to kMaxPlayers, or an unknown computer
// level.
int LoadCareerMission(const char* file, CCareerMission* mission, CGameDataError* error = nullptr);
