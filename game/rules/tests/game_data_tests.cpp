/*
 * Writes small text files into a temporary folder, hands their paths to the rules' loaders and
 * checks both what the loaded objects hold and how damaged input is refused. A loader returns 0 or
 * an error code, and fills a CGameDataError whose text the tests search for the reason. What
 * survives a refusal differs: a failed map load empties the board, while decks, faction lists,
 * objectives, weights and map lists keep what they held before. Objective files are more lenient,
 * since a bad entry is skipped and noted so long as something usable is left. Two tests near the
 * end run the loaders together through a whole game's Load.
 */
#include "game/rules/board.h"
#include "game/rules/card_deck.h"
#include "game/rules/faction_list.h"
#include "game/rules/game.h"
#include "game/rules/game_data_error.h"
#include "game/rules/map_list.h"
#include "game/rules/objective_list.h"
#include "game/rules/weights_file.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/random/random.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The base of the tests here. The framework builds a fresh object for each test, so files written
// by one test are not seen by another.
class GameData : public ::testing::Test {
protected:
  // Returns the full path of the written file. Callers take c_str() of this temporary inside the
  // call that loads it, which holds because a temporary lives to the end of the full expression; a
  // pointer kept past that statement would dangle.
  std::string Write(const char* name, const std::string& text) { return m_dir.Write(name, text).string(); }

  // Tests also join names that were not written to its path, such as missing.txt, to get a path
  // with no file behind it.
  XK::Test::TempDir m_dir;
};

// Three continents with four countries, linked both ways. A country is its number, its name, its
// link pairs and then its feature tags. The irregular parts are deliberate: a tab or a space
// before the comma may part a pair, a comment may end a line, and <SPARKLES> is a tag the loader
// does not know, placed ahead of <CRYPT> to show that reading goes on after it. Several tests rely
// on these exact links and features.
constexpr const char* kMap =
  "[MAP_FILE]\nscene\n[LIGHTS]\n1\n[CAMERA]\n2\n"
  "[CONTINENT]\n0\nC_NORTH\n"
  "<COUNTRY>\n0\nN_A\n0, 1\n1, 0\n<CITY>\n<LAVA_PLANE>\n"
  "<COUNTRY>\n1\nN_B\n0\t0 // a tab may part the pair\n<SPARKLES>\n<CRYPT>\n"
  "[CONTINENT]\n1\nC_SOUTH\n"
  "<COUNTRY>\n0\nN_C\n0 ,0\n2, 0\n"
  "[CONTINENT]\n2\nC_ISLE\n"
  "<COUNTRY>\n0\nN_D\n1, 0\n";

// Matched to the map by continent name, not by position, and without regard to case: c_north finds
// C_NORTH. C_SOUTH is listed with nothing after its name, C_ISLE is missing, and C_ELSEWHERE is on
// no map, so the three ways the two files can disagree are covered.
constexpr const char* kContinents =
  "[CONTINENT]\nc_north\n5\n\\\\Models\\\\north\n\\\\Models\\\\north_city\n"
  "[CONTINENT]\nC_SOUTH\n"
  "[CONTINENT]\nC_ELSEWHERE\n9\n";

TEST_F(GameData, MapAndContinentFilesFillTheBoard)
{
  CBoard board;
  CGameDataError error;
  ASSERT_EQ(board.LoadMap(Write("map.txt", kMap).c_str(), Write("continents.txt", kContinents).c_str(), &error), 0)
    << error.Describe();
  ASSERT_EQ(board.GetNumContinents(), 3);
  const CCountry& a = board.GetCountry(0, 0);
  EXPECT_EQ(a.GetNameId(), "N_A");
  EXPECT_EQ(a.GetLinks(), (std::vector<CCountryRef>{{0, 1}, {1, 0}}));
  EXPECT_TRUE(a.IsCity());
  EXPECT_TRUE(a.IsLavaPlain());
  EXPECT_TRUE(board.HasVolcano());
  EXPECT_TRUE(board.GetCountry(0, 1).HasCrypt());  // after an unknown tag
  EXPECT_EQ(board.GetCountry(0, 1).GetLinks(), (std::vector<CCountryRef>{{0, 0}}));
  EXPECT_FALSE(board.GetCountry(1, 0).IsCity());
  EXPECT_EQ(board.GetCountry(1, 0).GetLinks().size(), 2u);

  const CContinent& north = board.GetContinent(0);
  EXPECT_EQ(north.GetBonus(), 5);
  // The file holds doubled backslashes, which the loader folds into one: the literal in
  // kContinents has four for each pair in the file, and the two here stand for one in memory.
  EXPECT_EQ(north.GetModelPath(), "\\Models\\north");
  EXPECT_EQ(north.GetCityModelPath(), "\\Models\\north_city");
  EXPECT_EQ(board.GetContinent(1).GetBonus(), 0);
  // A continent that is listed without a city model and one that is not listed at all get
  // different fallbacks, so the two lines must not be merged into one expectation.
  EXPECT_EQ(board.GetContinent(1).GetCityModelPath(), CContinent::kNamedCityModel);
  EXPECT_EQ(board.GetContinent(2).GetCityModelPath(), CContinent::kDefaultCityModel);
  // Country 2, 0 is alone in its continent and links straight to 1, 0 in another one, so it lies
  // on the border, and a border country counts as distance 1, not 0.
  EXPECT_EQ(board.GetCountry(2, 0).GetBorderDistance(), 1);
}

TEST_F(GameData, MalformedMapsLeaveTheBoardEmpty)
{
  const std::string good = Write("good.txt", kMap);
  const std::string continents = Write("continents.txt", kContinents);
  struct Case {
    const char* name;
    std::string map;
    int code;
    const char* reason;
  };
  // Numbers must run from 0 in file order, and links are checked against the finished map, so 0, 7
  // is well formed but still refused. The two tab cases guard the looser separator: three numbers
  // are not a pair, and a number followed by a tab must not borrow its partner from the next line.
  const Case cases[] = {
    {"continent numbered out of place", "[CONTINENT]\n1\nC\n<COUNTRY>\n0\nN\n", XK::ERR_BAD_DATA, "continent 0 must start"},
    {"country numbered out of place", "[CONTINENT]\n0\nC\n<COUNTRY>\n3\nN\n", XK::ERR_BAD_DATA, "country 0, 0 must start"},
    {"continent without a name", "[CONTINENT]\n0\n<COUNTRY>\n0\nN\n", XK::ERR_BAD_DATA, "has no name"},
    {"link that is not a pair", "[CONTINENT]\n0\nC\n<COUNTRY>\n0\nN\n0, x\n", XK::ERR_BAD_DATA, "is not a continent, country pair"},
    {"link of three numbers parted by tabs", "[CONTINENT]\n0\nC\n<COUNTRY>\n0\nN\n0\t1\t1\n", XK::ERR_BAD_DATA, "is not a continent, country pair"},
    {"link of one number and a tab", "[CONTINENT]\n0\nC\n<COUNTRY>\n0\nN\n0\t\n1, 0\n", XK::ERR_BAD_DATA, "is not a continent, country pair"},
    {"link to no country", "[CONTINENT]\n0\nC\n<COUNTRY>\n0\nN\n0, 7\n", XK::ERR_BAD_DATA, "not another country"},
    {"link to itself", "[CONTINENT]\n0\nC\n<COUNTRY>\n0\nN\n0, 0\n", XK::ERR_BAD_DATA, "not another country"},
    {"other sections", "[CONTINENT]\n0\nC\n<COUNTRY>\n0\nN\n[EXTRA]\n", XK::ERR_BAD_DATA, "sections other than"},
    {"no continents", "// nothing\n", XK::ERR_BAD_DATA, "no continents"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBoard board;
    // Fills the board first, so that the empty board and missing volcano checked below are the
    // work of the failed load and not merely the state of a new board.
    ASSERT_EQ(board.LoadMap(good.c_str(), continents.c_str()), 0);
    CGameDataError error;
    EXPECT_EQ(board.LoadMap(Write("bad.txt", c.map).c_str(), continents.c_str(), &error), c.code);
    EXPECT_NE(error.message.find(c.reason), std::string::npos) << error.Describe();
    EXPECT_EQ(board.GetNumContinents(), 0);
    EXPECT_FALSE(board.HasVolcano());
  }

  CBoard board;
  CGameDataError error;
  EXPECT_EQ(board.LoadMap((m_dir.Path() / "missing.txt").c_str(), continents.c_str(), &error), XK::ERR_FILE_NOT_FOUND);
  // The map itself is good here. The board must still come out empty, as a map without its
  // continent data is not left half loaded.
  EXPECT_EQ(board.LoadMap(good.c_str(), (m_dir.Path() / "missing.txt").c_str(), &error), XK::ERR_FILE_NOT_FOUND);
  EXPECT_EQ(board.GetNumContinents(), 0);
  // The word stands where the bonus number belongs. Leaving the bonus out is allowed, as C_SOUTH
  // does, but text that is not a number is refused.
  EXPECT_EQ(board.LoadMap(good.c_str(), Write("c.txt", "[CONTINENT]\nC_NORTH\nlots\n").c_str(), &error),
            XK::ERR_BAD_DATA);
  EXPECT_NE(error.message.find("bonus"), std::string::npos);
  EXPECT_EQ(board.GetNumContinents(), 0);
}

// A game of two players whose indices are those of their factions, 1 and 3.
class TwoPlayerOwner : public IBoardOwner {
public:
  bool IsClassicGame() const override { return false; }
  bool IsSettingUpBoard() const override { return false; }
  // Accepts the same indices as kScenarioPlayers, so the scenario's capital for player 3 can be
  // placed. The two must be changed together.
  bool RecordPlayerCapital(int player, CCountryRef) override { return player == 1 || player == 3; }
  void OnCountryThawed(CCountryRef) override {}
  CGFX_Board* GetBoardView() override { return nullptr; }
};
// These are player indices, not a count: with two players in the game, index 3 is valid and index
// 2 is not, which the damaged scenarios below make use of.
const std::vector<int> kScenarioPlayers = {1, 3};

TEST_F(GameData, ScenarioPlacesItsTroopsAndFeatures)
{
  TwoPlayerOwner owner;
  CBoard board(&owner);
  ASSERT_EQ(board.LoadMap(Write("map.txt", kMap).c_str(), Write("continents.txt", kContinents).c_str()), 0);
  // Troops of player 1 stand here before the scenario gives the country 3 troops of player 3. The
  // result is 4 + 3 = 7, all owned by player 3, so the loader neither clears the country first nor
  // fights over it.
  board.AddTroopsAt({0, 1}, 1, 4);
  // A troops entry is a country pair, the owner's index and the number of troops; a capital entry
  // is a pair and an owner. The stray <BARRACKS> under [CITIES] and the whole [NOTES] section are
  // well formed on purpose: a loader that went by tags alone would place them.
  const std::string scenario =
    "[CITIES]\n<CITY>\n1, 0\n<BARRACKS>\n0, 1\n<CITY>\n2, 0\n"
    "[NOTES]\n<COUNTRY>\n0, 0\n1\n2\n"
    "[TROOPS]\n<COUNTRY>\n0, 1\n3\n3\n<COUNTRY>\n0, 0\n1\n5\n"
    "[CAPITALS]\n<CAPITAL>\n1, 0\n3\n"
    "[BARRACKS]\n<BARRACKS>\n2, 0\n"
    "[TARGET_ZONE]\n<TARGET_ZONE>\n2, 0\n";
  CGameDataError error;
  ASSERT_EQ(board.LoadScenario(Write("scenario.txt", scenario).c_str(), kScenarioPlayers, &error), 0) << error.Describe();
  EXPECT_TRUE(board.IsCityAt(1, 0));
  EXPECT_TRUE(board.IsCityAt(2, 0));
  EXPECT_FALSE(board.GetCountry(0, 1).HasBarracks());  // a stray tag in [CITIES] places nothing
  EXPECT_EQ(board.GetTroops(0, 1), 7);                  // added to what stood there, for the new owner
  EXPECT_EQ(board.GetOwner(0, 1), 3);
  EXPECT_EQ(board.GetTroops(0, 0), 5);  // the unknown section's entry placed nothing
  EXPECT_EQ(board.GetOwner(0, 0), 1);
  EXPECT_TRUE(board.IsCapitalAt(1, 0));
  EXPECT_TRUE(board.GetCountry(2, 0).HasBarracks());
  EXPECT_TRUE(board.GetCountry(2, 0).IsTargetZone());
  EXPECT_EQ(board.LoadScenario((m_dir.Path() / "none.txt").c_str(), kScenarioPlayers), XK::ERR_FILE_NOT_FOUND);
}

// A damaged scenario is refused whole, and the error names the line at fault.
TEST_F(GameData, DamagedScenarioIsRefusedAtItsLine)
{
  struct Case {
    const char* name;
    const char* text;
    int line;
  };
  const Case kCases[] = {
    {"unknown country", "[CITIES]\n<CITY>\n0, 0\n<CITY>\n2, 1\n", 5},
    {"unknown continent", "[TROOPS]\n<COUNTRY>\n3, 0\n1\n2\n", 3},
    {"player not in the game", "[TROOPS]\n<COUNTRY>\n0, 0\n1\n2\n<COUNTRY>\n0, 1\n2\n2\n", 8},
    {"capital of no player", "[CAPITALS]\n<CAPITAL>\n0, 0\n6\n", 4},
    {"no troops", "[TROOPS]\n<COUNTRY>\n0, 0\n1\n0\n", 5},
    {"troops past the limit", "[TROOPS]\n<COUNTRY>\n0, 0\n1\n70000\n", 5},
    {"pair cut short", "[TROOPS]\n\n<COUNTRY>\n0,\n1\n2\n", 4},
    {"entry cut short", "[TROOPS]\n<COUNTRY>\n0, 0\n1\n<COUNTRY>\n0, 1\n1\n2\n", 4},
    {"file cut short", "[TROOPS]\n<COUNTRY>\n0, 0\n1", 4},
    {"owner not a number", "[TROOPS]\n<COUNTRY>\n0, 0\nred\n2\n", 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TwoPlayerOwner owner;
    CBoard board(&owner);
    ASSERT_EQ(board.LoadMap(Write("map.txt", kMap).c_str(), Write("continents.txt", kContinents).c_str()), 0);
    // Good entries ahead of the damaged one place nothing either.
    const std::string text = std::string("[CITIES]\n<CITY>\n1, 0\n") + c.text;
    CGameDataError error;
    EXPECT_EQ(board.LoadScenario(Write("scenario.txt", text).c_str(), kScenarioPlayers, &error), XK::ERR_BAD_DATA);
    EXPECT_NE(error.Describe().find("scenario.txt: line " + std::to_string(c.line + 3) + ":"), std::string::npos)
      << error.Describe();
    // The city at 1, 0 is a valid entry read before the fault, so its absence shows that nothing
    // is applied until the whole file has been accepted.
    EXPECT_FALSE(board.IsCityAt(1, 0));
    EXPECT_EQ(board.CountEmptyCountries(), board.CountCountries());
  }
}

TEST_F(GameData, CardsLoadInFileOrderAndRefillWhenDrawnOut)
{
  CCardDeck deck;
  const std::string cards = "[REINVENTED]\n[CARD]\n0, 0\nN_A\n1\n[CARD]\n0, 1\nN_B\n2\n[CARD]\n1, 0\nN_C\n1\n";
  ASSERT_EQ(deck.Load(Write("cards.txt", cards).c_str()), 0);
  ASSERT_EQ(deck.GetNumCards(), 3);
  EXPECT_FALSE(deck.IsClassic());
  EXPECT_EQ(deck.GetCard(1)->GetStars(), 2);
  EXPECT_EQ(deck.GetCard(1)->GetClassicValue(), 0);
  EXPECT_EQ(deck.GetCard(2)->GetCountry(), CCountryRef(1, 0));

  // Puts the cards 0, 1, 2 on the pile in file order, and draws come from the front. Below, card 0
  // is drawn, card 2 is taken by its index and card 1 is drawn, which empties the pile; the next
  // draw refills it and gives card 0 again.
  deck.Refill();
  const CCard* first = deck.Draw();
  EXPECT_EQ(deck.TakeCard(first->GetIndex()), nullptr);  // not on the pile any more
  EXPECT_EQ(deck.TakeCard(2)->GetIndex(), 2);
  EXPECT_EQ(deck.Draw()->GetIndex(), 1);
  EXPECT_EQ(deck.GetDrawPileSize(), 0);
  EXPECT_EQ(deck.Draw()->GetIndex(), 0);  // refilled with every card, in file order
  EXPECT_EQ(deck.GetDrawPileSize(), 2);
  // Added cards go to the back. The pile now reads 1, 2, 0, and the peek that follows sees card 1
  // at the front, the one card with 2 stars.
  deck.AddCards({first});
  EXPECT_EQ(deck.GetDrawPile().back(), first);
  EXPECT_EQ(deck.PeekStars(), 2);
}

// The pile is shuffled from the engine's random state with one draw a position, so machines
// that share a seed build the same pile.
TEST_F(GameData, ShufflingTheDeckDrawsOncePerPosition)
{
  std::string cards = "[REINVENTED]\n";
  for (int i = 0; i < 10; ++i) cards += "[CARD]\n0, 0\nN\n1\n";
  CCardDeck deck;
  ASSERT_EQ(deck.Load(Write("cards.txt", cards).c_str()), 0);
  // Refills before shuffling, because the result depends on the order the pile starts in as well
  // as on the seed. The draw taken right after the shuffle shows how far the shuffle moved the
  // random state.
  auto shuffled = [&](uint32_t seed, int* nextDraw) {
    deck.Refill();
    xk_Random_SetSeed(seed);
    deck.Shuffle();
    *nextDraw = xk_Random_Next();
    std::vector<int> order;
    for (const CCard* card : deck.GetDrawPile()) order.push_back(card->GetIndex());
    return order;
  };
  int next = 0;
  const std::vector<int> first = shuffled(5, &next);
  xk_Random_SetSeed(5);
  // Nine draws for ten cards, as the last position left has nothing to swap with. If the shuffle
  // drew more or fewer, the next number would differ, and machines sharing a seed would part ways
  // in whatever they roll afterwards.
  for (int i = 1; i < 10; ++i) xk_Random_Next();
  EXPECT_EQ(next, xk_Random_Next());
  std::vector<int> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  // The sorted order must be the ten indices once each, so the shuffle loses and repeats no card.
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_NE(first, sorted);
  EXPECT_EQ(shuffled(5, &next), first);
  EXPECT_NE(shuffled(6, &next), first);
}

TEST_F(GameData, MalformedCardsLeaveTheDeckAsItWas)
{
  CCardDeck deck;
  // A Classic deck of one card, while most of the bad files are Reinvented, so a load that changed
  // the deck's kind before failing would be noticed.
  ASSERT_EQ(deck.Load(Write("good.txt", "[CLASSIC]\n[CARD]\n0, 0\nN_A\n4\n").c_str()), 0);
  // The values sit just past what is accepted: 4 is a Classic kind in the good file and 5 is not,
  // and 11 is one above the ten stars allowed. The last case lacks the line that says which kind
  // of deck it is.
  const std::pair<const char*, const char*> cases[] = {
    {"[CLASSIC]\n[CARD]\n0, 0\nN_A\n5\n", "not a Classic kind"},
    {"[REINVENTED]\n[CARD]\n0, 0\nN_A\n11\n", "not 0 to 10 stars"},
    {"[REINVENTED]\n[CARD]\n0\nN_A\n1\n", "continent, country pair"},
    {"[REINVENTED]\n[CARD]\n0, 0\nN_A\n", "no value"},
    {"[CARD]\n0, 0\nN_A\n1\n", "neither"},
  };
  for (const auto& [text, reason] : cases) {
    SCOPED_TRACE(text);
    CGameDataError error;
    EXPECT_EQ(deck.Load(Write("bad.txt", text).c_str(), &error), XK::ERR_BAD_DATA);
    EXPECT_NE(error.message.find(reason), std::string::npos) << error.Describe();
    EXPECT_EQ(deck.GetNumCards(), 1);
    EXPECT_TRUE(deck.IsClassic());
  }
}

// A colour line comes before the first faction and is required. Tags may stand in any order, as
// the second faction gives its dice trails ahead of its id, and most may be left out. The ids 0, 1
// and 99 differ from the positions at the end, so a lookup by id cannot pass by using the index.
constexpr const char* kFactions =
  "10, 20, 30, 255\n"
  "[FACTION]\n<ID>\n0\n<USER_PLAYABLE>\n<AI_NAME>\nA name longer than thirty-two characters\n"
  "<COLOURS>\n255, 0, 0, 255\n0, 255, 0, 255\n0, 0, 255, 128\n1, 2, 3, 4\n<DICE_TRAILS>\n2\ntrail, x\nsparks\n"
  "[FACTION]\n<DICE_TRAILS>\n0\n<ID>\n1\n"
  "[FACTION]\n<ID>\n99\n<USER_PLAYABLE>\n";

TEST_F(GameData, FactionsReadTheirTagsAndCycleOverPlayableOnes)
{
  CFactionList list;
  ASSERT_EQ(list.Load(Write("factions.txt", kFactions).c_str()), 0);
  ASSERT_EQ(list.GetNumFactions(), 3);
  const CFaction* a = list.GetAt(0);
  const CFaction* b = list.GetAt(1);
  const CFaction* c = list.GetAt(2);
  EXPECT_EQ(a->GetName().size(), CFaction::kMaxName);
  EXPECT_EQ(a->GetNumDiceTrails(), 2);
  EXPECT_EQ(a->GetDiceTrail(0), "trail");
  // The third colour is 0, 0, 255, 128 in the file. Packed, alpha is the top byte and blue the
  // lowest: 128 is 0x80 and 255 is 0xFF, giving 0x800000FF.
  EXPECT_EQ(a->GetThirdColourPacked(), 0x800000FFu);
  EXPECT_FLOAT_EQ(a->GetThirdColour().blue, 1.0f);
  EXPECT_FALSE(b->IsUserPlayable());
  EXPECT_EQ(b->GetId(), 1);
  EXPECT_EQ(b->GetNumDiceTrails(), 0);
  EXPECT_EQ(list.FindById(99), c);

  // The second faction has no <USER_PLAYABLE> tag, so a playable-only step passes over it, and the
  // step after the last faction wraps to the first.
  EXPECT_EQ(list.GetNext(a, true), c);
  EXPECT_EQ(list.GetNext(c, true), a);
  EXPECT_EQ(list.GetNext(a, false), b);
  EXPECT_EQ(list.GetPrevious(a, true), c);
  EXPECT_EQ(list.GetPrevious(nullptr, false), c);  // outside the list counts as after the last
  // Stepping forward from outside the list gives nothing, unlike stepping back, so a caller cannot
  // start a forward cycle from null.
  EXPECT_EQ(list.GetNext(nullptr, false), nullptr);

  CGameDataError error;
  EXPECT_EQ(list.Load(Write("bad.txt", "0, 0, 0, 255\n[FACTION]\n<ID>\n0\n<COLOURS>\n300, 0, 0, 255\n").c_str(), &error),
            XK::ERR_BAD_DATA);
  EXPECT_NE(error.message.find("<COLOURS>"), std::string::npos) << error.Describe();
  EXPECT_EQ(list.Load(Write("bad.txt", "[FACTION]\n<ID>\n0\n").c_str(), &error), XK::ERR_BAD_DATA);
  EXPECT_EQ(list.Load(Write("bad.txt", "0, 0, 0, 255\n[FACTION]\n<ID>\nseven\n").c_str(), &error), XK::ERR_BAD_DATA);
  // None of the three refused files replaced the list loaded at the start.
  EXPECT_EQ(list.GetNumFactions(), 3);
}

// Each section is a kind tag, an id and a parameter. The lower-case tag shows that case does not
// matter. Minor and major objectives are looked up in separate pools, so id 21 is not found among
// the minor ones.
constexpr const char* kObjectives =
  "[MINOR_OBJECTIVE]\n<control_cities>\n1\n4\n"
  "[MINOR_OBJECTIVE]\n<CAPTURE_COUNTRIES>\n2\n10\n"
  "[MAJOR_OBJECTIVE]\n<CONTROL_DAM>\n21\n0\n";

TEST_F(GameData, ObjectivesAndAMapsPicksForAGameLength)
{
  CObjectiveList list;
  ASSERT_EQ(list.LoadAllObjectives(Write("all.txt", kObjectives).c_str()), 0);
  ASSERT_EQ(list.GetMinorPool().size(), 2u);
  EXPECT_EQ(list.FindMinorById(1)->kind, OBJECTIVE_CAPTURE_CITIES);
  EXPECT_EQ(list.FindMajorById(21)->kind, OBJECTIVE_CONTROL_DAM);
  EXPECT_EQ(list.FindMajorById(1), nullptr);
  EXPECT_EQ(list.FindMinorById(2)->GetTextKey(), "OBJECTIVE_2");

  // Each game length has its own section, and length 2 reads [EPIC]. Under a heading, the first
  // number is how many objectives a game uses and the second how many entries follow: EPIC gives 3
  // and 2, so the count is 3 while there are two picks. An entry is an id and a range of player
  // counts.
  const std::string set =
    "[QUICK]\n[MINOR_OBJECTIVES]\n1\n1\n<MINOR_OBJECTIVE>\n1\n2, 6\n[MAJOR_OBJECTIVES]\n0\n"
    "[EPIC]\n[MINOR_OBJECTIVES]\n3\n2\n<MINOR_OBJECTIVE>\n2\n3, 4\n<MINOR_OBJECTIVE>\n1\n2, 5\n"
    "[MAJOR_OBJECTIVES]\n1\n1\n<MAJOR_OBJECTIVE>\n21\n2, 6\n";
  ASSERT_EQ(list.LoadObjectiveSet(Write("set.txt", set).c_str(), 2), 0);
  EXPECT_EQ(list.GetMinorCount(), 3);
  ASSERT_EQ(list.GetMinorPicks().size(), 2u);
  EXPECT_EQ(list.GetMinorPicks()[0]->id, 2);
  EXPECT_EQ(list.GetMinorPicks()[0]->minPlayers, 3);
  EXPECT_EQ(list.GetMajorPicks().size(), 1u);

  // A bad entry is skipped and named; the entries around it load.
  const std::pair<std::string, const char*> badEntries[] = {
    {"[EPIC]\n[MINOR_OBJECTIVES]\n1\n2\n<MINOR_OBJECTIVE>\n21\n2, 6\n<MINOR_OBJECTIVE>\n1\n2, 6\n", "not in the objectives file"},
    {"[EPIC]\n[MINOR_OBJECTIVES]\n1\n2\n<MINOR_OBJECTIVE>\n1\n2, 6\n", "fewer entries"},
    {"[EPIC]\n[MINOR_OBJECTIVES]\n1\n2\n<MINOR_OBJECTIVE>\n2\n6, 2\n<MINOR_OBJECTIVE>\n1\n2, 6\n", "no player count"},
    {"[EPIC]\n[MINOR_OBJECTIVES]\n1\n2\n<MINOR_OBJECTIVE>\nseven\n2, 6\n<MINOR_OBJECTIVE>\n1\n2, 6\n", "needs an id"},
  };
  for (const auto& [text, reason] : badEntries) {
    SCOPED_TRACE(reason);
    ASSERT_EQ(list.LoadObjectiveSet(Write("bad.txt", text).c_str(), 2), 0);
    ASSERT_EQ(list.GetMinorPicks().size(), 1u);
    EXPECT_EQ(list.GetMinorPicks()[0]->id, 1);
    // The entry's player range is written onto the objective in the pool: the good set gave id 1 a
    // maximum of 5, and this load makes it 6. The pool is therefore not constant between loads of
    // a set.
    EXPECT_EQ(list.FindMinorById(1)->maxPlayers, 6);
    // One entry on each pass, so the list of skipped entries starts afresh with a load and does
    // not pile up.
    ASSERT_EQ(list.GetSkippedEntries().size(), 1u);
    EXPECT_NE(list.GetSkippedEntries()[0].message.find(reason), std::string::npos) << list.GetSkippedEntries()[0].Describe();
  }
  // A set that gives a game no objective at all is refused and changes nothing.
  ASSERT_EQ(list.LoadObjectiveSet(Write("set.txt", set).c_str(), 2), 0);
  const std::pair<std::string, const char*> badSets[] = {
    {"[EPIC]\n[MINOR_OBJECTIVES]\n1\n1\n<MINOR_OBJECTIVE>\n21\n2, 6\n", "picks no objective"},
    {"[QUICK]\n", "no section EPIC"},
  };
  for (const auto& [text, reason] : badSets) {
    SCOPED_TRACE(reason);
    CGameDataError error;
    EXPECT_EQ(list.LoadObjectiveSet(Write("bad.txt", text).c_str(), 2, &error), XK::ERR_BAD_DATA);
    EXPECT_NE(error.message.find(reason), std::string::npos) << error.Describe();
    EXPECT_EQ(list.GetMinorPicks().size(), 2u);
    EXPECT_EQ(list.FindMinorById(1)->minPlayers, 2);
  }

  // The objectives file likewise: bad sections are skipped, the others kept.
  const std::string unknownKind = "[MINOR_OBJECTIVE]\n<CONQUER_ALL>\n3\n1\n";
  const std::string noParameter = "[MAJOR_OBJECTIVE]\n<CONTROL_CRYPTS>\n4\n";
  // The good objectives appear twice, so the second copy's ids are refused as used and the pools
  // stay at two and one. The section without a parameter sits between the copies, which shows that
  // it does not swallow the next heading.
  ASSERT_EQ(list.LoadAllObjectives(Write("mixed.txt", unknownKind + kObjectives + noParameter + kObjectives).c_str()), 0);
  EXPECT_EQ(list.GetMinorPool().size(), 2u);
  EXPECT_EQ(list.GetMajorPool().size(), 1u);
  std::string reasons;
  for (const CGameDataError& skipped : list.GetSkippedEntries()) reasons += skipped.message + "\n";
  for (const char* reason : {"unknown kind <CONQUER_ALL>", "needs a kind tag, an id and a parameter", "used twice"})
    EXPECT_NE(reasons.find(reason), std::string::npos) << reasons;

  CGameDataError error;
  EXPECT_EQ(list.LoadAllObjectives(Write("bad.txt", unknownKind).c_str(), &error), XK::ERR_BAD_DATA);
  EXPECT_NE(error.message.find("no objective"), std::string::npos);
  EXPECT_EQ(list.LoadAllObjectives((m_dir.Path() / "none.txt").c_str(), &error), XK::ERR_FILE_NOT_FOUND);
  EXPECT_EQ(list.GetMinorPool().size(), 2u);
}

TEST_F(GameData, AGameWhoseObjectivesCannotLoadRefusesToStart)
{
  CGameLoadSettings settings;
  settings.mapFile = Write("map.txt", kMap);
  settings.continentFile = Write("continents.txt", kContinents);
  settings.cardFile = Write("cards.txt", "[REINVENTED]\n[CARD]\n0, 0\nN_A\n1\n");
  // The games below have length 1, which reads [NORMAL].
  settings.objectiveSetFile = Write("set.txt", "[NORMAL]\n[MINOR_OBJECTIVES]\n1\n1\n<MINOR_OBJECTIVE>\n1\n2, 6\n");
  struct Case {
    const char* name;
    int gameType;
    std::string file;  // the objectives file; none when empty
    int code;
    bool loaded;  // the game holds the file's objectives
  };
  const Case cases[] = {
    {"objectives load", GAMETYPE_COMMAND_ROOM, kObjectives, 0, true},
    {"a bad entry is skipped", GAMETYPE_COMMAND_ROOM, std::string("[MINOR_OBJECTIVE]\n<CONQUER_ALL>\n3\n1\n") + kObjectives, 0, true},
    {"no usable objective", GAMETYPE_COMMAND_ROOM, "[MINOR_OBJECTIVE]\n<CONQUER_ALL>\n3\n1\n", XK::ERR_BAD_DATA, false},
    {"no objectives file", GAMETYPE_WORLD_CONQUEST, "", XK::ERR_FILE_NOT_FOUND, false},
    {"Classic reads no objectives", GAMETYPE_CLASSIC, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session and game for each case, with the session declared first so that it outlives
    // the game holding its address.
    CGameSession session;
    session.gameType = c.gameType;
    session.gameLength = 1;
    CGameRevised game({}, &session);
    // An empty file text points the game at a file that was not written. The Classic case gets
    // such a path too and still loads, which shows that it does not need the file.
    settings.objectivesFile = c.file.empty() ? (m_dir.Path() / "none.txt").string() : Write("all.txt", c.file);
    CGameDataError error;
    EXPECT_EQ(game.Load(settings, &error), c.code);
    if (c.code != 0) {
      EXPECT_NE(error.file.find(c.file.empty() ? "none.txt" : "all.txt"), std::string::npos) << error.Describe();
    }
    EXPECT_EQ(game.GetObjectiveList().FindMinorById(1) != nullptr && game.GetObjectiveList().FindMajorById(21) != nullptr, c.loaded);
  }
}

// The maps are shared by the game types: a Classic game plays one without its features (no
// cities in the reinforcements, no volcano turn, no crypts or temples), the others keep them.
TEST_F(GameData, AClassicGameLoadsTheMapWithoutItsFeatures)
{
  CGameLoadSettings settings;
  settings.mapFile = Write("map.txt", kMap);
  settings.continentFile = Write("continents.txt", kContinents);
  settings.cardFile = Write("cards.txt", "[REINVENTED]\n[CARD]\n0, 0\nN_A\n1\n");
  settings.objectivesFile = Write("all.txt", kObjectives);
  settings.objectiveSetFile = Write("set.txt", "[NORMAL]\n[MINOR_OBJECTIVES]\n1\n1\n<MINOR_OBJECTIVE>\n1\n2, 6\n");
  for (const int gameType : {GAMETYPE_CLASSIC, GAMETYPE_WORLD_CONQUEST}) {
    SCOPED_TRACE(gameType);
    CGameSession session;
    session.gameType = gameType;
    session.gameLength = 1;
    CGameRevised game({}, &session);
    CGameDataError error;
    ASSERT_EQ(game.Load(settings, &error), 0) << error.Describe();
    const CBoard& board = game.GetBoard();
    // Both game types read the same files, so any difference comes from the game type. The volcano
    // follows from the map's lava tag, so a Classic game must lose both together.
    const bool features = gameType != GAMETYPE_CLASSIC;
    EXPECT_EQ(board.GetCountry(0, 0).IsCity(), features);
    EXPECT_EQ(board.GetCountry(0, 0).IsLavaPlain(), features);
    EXPECT_EQ(board.GetCountry(0, 1).HasCrypt(), features);
    EXPECT_EQ(board.HasVolcano(), features);
    // Countries, links and continents are the map's in every game type.
    EXPECT_EQ(board.GetCountry(0, 0).GetLinks(), (std::vector<CCountryRef>{{0, 1}, {1, 0}}));
    EXPECT_EQ(board.GetContinent(0).GetBonus(), 5);
  }
}

TEST_F(GameData, WeightsFileReadsEveryWeightOrNothing)
{
  CWeightsFile weights;
  // A weights file is a set id, the number of weights and then that many numbers. The refused
  // texts below have too few weights, a weight that is not a number, a negative count and an id
  // that is not a number.
  ASSERT_EQ(LoadWeightsFile(Write("w.txt", "7\n3\n0.5\n-1\n2.25 // bias\n").c_str(), &weights), 0);
  EXPECT_EQ(weights.setId, 7);
  EXPECT_EQ(weights.weights, (std::vector<float>{0.5f, -1.0f, 2.25f}));
  for (const char* text : {"7\n3\n0.5\n-1\n", "7\n2\n0.5\nheavy\n", "7\n-2\n", "seven\n0\n"}) {
    SCOPED_TRACE(text);
    CGameDataError error;
    EXPECT_EQ(LoadWeightsFile(Write("bad.txt", text).c_str(), &weights, &error), XK::ERR_BAD_DATA);
    EXPECT_EQ(weights.weights.size(), 3u);
  }
}

TEST_F(GameData, MapListFillsEntriesFromMapSectionsOnly)
{
  // The fields are read by position. The text after the comma on the map file's line is dropped,
  // and the single backslashes in these paths stay as they are.
  const std::string entry =
    "[MAP]\n2, 6\n-1\n0\nTRUE\n0\n40, 40, 35, 30, 25, 20\nMAP_WORLD\nBoard\\World.txt, notes\nBoard\\W_c.txt\nBoard\\W_o.txt\n";
  CMapList list;
  ASSERT_EQ(list.Load(Write("maps.txt", "[OTHER]\n1\n" + entry).c_str()), 0);
  ASSERT_EQ(list.GetNumMaps(), 1);  // the other section is not a map
  const CMapEntry* first = list.GetMapEntry(0);  // index 0 resolves to the first map
  EXPECT_EQ(first->startingTroops[3], 30);
  EXPECT_TRUE(first->randomCities);
  EXPECT_FALSE(first->classic);
  EXPECT_EQ(first->mapFile, "Board\\World.txt");
  EXPECT_EQ(first->objectiveSetFile, "Board\\W_o.txt");
  EXPECT_EQ(list.GetMapEntry(2), first);  // out of range resolves to the first map too

  CGameDataError error;
  // Two starting troop numbers stand where the good entry has six, and the short list is refused
  // rather than padded.
  EXPECT_EQ(list.Load(Write("bad.txt", "[MAP]\n2, 6\n-1\n0\n1\n1\n40, 40\nMAP_WORLD\n").c_str(), &error), XK::ERR_BAD_DATA);
  EXPECT_NE(error.message.find("starting troops"), std::string::npos);
  EXPECT_EQ(list.GetNumMaps(), 1);
}

} // namespace
