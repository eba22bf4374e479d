/*
 * Feeds small in-memory board texts to MapSource::Parse and checks what comes back: the links
 * between countries, fragments of the map and card text the writers make from a parsed map, or the
 * reason a source is refused. Most sources start with the same header, which stops before the
 * grid, so a test appends its own countries, sea links, GRID rows and END. The writers run on a
 * map that Parse has accepted. Expected text is matched as fragments, so wording around them may
 * change freely.
 */
#include "tools/map_builder/map_source.h"

#include <gtest/gtest.h>

namespace {

// Countries are numbered in the order they are declared: a is 0, b is 1, x is 2, and a y appended
// by a test is 3. Those numbers index map.countries.
constexpr const char* kHeader =
  "SCENE Test_Board\n"
  "CONTINENT 0 C_WEST\n"
  "CONTINENT 1 C_EAST\n"
  "COUNTRY a 0 N_A CITY\n"
  "COUNTRY b 0 N_B\n"
  "COUNTRY x 1 N_X dam1\n";

TEST(MapSource, LinksComeFromTouchingCellsAndSeaLinks)
{
  const std::string text = std::string(kHeader) +
                           "COUNTRY y 1 N_Y\n"
                           "SEA b y\n"
                           "GRID\n"
                           "aab..x\n"
                           "a.b.xx\n"  // diagonal a-? contacts do not count, only edges
                           ".....y\n"
                           "END\n";
  MapSource::Map map;
  std::string error;
  ASSERT_TRUE(MapSource::Parse(text, &map, &error)) << error;
  using Links = std::vector<std::pair<int, int>>;
  // A link is a continent and a position within that continent, not an index into map.countries.
  // Country y is countries[3], yet b's link to it reads {1, 1}: continent 1, second country.
  EXPECT_EQ(map.countries[0].links, (Links{{0, 1}}));
  // The link to a comes from the shared edge in the top row, the link to y from the SEA line; y
  // must list b in return.
  EXPECT_EQ(map.countries[1].links, (Links{{0, 0}, {1, 1}}));
  EXPECT_EQ(map.countries[2].links, (Links{{1, 1}}));
  EXPECT_EQ(map.countries[3].links, (Links{{0, 1}, {1, 0}}));
  // The header spells the feature "dam1"; the parsed map holds it in upper case.
  EXPECT_EQ(map.countries[2].features, std::vector<std::string>{"DAM1"});

  const std::string file = MapSource::WriteMapFile(map, "test");
  // Pins the top of the file: one line of free text, a blank line, then [MAP_FILE]. The match has
  // to start right after the first newline, and a missing section fails too.
  EXPECT_EQ(file.find("\n[MAP_FILE]\n\\Models\\Test_Board\\Test_Board_map\n\n[LIGHTS]\n"), file.find('\n') + 1) << file;
  EXPECT_NE(file.find("[CAMERA]\n"), std::string::npos);
  EXPECT_NE(file.find("[CONTINENT]\n1\nC_EAST\n<COUNTRY>\n0\nN_X\n1, 1\n<DAM1>\n"), std::string::npos) << file;
  const std::string classic = MapSource::WriteClassicCards(map, "test");
  EXPECT_NE(classic.find("[CLASSIC]"), std::string::npos);
  EXPECT_NE(classic.find("[CARD]\n1, 1\nN_Y\n1\n"), std::string::npos) << classic;  // fourth card: kinds cycle
  EXPECT_NE(classic.find("[CARD]\n-1, -1\nCARD_WILD\n4\n"), std::string::npos);
}

// A board of one continent with `countries` countries in a row, `noCard` of them marked NO_CARD.
std::string RowBoard(int countries, int noCard)
{
  std::string text = "SCENE Row\nCONTINENT 0 C\n";
  std::string row;
  for (int i = 0; i < countries; ++i) {
    // Cells start at '!' and skip '.', which means an empty cell: country 12 gets '-', country 13
    // gets '/'.
    const char cell = static_cast<char>('!' + i + (i >= '.' - '!' ? 1 : 0));  // every cell but '.'
    // The std::string around the literal is needed, as adding a char to a plain literal would move
    // the pointer instead of appending.
    text += std::string("COUNTRY ") + cell + " 0 N" + std::to_string(i) + (i < noCard ? " NO_CARD" : "") + "\n";
    row += cell;
  }
  return text + "GRID\n" + row + "\nEND\n";
}

TEST(MapSource, DecksLeaveOutNoCardCountriesAndStayWithinASavedGame)
{
  const std::string text = std::string(kHeader) + "COUNTRY y 1 N_Y NO_CARD CITY\nGRID\naab.xy\nEND\n";
  MapSource::Map map;
  std::string error;
  ASSERT_TRUE(MapSource::Parse(text, &map, &error)) << error;
  // NO_CARD is not kept among the features, while the CITY after it is.
  EXPECT_EQ(map.countries[3].features, std::vector<std::string>{"CITY"});
  for (const std::string& deck : {MapSource::WriteReinventedCards(map, "t"), MapSource::WriteClassicCards(map, "t")}) {
    EXPECT_EQ(deck.find("N_Y"), std::string::npos) << deck;
    EXPECT_NE(deck.find("N_X"), std::string::npos) << deck;
  }
  // 40 country cards and two wild cards fill a saved game's 42 exactly; one more is refused.
  EXPECT_TRUE(MapSource::Parse(RowBoard(44, 4), &map, &error)) << error;
  // The map was already filled by the first Parse, so the exact count below also shows that its
  // four countries are gone.
  const std::string classic = MapSource::WriteClassicCards(map, "t");
  int cards = 0;
  for (size_t at = classic.find("[CARD]"); at != std::string::npos; at = classic.find("[CARD]", at + 1))
    ++cards;
  EXPECT_EQ(cards, MapSource::kMaxDeckCards);
  // With three countries marked, 41 country cards and two wild cards make 43. Parse itself refuses
  // the board, before a deck is written.
  EXPECT_FALSE(MapSource::Parse(RowBoard(44, 3), &map, &error));
  EXPECT_NE(error.find("would hold 43 cards"), std::string::npos) << error;
}

TEST(MapSource, BrokenSourcesAreRefusedWithTheReason)
{
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  };
  // Each source breaks one rule, and the reason is a fragment of the expected error. Some sources
  // stop right after the bad line and lack a SCENE or GRID, so that line has to be reported before
  // the checks on the whole source.
  const Case cases[] = {
    {"unknown cell", std::string(kHeader) + "GRID\nab.xz\nEND\n", "unknown cell 'z'"},
    {"country in two pieces", std::string(kHeader) + "GRID\naba.x\nEND\n", "'a' is in more than one piece"},
    {"country without cells", std::string(kHeader) + "GRID\naa..x\nEND\n", "'b' has no cells"},
    {"unknown feature", "CONTINENT 0 C\nCOUNTRY a 0 N VOLCANO\n", "unknown feature VOLCANO"},
    {"continent out of order", "CONTINENT 1 C\n", "out of order"},
    {"country of an unknown continent", "CONTINENT 0 C\nCOUNTRY a 3 N\n", "unknown continent"},
    {"sea link to nowhere", std::string(kHeader) + "SEA a q\nGRID\nab.x\nEND\n", "sea link a-q"},
    {"grid without end", std::string(kHeader) + "GRID\nab.x\n", "no END"},
    {"no scene", "CONTINENT 0 C\nCOUNTRY a 0 N\nGRID\na\nEND\n", "no SCENE"},
    {"scene name with a path", "SCENE ..\\x\n", "SCENE needs one name"},
    {"two scenes", std::string(kHeader) + "SCENE Other\n", "SCENE needs one name"},
    {"continent without a card", "SCENE T\nCONTINENT 0 C\nCONTINENT 1 D\nCOUNTRY a 0 N_A\nCOUNTRY x 1 N_X NO_CARD\nGRID\na.x\nEND\n",
     "continent D has no country with a card"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh error for each case keeps an earlier reason from satisfying the search.
    MapSource::Map map;
    std::string error;
    EXPECT_FALSE(MapSource::Parse(c.text, &map, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

} // namespace
