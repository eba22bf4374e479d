/*
 * Builds the list of playable maps from a text file. Load goes through the file twice, first
 * counting the map sections and then filling one entry for each, and replaces the old list only
 * when all of them have been read. Values have no labels, so their order in the file decides which
 * field they fill. GetMapEntry then serves the entries by a 1-based index.
 */
#include "game/rules/map_list.h"

#include "game/rules/game_data_local.h"

#include "engine/foundation/core/error.h"

#include <strings.h>

namespace {

// A name is the first comma- or tab-separated field of its line.
bool ReadName(XK::ScriptFile* reader, std::string* out)
{
  const char* value = GameData::ReadValue(reader);
  if (!value)
    return false;
  *out = GameData::FirstField(value, CMapEntry::kMaxText);
  return !out->empty();
}

bool ReadFlag(XK::ScriptFile* reader, bool* out)
{
  const char* value = GameData::ReadValue(reader);
  // Accepts TRUE or FALSE in any letter case, or an integer, where a non-zero number such as 2
  // means true.
  int number = 0;
  if (value && (strcasecmp(value, "TRUE") == 0 || strcasecmp(value, "FALSE") == 0))
    number = strcasecmp(value, "TRUE") == 0;
  else if (!GameData::ParseInts(value, &number, 1))
    return false;
  *out = number != 0;
  return true;
}

// Returns null on success, or else the end of a sentence that Load puts after the map's number, as
// in "map 3 needs its loading-screen picture".
const char* ReadEntry(XK::ScriptFile* reader, CMapEntry* entry)
{
  int players[2];
  if (!GameData::ReadInts(reader, players, 2))
    return "needs the minimum and maximum players";
  entry->minPlayers = players[0];
  entry->maxPlayers = players[1];
  if (!GameData::ReadInts(reader, &entry->unlockingMission, 1))
    return "needs the career mission that unlocks it";
  if (!GameData::ReadInts(reader, &entry->loadingPicture, 1))
    return "needs its loading-screen picture";
  if (!ReadFlag(reader, &entry->randomCities) || !ReadFlag(reader, &entry->classic))
    return "needs the random-cities and Classic flags";
  if (!GameData::ReadInts(reader, entry->startingTroops.data(), 6))
    return "needs the starting troops for 1 to 6 players";
  if (!ReadName(reader, &entry->nameId) || !ReadName(reader, &entry->mapFile) ||
      !ReadName(reader, &entry->continentFile) || !ReadName(reader, &entry->objectiveSetFile))
    return "needs the name, map file, continent file and objective-set file";
  return nullptr;
}

} // namespace

int CMapList::Load(const char* file, CGameDataError* error)
{
  GameData::ScriptPtr reader = GameData::Open(file);
  if (!reader)
    return GameData::Fail(error, XK::ERR_FILE_NOT_FOUND, file, "cannot open the map list");
  // Only "[MAP]" sections are maps: a section of another name (notes, a future table) would
  // otherwise become an empty map with no players and no files that the menus offer.
  char section[GameData::kNameSize];
  size_t count = 0;
  while (xk_Script_ReadSectionName(section, sizeof section, reader.get()))
    count += strcasecmp(section, "[MAP]") == 0;
  // Counting has used up the sections, so the filling pass must start again from the top.
  xk_Script_Rewind(reader.get());
  std::vector<CMapEntry> entries(count);
  size_t next = 0;
  while (next < entries.size() && xk_Script_ReadSectionName(section, sizeof section, reader.get())) {
    if (strcasecmp(section, "[MAP]") != 0)
      continue;
    if (const char* fault = ReadEntry(reader.get(), &entries[next]))
      return GameData::Fail(error, XK::ERR_BAD_DATA, file, "map " + std::to_string(next + 1) + " " + fault);
    ++next;
  }
  m_entries = std::move(entries);
  return 0;
}

const CMapEntry* CMapList::GetMapEntry(int mapIndex) const
{
  // Must come before the range test, because front() on an empty vector is undefined.
  if (m_entries.empty())
    return nullptr;
  if (mapIndex < 1 || mapIndex > GetNumMaps())
    return &m_entries.front();
  return &m_entries[mapIndex - 1];
}
