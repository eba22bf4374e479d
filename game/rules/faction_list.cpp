/*
 * Loads the factions from a script file and answers lookups by position, id or neighbour. Load
 * reads the list colour, then gives each FACTION section to a CFactionReader, which fills one
 * CFaction and stops at the first error. The results are collected aside and replace the list only
 * when the whole file has been read. The list owns its factions and hands out plain pointers,
 * which stay valid until a later successful Load.
 */
#include "game/rules/faction_list.h"

#include "game/rules/game_data_local.h"

#include "engine/foundation/core/colour.h"
#include "engine/foundation/core/error.h"

CFactionColour CFactionColour::FromARGB(std::uint32_t argb)
{
  // The braces below fill the struct by position, so they depend on its fields staying in the
  // order red, green, blue, alpha.
  const XK::FloatColour colour(argb);
  return {colour.red, colour.green, colour.blue, colour.alpha};
}

namespace {

// Reads red, green, blue, alpha (each 0 to 255) and packs them.
bool ReadColour(XK::ScriptFile* reader, std::uint32_t* argb)
{
  int rgba[4];
  if (!GameData::ReadInts(reader, rgba, 4))
    return false;
  // A value outside one byte would spill into its neighbours when packed, so it is refused and
  // argb stays untouched. The file gives alpha last but it is packed on top: 255, 128, 0, 255
  // becomes 0xFFFF8000.
  for (int component : rgba)
    if (component < 0 || component > 255)
      return false;
  *argb = static_cast<std::uint32_t>(rgba[3]) << 24 | static_cast<std::uint32_t>(rgba[0]) << 16 |
          static_cast<std::uint32_t>(rgba[1]) << 8 | static_cast<std::uint32_t>(rgba[2]);
  return true;
}

} // namespace

// Fills a single faction from the section the script stands on. It must stay outside the unnamed
// namespace: CFaction names the global CFactionReader as its friend, and a class inside would lose
// access to the private members.
class CFactionReader {
public:
  CFactionReader(XK::ScriptFile* reader, const char* file, CGameDataError* error, int position)
    : m_reader(reader), m_file(file), m_error(error), m_where("faction " + std::to_string(position)) {}

  // Returns 0 or the code of the first field that fails; the chain of || skips everything after
  // it. A missing tag is no error and leaves the member's default, so a faction without an ID has
  // id 0.
  int Read(CFaction* faction)
  {
    int code = 0;
    if (xk_Script_FindTag(m_reader, "ID") && !GameData::ReadInts(m_reader, &faction->m_id, 1))
      return Fail("<ID> is not a number");
    // Added once the id is known, so that later messages name both, as in "faction 2 (id 7): ...".
    // The position counts from 0.
    m_where += " (id " + std::to_string(faction->m_id) + ")";
    faction->m_userPlayable = xk_Script_FindTag(m_reader, "USER_PLAYABLE");
    if ((code = ReadText("AI_NAME", CFaction::kMaxName, &faction->m_name)) ||
        (code = ReadText("AI_CLASSIC_NAME", CFaction::kMaxName, &faction->m_classicName)) ||
        (code = ReadColours("COLOURS", faction->m_colours.data(), 4, &faction->m_thirdPacked, &faction->m_fourthPacked)) ||
        (code = ReadText("DICE", CFaction::kMaxPath, &faction->m_dice)) ||
        (code = ReadText("CLASSIC_DICE", CFaction::kMaxPath, &faction->m_classicDice)) ||
        (code = ReadTrails(&faction->m_diceTrails)) ||
        (code = ReadText("EXPLOSION", CFaction::kMaxPath, &faction->m_explosion)) ||
        (code = ReadColours("TROOP_MODEL", faction->m_troopColours.data(), 6, nullptr, nullptr)) ||
        (code = ReadText("DICE_SOUNDS", CFaction::kMaxPath, &faction->m_diceSounds)) ||
        (code = ReadText("DIE_SOUND", CFaction::kMaxPath, &faction->m_dieSound)))
      return code;
    return 0;
  }

private:
  int Fail(const std::string& message) { return GameData::Fail(m_error, XK::ERR_BAD_DATA, m_file, m_where + ": " + message); }

  // An absent tag leaves out alone and succeeds, while a tag without a value fails. Text over the
  // limit is cut without an error.
  int ReadText(const char* tag, size_t limit, std::string* out)
  {
    if (!xk_Script_FindTag(m_reader, tag))
      return 0;
    const char* value = GameData::ReadValue(m_reader);
    if (!value)
      return Fail(std::string("<") + tag + "> has no value");
    *out = std::string(value).substr(0, limit);
    return 0;
  }

  // Reads exactly count lines, so colours must have room for that many. The packed forms of the
  // third and fourth are kept as well when the caller passes somewhere to put them; TROOP_MODEL
  // passes null for both.
  int ReadColours(const char* tag, CFactionColour* colours, int count, std::uint32_t* third, std::uint32_t* fourth)
  {
    if (!xk_Script_FindTag(m_reader, tag))
      return 0;
    for (int i = 0; i < count; ++i) {
      std::uint32_t argb = 0;
      if (!ReadColour(m_reader, &argb))
        return Fail(std::string("<") + tag + "> needs " + std::to_string(count) +
                    " lines of red, green, blue, alpha from 0 to 255");
      colours[i] = CFactionColour::FromARGB(argb);
      if (i == 2 && third)
        *third = argb;
      if (i == 3 && fourth)
        *fourth = argb;
    }
    return 0;
  }

  // The count comes first, then one value for each trail. Too few values is an error; a count of 0
  // gives an empty list.
  int ReadTrails(std::vector<std::string>* trails)
  {
    if (!xk_Script_FindTag(m_reader, "DICE_TRAILS"))
      return 0;
    int count = 0;
    if (!GameData::ReadInts(m_reader, &count, 1) || count < 0)
      return Fail("<DICE_TRAILS> needs a count");
    for (int i = 0; i < count; ++i) {
      const char* value = GameData::ReadValue(m_reader);
      if (!value)
        return Fail("<DICE_TRAILS> names fewer trails than its count");
      trails->push_back(GameData::FirstField(value, CFaction::kMaxPath));
    }
    return 0;
  }

  XK::ScriptFile* m_reader;
  const char* m_file;
  CGameDataError* m_error;
  std::string m_where;
};

int CFactionList::Load(const char* file, CGameDataError* error)
{
  GameData::ScriptPtr reader = GameData::Open(file);
  if (!reader)
    return GameData::Fail(error, XK::ERR_FILE_NOT_FOUND, file, "cannot open the factions file");
  std::uint32_t listColour = 0;
  if (!ReadColour(reader.get(), &listColour))
    return GameData::Fail(error, XK::ERR_BAD_DATA, file, "does not start with the list colour red, green, blue, alpha");

  std::vector<std::unique_ptr<CFaction>> factions;
  const int sections = xk_Script_CountSections(reader.get());
  // Ends at whichever comes first, the section count or the last FACTION section, so a file
  // without factions loads as an empty list.
  for (int i = 0; i < sections && xk_Script_FindSection(reader.get(), "FACTION", true); ++i) {
    auto faction = std::make_unique<CFaction>();
    const int code = CFactionReader(reader.get(), file, error, static_cast<int>(factions.size())).Read(faction.get());
    if (code != 0)
      return code;
    factions.push_back(std::move(faction));
  }
  // Nothing can fail from here on, so the list and its colour change together. The move destroys
  // the factions held before, and pointers to them with it.
  m_factions = std::move(factions);
  m_listColour = CFactionColour::FromARGB(listColour);
  return 0;
}

const CFaction* CFactionList::GetAt(int position) const
{
  return position >= 0 && position < GetNumFactions() ? m_factions[position].get() : nullptr;
}

// If two factions share an id, the first in the file is found.
const CFaction* CFactionList::FindById(int id) const
{
  for (const std::unique_ptr<CFaction>& faction : m_factions)
    if (faction->GetId() == id)
      return faction.get();
  return nullptr;
}

bool CFactionList::IsPlayableAt(int position) const
{
  const CFaction* faction = GetAt(position);
  return faction && faction->IsUserPlayable();
}

// Compares addresses, not ids, so a copy of a faction is not found; null gives -1 too.
int CFactionList::Find(const CFaction* faction) const
{
  for (int i = 0; i < GetNumFactions(); ++i)
    if (m_factions[i].get() == faction)
      return i;
  return -1;
}

const CFaction* CFactionList::GetNext(const CFaction* faction, bool playableOnly) const
{
  const int start = Find(faction);
  if (start < 0)
    return nullptr;
  // Stops one short of a full turn, so the starting faction is never its own successor. With 4
  // factions and start 3, the positions tried are 0, 1 and 2.
  for (int step = 1; step < GetNumFactions(); ++step) {
    const int position = (start + step) % GetNumFactions();
    if (!playableOnly || IsPlayableAt(position))
      return GetAt(position);
  }
  return nullptr;
}

const CFaction* CFactionList::GetPrevious(const CFaction* faction, bool playableOnly) const
{
  const int count = GetNumFactions();
  if (count == 0)
    return nullptr;
  int start = Find(faction);
  if (start < 0)
    start = count;  // stands after the last
  for (int step = 1; step <= count; ++step) {
    // The remainder of a negative number is negative in C++, hence the added count: from 0 with 4
    // factions, -1 becomes 3. An unlisted faction starts at 4, which no position equals, so all
    // four are tried, 3 down to 0.
    const int position = ((start - step) % count + count) % count;
    if (position == start)
      break;
    if (!playableOnly || IsPlayableAt(position))
      return GetAt(position);
  }
  return nullptr;
}
