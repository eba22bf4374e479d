#pragma once
// A map source describes one board by a grid of cells labelled by country, plus the sea links
// that cross water. The map file's links are derived from it (two countries are linked when
// their cells touch along an edge, or a sea link joins them), so the board's geometry and its
// links can never disagree; the 3D board is later built from the same grid.
//
// Source format, one item a line ("//" starts a comment):
//   CONTINENT <index> <name text id>          continents in index order, from 0
//   COUNTRY <cell> <continent> <name text id> [feature tag ...] [NO_CARD]
//                                             countries of a continent in country order; <cell>
//                                             is the one character that marks its grid cells;
//                                             NO_CARD leaves the country out of the decks
//   SEA <cell> <cell>                         a link across water
//   SCENE <name>                              the board scene's name (letters, digits, '_');
//                                             the 3D board is "\Models\<name>\<name>_map", and a
//                                             name holding "Earth_Modern" wraps round east to west
//   GRID                                      the rows of the grid follow, up to END; '.' is sea
//   END
// Feature tags are those of the map file without brackets (CITY, DAM1, LAVA_PLANE, ...).
// A saved game holds at most kMaxDeckCards cards, so the countries with a card plus the Classic
// deck's wild cards must stay within it, and every continent keeps at least one card: a source
// that breaks either is refused.

#include <string>
#include <vector>

namespace MapSource {

struct Country {
  char cell = 0;
  int continent = 0;
  int index = 0;  // position within its continent
  std::string nameId;
  std::vector<std::string> features;
  std::vector<std::pair<int, int>> links;  // (continent, country), sorted
  bool card = true;                        // false: NO_CARD
};

struct Continent {
  std::string nameId;
  std::vector<int> countries;  // positions in Map::countries, in country order
};

struct Map {
  std::string scene;  // SCENE, required
  std::vector<Continent> continents;
  std::vector<Country> countries;
  std::vector<std::string> grid;
};

// The most cards a deck may hold (what a saved game records), and the Classic deck's wild cards.
inline constexpr int kMaxDeckCards = 42;
inline constexpr int kClassicWildCards = 2;

// Parses a source and derives the links. On failure returns false with a message naming the
// line or cell at fault (unknown cell, country with no cells or in two pieces, bad feature, ...).
bool Parse(const std::string& text, Map* map, std::string* error);

// The data names of the board scene and of the light scene every board shares.
std::string SceneName(const Map& map);
inline constexpr const char* kLightsScene = "\\Scenes\\Board_Lights";

// The map file text for the board: the presentation sections (scene, lights, camera), then the
// continents and countries.
std::string WriteMapFile(const Map& map, const std::string& sourceName);

// Cards files for the board: one card per country in board order, NO_CARD countries left out. Reinvented cards carry one
// star, two for a country with a city or another feature; Classic cards cycle infantry, cavalry,
// artillery, followed by two wild cards that name no country.
std::string WriteReinventedCards(const Map& map, const std::string& sourceName);
std::string WriteClassicCards(const Map& map, const std::string& sourceName);

} // namespace MapSource
