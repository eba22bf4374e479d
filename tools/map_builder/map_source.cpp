/*
 * Turns a map source's text into a Map and a Map into the text of the map and cards files. Parser
 * reads the source line by line, storing continents, countries, grid rows and sea links, and
 * leaves what needs the whole source to Finish: checking the cells, the countries' shapes and the
 * decks, then deriving the links. The grid and the sea links may therefore come before the
 * countries they name, but a continent must come before its countries. The writers only read the
 * finished Map and check nothing themselves.
 */
#include "tools/map_builder/map_source.h"

#include "game/rules/country.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

namespace MapSource {
namespace {

constexpr char kSea = '.';
constexpr const char* kNoCard = "NO_CARD";

// Without a "//", find gives npos and substr keeps the whole line. A blank line or one with only a
// comment gives no words, which Parse skips.
std::vector<std::string> SplitWords(const std::string& line)
{
  std::istringstream in(line.substr(0, line.find("//")));
  std::vector<std::string> words;
  for (std::string word; in >> word;)
    words.push_back(word);
  return words;
}

// The whole word must be a number: "3x" stops after one character and is refused. stoi throws on a
// word without digits or a number too large for int, and both end as false.
bool ParseInt(const std::string& word, int* value)
{
  try {
    size_t used = 0;
    *value = std::stoi(word, &used);
    return used == word.size();
  } catch (const std::exception&) {
    return false;
  }
}

// Inside the parser a country is known by its position in Map::countries, and only the final links
// use (continent, index) pairs. One Parser reads one source into an empty Map, as its members
// gather state throughout.
class Parser {
public:
  Parser(Map* map, std::string* error) : m_map(map), m_error(error) {}

  bool Parse(const std::string& text)
  {
    std::istringstream in(text);
    bool inGrid = false;
    for (std::string line; std::getline(in, line);) {
      ++m_line;
      // getline leaves the carriage return of a CRLF file in place. It would keep "END" from
      // matching and stand as an unknown cell at the end of each grid row.
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      if (inGrid) {
        // Grid rows are stored raw, since each character's column is its place on the board:
        // spaces count and "//" starts no comment here. Only a line that is exactly "END" closes
        // the grid.
        if (line == "END")
          inGrid = false;
        else
          m_map->grid.push_back(line);
        continue;
      }
      const std::vector<std::string> words = SplitWords(line);
      if (words.empty())
        continue;
      if (words[0] == "GRID")
        inGrid = true;
      else if (!ParseItem(words))
        return false;
    }
    if (inGrid)
      return Fail("GRID has no END");
    return Finish();
  }

private:
  bool Fail(const std::string& message)
  {
    *m_error = m_line > 0 ? "line " + std::to_string(m_line) + ": " + message : message;
    return false;
  }

  bool ParseItem(const std::vector<std::string>& words)
  {
    int number = 0;
    if (words[0] == "CONTINENT") {
      if (words.size() != 3 || !ParseInt(words[1], &number))
        return Fail("CONTINENT needs an index and a name");
      // The index must equal the number of continents so far, so a gap, a repeat or a swap is
      // refused. An index is thus also the position in Map::continents, which COUNTRY lines and
      // WriteMapFile rely on.
      if (number != static_cast<int>(m_map->continents.size()))
        return Fail("continent " + words[1] + " is out of order");
      m_map->continents.push_back({words[2], {}});
      return true;
    }
    if (words[0] == "COUNTRY") {
      // The sea character cannot mark a country, because Finish passes over such cells and the
      // country would seem to have none.
      if (words.size() < 4 || words[1].size() != 1 || words[1][0] == kSea || !ParseInt(words[2], &number))
        return Fail("COUNTRY needs a cell character, a continent and a name");
      if (number < 0 || number >= static_cast<int>(m_map->continents.size()))
        return Fail("country " + words[1] + " names an unknown continent");
      if (m_cells.count(words[1][0]))
        return Fail("cell " + words[1] + " is used twice");
      Continent& continent = m_map->continents[number];
      // The index within the continent is the number of its countries read so far, so the order of
      // the lines decides it. Lines of different continents may be mixed.
      Country country{words[1][0], number, static_cast<int>(continent.countries.size()), words[3], {}, {}};
      for (size_t i = 4; i < words.size(); ++i) {
        if (words[i] == kNoCard) {
          country.card = false;
          continue;
        }
        EMapFeature feature;
        if (!FindMapFeature(words[i].c_str(), &feature))
          return Fail("unknown feature " + words[i]);
        country.features.push_back(GetMapFeatureName(feature));
      }
      // The size before push_back is the position the new country is about to take, so both
      // entries must be made first.
      m_cells[country.cell] = static_cast<int>(m_map->countries.size());
      continent.countries.push_back(static_cast<int>(m_map->countries.size()));
      m_map->countries.push_back(country);
      return true;
    }
    if (words[0] == "SCENE") {
      const bool named = words.size() == 2 && std::all_of(words[1].begin(), words[1].end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
      });
      // A scene already set means a second SCENE line, which is refused.
      if (!named || !m_map->scene.empty())
        return Fail("SCENE needs one name of letters, digits and '_', once");
      m_map->scene = words[1];
      return true;
    }
    if (words[0] == "SEA") {
      if (words.size() != 3 || words[1].size() != 1 || words[2].size() != 1)
        return Fail("SEA needs two cell characters");
      // Kept as characters and looked up in Finish, as the countries may not have been read yet.
      m_sea.emplace_back(words[1][0], words[2][0]);
      return true;
    }
    return Fail("unknown item " + words[0]);
  }

  // Stores both directions, so the links are symmetric. The sets absorb repeats, such as two
  // countries that touch along many cells or also have a sea link.
  void Link(int a, int b)
  {
    if (a == b)
      return;
    m_links[a].insert(b);
    m_links[b].insert(a);
  }

  // The row must be a valid one, which callers check first. The column is checked here because
  // rows may differ in length, and past a row's end counts as no country.
  int CountryAt(int row, int column) const
  {
    const std::string& cells = m_map->grid[row];
    if (column < 0 || column >= static_cast<int>(cells.size()))
      return -1;
    const auto found = m_cells.find(cells[column]);
    return found == m_cells.end() ? -1 : found->second;  // sea, or a cell reported when reached
  }

  // Every country's cells form one piece, so the 3D board draws it as one shape.
  bool IsOnePiece(int country, int row, int column) const
  {
    // Flood fill from one cell of the country, through edges only, so cells that meet at a corner
    // are separate pieces. The country is whole when the fill reaches all its counted cells: with
    // 5 cells split 3 and 2, it reaches 3 and fails.
    std::set<std::pair<int, int>> seen{{row, column}};
    std::vector<std::pair<int, int>> open{{row, column}};
    while (!open.empty()) {
      const auto [r, c] = open.back();
      open.pop_back();
      for (const auto& [dr, dc] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nr = r + dr;
        const int nc = c + dc;
        if (nr < 0 || nr >= static_cast<int>(m_map->grid.size()) || CountryAt(nr, nc) != country)
          continue;
        // A cell is queued only when first seen, which is what makes the fill end.
        if (seen.insert({nr, nc}).second)
          open.push_back({nr, nc});
      }
    }
    return static_cast<int>(seen.size()) == m_cellCount.at(country);
  }

  // Counting starts at the 2 wild cards, so with a limit of 42 at most 40 countries can have a
  // card. A continent without countries fails as well, since it adds no card.
  bool CheckDecks()
  {
    int cards = kClassicWildCards;
    for (const Continent& continent : m_map->continents) {
      const int before = cards;
      for (int position : continent.countries)
        cards += m_map->countries[position].card ? 1 : 0;
      if (cards == before)
        return Fail("continent " + continent.nameId + " has no country with a card");
    }
    if (cards > kMaxDeckCards)
      return Fail("the Classic deck would hold " + std::to_string(cards) + " cards, more than the " +
                  std::to_string(kMaxDeckCards) + " a saved game holds: mark more countries NO_CARD");
    return true;
  }

  bool Finish()
  {
    m_line = 0;
    if (m_map->continents.empty())
      return Fail("the map has no continents");
    if (m_map->scene.empty())
      return Fail("the map has no SCENE");
    std::map<int, std::pair<int, int>> firstCell;
    for (size_t row = 0; row < m_map->grid.size(); ++row) {
      const std::string& cells = m_map->grid[row];
      for (size_t column = 0; column < cells.size(); ++column) {
        const char cell = cells[column];
        if (cell == kSea || cell == ' ')
          continue;
        if (!m_cells.count(cell))
          return Fail("grid row " + std::to_string(row + 1) + " holds the unknown cell '" + cell + "'");
        const int country = m_cells[cell];
        ++m_cellCount[country];
        firstCell.emplace(country, std::pair{static_cast<int>(row), static_cast<int>(column)});
        // Looking only right and down meets each shared edge once, and Link adds the other
        // direction. In a row "AAB" the first pair is A with itself, which Link ignores, and the
        // second links A and B.
        if (column + 1 < cells.size() && CountryAt(static_cast<int>(row), static_cast<int>(column) + 1) >= 0)
          Link(country, CountryAt(static_cast<int>(row), static_cast<int>(column) + 1));
        if (row + 1 < m_map->grid.size() && CountryAt(static_cast<int>(row) + 1, static_cast<int>(column)) >= 0)
          Link(country, CountryAt(static_cast<int>(row) + 1, static_cast<int>(column)));
      }
    }
    // Runs after the full grid scan, because IsOnePiece compares with the final cell counts.
    for (size_t i = 0; i < m_map->countries.size(); ++i) {
      const Country& country = m_map->countries[i];
      if (!firstCell.count(static_cast<int>(i)))
        return Fail(std::string("country '") + country.cell + "' has no cells");
      const auto [row, column] = firstCell[static_cast<int>(i)];
      if (!IsOnePiece(static_cast<int>(i), row, column))
        return Fail(std::string("country '") + country.cell + "' is in more than one piece");
    }
    if (!CheckDecks())
      return false;
    for (const auto& [a, b] : m_sea) {
      if (!m_cells.count(a) || !m_cells.count(b) || a == b)
        return Fail(std::string("sea link ") + a + "-" + b + " names an unknown cell");
      Link(m_cells[a], m_cells[b]);
    }
    // Positions become the (continent, index) pairs the map file uses. They follow the order of
    // the source's lines, which may mix continents, so each list is sorted afterwards.
    for (auto& [country, neighbours] : m_links)
      for (int neighbour : neighbours)
        m_map->countries[country].links.emplace_back(m_map->countries[neighbour].continent,
                                                     m_map->countries[neighbour].index);
    for (Country& country : m_map->countries)
      std::sort(country.links.begin(), country.links.end());
    return true;
  }

  Map* m_map;
  std::string* m_error;
  int m_line = 0;
  // From a cell character to its country's position in Map::countries, the key that the cell
  // counts and the links use too.
  std::map<char, int> m_cells;
  std::map<int, int> m_cellCount;
  std::vector<std::pair<char, char>> m_sea;
  std::map<int, std::set<int>> m_links;
};

std::string Header(const std::string& sourceName)
{
  return "// Made by tools/map_builder from " + sourceName + ". Edit the source, not this file.\n";
}

// Countries in board order: continent by continent, each in country order.
template <typename Visit> void ForEachCountry(const Map& map, Visit visit)
{
  for (const Continent& continent : map.continents)
    for (int position : continent.countries)
      visit(map.countries[position]);
}

// The number passed to value counts written cards only, so a NO_CARD country leaves no gap in the
// Classic cycle. The wild cards come last, with -1, -1 in place of a country.
std::string CardsFile(const Map& map, const std::string& sourceName, const char* kind,
                      int (*value)(const Country&, int), int wildCards)
{
  std::ostringstream out;
  out << Header(sourceName) << "[" << kind << "]\n";
  int n = 0;
  ForEachCountry(map, [&](const Country& country) {
    if (!country.card)
      return;
    out << "\n[CARD]\n" << country.continent << ", " << country.index << "\n" << country.nameId << "\n"
        << value(country, n++) << "\n";
  });
  for (int i = 0; i < wildCards; ++i)
    out << "\n[CARD]\n-1, -1\nCARD_WILD\n4\n";
  return out.str();
}

} // namespace

// Clears the map first, so nothing from an earlier parse remains. After a failure it holds
// whatever was read up to the fault and should not be written out.
bool Parse(const std::string& text, Map* map, std::string* error)
{
  *map = Map();
  return Parser(map, error).Parse(text);
}

std::string SceneName(const Map& map)
{
  // A scene "Earth" gives "\Models\Earth\Earth_map".
  return "\\Models\\" + map.scene + "\\" + map.scene + "_map";
}

std::string WriteMapFile(const Map& map, const std::string& sourceName)
{
  std::ostringstream out;
  out << Header(sourceName);
  // The camera: zoom-in and zoom-out factors, home centre x and z (the board is centred on the
  // origin), no sideways travel when zoomed out.
  out << "\n[MAP_FILE]\n" << SceneName(map) << "\n\n[LIGHTS]\n" << kLightsScene
      << "\n\n[CAMERA]\n0.75\n1.5\n0.0\n0.0\n0.0\n";
  for (size_t c = 0; c < map.continents.size(); ++c) {
    const Continent& continent = map.continents[c];
    out << "\n[CONTINENT]\n" << c << "\n" << continent.nameId << "\n";
    for (int position : continent.countries) {
      const Country& country = map.countries[position];
      out << "<COUNTRY>\n" << country.index << "\n" << country.nameId << "\n";
      for (const auto& [linkContinent, linkCountry] : country.links)
        out << linkContinent << ", " << linkCountry << "\n";
      for (const std::string& feature : country.features)
        out << "<" << feature << ">\n";
    }
  }
  return out.str();
}

std::string WriteReinventedCards(const Map& map, const std::string& sourceName)
{
  return CardsFile(map, sourceName, "REINVENTED",
                   [](const Country& country, int) { return country.features.empty() ? 1 : 2; }, 0);
}

std::string WriteClassicCards(const Map& map, const std::string& sourceName)
{
  // Cards 0, 1, 2, 3 get the values 1, 2, 3, 1, so the three kinds differ in number by one at
  // most.
  return CardsFile(map, sourceName, "CLASSIC", [](const Country&, int n) { return 1 + n % 3; }, kClassicWildCards);
}

} // namespace MapSource
