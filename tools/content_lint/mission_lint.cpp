/*
 * Checks the mission files under the data root and appends every finding to one problem list, in
 * the order the checks run. LintMissions takes the sorted mission numbers from the folder, loads
 * the faction list only if there is a mission or tutorial file to check, and hands each file to
 * CheckMission. That goes on to CheckScenario only when the map, the player count and the factions
 * of the same file raised nothing. The maps' unlock entries are compared with the same numbers at
 * the end.
 */
#include "tools/content_lint/mission_lint.h"

#include "game/rules/board.h"
#include "game/rules/career_mission.h"
#include "game/rules/faction_list.h"
#include "game/rules/game_data_error.h"
#include "game/rules/map_list.h"

#include <filesystem>
#include <regex>
#include <set>

namespace {

namespace fs = std::filesystem;

constexpr int kProfileMissions = 32;  // mission results a profile keeps
constexpr const char* kTutorialName = "tutorial.txt";

// The mission numbers of the files in the data root's Missions folder.
std::set<int> MissionNumbers(const fs::path& folder, std::vector<CLintProblem>* problems)
{
  // A number has no leading zeros, so mission_01.txt is reported as a wrong name and cannot stand
  // beside mission_1.txt as a second mission 1.
  static const std::regex kName("mission_(0|[1-9][0-9]*)\\.txt");
  std::set<int> numbers;
  std::error_code error;
  // A data root without the folder is no problem in itself: the empty set only matters to maps
  // that name an unlocking mission.
  if (!fs::is_directory(folder, error))
    return numbers;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    std::smatch match;
    // At most three digits pass, which keeps std::stoi within range: mission_1000.txt is reported
    // as a wrong name instead.
    if (std::regex_match(name, match, kName) && match[1].length() < 4)
      numbers.insert(std::stoi(match[1]));
    else if (name != kTutorialName)
      problems->push_back({"mission file name", "Missions/" + name + " is not named mission_<n>.txt"});
  }
  return numbers;
}

// The scenario on a copy of the mission's map: every country owned, one capital a player, in
// one of that player's countries.
void CheckScenario(const std::string& name, const std::string& file, const CBoard& map, const std::vector<int>& players,
                   std::vector<CLintProblem>* problems)
{
  CBoard board;
  // The scenario writes owners and capitals, so it goes onto a copy; the loaded map is shared by
  // every mission that plays on it.
  board.CopyFrom(map);
  CGameDataError error;
  if (board.LoadScenario(file.c_str(), players, &error) != 0) {
    problems->push_back({"mission scenario", name + ": " + error.message});
    return;
  }
  if (const int empty = board.CountEmptyCountries())
    problems->push_back({"mission scenario", name + " leaves " + std::to_string(empty) + " countries without an owner"});
  for (const int player : players) {
    // Counts this player's capitals on the whole board, whoever owns the country under them. A
    // player without any country gets that one report and not a second one about the capital.
    int capitals = 0;
    for (const CContinent& continent : board.GetContinents())
      for (const CCountry& country : continent.GetCountries())
        capitals += country.IsCapital() && country.GetCapitalOwner() == player;
    if (board.CountPlayerCountries(player) == 0)
      problems->push_back({"mission scenario", name + " gives player " + std::to_string(player) + " no country"});
    else if (capitals != 1 || !board.PlayerHoldsOwnCapital(player))
      problems->push_back({"mission scenario", name + " must give player " + std::to_string(player) +
                                                 " one capital, in a country of its own"});
  }
}

// Loads one set-up file and checks it against the map list and the factions. A file that does not
// load ends the check here, as the later steps read the parsed mission.
void CheckMission(const std::string& name, const std::string& file, const CMapList& maps, const std::vector<CBoard>& boards,
                  const CFactionList& factions, std::vector<CLintProblem>* problems)
{
  CCareerMission mission;
  CGameDataError error;
  if (LoadCareerMission(file.c_str(), &mission, &error) != 0) {
    problems->push_back({"mission does not load", name + ": " + error.message});
    return;
  }
  // The list already holds the findings of earlier files, so the size on entry is what tells
  // whether this file added any.
  const size_t before = problems->size();
  const int players = static_cast<int>(mission.factions.size());
  if (mission.mapIndex < 1 || mission.mapIndex > maps.GetNumMaps()) {
    problems->push_back({"mission map", name + " plays on map " + std::to_string(mission.mapIndex) + ", not in Board\\maps.txt"});
  } else {
    // Missions count maps from 1 and the entries are stored from 0: map 1 is entry 0.
    const CMapEntry& map = maps.GetEntries()[static_cast<size_t>(mission.mapIndex - 1)];
    if (players < map.minPlayers || players > map.maxPlayers)
      problems->push_back({"mission players", name + " seats " + std::to_string(players) + " players on " + map.nameId +
                                                  ", which takes " + std::to_string(map.minPlayers) + " to " +
                                                  std::to_string(map.maxPlayers)});
  }
  // Only playable ids enter the set. For factions 0, 0 the second insert fails and is reported; an
  // unplayable id is reported at each seat and never as a duplicate.
  std::set<int> seen;
  for (const int id : mission.factions) {
    const CFaction* faction = factions.FindById(id);
    if (!faction || !faction->IsUserPlayable())
      problems->push_back({"mission factions", name + " names faction " + std::to_string(id) + ", not a playable faction"});
    else if (!seen.insert(id).second)
      problems->push_back({"mission factions", name + " seats faction " + std::to_string(id) + " twice"});
  }
  // The scenario's owners are the factions: it is checked once they and the map are sound.
  const size_t at = static_cast<size_t>(mission.mapIndex - 1);
  // The board list is indexed like the map list. The bounds test also stops a map index of 0,
  // which wraps to the largest size_t, and a board without continents is one that did not load.
  if (problems->size() == before && at < boards.size() && boards[at].GetNumContinents() > 0)
    CheckScenario(name, file, boards[at], mission.factions, problems);
}

} // namespace

std::vector<CLintProblem> LintMissions(const std::string& dataRoot, const CMapList& maps, const std::vector<CBoard>& boards)
{
  std::vector<CLintProblem> problems;
  const fs::path folder = fs::path(dataRoot) / "Missions";
  const std::set<int> numbers = MissionNumbers(folder, &problems);
  CFactionList factions;
  std::error_code missing;
  const bool tutorial = fs::exists(folder / kTutorialName, missing);
  // Leaves before the numbering and unlock checks too; wrong file names found so far are still
  // returned.
  if ((!numbers.empty() || tutorial) && factions.Load((fs::path(dataRoot) / "Factions" / "factions.txt").c_str()) != 0)
    return problems;  // the faction check reports the faction file
  int expected = 0;
  // The set runs upwards, so a gap shows as a number above the expected one. Each gap is reported
  // once, by its first missing number, and counting resumes after the mission found.
  for (const int number : numbers) {
    if (number != expected)
      problems.push_back({"mission numbering", "no Missions/mission_" + std::to_string(expected) + ".txt before mission_" +
                                                    std::to_string(number) + ".txt"});
    expected = number + 1;
    // Mission 31 is the last that fits. A higher one is reported and still checked like the
    // others.
    if (number >= kProfileMissions)
      problems.push_back({"mission numbering", "Missions/mission_" + std::to_string(number) +
                                                   ".txt: a profile keeps the results of missions 0 to " +
                                                   std::to_string(kProfileMissions - 1) + " only"});
    const std::string file = "mission_" + std::to_string(number) + ".txt";
    CheckMission("Missions/" + file, (folder / file).string(), maps, boards, factions, &problems);
  }
  if (tutorial)
    CheckMission(std::string("Missions/") + kTutorialName, (folder / kTutorialName).string(), maps, boards, factions, &problems);
  // An unlocking mission of -1 means that no mission unlocks the map. The tutorial has no number,
  // so it cannot satisfy an entry.
  for (const CMapEntry& map : maps.GetEntries())
    if (map.unlockingMission != -1 && !numbers.count(map.unlockingMission))
      problems.push_back({"mission unlock", map.nameId + " is unlocked by mission " + std::to_string(map.unlockingMission) +
                                                ", which has no Missions/mission_" + std::to_string(map.unlockingMission) + ".txt"});
  return problems;
}
