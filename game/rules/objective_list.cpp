/*
 * Loads the objectives a game may use, in two steps. LoadAllObjectives fills the minor and major
 * pools with one record per usable section, then LoadObjectiveSet picks records from those pools
 * for a game length and writes their player limits into them. The pools own the records and the
 * picks are raw pointers to them, so the pools must be loaded first and a reload drops the picks.
 * Both loads build their result in locals and store it in the members only once nothing can fail,
 * so a failed load leaves the list as it was.
 */
#include "game/rules/objective_list.h"

#include "game/rules/game_data_local.h"
#include "game/rules/objective.h"

#include "engine/foundation/core/error.h"

#include <strings.h>

namespace {

// Indexed by EObjectiveKind, so the order must follow the enum: "<CONTROL_CITIES>" stands at 4,
// which is OBJECTIVE_CAPTURE_CITIES. A kind added to the enum without a tag here would leave a
// null pointer for FindObjectiveKind to compare.
constexpr const char* kKindTags[OBJECTIVE_KIND_COUNT] = {
  "",
  "<CAPTURE_CONTINENT>",
  "<CAPTURE_CONTINENT_ONE_TURN>",
  "<CAPTURE_CONTINENTS>",
  "<CONTROL_CITIES>",
  "<CAPTURE_CITIES_ONE_TURN>",
  "<CONTROL_ENEMY_CAPITALS>",
  "<CAPTURE_COUNTRIES>",
  "<CAPTURE_COUNTRIES_ONE_TURN>",
  "<CONTROL_BARRACKS>",
  "<CONTROL_CITIES_CONNECTED>",
  "<COLLECT_MINERAL_DEPOSITS>",
  "<COLLECT_ORE_DEPOSITS>",
  "<CONTROL_REFINERIES>",
  "<CONTROL_CRYPTS>",
  "<CONTROL_DAM>",
};
constexpr const char* kLengthSections[CObjectiveList::kGameLengths] = {"QUICK", "NORMAL", "EPIC"};

CObjectiveRecord* FindById(const std::vector<std::unique_ptr<CObjectiveRecord>>& pool, int id)
{
  for (const std::unique_ptr<CObjectiveRecord>& objective : pool)
    if (objective->id == id)
      return objective.get();
  return nullptr;
}

// What ReadPicks gathers for one class. picks[i] and players[i] belong together, while count is
// how many objectives a game activates and need not equal the number of picks.
struct CPicks {
  int count = 0;
  std::vector<CObjectiveRecord*> picks;
  std::vector<std::pair<int, int>> players;  // applied to the pool only once the whole file reads
};

// Reads one class of picks. An entry that cannot be used is skipped and noted in `skipped`; the
// class keeps the entries before and after it.
void ReadPicks(XK::ScriptFile* reader, const char* file, const char* section, const char* entryTag,
               const std::vector<std::unique_ptr<CObjectiveRecord>>& pool, CPicks* out, std::vector<CGameDataError>* skipped)
{
  if (!xk_Script_FindSection(reader, section, true))
    return;
  const auto skip = [&](const std::string& message) {
    GameData::Fail(&skipped->emplace_back(), XK::ERR_BAD_DATA, file, std::string(section) + ": " + message);
  };
  if (!GameData::ReadInts(reader, &out->count, 1) || out->count < 0) {
    out->count = 0;
    return skip("needs the number of objectives a game activates; it activates none");
  }
  // A class that activates nothing has no use for its entries, so they are left unread.
  if (out->count == 0)
    return;
  int entries = 0;
  if (!GameData::ReadInts(reader, &entries, 1) || entries < 0)
    return skip("needs the number of entries");
  char tag[GameData::kNameSize];
  // i counts the entries read, including those skipped or carrying another tag. If 5 are announced
  // and the fourth tag cannot be read, the message says 3 of the 5, and picks made from the first
  // three stay.
  for (int i = 0; i < entries; ++i) {
    if (!xk_Script_ReadTagName(tag, sizeof tag, reader))
      return skip("has " + std::to_string(i) + " of the " + std::to_string(entries) + " entries it announces (fewer entries)");
    if (strcasecmp(tag, entryTag) != 0)
      continue;
    int id = 0;
    int players[2];
    if (!GameData::ReadInts(reader, &id, 1) || !GameData::ReadInts(reader, players, 2)) {
      skip("entry " + std::to_string(i) + " needs an id and the minimum, maximum players; skipped");
      continue;
    }
    // Just this class's pool is searched, so the id of a major objective listed among the minor
    // picks counts as unknown.
    CObjectiveRecord* objective = FindById(pool, id);
    if (!objective) {
      skip("names objective " + std::to_string(id) + ", which is not in the objectives file; skipped");
      continue;
    }
    // Equal limits are allowed, so 3 and 3 suits three players alone, while 4 and 2 is refused.
    if (players[0] < 1 || players[1] < players[0]) {
      skip("objective " + std::to_string(id) + " has no player count it suits; skipped");
      continue;
    }
    out->picks.push_back(objective);
    out->players.emplace_back(players[0], players[1]);
  }
}

} // namespace

EObjectiveKind FindObjectiveKind(const char* tag)
{
  for (int kind = 1; kind < OBJECTIVE_KIND_COUNT; ++kind)
    if (strcasecmp(tag, kKindTags[kind]) == 0)
      return static_cast<EObjectiveKind>(kind);
  return OBJECTIVE_NONE;
}

int CObjectiveList::LoadAllObjectives(const char* file, CGameDataError* error)
{
  GameData::ScriptPtr reader = GameData::Open(file);
  if (!reader)
    return GameData::Fail(error, XK::ERR_FILE_NOT_FOUND, file, "cannot open the objectives file");
  std::vector<std::unique_ptr<CObjectiveRecord>> pools[2];
  std::vector<CGameDataError> skipped;
  const auto skip = [&](const std::string& message) {
    GameData::Fail(&skipped.emplace_back(), XK::ERR_BAD_DATA, file, message + "; skipped");
  };
  char section[GameData::kNameSize];
  // entry also counts sections of other names, so the number in a message is the section's place
  // among all those read, from 1.
  for (int entry = 0; xk_Script_ReadSectionName(section, sizeof section, reader.get()); ++entry) {
    const bool major = strcasecmp(section, "[MAJOR_OBJECTIVE]") == 0;
    if (!major && strcasecmp(section, "[MINOR_OBJECTIVE]") != 0)
      continue;
    std::string problem;
    std::unique_ptr<CObjectiveRecord> objective = ReadObjective(reader.get(), major, &problem);
    if (!objective) {
      skip("section " + std::to_string(entry + 1) + " " + section + problem);
      continue;
    }
    // Ids are unique across both classes: the first section with an id wins, even when the second
    // is of the other class.
    if (FindById(pools[0], objective->id) || FindById(pools[1], objective->id)) {
      skip("objective id " + std::to_string(objective->id) + " is used twice");
      continue;
    }
    pools[major ? 1 : 0].push_back(std::move(objective));
  }
  if (pools[0].empty() && pools[1].empty())
    return GameData::Fail(error, XK::ERR_BAD_DATA, file, "holds no objective a game can use");
  // Replacing the pools destroys the old records, so the picks that pointed to them are cleared
  // below and an objective set must be read again.
  m_minorPool = std::move(pools[0]);
  m_majorPool = std::move(pools[1]);
  m_minorPicks.clear();
  m_majorPicks.clear();
  m_minorCount = m_majorCount = 0;
  m_skipped = std::move(skipped);
  return 0;
}

std::unique_ptr<CObjectiveRecord> CObjectiveList::ReadObjective(XK::ScriptFile* reader, bool major, std::string* problem)
{
  auto objective = std::make_unique<CObjectiveRecord>();
  objective->major = major;
  char tag[GameData::kNameSize];
  const bool tagged = xk_Script_ReadTagName(tag, sizeof tag, reader);
  int values[2];
  if (!tagged || !GameData::ReadInts(reader, values, 1) || !GameData::ReadInts(reader, values + 1, 1)) {
    *problem = " needs a kind tag, an id and a parameter";
    return nullptr;
  }
  objective->id = values[0];
  objective->parameter = values[1];
  objective->kind = FindObjectiveKind(tag);
  if (objective->kind == OBJECTIVE_NONE) {
    *problem = ": objective " + std::to_string(objective->id) + " has the unknown kind " + tag;
    return nullptr;
  }
  return objective;
}

int CObjectiveList::LoadObjectiveSet(const char* file, int gameLength, CGameDataError* error)
{
  GameData::ScriptPtr reader = GameData::Open(file);
  if (!reader)
    return GameData::Fail(error, XK::ERR_FILE_NOT_FOUND, file, "cannot open the objective-set file");
  return ReadObjectiveSet(reader.get(), gameLength, file, error);
}

int CObjectiveList::ReadObjectiveSet(XK::ScriptFile* reader, int gameLength, const char* file, CGameDataError* error)
{
  // A length outside 0 to 2 skips this search and goes straight on to the class sections.
  if (gameLength >= 0 && gameLength < kGameLengths && !xk_Script_FindSection(reader, kLengthSections[gameLength], false))
    return GameData::Fail(error, XK::ERR_BAD_DATA, file, std::string("has no section ") + kLengthSections[gameLength]);
  CPicks minor;
  CPicks major;
  std::vector<CGameDataError> skipped;
  ReadPicks(reader, file, "MINOR_OBJECTIVES", "<MINOR_OBJECTIVE>", m_minorPool, &minor, &skipped);
  ReadPicks(reader, file, "MAJOR_OBJECTIVES", "<MAJOR_OBJECTIVE>", m_majorPool, &major, &skipped);
  if (minor.picks.empty() && major.picks.empty())
    return GameData::Fail(error, XK::ERR_BAD_DATA, file,
                          std::string("picks no objective a game of length ") +
                            (gameLength >= 0 && gameLength < kGameLengths ? kLengthSections[gameLength] : "?") + " can use");
  // Applied only after the check above, since the records belong to the pools and outlive a failed
  // read. A record picked twice ends with the limits of its last entry.
  for (CPicks* picks : {&minor, &major})
    for (size_t i = 0; i < picks->picks.size(); ++i) {
      picks->picks[i]->minPlayers = picks->players[i].first;
      picks->picks[i]->maxPlayers = picks->players[i].second;
    }
  m_minorPicks = std::move(minor.picks);
  m_majorPicks = std::move(major.picks);
  m_minorCount = minor.count;
  m_majorCount = major.count;
  m_skipped = std::move(skipped);
  return 0;
}

CObjectiveRecord* CObjectiveList::FindMinorById(int id)
{
  return FindById(m_minorPool, id);
}

CObjectiveRecord* CObjectiveList::FindMajorById(int id)
{
  return FindById(m_majorPool, id);
}
