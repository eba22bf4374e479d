// The rules on small boards: reinforcements, star and Classic set values, the map-feature rules
// and the fifteen objective kinds, each met and not met.

#include <gtest/gtest.h>

#include <limits>

#include <functional>
#include <string>

#include "game/rules/card_deck.h"
#include "game/rules/decision.h"
#include "game/rules/objective.h"
#include "game/rules/tests/test_game.h"
#include "testsupport/temp_dir.h"

namespace {

using TestBoard::Country;
using Features = std::vector<EMapFeature>;

// Countries in a row on continent `continent`, the last linked to `next` when it is valid.
std::vector<Country> Row(int continent, int count, CCountryRef next = {})
{
  // Each country links to its neighbours on both sides, so links inside the row run both ways. The
  // link to `next` is added on this side only. With a valid `next`, `count` must be at least 1, or
  // the last index would fall outside the vector.
  std::vector<Country> row(count);
  for (int i = 0; i < count; ++i) {
    if (i > 0) row[i].links.push_back({continent, i - 1});
    if (i < count - 1) row[i].links.push_back({continent, i + 1});
  }
  if (next.IsValid()) row[count - 1].links.push_back(next);
  return row;
}

// Continent 0: five countries in a row; continent 1: ten, its first linked to the last of 0.
TestGame::CFixture MakeTwoContinents(int gameType = GAMETYPE_WORLD_CONQUEST)
{
  // Country 4 of the first row gets the link to {1, 0}. The second row passes no `next`, and a
  // default reference is not valid, so it ends without one.
  return TestGame::CFixture(2, {Row(0, 5, {1, 0}), Row(1, 10)}, gameType);
}

// Every country to the player, with 2 troops.
void GiveAllTo(TestGame::CFixture& f, int player)
{
  // Tests call this first and then hand single countries to player 0, so whatever a row doesn't
  // list belongs to an opponent instead of to nobody.
  for (int c = 0; c < f.Board().GetNumContinents(); ++c)
    for (const CCountry& country : f.Board().GetContinent(c).GetCountries()) f.Own(country.GetRef(), player, 2);
}

// Lets a unique_ptr own a decision: when the pointer goes out of scope it calls Release instead of
// delete, also when a failed assertion leaves the test early.
struct Released {
  void operator()(CGame_Decision* d) const { d->Release(); }
};
using DecisionPtr = std::unique_ptr<CGame_Decision, Released>;

} // namespace

// Cities are added to the countries before the division by three, and a result under 3 is raised
// to 3. Eleven countries and one city give 12 / 3 = 4; five countries give 1, raised to 3. In the
// nine-country row, one troop for each city would already make 3 + 2 + 5 = 10, more than the 9
// expected. The reward adds 2, from 9 to 11.
TEST(Rules, ReinforcementsCountCountriesCitiesCapitalsContinentsAndReward)
{
  // Inside this test the name Row means this struct and hides the helper function Row, so the
  // board has to come from MakeTwoContinents.
  struct Row {
    const char* name;
    std::vector<CCountryRef> owned;
    std::vector<CCountryRef> cities;
    std::vector<CCountryRef> capitals;
    bool reward;
    int expected;
  };
  // All ten countries of continent 1; with {0, 0} added they make the eleven that two of the rows
  // start from.
  std::vector<CCountryRef> tenOfTheSecond;
  for (int i = 0; i < 10; ++i) tenOfTheSecond.push_back({1, i});
  std::vector<CCountryRef> eleven = tenOfTheSecond;
  eleven.push_back({0, 0});
  // These take in the whole of continent 0, which earns its bonus, and only four of the ten
  // countries of continent 1.
  const std::vector<CCountryRef> nine = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0}, {1, 1}, {1, 2}, {1, 3}};
  const Row rows[] = {
    {"eleven countries and a city", eleven, {{1, 3}}, {}, false, 4},
    {"five countries: the minimum", {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}, {}, {}, false, 3},
    {"nine countries, two cities, a capital and a continent of 5", nine, {{0, 1}, {1, 2}}, {{0, 3}}, false, 9},
    {"the same with the reinforcement reward", nine, {{0, 1}, {1, 2}}, {{0, 3}}, true, 11},
    {"a city in another's country counts nothing", eleven, {{0, 1}}, {}, false, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh board for each row keeps cities, capitals and rewards of one row out of the next.
    TestGame::CFixture f = MakeTwoContinents();
    GiveAllTo(f, 1);
    f.Board().GetContinent(0).SetBonus(5);
    // The rows with eleven countries own this whole continent. A bonus of 0 keeps it out of their
    // totals, so only the countries and the city decide the result.
    f.Board().GetContinent(1).SetBonus(0);
    for (const CCountryRef& ref : row.owned) f.Own(ref, 0, 3);
    for (const CCountryRef& ref : row.cities) f.Board().GetCountryByRef(ref).SetCity(true);
    for (const CCountryRef& ref : row.capitals) f.Board().GetCountryByRef(ref).PlaceCapital(0);
    // Granted last and only where the row asks for it; the two nine-country rows are otherwise the
    // same, so their difference is the reward alone.
    if (row.reward) f.Player(0).GrantReward(7);
    EXPECT_EQ(f.Rules().GetReinforcements(f.Player(0), f.Board()), row.expected);
  }
}

TEST(Rules, StarTradesFollowTheTable)
{
  TestGame::CFixture f = MakeTwoContinents();
  // Pairs of stars offered and troops expected. Counts just outside the table (1 and 11), zero and
  // a negative count must all give -1 and must not index past the table.
  const std::pair<int, int> stars[] = {{1, -1}, {2, 2}, {3, 4}, {6, 13}, {10, 30}, {11, -1}, {0, -1}, {-4, -1}};
  for (const auto& [count, troops] : stars) {
    DecisionPtr trade(CGame_Decision::Create(DECISION_TRADE_STARS, &f.Player(0), &f.Board()));
    trade->SetValue(count);
    EXPECT_EQ(f.Rules().GetStarValue(*trade), troops) << count << " stars";
    // Validation has to agree with the value: a trade worth less than one troop is refused as
    // worthless, so the -1 never reaches a player as reinforcements.
    EXPECT_EQ(f.Game().ValidateDecision(trade.get()), troops < 1 ? RESULT_CARDS_WORTHLESS : RESULT_OK) << count << " stars";
  }
}

namespace {
// Gives a test a real deck loaded from a text file and a hand whose cards are known. Each test
// calls Deal once its board exists, because the cards name countries on it.
class RulesWithCards : public ::testing::Test {
protected:
  // Cards 0..n-1 as the text gives them (country, value), all dealt to player 0.
  void Deal(TestGame::CFixture& f, bool classic, const std::vector<std::pair<CCountryRef, int>>& cards)
  {
    // The first line picks the kind of deck. A card then takes four lines: a tag, its country, a
    // fixed N and its value, so country {0, 1} with value 2 becomes "[CARD]", "0, 1", "N", "2".
    std::string text = classic ? "[CLASSIC]\n" : "[REINVENTED]\n";
    for (const auto& [ref, value] : cards)
      text += "[CARD]\n" + std::to_string(ref.continent) + ", " + std::to_string(ref.country) + "\nN\n" + std::to_string(value) + "\n";
    // A failed ASSERT returns from Deal only, not from the calling test, which then goes on with
    // an empty hand.
    ASSERT_EQ(f.Game().GetDeck().Load(m_dir.Write("cards.txt", text).string().c_str()), 0);
    f.Game().GetDeck().Refill();
    // Dealing in the order of the text lets the tests name a card by its place in the list they
    // passed.
    for (size_t i = 0; i < cards.size(); ++i) f.Player(0).AddCard(f.Game().GetDeck().TakeCard(static_cast<int>(i)));
  }

  // A member and not a local of Deal, so the directory object lives as long as the test; gtest
  // builds a new fixture for each test.
  XK::Test::TempDir m_dir;
};
} // namespace

TEST_F(RulesWithCards, ThreeTwoStarCardsTradeForThirteen)
{
  TestGame::CFixture f = MakeTwoContinents();
  // The hand holds 2 + 2 + 2 + 1 = 7 stars. Six can be made exactly, but only from the three
  // two-star cards, so the one-star card must stay in the hand.
  Deal(f, false, {{{0, 0}, 2}, {{0, 1}, 2}, {{0, 2}, 2}, {{0, 3}, 1}});
  auto* trade = static_cast<CGame_DecisionTradeCards*>(CGame_Decision::Create(DECISION_TRADE_CARDS, &f.Player(0), &f.Board()));
  trade->SelectCardsForStars(6);
  // Takes over the release of the decision, while `trade` stays as the typed pointer that gives
  // access to its cards.
  DecisionPtr owned(trade);
  EXPECT_EQ(trade->GetCards().size(), 3u);
  EXPECT_EQ(f.Rules().GetCardStarsValue(*trade), 13);
  f.Player(0).SetTurnState(TURNSTATE_TRADE);
  // Hand-outs are compared with the figures before the trade, so the test doesn't depend on what
  // the player or the pile started with.
  const int before = f.Player(0).GetReinforcements();
  const int pile = f.Game().GetDeck().GetDrawPileSize();
  f.Rules().ApplyTradeCards(*trade, f.Game().GetDeck());
  EXPECT_EQ(f.Player(0).GetReinforcements(), before + 13);
  EXPECT_EQ(f.Player(0).GetHandSize(), 1);
  // Traded cards go back to the draw pile: three leave the hand and the pile grows by three.
  EXPECT_EQ(f.Game().GetDeck().GetDrawPileSize(), pile + 3);
}

TEST_F(RulesWithCards, ClassicSetsValidateAndPayTheSetValuePlusTwoAnOwnedCountry)
{
  // Set values for the number of sets traded before: 4, 6, 8, 10, 12, then 5 more each.
  TestGame::CFixture f = MakeTwoContinents(GAMETYPE_CLASSIC);
  GiveAllTo(f, 1);
  // From the sixth set on, the value is 5 * n - 10 for n sets traded before: n = 5 gives 15, n = 6
  // gives 20 and n = 7 gives 25.
  const int values[] = {4, 6, 8, 10, 12, 15, 20, 25};
  for (int n = 0; n < 8; ++n) {
    f.Game().SetClassicSetsTraded(n);
    EXPECT_EQ(f.Game().GetCardSetValue(0), values[n]) << n << " sets before";
  }
  // The loop above left the count at 7; back at 0, the trade below is a first set with a base
  // value of 4.
  f.Game().SetClassicSetsTraded(0);

  f.Own({0, 0}, 0, 3);
  f.Own({0, 1}, 0, 3);
  // Cards 0 to 6 have the values 1, 1, 1, 2, 3, 4 and 2. Only the countries of cards 0 and 1
  // belong to player 0.
  Deal(f, true, {{{0, 0}, 1}, {{0, 1}, 1}, {{1, 0}, 1}, {{1, 1}, 2}, {{1, 2}, 3}, {{1, 3}, 4}, {{1, 4}, 2}});
  struct SetRow {
    int a, b, c;
    bool legal;
  };
  // Three alike (1, 1, 1) and one of each (1, 2, 3) are legal, and a card of value 4 completes a
  // pair (2, 2, 4). Refused are the same card named twice, a pair with a different third card (1,
  // 1, 2) and a set where -1 leaves a place empty.
  const SetRow sets[] = {{0, 1, 2, true}, {2, 3, 4, true}, {3, 6, 5, true}, {3, 6, 6, false}, {0, 1, 3, false}, {0, 1, -1, false}};
  for (const SetRow& set : sets) {
    auto* trade = static_cast<CGame_DecisionTradeCardsClassic*>(CGame_Decision::Create(DECISION_TRADE_CARDS_CLASSIC, &f.Player(0), &f.Board()));
    DecisionPtr owned(trade);
    trade->SelectCards(set.a, set.b, set.c);
    EXPECT_EQ(f.Game().ValidateDecision(trade), set.legal ? RESULT_OK : RESULT_CARDS_WORTHLESS) << set.a << ' ' << set.b << ' ' << set.c;
  }

  // Two of the three cards show the player's countries: 4 + 2 + 2, of which 2 land on each.
  auto* trade = static_cast<CGame_DecisionTradeCardsClassic*>(CGame_Decision::Create(DECISION_TRADE_CARDS_CLASSIC, &f.Player(0), &f.Board()));
  DecisionPtr owned(trade);
  // Card 2 shows {1, 0}, which player 1 owns, so it completes the set but earns no extra troops.
  trade->SelectCards(0, 1, 2);
  EXPECT_EQ(f.Rules().GetCardSetValue(*trade), 8);
  f.Player(0).SetTurnState(TURNSTATE_TRADE_CLASSIC);
  const int before = f.Player(0).GetReinforcements();
  f.Rules().ApplyTradeCardsClassic(*trade, f.Game().GetDeck());
  EXPECT_EQ(f.Board().GetTroopsAtRef({0, 0}), 5);
  EXPECT_EQ(f.Board().GetTroopsAtRef({0, 1}), 5);
  // The troops placed on the two countries are not paid a second time: 8 - 2 - 2 leaves 4 to place
  // freely.
  EXPECT_EQ(f.Player(0).GetReinforcements(), before + 4);
  EXPECT_EQ(f.Game().GetClassicSetsTraded(), 1);
  // Applying the trade also counts the set, which moves the next one from 4 to 6.
  EXPECT_EQ(f.Game().GetCardSetValue(0), 6);
}

// A count of sets traded from outside (a saved game) is held within what a set can be worth:
// the value never passes what a country can hold, never overflows, and trading on at the top
// keeps it there.
TEST_F(RulesWithCards, HostileCountsOfSetsTradedNeverOverflowTheSetValue)
{
  // Covers a count below zero, the highest count kept, one far above it and the largest int.
  // Negative counts become 0 and are worth a first set; the others are held at
  // kMaxClassicSetsTraded.
  TestGame::CFixture f = MakeTwoContinents(GAMETYPE_CLASSIC);
  struct Case {
    int sets;
    int kept;
    int value;
  } const cases[] = {
      {-5, 0, 4},
      {CGame::kMaxClassicSetsTraded, CGame::kMaxClassicSetsTraded, CCountry::kMaxTroops},
      {1000000, CGame::kMaxClassicSetsTraded, CCountry::kMaxTroops},
      {std::numeric_limits<int>::max(), CGame::kMaxClassicSetsTraded, CCountry::kMaxTroops},
  };
  for (const Case& c : cases) {
    f.Game().SetClassicSetsTraded(c.sets);
    EXPECT_EQ(f.Game().GetClassicSetsTraded(), c.kept) << c.sets;
    EXPECT_EQ(f.Game().GetCardSetValue(0), c.value) << c.sets;
    // Here the argument is the extreme one. Added to a kept count above 0 it would overflow an
    // int, so the limit has to apply before any such sum is formed.
    EXPECT_EQ(f.Game().GetCardSetValue(std::numeric_limits<int>::max()), CCountry::kMaxTroops) << c.sets;
  }
  // The last case left the count at its maximum, so one more set must not move it.
  f.Game().CountClassicSetTraded();
  EXPECT_EQ(f.Game().GetClassicSetsTraded(), CGame::kMaxClassicSetsTraded);
  // Ties the two constants together: the growth rule at the highest count must still fit in one
  // country. Raising one constant without the other can break this.
  EXPECT_LE(5 * CGame::kMaxClassicSetsTraded - 10, CCountry::kMaxTroops);
}

// Countries 0 to 2 are lava plains and 3 is not. Country 2 is given no troops, which shows that an
// eruption only cuts troops down to one and never raises an empty plain to one.
TEST(FeatureRules, AnEruptionLeavesOneTroopInEveryLavaPlain)
{
  TestGame::CFixture f(2, {{Country{{{0, 1}}, Features{EMapFeature::LavaPlain}}, Country{{{0, 0}, {0, 2}}, Features{EMapFeature::LavaPlain}},
                            Country{{{0, 1}, {0, 3}}, Features{EMapFeature::LavaPlain}}, Country{{{0, 2}}}}});
  f.Own({0, 0}, 0, 7);
  f.Own({0, 1}, 1, 1);
  f.Own({0, 3}, 1, 6);
  DecisionPtr quiet(CGame_Decision::Create(DECISION_ERUPT_VOLCANO, &f.Player(0), &f.Board()));
  // Without its flag the decision changes nothing, so the 7 troops stay; the flag set below is
  // what makes the volcano erupt.
  f.Rules().ApplyEruptVolcano(*quiet, f.Board());
  EXPECT_EQ(f.Board().GetTroopsAtRef({0, 0}), 7);
  DecisionPtr erupt(CGame_Decision::Create(DECISION_ERUPT_VOLCANO, &f.Player(0), &f.Board()));
  erupt->SetFlag(true);
  f.Rules().ApplyEruptVolcano(*erupt, f.Board());
  EXPECT_EQ(f.Board().GetTroopsAtRef({0, 0}), 1);
  EXPECT_EQ(f.Board().GetTroopsAtRef({0, 1}), 1);
  EXPECT_EQ(f.Board().GetTroopsAtRef({0, 2}), 0);
  EXPECT_EQ(f.Board().GetTroopsAtRef({0, 3}), 6);
  // Losing troops doesn't cost the country: the owner stays the same.
  EXPECT_EQ(f.Board().GetOwnerAtRef({0, 0}), 0);
}

TEST(FeatureRules, ACaptureTakesTheTroopsDestroysTheAirfieldAndMayEliminate)
{
  // With three players, one can be eliminated while another opponent remains. Player 1 owns only
  // {0, 0}, so its capture decides whether player 1 is still alive.
  TestGame::CFixture f(3, {{Country{{{0, 1}}, Features{EMapFeature::WaterTemple}}, Country{{{0, 0}, {0, 2}}}, Country{{{0, 1}}}}});
  f.Own({0, 0}, 1, 12);
  f.Board().GetCountry(0, 0).SetAirfield();
  f.Own({0, 1}, 0, 3);
  f.Own({0, 2}, 2, 4);
  f.Game().SetCurrentPlayer(&f.Player(0));
  f.Player(0).SetTurnState(TURNSTATE_SELECT_CAPTURE_TERRITORY);
  DecisionPtr capture(CGame_Decision::Create(DECISION_CAPTURE_TERRITORY, &f.Player(0), &f.Board()));
  static_cast<CGame_DecisionCaptureTerritory&>(*capture).SetCountry({0, 0});
  f.Rules().ApplyCaptureTerritory(*capture, f.Board());
  EXPECT_EQ(f.Board().GetOwnerAtRef({0, 0}), 0);
  // The 12 troops change sides with the country; none of player 0's own 3 troops replace them.
  EXPECT_EQ(f.Board().GetTroopsAtRef({0, 0}), 12);
  EXPECT_FALSE(f.Board().GetCountry(0, 0).HasAirfield());
  EXPECT_FALSE(f.Player(1).IsAlive());  // that was its last country
  EXPECT_TRUE(f.Player(2).IsAlive());
}

TEST(FeatureRules, ThreeBarracksGiveABonusDieInTargetZones)
{
  // Countries 0..3 carry barracks; 4 is a target zone, 5 is not.
  const Features barracks{EMapFeature::Barracks};
  // Each player starts with two barracks, one short of the bonus. Ownership of the barracks is
  // what counts, so they need no links to the target zone.
  TestGame::CFixture f(2, {{Country{{}, barracks}, Country{{}, barracks}, Country{{}, barracks}, Country{{}, barracks},
                            Country{{}, Features{EMapFeature::TargetZone}}, Country{}}});
  f.Own({0, 0}, 0, 2);
  f.Own({0, 1}, 0, 2);
  f.Own({0, 2}, 1, 2);
  f.Own({0, 3}, 1, 2);
  f.Own({0, 4}, 1, 2);
  f.Own({0, 5}, 1, 2);
  // Filled in by the calls below; it tells a die earned through a target zone from one that comes
  // from the reward.
  bool zone = false;
  EXPECT_FALSE(f.Player(0).HasAttackBonusDie({0, 4}, &zone));
  EXPECT_FALSE(f.Player(1).HasDefenceBonusDie({0, 4}, &zone));
  // Moving one country changes both counts, from two each to three against one.
  f.Own({0, 2}, 0, 2);  // player 0 now owns three barracks
  EXPECT_TRUE(f.Player(0).HasAttackBonusDie({0, 4}, &zone));
  EXPECT_TRUE(zone);
  EXPECT_FALSE(f.Player(0).HasAttackBonusDie({0, 5}, &zone));
  EXPECT_FALSE(f.Player(1).HasDefenceBonusDie({0, 4}, &zone));  // the defender has one barracks
  f.Player(1).GrantReward(6);
  // The reward gives the defender its die with a single barracks and outside a target zone, which
  // is why the flag then reads false.
  EXPECT_TRUE(f.Player(1).HasDefenceBonusDie({0, 5}, &zone));
  EXPECT_FALSE(zone);
}

TEST(FeatureRules, MinesYieldTheirTroopsLessOneAndDepositsStopAt255)
{
  // Two ore mines and one mineral mine, so a harvest that mixed up the two kinds would return a
  // wrong sum.
  TestGame::CFixture f(2, {{Country{{}, Features{EMapFeature::OreMine}}, Country{{}, Features{EMapFeature::OreMine}},
                            Country{{}, Features{EMapFeature::MineralMine}}}});
  f.Own({0, 0}, 0, 4);
  f.Own({0, 1}, 0, 1);
  f.Own({0, 2}, 0, 6);
  f.Game().SetCurrentPlayer(&f.Player(0));
  f.Player(0).SetTurnState(TURNSTATE_START_TURN);
  f.Player(0).SetOreDeposits(250);
  // Each mine yields its troops less one, and a mine with a single troop yields nothing: (4 - 1) +
  // (1 - 1) = 3.
  EXPECT_EQ(f.Board().HarvestOreMines(0), 3);
  f.Player(0).SetOreDeposits(f.Player(0).GetOreDeposits() + 3);
  f.Player(0).SetOreDeposits(f.Player(0).GetOreDeposits() + 5);
  // 250 + 3 + 5 would be 258; the setter holds the total at 255, where a plain byte would wrap
  // round to 2.
  EXPECT_EQ(f.Player(0).GetOreDeposits(), 255);
  EXPECT_EQ(f.Board().HarvestMineralMines(0), 5);
  // Player 1 owns no mine and gets 0.
  EXPECT_EQ(f.Board().HarvestMineralMines(1), 0);
}

// Each objective kind on one board: a row sets the board up so that player 0 meets it, or
// falls one short.
TEST(Objectives, EveryKindIsMetAndNotMet)
{
  const Features city{EMapFeature::City};
  // Continent 0: countries 0..3 in a row, 0 and 1 cities, 2 a barracks, 3 a refinery.
  // Continent 1: 0 a crypt and the first dam, 1 a city and the second dam, 2 a city.
  // Continent 2: one country, a capital of player 1's.
  auto make = [&] {
    // Builds a new board on each call, so ownership and snapshots from one row can't affect
    // another.
    return TestGame::CFixture(
      2, {{Country{{{0, 1}}, city}, Country{{{0, 0}, {0, 2}}, city}, Country{{{0, 1}, {0, 3}}, Features{EMapFeature::Barracks}},
           Country{{{0, 2}, {1, 0}}, Features{EMapFeature::Refinery}}},
          {Country{{{0, 3}, {1, 1}}, Features{EMapFeature::Crypt, EMapFeature::FirstDam}},
           Country{{{1, 0}, {1, 2}}, Features{EMapFeature::City, EMapFeature::SecondDam}}, Country{{{1, 1}, {2, 0}}, city}},
          {Country{{{1, 2}}}}});
  };
  // Hides the helper function Row within this test, like the struct of the same name further up.
  struct Row {
    int kind;
    int parameter;
    // Player 0 owns these (player 1 owns the rest) at the start of its turn, then these more now.
    std::vector<CCountryRef> atTurnStart, takenSince;
    bool met;
  };
  // The letter gives the continent (a is 0, b is 1, c is 2) and the digit the country in it.
  const CCountryRef a0{0, 0}, a1{0, 1}, a2{0, 2}, a3{0, 3}, b0{1, 0}, b1{1, 1}, b2{1, 2}, c0{2, 0};
  // Most kinds have a pair of rows that differ by little. Continent 7 isn't on the board and must
  // count as not met, even for a player with seven countries. Two continents are reached cheaply
  // because c0 is a whole continent. Three connected cities need a0, a1 and b1 plus the plain
  // countries a2, a3 and b0 that join them.
  const Row rows[] = {
    {OBJECTIVE_CAPTURE_SPECIFIC_CONTINENT, 1, {b0, b1, b2}, {}, true},
    {OBJECTIVE_CAPTURE_SPECIFIC_CONTINENT, 1, {b0, b1}, {}, false},
    {OBJECTIVE_CAPTURE_SPECIFIC_CONTINENT, 7, {a0, a1, a2, a3, b0, b1, b2}, {}, false},
    {OBJECTIVE_CAPTURE_CONTINENT_IN_ONE_TURN, 1, {a0}, {b0, b1, b2}, true},
    {OBJECTIVE_CAPTURE_CONTINENT_IN_ONE_TURN, 1, {b0}, {b1, b2}, false},  // it had troops there already
    {OBJECTIVE_CAPTURE_CONTINENTS, 2, {a0, a1, a2, a3, c0}, {}, true},
    {OBJECTIVE_CAPTURE_CONTINENTS, 2, {a0, a1, a2, a3, b0}, {}, false},
    {OBJECTIVE_CAPTURE_CITIES, 3, {a0, a1, b2}, {}, true},
    {OBJECTIVE_CAPTURE_CITIES, 3, {a0, a1, a2}, {}, false},
    {OBJECTIVE_CAPTURE_CITIES_IN_ONE_TURN, 2, {a0}, {a1, b1}, true},
    {OBJECTIVE_CAPTURE_CITIES_IN_ONE_TURN, 2, {a0, a1}, {b1}, false},
    {OBJECTIVE_CAPTURE_ENEMY_CAPITALS, 1, {a0}, {c0}, true},
    {OBJECTIVE_CAPTURE_ENEMY_CAPITALS, 1, {a0}, {b2}, false},
    {OBJECTIVE_CAPTURE_COUNTRIES, 4, {a0, a1, a2, a3}, {}, true},
    {OBJECTIVE_CAPTURE_COUNTRIES, 4, {a0, a1, a2}, {}, false},
    {OBJECTIVE_CAPTURE_COUNTRIES_IN_ONE_TURN, 3, {a0}, {a1, a2, a3}, true},
    {OBJECTIVE_CAPTURE_COUNTRIES_IN_ONE_TURN, 3, {a0, a1}, {a2, a3}, false},
    {OBJECTIVE_CONTROL_BARRACKS, 1, {a2}, {}, true},
    {OBJECTIVE_CONTROL_BARRACKS, 1, {a3}, {}, false},
    {OBJECTIVE_CONTROL_CONNECTED_CITIES, 3, {a0, a1, a2, a3, b0, b1}, {}, true},
    {OBJECTIVE_CONTROL_CONNECTED_CITIES, 3, {a0, a1, b1, b2}, {}, false},  // the chain breaks at a2
    {OBJECTIVE_CONTROL_REFINERIES, 1, {a3}, {}, true},
    {OBJECTIVE_CONTROL_REFINERIES, 1, {a2}, {}, false},
    {OBJECTIVE_CONTROL_CRYPTS, 1, {b0}, {}, true},
    {OBJECTIVE_CONTROL_CRYPTS, 1, {b1}, {}, false},
    {OBJECTIVE_CONTROL_DAM, 0, {b0, b1}, {}, true},
    {OBJECTIVE_CONTROL_DAM, 0, {b0}, {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "kind " << row.kind << " parameter " << row.parameter << (row.met ? " met" : " not met"));
    TestGame::CFixture f = make();
    // No map feature makes c0 a capital, so it is placed here for player 1, which makes it an
    // enemy capital to player 0.
    f.Board().GetCountry(2, 0).PlaceCapital(1);
    GiveAllTo(f, 1);
    for (const CCountryRef& ref : row.atTurnStart) f.Own(ref, 0, 2);
    f.Player(0).SetTurnState(TURNSTATE_ATTACK);
    // The snapshot must fall between the two groups of countries. The one-turn kinds measure
    // against it: taken earlier, it would count the starting countries as conquests; taken later,
    // it would hide the new ones.
    f.Player(0).TakeTurnSnapshot(f.Board());
    for (const CCountryRef& ref : row.takenSince) f.Own(ref, 0, 2);
    const std::unique_ptr<CGame_Objective> objective = CGame_Objective::Create(row.kind, 1, false, row.parameter);
    // Stops the whole test on a null result, since the next lines use the objective.
    ASSERT_NE(objective, nullptr);
    EXPECT_EQ(objective->GetKind(), row.kind);
    EXPECT_EQ(objective->Test(f.Player(0), f.Board()), row.met);
  }

  // Objectives are made by their file tag, whatever its case; an unknown tag makes none.
  const std::unique_ptr<CGame_Objective> dam = CGame_Objective::Create(FindObjectiveKind("<control_dam>"), 9, true, 0, 3, 4);
  ASSERT_NE(dam, nullptr);
  EXPECT_EQ(dam->GetKind(), OBJECTIVE_CONTROL_DAM);
  EXPECT_TRUE(dam->IsMajor());
  // The value 2 lies below the 3 and 4 given to Create, so the objective is not eligible for it.
  EXPECT_FALSE(dam->IsEligible(2));
  // Create answers an unknown kind with a null pointer, so a caller has to check the result before
  // using it.
  EXPECT_EQ(CGame_Objective::Create(FindObjectiveKind("<CONQUER_ALL>"), 9, true, 0, 2, 5), nullptr);

  // The two deposit kinds count what the player has collected.
  TestGame::CFixture f = make();
  const CGame_ObjectiveCollectMineralDeposits minerals(1, false, 10);
  const CGame_ObjectiveCollectOreDeposits ore(2, false, 10);
  // Nine falls one short of the target and ten meets it exactly. The second pair of amounts
  // reverses both outcomes, which shows that each kind reads its own deposit.
  f.Player(0).SetMineralDeposits(9);
  f.Player(0).SetOreDeposits(10);
  EXPECT_FALSE(minerals.Test(f.Player(0), f.Board()));
  EXPECT_TRUE(ore.Test(f.Player(0), f.Board()));
  f.Player(0).SetMineralDeposits(12);
  f.Player(0).SetOreDeposits(3);
  EXPECT_TRUE(minerals.Test(f.Player(0), f.Board()));
  EXPECT_FALSE(ore.Test(f.Player(0), f.Board()));

  // Countries taken this turn do not count while it is no one's turn.
  const CGame_ObjectiveCaptureANumberOfCountriesInOneTurn quick(3, false, 1);
  // A new snapshot before the single conquest makes {0, 0} the one country taken this turn, just
  // enough for the target of 1.
  f.Player(0).TakeTurnSnapshot(f.Board());
  f.Own({0, 0}, 0, 2);
  f.Player(0).SetTurnState(TURNSTATE_ATTACK);
  EXPECT_TRUE(quick.Test(f.Player(0), f.Board()));
  // Only the turn state changes between the two checks, so it alone turns the result from met to
  // not met.
  f.Player(0).SetTurnState(TURNSTATE_NONE);
  EXPECT_FALSE(quick.Test(f.Player(0), f.Board()));
}
