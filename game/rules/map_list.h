#pragma once
// CMapList: the maps a game can be played on, read from "Board\maps.txt". Each entry names the
// map, continent and objective-set files of a board, the players it suits, the starting troops
// of each player for every player count and whether it places random cities. The application
// owns one list, filled once by its data thread.

#include <array>
#include <string>
#include <vector>

struct CGameDataError;

struct CMapEntry {
  static constexpr size_t kMaxText = 127;  // longest name kept

  int minPlayers = 0;
  int maxPlayers = 0;
  std::array<int, 6> startingTroops{};  // each player's troops in games of 1 to 6 players
  int unlockingMission = 0;             // career mission that unlocks the map, -1 always available
  int loadingPicture = 0;
  bool randomCities = false;            // the set-up flag handed to a new game
  bool classic = false;                 // offered in Classic games
  std::string nameId;                   // text id of the display name
  std::string mapFile;
  std::string continentFile;
  std::string objectiveSetFile;
};

class CMapList {
public:
  // Reads the list: one entry for each "[MAP]" section, in file order; sections of other names
  // are skipped. On failure the list keeps what it held and the result is the error code (0 on
  // success).
  int Load(const char* file, CGameDataError* error = nullptr);

  int GetNumMaps() const { return static_cast<int>(m_entries.size()); }
  // The entry for a 1-based map index: the first entry for an index out of range; null for an
  // empty list.
  const CMapEntry* GetMapEntry(int mapIndex) const;
  const std::vector<CMapEntry>& GetEntries() const { return m_entries; }

private:
  std::vector<CMapEntry> m_entries;
};
