/*
 * Checks the game's data folder against the limits and cross-references the game relies on, and
 * returns each breach as a rule and a detail. CLinter::Run loads the text keys and translations
 * first, because later checks look names up in them, then goes through maps, objectives, cards,
 * factions, missions, script texts and weights. The game's own loaders do the reading and describe
 * a failure in m_error, which Load turns into a problem. A file that does not load costs only the
 * checks that depend on it, except the map list, which ends the run.
 */
#include "tools/content_lint/content_lint.h"

#include "tools/content_lint/colour_vision.h"
#include "tools/content_lint/mission_lint.h"

#include "engine/foundation/data/text_table.h"
#include "engine/foundation/data/xml.h"
#include "engine/foundation/data/xml_spreadsheet.h"
#include "game/save/save_record.h"
#include "game/rules/board.h"
#include "game/rules/card_deck.h"
#include "game/rules/faction_list.h"
#include "game/rules/game_data_error.h"
#include "game/rules/map_list.h"
#include "game/rules/objective_list.h"
#include "game/rules/weights_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

constexpr int kRandomCities = 15;    // cities a new game places at random
// Also the largest number of players a map may ask for.
constexpr int kPlayableFactions = 6;
constexpr int kNeutralFaction = 99;
constexpr int kWeightCount = 19;     // 18 features and the bias
// Owner colours, as CIEDE2000 differences (colour_vision.h).
constexpr float kMinOwnerDifference = 12.0f;
// Works out at 6: a faction's own two colours may differ by at most half of what must separate two
// owners.
constexpr float kMaxOwnShadeShift = kMinOwnerDifference / 2.0f;

// The languages the game ships, by the text table's language number.
struct CShippedLanguage {
  int language;
  const char* name;
};
// The loading, the reports and the completeness test all go by this table, so a language added
// here is checked in all three.
constexpr CShippedLanguage kShippedLanguages[] = {{3, "English"}, {4, "French"}, {5, "German"}, {6, "Spanish"}};

class CLinter {
public:
  explicit CLinter(std::string root) : m_root(std::move(root)) {}

  std::vector<CLintProblem> Run()
  {
    // Both loads come before any check that names a key. RequireText reads m_textKeys and
    // RequireTranslated reads m_translated; left empty, they would make each key look missing.
    LoadTextKeys();
    m_translated = LoadTranslations();
    CMapList maps;
    if (!Load("map list", maps.Load(Path("Board\\maps.txt").c_str(), &m_error)))
      return m_problems;
    // Not fatal: without boards the map and card checks have nothing to do, and the rest still
    // runs.
    if (maps.GetNumMaps() == 0)
      Report("map list", "Board\\maps.txt lists no map");
    CObjectiveList objectives;
    // One skipped entry is enough to make this false, and the objective sets of the maps are then
    // not checked either.
    const bool haveObjectives = Load("objectives", objectives.LoadAllObjectives(Path("Board\\All_objectives.txt").c_str(), &m_error)) &&
                                LoadedWhole("objectives", objectives.GetSkippedEntries());
    if (haveObjectives)
      for (const auto* pool : {&objectives.GetMinorPool(), &objectives.GetMajorPool()})
        for (const auto& objective : *pool)
          RequireText(objective->GetTextKey(), "objective " + std::to_string(objective->id));

    std::vector<CBoard> boards;
    for (const CMapEntry& entry : maps.GetEntries()) {
      // Added before any continue, so that boards keeps one element for each map entry, bad ones
      // included, and the indices of the two lists agree for LintMissions. The reference holds
      // only for this turn of the loop, since a later emplace_back may move the elements.
      CBoard& board = boards.emplace_back();
      if (entry.mapFile.empty()) {
        Report("map list", "a section of Board\\maps.txt is not a [MAP]");
        continue;
      }
      RequireName(entry.nameId, "map " + entry.mapFile);
      if (!Load("map", board.LoadMap(Path(entry.mapFile).c_str(), Path(entry.continentFile).c_str(), &m_error)))
        continue;
      CheckBoard(entry, board);
      if (haveObjectives)
        CheckObjectiveSet(entry, board, objectives);
    }
    // Cards are checked against the first map only. A first board without continents, as after a
    // failed load, would make each card look wrong, so the check is skipped.
    if (!boards.empty() && boards.front().GetNumContinents() > 0) {
      CheckCards("Cards\\reinvented_cards.txt", boards.front(), false);
      CheckCards("Cards\\classic_cards.txt", boards.front(), true);
    }
    CheckFactions();
    for (CLintProblem& problem : LintMissions(m_root, maps, boards))
      m_problems.push_back(std::move(problem));
    // The two text checks share the work: this one reports script keys that the table lacks, the
    // next one goes through the keys it has.
    CheckScriptTexts();
    CheckEveryText();
    CWeightsFile weights;
    // The count is compared only after a successful load.
    if (Load("weights", LoadWeightsFile(Path("ai_weights.txt").c_str(), &weights, &m_error)) &&
        static_cast<int>(weights.weights.size()) != kWeightCount)
      Report("weights", "ai_weights.txt holds " + std::to_string(weights.weights.size()) + " weights, not " +
                          std::to_string(kWeightCount));
    return m_problems;
  }

private:
  std::string Path(std::string relative) const
  {
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return m_root + "/" + relative;
  }

  void Report(const std::string& rule, const std::string& detail) { m_problems.push_back({rule, detail}); }

  // Callers pass the loader call itself as the code. It runs before this body does, so m_error
  // already describes this very load. Zero is success.
  bool Load(const char* rule, int code)
  {
    if (code == 0)
      return true;
    std::string detail = m_error.Describe();
    // Cuts the root off the front, so that details do not depend on where the data lies: with the
    // root data, data/Board/maps.txt is shown as Board/maps.txt.
    if (detail.compare(0, m_root.size() + 1, m_root + "/") == 0)
      detail.erase(0, m_root.size() + 1);
    Report(std::string(rule) + " does not load", detail);
    return false;
  }

  // The game skips a bad entry and plays on; the content check refuses it.
  bool LoadedWhole(const char* rule, const std::vector<CGameDataError>& skipped)
  {
    for (const CGameDataError& entry : skipped) {
      // Each skipped entry is put where Load looks for an error, so it is worded just like a file
      // that failed.
      m_error = entry;
      Load(rule, entry.code);
    }
    return skipped.empty();
  }

  // Every key of the text spreadsheet (every cell text, read with the engine's XML reader).
  void LoadTextKeys()
  {
    XK::XMLDocument* document = xk_XML_Load(Path("text").c_str());
    if (!document) {
      Report("text", "text.XML cannot be read");
      return;
    }
    // The set keeps copies of the strings, so the document can be freed straight afterwards.
    CollectCells(document, nullptr);
    xk_XML_Free(document);
  }

  // Walks the tree depth first: a null parent starts at the top level, and each element is then
  // searched in turn. Cells of all columns are taken, so m_textKeys is wider than the keys of
  // m_translated, which come from the key column alone.
  void CollectCells(XK::XMLDocument* document, XK::XMLElement* parent)
  {
    for (XK::XMLElement* element = xk_XML_NextElement(nullptr, parent, document); element;
         element = xk_XML_NextElement(element, parent, document)) {
      char name[16] = {};
      xk_XML_ReadName(element, sizeof name, name, document);
      char text[256];
      if (std::string(name) == "Data" && xk_XML_ReadString(text, element, document, sizeof text - 1))
        m_textKeys.insert(text);
      CollectCells(document, element);
    }
  }

  void RequireText(const std::string& key, const std::string& user)
  {
    if (!m_textKeys.count(key))
      Report("missing text key", key + " (" + user + ") is not in text.XML");
  }

  // A key the player reads (a menu's text, a map, continent or country name) has a text in each
  // shipped language, so no language falls back to English for it.
  void RequireTranslated(const std::string& key, const std::string& user)
  {
    // A key with no row at all lacks each language, so it yields four problems; a key with a row
    // yields one for each language missing from it.
    const auto found = m_translated.find(key);
    for (const CShippedLanguage& shipped : kShippedLanguages)
      if (found == m_translated.end() || !found->second.count(shipped.language))
        Report("untranslated text key", key + " (" + user + ") has no " + shipped.name + " text");
  }

  // A name on the board: a missing key is reported once, a present one in each language it lacks.
  void RequireName(const std::string& key, const std::string& user)
  {
    if (m_textKeys.count(key))
      RequireTranslated(key, user);
    else
      RequireText(key, user);
  }

  // The languages (text table numbers) in which each key of the spreadsheet has a text.
  std::map<std::string, std::set<int>> LoadTranslations()
  {
    std::map<std::string, std::set<int>> translated;
    XK::XMLSSWorkbook workbook;
    if (xk_XMLSS_Load(&workbook, Path("text.XML").c_str()) != 0)
      return translated;
    // Starts at the first cell and steps down once, so row 1 is never read as a key.
    xk_XMLSS_SeekCell(&workbook, 1, 1);
    xk_XMLSS_NextRow(&workbook, 0);
    const xkText* cell = nullptr;
    while (xk_XMLSS_CurrentCell(&workbook, &cell)) {
      const std::string key(cell->begin(), cell->end());
      int column = 0, row = 0;
      // The row is noted now because the seeks in the language loop move the cursor off the key
      // cell.
      xk_XMLSS_CellPosition(&workbook, &column, &row);
      // A key given twice: the text table keeps one of the rows and drops the other's texts.
      if (!translated.emplace(key, std::set<int>{}).second)
        Report("duplicate text key", key + " has two rows in text.XML");
      for (const CShippedLanguage& shipped : kShippedLanguages) {
        const xkText* text = nullptr;
        // A language counts only if its cell can be reached and holds some text; an empty cell is
        // the same as no translation.
        if (xk_XMLSS_SeekCell(&workbook, xk_TextTable_LanguageColumn(shipped.language), row) &&
            xk_XMLSS_CurrentCell(&workbook, &text) && text && !text->empty())
          translated[key].insert(shipped.language);
      }
      if (!xk_XMLSS_NextRow(&workbook, 0))
        break;
      // The language loop left the cursor in another column, so it is brought back to column 1
      // before the next key is read.
      xk_XMLSS_SeekCell(&workbook, 1, 0);
    }
    return translated;
  }

  // Every key of the text table has a text in each shipped language: the texts the code and the
  // data files name as well as the scripts' own.
  void CheckEveryText()
  {
    for (const auto& [key, languages] : m_translated)
      if (languages.size() < std::size(kShippedLanguages))
        RequireTranslated(key, "text.XML");
  }

  // Every text key the menu scripts name (a string literal "FE_..." or "HUD_...") is in the text
  // table, so no screen shows a bracketed key.
  void CheckScriptTexts()
  {
    namespace fs = std::filesystem;
    // With an error code the test does not throw, and a data folder without Lube simply has no
    // scripts to check.
    std::error_code error;
    const fs::path folder = Path("Lube");
    if (!fs::is_directory(folder, error))
      return;
    // Takes whole string literals in capitals, digits and underscores; the group leaves the quotes
    // out. "FE_Title" does not match because of its small letters.
    static const std::regex kKey("\"((?:FE|HUD)_[A-Z0-9_]+)\"");
    std::vector<fs::path> scripts;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
      if (entry.path().extension() == ".lua")
        scripts.push_back(entry.path());
    // A directory is listed in no fixed order; sorting keeps the problems in the same order from
    // run to run.
    std::sort(scripts.begin(), scripts.end());
    for (const fs::path& script : scripts) {
      std::ifstream in(script);
      std::stringstream text;
      text << in.rdbuf();
      // The regex iterators refer to this string, so it has to stay alive during the loop.
      const std::string source = text.str();
      std::set<std::string> seen;
      for (std::sregex_iterator it(source.begin(), source.end(), kKey), end; it != end; ++it) {
        const std::string key = (*it)[1];
        // A key of the table is checked with every other key.
        if (!seen.insert(key).second || m_translated.count(key))
          continue;
        RequireTranslated(key, "Lube/" + script.filename().string());
      }
    }
  }

  void CheckBoard(const CMapEntry& entry, const CBoard& board)
  {
    const std::string& map = entry.mapFile;
    std::set<std::string> names;
    // Continents and countries of a map share one set, so a country named like a continent is a
    // duplicate too.
    const auto unique = [&](const std::string& name) {
      RequireName(name, map);
      if (!names.insert(name).second)
        Report("duplicate name", map + " uses " + name + " twice");
    };
    std::vector<const CCountry*> dams[2];
    int cities = 0;
    for (const CContinent& continent : board.GetContinents()) {
      unique(continent.GetNameId());
      if (continent.GetBonus() <= 0)
        Report("continent bonus", map + ": " + continent.GetNameId() + " has no bonus in " + entry.continentFile);
      bool outside = false;
      for (const CCountry& country : continent.GetCountries()) {
        unique(country.GetNameId());
        cities += country.IsCity() ? 1 : 0;
        if (country.HasFirstDam())
          dams[0].push_back(&country);
        if (country.HasSecondDam())
          dams[1].push_back(&country);
        for (const CCountryRef& link : country.GetLinks()) {
          // One link that leaves the continent is enough; the flag stays set whatever the later
          // links are.
          outside |= link.continent != continent.GetIndex();
          // Each link is asked for from its far end, so a one-way link is reported once, by the
          // country that has it.
          if (!board.GetCountryByRef(link).IsLinkedToRef(country.GetRef()))
            Report("one-way link", map + ": " + country.GetNameId() + " links to " +
                                     board.GetCountryByRef(link).GetNameId() + ", which does not link back");
        }
      }
      if (!outside)
        Report("continent without outside link", map + ": " + continent.GetNameId() + " links to no other continent");
    }
    // A map without any dam is fine. As soon as one is marked, there must be exactly one of each
    // kind.
    if (!dams[0].empty() || !dams[1].empty()) {
      if (dams[0].size() != 1 || dams[1].size() != 1)
        Report("dams", map + " needs exactly one DAM1 and one DAM2");
      else if (!dams[0][0]->IsNeighbour(*dams[1][0]) || !dams[1][0]->IsNeighbour(*dams[0][0]))
        Report("dams", map + ": the two dam countries are not linked to each other");
    }
    const int countries = board.CountCountries();
    if (countries > CSaveRecord::kMaxCountries)
      Report("too many countries", map + " has " + std::to_string(countries) + " countries; a saved game holds " +
                                     std::to_string(CSaveRecord::kMaxCountries));
    // A map of 42 countries with 28 cities leaves 14 to choose from, one short of 15, and is
    // reported. Maps that do not use random cities are exempt.
    if (entry.randomCities && countries - cities < kRandomCities)
      Report("too few non-city countries", map + " has " + std::to_string(countries - cities) +
                                             " countries without a city, and a new game places " +
                                             std::to_string(kRandomCities) + " random cities");
    if (entry.minPlayers < 2 || entry.maxPlayers > kPlayableFactions || entry.minPlayers > entry.maxPlayers)
      Report("players", map + " suits " + std::to_string(entry.minPlayers) + " to " + std::to_string(entry.maxPlayers) +
                          " players; games have 2 to 6");
    // The bounds are clamped because an entry with bad player numbers has been reported but still
    // comes here, and players - 1 is used as an index.
    for (int players = std::max(entry.minPlayers, 1); players <= std::min(entry.maxPlayers, 6); ++players) {
      const int troops = entry.startingTroops[players - 1];
      // Each country needs at least one troop: 3 players with 13 troops hold 39 countries at most,
      // too few for 42, while 14 troops are just enough.
      if (troops * players < countries)
        Report("starting troops too low", map + ": " + std::to_string(players) + " players with " +
                                            std::to_string(troops) + " troops each cannot hold " +
                                            std::to_string(countries) + " countries");
    }
  }

  // The objective list is not const because each set is loaded into it. The picks must therefore
  // be read before the next game length is loaded.
  void CheckObjectiveSet(const CMapEntry& entry, const CBoard& board, CObjectiveList& objectives)
  {
    for (int length = 0; length < CObjectiveList::kGameLengths; ++length) {
      // A set that fails at one length ends the check for this map; the remaining lengths are not
      // tried.
      if (!Load("objective set", objectives.LoadObjectiveSet(Path(entry.objectiveSetFile).c_str(), length, &m_error)) ||
          !LoadedWhole("objective set", objectives.GetSkippedEntries()))
        return;
      for (const auto* picks : {&objectives.GetMinorPicks(), &objectives.GetMajorPicks()})
        for (const CObjectiveRecord* pick : *picks)
          if (pick->kind == OBJECTIVE_CAPTURE_SPECIFIC_CONTINENT && pick->parameter >= board.GetNumContinents())
            Report("objective set", entry.objectiveSetFile + ": objective " + std::to_string(pick->id) +
                                      " names continent " + std::to_string(pick->parameter) + ", not on " + entry.mapFile);
      for (int players = entry.minPlayers; players <= entry.maxPlayers; ++players) {
        // Counts the picks whose player range, both ends included, contains this number of
        // players.
        const auto eligible = [players](const std::vector<CObjectiveRecord*>& picks) {
          return std::count_if(picks.begin(), picks.end(), [players](const CObjectiveRecord* pick) {
            return pick->minPlayers <= players && pick->maxPlayers >= players;
          });
        };
        // If the set activates 3 objectives and only 2 of its picks suit four players, the game
        // could not fill the third, so this is reported for four players.
        if (eligible(objectives.GetMinorPicks()) < objectives.GetMinorCount() ||
            eligible(objectives.GetMajorPicks()) < objectives.GetMajorCount())
          Report("objective set", entry.objectiveSetFile + ": game length " + std::to_string(length) + " with " +
                                    std::to_string(players) + " players has fewer candidates than it activates");
      }
    }
  }

  void CheckCards(const char* file, const CBoard& board, bool classic)
  {
    CCardDeck deck;
    if (!Load("cards", deck.Load(Path(file).c_str(), &m_error)))
      return;
    // The wrong class is reported but does not stop the check; the rules below go by the class the
    // caller expects.
    if (deck.IsClassic() != classic)
      Report("cards", std::string(file) + " holds the wrong class of cards");
    std::map<std::pair<int, int>, int> perCountry;
    for (int i = 0; i < deck.GetNumCards(); ++i) {
      const CCard* card = deck.GetCard(i);
      const CCountryRef& country = card->GetCountry();
      // A wild card of the classic deck has no country, so it is neither looked up nor counted.
      if (classic && card->GetClassicValue() == CARD_WILD && !country.IsValid())
        continue;
      // A card of no country is kept out of the counts, so it cannot hide a continent that has no
      // card.
      if (!board.IsOnBoard(country))
        Report("card of no country", std::string(file) + ": card " + std::to_string(i) + " names no country of the default map");
      else
        ++perCountry[{country.continent, country.country}];
    }
    // A country may go without a card (a saved game holds only so many), but not a whole continent.
    for (const CContinent& continent : board.GetContinents()) {
      int continentCards = 0;
      for (const CCountry& country : continent.GetCountries()) {
        // The lookup creates a zero for a country without a card, so such a country simply adds
        // nothing to the sum.
        const int cards = perCountry[{country.GetContinentIndex(), country.GetIndex()}];
        if (cards > 1)
          Report("cards", std::string(file) + " holds " + std::to_string(cards) + " cards of " + country.GetNameId());
        continentCards += cards;
      }
      if (continentCards == 0)
        Report("cards", std::string(file) + " holds no card of continent " + continent.GetNameId());
    }
    if (deck.GetNumCards() > CSaveRecord::kMaxCards)
      Report("cards", std::string(file) + " holds " + std::to_string(deck.GetNumCards()) + " cards; a saved game holds " +
                        std::to_string(CSaveRecord::kMaxCards));
  }

  void CheckFactions()
  {
    CFactionList factions;
    if (!Load("factions", factions.Load(Path("Factions\\factions.txt").c_str(), &m_error)))
      return;
    const int count = factions.GetNumFactions();
    if (count != kPlayableFactions + 1)
      Report("faction ids", "factions.txt holds " + std::to_string(count) + " factions, not the six playable ones and the neutral one");
    for (int i = 0; i < count; ++i) {
      const CFaction* faction = factions.GetAt(i);
      // Only the last entry, and only from position 6 on, may be the neutral one. Of seven
      // factions number 6 is neutral and needs id 99; if there are just six, number 5 is still
      // held to be playable with id 5.
      const bool neutral = i == count - 1 && i >= kPlayableFactions;
      const int expected = neutral ? kNeutralFaction : i;
      // The second test catches both mistakes at once: a neutral faction that can be played and a
      // player's faction that cannot.
      if (faction->GetId() != expected || faction->IsUserPlayable() == neutral)
        Report("faction ids", "faction " + std::to_string(i) + " has id " + std::to_string(faction->GetId()) +
                                (neutral ? "; the last must be the non-playable id 99" : "; playable factions take their position as id"));
    }
    // Runs even if ids or the count are wrong, as it needs only the colours.
    CheckOwnerColours(factions);
  }

  // The owners must be told apart at a glance, by players with each common colour blindness too:
  // in their first colour (a marked country), in their second (the board at rest), and a
  // country's change between the two must never look like a change of owner. Unclaimed land
  // (the list colour) must not look owned.
  void CheckOwnerColours(const CFactionList& factions)
  {
    const auto rgb = [](const CFactionColour& c) { return CRgb{c.red, c.green, c.blue}; };
    std::vector<CRgb> first, second;
    for (int i = 0; i < factions.GetNumFactions(); ++i) {
      const CFaction* faction = factions.GetAt(i);
      first.push_back(rgb(faction->GetFirstColour()));
      second.push_back(rgb(faction->GetSecondColour()));
    }
    const CRgb unclaimed = rgb(factions.GetListColour());
    // Each vision is judged on its own, so one bad pair of colours may be reported up to four
    // times, each time with its own figure.
    for (CColourVision vision : kColourVisions) {
      for (size_t i = 0; i < first.size(); ++i)
        for (const CRgb& colour : {first[i], second[i]}) {
          const float difference = xk_ColourVision_Difference(xk_ColourVision_Lab(colour, vision), xk_ColourVision_Lab(unclaimed, vision));
          // The limit itself passes: exactly 12 is far enough apart.
          if (difference < kMinOwnerDifference)
            Report("faction colours", "faction " + std::to_string(i) + " looks like unclaimed land (the list colour) to " +
                                        xk_ColourVision_Name(vision) + " (CIEDE2000 " + Figure(difference) + ")");
        }
      for (const auto* set : {&first, &second}) {
        const CColourPairDistance closest = xk_ColourVision_ClosestPair(*set, vision);
        // Only the closest pair of each set is reported, so a second pair may show up once the
        // first has been corrected. The index test covers a list of fewer than two factions, where
        // there is no pair.
        if (closest.first >= 0 && closest.distance < kMinOwnerDifference)
          Report("faction colours", "factions " + std::to_string(closest.first) + " and " + std::to_string(closest.second) +
                                      " are too alike in their " + (set == &first ? "first" : "second") + " colours to " +
                                      xk_ColourVision_Name(vision) + " (CIEDE2000 " + Figure(closest.distance) + ")");
      }
      for (size_t i = 0; i < first.size(); ++i) {
        const float shift = xk_ColourVision_Difference(xk_ColourVision_Lab(first[i], vision), xk_ColourVision_Lab(second[i], vision));
        // The opposite of the tests above: here the distance must not be too large, and exactly 6
        // still passes.
        if (shift > kMaxOwnShadeShift)
          Report("faction colours", "faction " + std::to_string(i) + "'s two colours differ like two owners' to " +
                                      xk_ColourVision_Name(vision) + " (CIEDE2000 " + Figure(shift) + ")");
      }
    }
  }

  // Rounds to one decimal for the message only, while the limits use the full value; a difference
  // of 11.96 is therefore reported as 12.0.
  static std::string Figure(float value)
  {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
  }

  std::string m_root;
  // Shared by all the loads: each overwrites it, and Load reads it at once, so it describes the
  // latest failure only.
  CGameDataError m_error;
  std::set<std::string> m_textKeys;
  // Maps each key to the numbers of the shipped languages that have a text for it; a key with an
  // empty set has a row but no text.
  std::map<std::string, std::set<int>> m_translated;
  std::vector<CLintProblem> m_problems;
};

} // namespace

// Makes a new linter for each call, so no keys or problems carry over from one data folder to
// another.
std::vector<CLintProblem> LintContent(const std::string& dataRoot)
{
  return CLinter(dataRoot).Run();
}
