#pragma once
// CGameDataError: why a game data file (map, continents, scenario, cards, factions, objectives,
// objective set, map list, computer weights) failed to load. Every loader of this area returns
// an engine error code (0 on success, ERR_FILE_NOT_FOUND when the file cannot be opened,
// ERR_BAD_DATA when it is malformed) and, when given a record, fills it with the file and a
// message that names the entry at fault. A loader that fails leaves its target as it was.

#include <string>

struct CGameDataError {
  int code = 0;
  std::string file;
  std::string message;

  // "<file>: <message>", for logs and tools.
  std::string Describe() const { return file + ": " + message; }
};
