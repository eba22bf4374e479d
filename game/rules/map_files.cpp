// The map, continent and scenario files of the board.

#include "game/rules/board.h"
#include "game/rules/game_data_local.h"

#include "engine/foundation/core/error.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

// LoadMap looks these up in order and lets the last result decide whether there is a camera, so
// CAMERA must stay last. Each one found is also taken off the number of continents expected.
constexpr const char* kPresentationSections[] = {"MAP_FILE", "LIGHTS", "CAMERA"};
using GameData::kNameSize;

// Model paths may be written with doubled backslashes; they are kept with single ones.
std::string xk_CollapseDoubleBackslashes(const char* path)
{
  std::string collapsed;
  // A backslash is dropped when another follows it, so a run of two or three leaves one. Reading
  // at[1] stays inside the string, since the terminator follows the last character.
  for (const char* at = path; *at; ++at)
    if (!(at[0] == '\\' && at[1] == '\\'))
      collapsed += *at;
  return collapsed;
}

bool IsNamed(const char* value)
{
  return value && *value && *value != '<' && *value != '[';
}

// Parses the continents of an open map file. The methods share the reader's position, so each must
// leave it where the next expects it. The pointers are borrowed and must outlive their use here.
class CMapReader {
public:
  CMapReader(XK::ScriptFile* reader, const char* file, CGameDataError* error)
    : m_reader(reader), m_file(file), m_error(error) {}

  int Fail(const std::string& message) { return GameData::Fail(m_error, XK::ERR_BAD_DATA, m_file, message); }

  // The index in the file must equal the continent's place in the caller's vector: the third
  // continent must say 2. A gap, a duplicate or a swap is refused.
  int ReadContinent(int position, CContinent* continent)
  {
    int index = 0;
    if (!GameData::ReadInts(m_reader, &index, 1) || index != position)
      return Fail("continent " + std::to_string(position) + " must start with its index " + std::to_string(position));
    const char* name = xk_Script_ReadLine(m_reader);
    if (!IsNamed(name))
      return Fail("continent " + std::to_string(position) + " has no name");
    std::string nameId = name;

    std::vector<CCountry> countries;
    char tag[kNameSize];
    while (xk_Script_ReadTagName(tag, sizeof tag, m_reader)) {
      if (strcasecmp(tag, "<COUNTRY>") != 0)
        continue;
      // The size is taken before the call because emplace_back grows the vector and the order in
      // which arguments are evaluated is unspecified.
      const int next = static_cast<int>(countries.size());
      const int code = ReadCountry(position, next, &countries.emplace_back());
      if (code != 0)
        return code;
    }
    continent->Define(position, std::move(nameId), std::move(countries));
    return 0;
  }

private:
  int ReadCountry(int continent, int position, CCountry* country)
  {
    const std::string where = "country " + std::to_string(continent) + ", " + std::to_string(position);
    int index = 0;
    if (!GameData::ReadInts(m_reader, &index, 1) || index != position)
      return Fail(where + " must start with its index " + std::to_string(position));
    const char* name = xk_Script_ReadLine(m_reader);
    if (!IsNamed(name))
      return Fail(where + " has no name");
    std::string nameId = name;

    std::vector<CCountryRef> links;
    // Links run until no value is left, so a country may have none. Their targets cannot be
    // checked yet, because they may stand later in the file; CheckLinks does that on the full
    // board.
    for (std::string value; ReadLine(&value);) {
      int pair[2];
      if (!GameData::ParseInts(value.c_str(), pair, 2))
        return Fail(where + " (" + nameId + "): the link \"" + value + "\" is not a continent, country pair");
      links.emplace_back(pair[0], pair[1]);
    }
    country->Define(position, continent, std::move(nameId), std::move(links));

    char tag[kNameSize];
    // The place is noted before each tag so that a COUNTRY tag, which opens the next country, can
    // be given back. Without the seek, ReadContinent would not see that tag and would pass over
    // the country.
    for (int place = xk_Script_Tell(m_reader); xk_Script_ReadTagName(tag, sizeof tag, m_reader); place = xk_Script_Tell(m_reader)) {
      if (strcasecmp(tag, "<COUNTRY>") == 0) {
        xk_Script_Seek(m_reader, place);
        break;
      }
      const size_t length = std::strlen(tag);
      EMapFeature feature;
      // Strips the angle brackets: a tag of five characters gives the three from index 1. The
      // length test keeps the unsigned subtraction from wrapping round. Tags that name no known
      // feature are ignored.
      if (length > 2 && FindMapFeature(std::string(tag + 1, length - 2).c_str(), &feature))
        country->SetFeature(feature);
    }
    return 0;
  }

  // The values of one line, joined by tabs: the reader ends a value at a tab, so a link
  // written "2<tab>5" arrives as two values of the same line. False when no value is left.
  bool ReadLine(std::string* out)
  {
    const char* value = GameData::ReadValue(m_reader);
    if (!value)
      return false;
    *out = value;
    // The end is the offset just past the value in the file's text: for "2" at offset 40 it is 41,
    // and a tab there means the line may go on. This relies on the value being as long as its text
    // in the file.
    for (int end = m_reader->valueStart + static_cast<int>(std::strlen(value)); end < m_reader->length && m_reader->text[end] == '\t';) {
      int next = end;
      while (next < m_reader->length && (m_reader->text[next] == '\t' || m_reader->text[next] == ' '))
        ++next;
      // Here the tabs were trailing ones. Reading on would join the next line's value to this one.
      if (next >= m_reader->length || m_reader->text[next] < 0x20 ||
          (m_reader->text[next] == '/' && next + 1 < m_reader->length && m_reader->text[next + 1] == '/'))
        break;
      value = GameData::ReadValue(m_reader);
      if (!value)
        break;
      *out += '\t';
      *out += value;
      end = m_reader->valueStart + static_cast<int>(std::strlen(value));
    }
    return true;
  }

  XK::ScriptFile* m_reader;
  const char* m_file;
  CGameDataError* m_error;
};

// Every link must name a country of the board other than its own.
int CheckLinks(const CBoard& board, const char* file, CGameDataError* error)
{
  // Needs the complete board, since a link may point to a country before or after its own. The
  // first bad link ends the check.
  for (const CContinent& continent : board.GetContinents()) {
    for (const CCountry& country : continent.GetCountries()) {
      for (const CCountryRef& link : country.GetLinks()) {
        if (!board.IsOnBoard(link) || link == country.GetRef())
          return GameData::Fail(error, XK::ERR_BAD_DATA, file,
                                country.GetNameId() + " has a link to " + std::to_string(link.continent) + ", " +
                                  std::to_string(link.country) + ", which is not another country of the map");
      }
    }
  }
  return 0;
}

// Adds bonuses and model paths to continents the map has already defined, matched by name. The
// values have no labels and come in a fixed order: name, bonus, model, city model. The board is
// changed along the way, so a failure can leave it half filled; LoadMap therefore passes one it
// can discard.
int ReadContinentFile(CBoard* board, const char* file, CGameDataError* error)
{
  GameData::ScriptPtr reader = GameData::Open(file);
  if (!reader)
    return GameData::Fail(error, XK::ERR_FILE_NOT_FOUND, file, "cannot open the continent file");
  char section[kNameSize];
  while (xk_Script_ReadSectionName(section, sizeof section, reader.get())) {
    if (strcasecmp(section, "[CONTINENT]") != 0)
      continue;
    const char* name = GameData::ReadValue(reader.get());
    CContinent* continent = IsNamed(name) ? board->FindContinentByName(name) : nullptr;
    if (!continent)
      continue;  // a continent of another map: its values are skipped
    // Set before the optional values are read, so that this default stands when the section stops
    // early.
    continent->SetCityModelPath(CContinent::kNamedCityModel);
    const char* bonus = GameData::ReadValue(reader.get());
    if (!bonus)
      continue;
    int value = 0;
    if (!GameData::ParseInts(bonus, &value, 1))
      return GameData::Fail(error, XK::ERR_BAD_DATA, file,
                            continent->GetNameId() + ": the bonus \"" + bonus + "\" is not a number");
    continent->SetBonus(value);
    if (const char* model = GameData::ReadValue(reader.get())) {
      continent->SetModelPath(xk_CollapseDoubleBackslashes(model));
      if (const char* cityModel = GameData::ReadValue(reader.get()))
        continent->SetCityModelPath(xk_CollapseDoubleBackslashes(cityModel));
    }
  }
  return 0;
}

} // namespace

// Clears the board, reads the continents, checks their links and then adds the continent file's
// values. The result is 0 or an error code, and after a failure the board is empty; the previous
// map is not restored.
int CBoard::LoadMap(const char* mapFile, const char* continentFile, CGameDataError* error)
{
  SetContinents({});
  GameData::ScriptPtr reader = GameData::Open(mapFile);
  if (!reader)
    return GameData::Fail(error, XK::ERR_FILE_NOT_FOUND, mapFile, "cannot open the map file");

  // The presentation's sections come first; continents are read from after the camera.
  int expected = xk_Script_CountSections(reader.get());
  bool camera = false;
  // Each section found lowers the count: 9 sections, with all three of these present, leave 6
  // continents expected.
  for (const char* name : kPresentationSections) {
    camera = xk_Script_FindSection(reader.get(), name, false);
    expected -= camera ? 1 : 0;
  }
  // With no camera to read on from, reading starts at the top, and the loop below passes over the
  // other presentation sections by name.
  if (!camera)
    xk_Script_Seek(reader.get(), 0);

  // Read into a board of its own, so that a failure leaves this one empty.
  CBoard loaded(m_owner);
  std::vector<CContinent> continents;
  CMapReader mapReader(reader.get(), mapFile, error);
  char section[kNameSize];
  while (xk_Script_ReadSectionName(section, sizeof section, reader.get())) {
    if (strcasecmp(section, "[CONTINENT]") != 0)
      continue;
    const int next = static_cast<int>(continents.size());
    const int code = mapReader.ReadContinent(next, &continents.emplace_back());
    if (code != 0)
      return code;
  }
  // mapReader still holds the raw pointer, so it must not be used after this.
  reader.reset();
  if (continents.empty())
    return GameData::Fail(error, XK::ERR_BAD_DATA, mapFile, "the map has no continents");
  // Catches the sections that the loop skipped. With 6 expected and one of them under another
  // name, only 5 are read and the load fails.
  if (static_cast<int>(continents.size()) != expected)
    return GameData::Fail(error, XK::ERR_BAD_DATA, mapFile, "the map holds sections other than continents");
  loaded.SetContinents(std::move(continents));
  int code = CheckLinks(loaded, mapFile, error);
  if (code == 0)
    code = ReadContinentFile(&loaded, continentFile, error);
  if (code != 0)
    return code;
  // Reached only when each stage has succeeded. The owner needs no copying, because the temporary
  // board was made with the same one. Other state that loading comes to fill must be carried over
  // here too.
  m_continents = std::move(loaded.m_continents);
  m_volcano = loaded.m_volcano;
  return 0;
}

namespace {

enum class EScenarioEntry { Troops, City, Capital, Barracks, TargetZone };

// The number of values is cumulative: 1 stops after the country pair, 2 adds the player and 3 adds
// the troops as well. ReadEntry relies on that order.
struct CScenarioSection {
  const char* section;
  const char* tag;
  int values;  // lines after the tag: a country pair, then owner and troops, or a player
  EScenarioEntry entry;
};

constexpr CScenarioSection kScenarioSections[] = {
  {"[TROOPS]", "<COUNTRY>", 3, EScenarioEntry::Troops},
  {"[CITIES]", "<CITY>", 1, EScenarioEntry::City},
  {"[CAPITALS]", "<CAPITAL>", 2, EScenarioEntry::Capital},
  {"[BARRACKS]", "<BARRACKS>", 1, EScenarioEntry::Barracks},
  {"[TARGET_ZONE]", "<TARGET_ZONE>", 1, EScenarioEntry::TargetZone},
};

struct CScenarioEntry {
  EScenarioEntry entry;
  CCountryRef ref;
  int player = -1;
  int troops = 0;
};

// Reads a whole scenario and checks every entry against the board and the players before
// anything is placed, so that a damaged file leaves the board as it was.
class CScenarioReader {
public:
  CScenarioReader(XK::ScriptFile* reader, const char* file, const CBoard& board, const std::vector<int>& players,
                  CGameDataError* error)
    : m_reader(reader), m_file(file), m_board(board), m_players(players), m_error(error) {}

  // Entries are appended in file order, and a section may occur more than once. On failure the
  // vector keeps what was read so far, and LoadScenario drops it.
  int Read(std::vector<CScenarioEntry>* entries)
  {
    char section[kNameSize];
    while (xk_Script_ReadSectionName(section, sizeof section, m_reader)) {
      const CScenarioSection* kind = nullptr;
      for (const CScenarioSection& known : kScenarioSections)
        if (strcasecmp(section, known.section) == 0)
          kind = &known;
      if (!kind)
        continue;
      char tag[kNameSize];
      while (xk_Script_ReadTagName(tag, sizeof tag, m_reader)) {
        if (strcasecmp(tag, kind->tag) != 0)
          continue;  // a tag of another section is read past
        // Worked out before ReadEntry, whose reads move valueStart on to later values.
        const int line = LineAt(m_reader->valueStart);
        CScenarioEntry entry{kind->entry, {}, -1, 0};
        if (const int code = ReadEntry(*kind, line, &entry))
          return code;
        entries->push_back(entry);
      }
    }
    return 0;
  }

private:
  int ReadEntry(const CScenarioSection& kind, int tagLine, CScenarioEntry* entry)
  {
    int line = tagLine;
    // The next value as `count` integers; on failure, the line at fault: the value's own, or
    // the entry's last line when the entry stops short.
    const auto read = [&](int* out, int count) {
      const char* value = GameData::ReadValue(m_reader);
      if (value)
        line = LineAt(m_reader->valueStart);
      return value && GameData::ParseInts(value, out, count);
    };
    int pair[2] = {};
    if (!read(pair, 2))
      return Fail(line, std::string(kind.tag) + " needs a continent, country pair");
    entry->ref = CCountryRef(pair[0], pair[1]);
    if (!m_board.IsOnBoard(entry->ref))
      return Fail(line, "country " + std::to_string(pair[0]) + ", " + std::to_string(pair[1]) + " is not on the map");
    if (kind.values == 1)
      return 0;
    if (!read(&entry->player, 1))
      return Fail(line, std::string(kind.tag) + " needs a player index");
    // This tests membership, not a range: with players 0 and 2, index 1 is refused.
    if (std::find(m_players.begin(), m_players.end(), entry->player) == m_players.end())
      return Fail(line, "player " + std::to_string(entry->player) + " is not one of the game's players");
    if (kind.values == 2)
      return 0;
    if (!read(&entry->troops, 1))
      return Fail(line, std::string(kind.tag) + " needs a troop count");
    if (entry->troops < 1 || entry->troops > CCountry::kMaxTroops)
      return Fail(line, std::to_string(entry->troops) + " troops (1 to " + std::to_string(CCountry::kMaxTroops) + " allowed)");
    return 0;
  }

  // 1-based line of a place in the file.
  int LineAt(int offset) const
  {
    int line = 1;
    for (int at = 0; at < offset && at < m_reader->length; ++at)
      line += m_reader->text[at] == '\n';
    return line;
  }

  int Fail(int line, const std::string& message)
  {
    return GameData::Fail(m_error, XK::ERR_BAD_DATA, m_file, "line " + std::to_string(line) + ": " + message);
  }

  XK::ScriptFile* m_reader;
  const char* m_file;
  const CBoard& m_board;
  const std::vector<int>& m_players;
  CGameDataError* m_error;
};

} // namespace

// The map must be loaded first, because entries are checked against this board's countries.
// Nothing is placed until the whole file has been read, and the board is not cleared beforehand.
int CBoard::LoadScenario(const char* scenarioFile, const std::vector<int>& players, CGameDataError* error)
{
  GameData::ScriptPtr reader = GameData::Open(scenarioFile);
  if (!reader)
    return GameData::Fail(error, XK::ERR_FILE_NOT_FOUND, scenarioFile, "cannot open the scenario file");
  std::vector<CScenarioEntry> entries;
  if (const int code = CScenarioReader(reader.get(), scenarioFile, *this, players, error).Read(&entries))
    return code;
  for (const CScenarioEntry& e : entries) {
    switch (e.entry) {
      case EScenarioEntry::Troops: AddTroopsAt(e.ref, e.player, e.troops); break;
      case EScenarioEntry::City: SetCityAt(e.ref.continent, e.ref.country, true); break;
      case EScenarioEntry::Capital:
        if (!PlaceCapitalAt(e.ref.continent, e.ref.country, e.player))
          return GameData::Fail(error, XK::ERR_BAD_DATA, scenarioFile,
                                "the game has no player " + std::to_string(e.player) + " for its capital");
        break;
      case EScenarioEntry::Barracks: SetBarracksAt(e.ref.continent, e.ref.country); break;
      case EScenarioEntry::TargetZone: SetTargetZoneAt(e.ref.continent, e.ref.country); break;
    }
  }
  return 0;
}
