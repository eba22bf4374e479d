#pragma once
// The objective pools of a game: every objective of "\Board\All_objectives.txt", and the picks
// that a map's objective-set file makes from them for one game length. Choosing the active
// objectives among the picks, their rewards and their tests belong to the game's rules.

#include <memory>
#include <string>
#include <vector>

#include "game/rules/game_data_error.h"

class CGame_Objective;
namespace XK {
struct ScriptFile;
}

// The fifteen kinds of objective, numbered as decisions and saved games carry them.
enum EObjectiveKind : int {
  OBJECTIVE_NONE = 0,
  OBJECTIVE_CAPTURE_SPECIFIC_CONTINENT = 1,
  OBJECTIVE_CAPTURE_CONTINENT_IN_ONE_TURN,
  OBJECTIVE_CAPTURE_CONTINENTS,
  OBJECTIVE_CAPTURE_CITIES,
  OBJECTIVE_CAPTURE_CITIES_IN_ONE_TURN,
  OBJECTIVE_CAPTURE_ENEMY_CAPITALS,
  OBJECTIVE_CAPTURE_COUNTRIES,
  OBJECTIVE_CAPTURE_COUNTRIES_IN_ONE_TURN,
  OBJECTIVE_CONTROL_BARRACKS,
  OBJECTIVE_CONTROL_CONNECTED_CITIES,
  OBJECTIVE_COLLECT_MINERAL_DEPOSITS,
  OBJECTIVE_COLLECT_ORE_DEPOSITS,
  OBJECTIVE_CONTROL_REFINERIES,
  OBJECTIVE_CONTROL_CRYPTS,
  OBJECTIVE_CONTROL_DAM,
  OBJECTIVE_KIND_COUNT
};

// The kind whose file tag this is ("<CONTROL_CITIES>", without regard to case); OBJECTIVE_NONE
// for an unknown tag.
EObjectiveKind FindObjectiveKind(const char* tag);

// What the files say of one objective. The game's objective classes are made from it.
struct CObjectiveRecord {
  int id = 0;
  bool major = false;
  EObjectiveKind kind = OBJECTIVE_NONE;
  int parameter = 0;  // the number the test compares with, or a continent index
  int minPlayers = 2;
  int maxPlayers = 5;

  // The text key of the objective: "OBJECTIVE_<id>".
  std::string GetTextKey() const { return "OBJECTIVE_" + std::to_string(id); }
};

class CObjectiveList {
public:
  static constexpr int kGameLengths = 3;  // quick, normal, epic

  // Reads every objective into the pools. An entry that cannot be used (malformed, of an unknown
  // kind, an id used before) is skipped, logged and listed in GetSkippedEntries; the rest load.
  // The result is an error code (0 on success), and the pools keep what they held, when the file
  // cannot be read or holds no usable objective at all.
  int LoadAllObjectives(const char* file, CGameDataError* error = nullptr);
  // Reads the map's picks for a game length (0 quick, 1 normal, 2 epic) from its objective-set
  // file, after the pools are loaded. A pick must name an objective of its class in the pools;
  // one that does not, or is malformed, is skipped as above. Fails, changing nothing, when the
  // file cannot be read, lacks the length's section or picks nothing usable.
  int LoadObjectiveSet(const char* file, int gameLength, CGameDataError* error = nullptr);
  // LoadObjectiveSet on a set file already open; `file` names it in messages.
  int ReadObjectiveSet(XK::ScriptFile* reader, int gameLength, const char* file, CGameDataError* error = nullptr);
  // Reads the kind tag, id and parameter of the objective whose section line was just read, for
  // games of 2 to 5 players; null, with the reason in `problem`, when the entry cannot be used.
  static std::unique_ptr<CObjectiveRecord> ReadObjective(XK::ScriptFile* reader, bool major, std::string* problem);
  // What the last successful load skipped, one record an entry (empty when the file was sound).
  const std::vector<CGameDataError>& GetSkippedEntries() const { return m_skipped; }

  CObjectiveRecord* FindMinorById(int id);
  CObjectiveRecord* FindMajorById(int id);
  const std::vector<std::unique_ptr<CObjectiveRecord>>& GetMinorPool() const { return m_minorPool; }
  const std::vector<std::unique_ptr<CObjectiveRecord>>& GetMajorPool() const { return m_majorPool; }
  const std::vector<CObjectiveRecord*>& GetMinorPicks() const { return m_minorPicks; }
  const std::vector<CObjectiveRecord*>& GetMajorPicks() const { return m_majorPicks; }
  int GetMinorCount() const { return m_minorCount; }
  int GetMajorCount() const { return m_majorCount; }

private:
  std::vector<std::unique_ptr<CObjectiveRecord>> m_minorPool;
  std::vector<std::unique_ptr<CObjectiveRecord>> m_majorPool;
  std::vector<CObjectiveRecord*> m_minorPicks;
  std::vector<CObjectiveRecord*> m_majorPicks;
  int m_minorCount = 0;
  int m_majorCount = 0;
  std::vector<CGameDataError> m_skipped;
};
