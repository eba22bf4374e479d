/*
 * Checks countries and boards on small maps built in memory, where each test spells out the
 * continents, the links of each country and its map features. Troops are then placed through the
 * board, which also settles ownership, and the counts and queries are read back. Tests that depend
 * on the game type, the set-up phase or recorded capitals hand the board a fake owner in place of
 * the game; the board asks it again on later calls, so a test can change its flags halfway.
 * Countries are written as {continent, country}, both from 0, and player -1 means nobody.
 */
#include "game/rules/board.h"
#include "game/rules/tests/test_board.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using TestBoard::Country;

// Plays the game's part behind the board: the flags answer its questions and the lists record what
// it reports. The board keeps the pointer, so tests declare the owner before the board and it
// outlives it.
class FakeOwner : public IBoardOwner {
public:
  bool classic = false;
  bool settingUp = false;
  int players = 6;
  std::vector<CCountryRef> thawed;
  std::vector<std::pair<int, CCountryRef>> capitals;

  bool IsClassicGame() const override { return classic; }
  bool IsSettingUpBoard() const override { return settingUp; }
  bool RecordPlayerCapital(int player, CCountryRef capital) override
  {
    // Accepts players 0 to players - 1. A refusal here makes PlaceCapitalAt fail as well.
    if (player < 0 || player >= players)
      return false;
    capitals.emplace_back(player, capital);
    return true;
  }
  void OnCountryThawed(CCountryRef country) override { thawed.push_back(country); }
  CGFX_Board* GetBoardView() override { return nullptr; }
};

// A line of five countries 0-1-2-3-4 in one continent, and a sixth country linked to 4 in a second.
CBoard MakeLine(IBoardOwner* owner = nullptr)
{
  // Links are stored per country, so each is written from both ends: 0,4 lists 1,0 and 1,0 lists
  // 0,4. That pair is the only crossing between the two continents.
  return TestBoard::Make({{Country{{{0, 1}}}, Country{{{0, 0}, {0, 2}}}, Country{{{0, 1}, {0, 3}}},
                           Country{{{0, 2}, {0, 4}}}, Country{{{0, 3}, {1, 0}}}},
                          {Country{{{0, 4}}}}},
                         owner);
}

TEST(Country, TroopChangesClampAndEmpty)
{
  struct Case {
    const char* name;
    int start;
    int change;
    enum { Add, Remove, Set } op;
    int troops;
    int owner;
    // The troop count left after Add or Remove. SetTroops gives nothing back, so its rows expect
    // the initial 0.
    int returned;
  };
  // Troops stay within 0 to 65535, and emptying a country clears its owner. The INT_MAX and
  // INT_MIN rows would overflow an int if the sum were taken before clamping: 10 minus INT_MIN is
  // above INT_MAX. Removing a negative number adds troops but leaves the owner alone.
  const Case cases[] = {
    {"add clamps at the top", 100, 70000, Case::Add, 65535, 2, 65535},
    {"add of INT_MAX does not wrap", 65535, INT_MAX, Case::Add, 65535, 2, 65535},
    {"add below zero empties", 3, -5, Case::Add, 0, -1, 0},
    {"add of zero to an empty country owns it", 0, 0, Case::Add, 0, 2, 0},
    {"remove past zero empties", 3, 5, Case::Remove, 0, -1, 0},
    {"remove to exactly zero empties", 3, 3, Case::Remove, 0, -1, 0},
    {"remove of INT_MIN does not wrap", 10, INT_MIN, Case::Remove, 65535, 1, 65535},
    {"set of zero empties", 7, 0, Case::Set, 0, -1, 0},
    {"set above the top clamps", 0, 99999, Case::Set, 65535, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCountry country;
    // Starting with player 1 makes a change of owner visible, since Add and Set pass player 2. A
    // start of 0 leaves the country unowned, so the row that adds zero shows ownership being
    // gained without troops.
    country.SetTroops(c.start, 1);
    int returned = 0;
    switch (c.op) {
      case Case::Add: returned = country.AddTroops(c.change, 2); break;
      case Case::Remove: returned = country.RemoveTroops(c.change); break;
      case Case::Set: country.SetTroops(c.change, 2); break;
    }
    EXPECT_EQ(country.GetTroops(), c.troops);
    EXPECT_EQ(country.GetOwner(), c.owner);
    EXPECT_EQ(returned, c.returned);
  }
}

TEST(Country, ZeroTroopOwnerCountsForFeaturesButNotCountries)
{
  CBoard board = TestBoard::Make({{Country{{}, {EMapFeature::Crypt}}}});
  // Zero troops still make player 2 the owner, the one state where the two counts differ: crypts
  // go by owner alone, countries also need troops.
  board.AddTroopsAt({0, 0}, 2, 0);
  EXPECT_EQ(board.GetOwner(0, 0), 2);
  EXPECT_EQ(board.CountPlayerCountries(2), 0);
  EXPECT_EQ(board.CountPlayerCrypts(2), 1);
}

TEST(Country, ClosedLinksAreSkippedWhenAsked)
{
  CCountry country;
  country.Define(0, 0, "X", {{1, 0}, {1, 1}, {1, 2}});
  country.CloseLink({1, 1});
  // Closing a link twice must store it once, or a single OpenLink would not be enough to reopen
  // it.
  country.CloseLink({1, 1});
  EXPECT_EQ(country.GetClosedLinks().size(), 1u);
  country.OpenLink({1, 2});  // not closed: nothing changes
  EXPECT_EQ(country.GetClosedLinks().size(), 1u);

  EXPECT_EQ(country.GetNumLinks(false), 2);
  // The index runs over the links asked for. With {1,1} closed the open ones are {1,0} and {1,2},
  // so index 1 is {1,2}; counting closed links it is {1,1}.
  EXPECT_EQ(country.GetLink(1, false), CCountryRef(1, 2));
  EXPECT_EQ(country.GetNumLinks(true), 3);
  EXPECT_EQ(country.GetLink(1, true), CCountryRef(1, 1));
  EXPECT_TRUE(country.IsLinkedTo(1, 1));  // closed links still count as links

  country.OpenLink({1, 1});
  EXPECT_EQ(country.GetNumLinks(false), 3);
}

TEST(Board, ReferencesOffTheBoardChangeNothing)
{
  CBoard board = MakeLine();
  // The default reference, a continent past the end, a country past the end of its continent, and
  // a negative continent.
  for (const CCountryRef ref : {CCountryRef(), CCountryRef(2, 0), CCountryRef(0, 5), CCountryRef(-3, 0)}) {
    EXPECT_FALSE(board.IsOnBoard(ref));
    EXPECT_EQ(board.AddTroopsAt(ref, 1, 5), 0);
    EXPECT_EQ(board.GetOwnerAtRef(ref), -1);
    EXPECT_FALSE(board.IsMovePossible({0, 0}, ref, 1));
    board.FreezeCountry(ref, 1);
    board.SetCityAt(ref.continent, ref.country, true);
    EXPECT_FALSE(board.PlaceCapitalAt(ref.continent, ref.country, 1));
  }
  // The totals show that no bad reference landed on some other, valid country.
  EXPECT_EQ(board.CountPlayerTroops(1), 0);
  EXPECT_EQ(board.CountCities(), 0);
  EXPECT_EQ(board.CountCapitals(), 0);
}

TEST(Board, ContinentWithoutCountriesIsHeldByEveryPlayer)
{
  // Holding a continent means that no country in it fails the test, so one without countries
  // passes for everybody, even player 0 who owns nothing. Player 3 holds it and continent 1, which
  // makes two.
  CBoard board = TestBoard::Make({{}, {Country{}}});
  board.GetContinent(0).SetBonus(4);
  board.AddTroopsAt({1, 0}, 3, 2);
  for (int player : {0, 3}) {
    EXPECT_TRUE(board.PlayerHoldsContinent(0, player));
    EXPECT_EQ(board.GetPlayerSummary(player).continentBonus, 4);
  }
  EXPECT_EQ(board.CountPlayerContinents(3), 2);
}

TEST(Board, PlayerSummaryCountsOwnersCitiesCapitalsAndBonuses)
{
  CBoard board = TestBoard::Make({{Country{{}, {EMapFeature::City}}, Country{}}, {Country{}}});
  board.GetContinent(0).SetBonus(3);
  board.GetContinent(1).SetBonus(5);
  board.AddTroopsAt({0, 0}, 1, 2);
  board.AddTroopsAt({0, 1}, 1, 1);
  board.AddTroopsAt({1, 0}, 2, 1);
  board.PlaceCapitalAt(0, 1, 2);  // another player's capital standing in player 1's country
  const CPlayerSummary summary = board.GetPlayerSummary(1);
  EXPECT_EQ(summary.countries, 2);
  EXPECT_EQ(summary.cities, 1);
  // Capitals count for whoever owns the country they stand in, so player 2's capital raises player
  // 1's count and is an enemy capital there.
  EXPECT_EQ(summary.capitals, 1);
  // Player 1 owns both countries of continent 0 and earns its 3; the 5 of continent 1 goes to
  // player 2.
  EXPECT_EQ(summary.continentBonus, 3);
  EXPECT_EQ(board.CountPlayerEnemyCapitals(1), 1);
  EXPECT_FALSE(board.PlayerHoldsOwnCapital(2));
}

TEST(Board, CapitalsAreFoundLastInBoardOrderAndRecordedWithTheOwner)
{
  FakeOwner owner;
  owner.players = 3;
  CBoard board = MakeLine(&owner);
  EXPECT_TRUE(board.PlaceCapitalAt(0, 1, 2));
  // A second capital of the same player does not replace the first; both stay on the board, and
  // the searches below return the later one.
  EXPECT_TRUE(board.PlaceCapitalAt(1, 0, 2));
  EXPECT_FALSE(board.PlaceCapitalAt(0, 3, 4));  // the game has no player 4
  // The owner's refusal must leave the country unmarked, not just return false.
  EXPECT_FALSE(board.IsCapitalAt(0, 3));
  board.AddTroopsAt({0, 1}, 2, 1);
  board.AddTroopsAt({1, 0}, 2, 1);
  EXPECT_EQ(board.FindPlayerCapital(2), CCountryRef(1, 0));
  EXPECT_EQ(board.FindCapitalHeldBy(2), CCountryRef(1, 0));
  EXPECT_EQ(board.FindPlayerCapital(1), CCountryRef());
  EXPECT_TRUE(board.PlayerHoldsOwnCapital(2));
  ASSERT_EQ(owner.capitals.size(), 2u);
  EXPECT_EQ(owner.capitals[1].second, CCountryRef(1, 0));
}

TEST(Board, DamLinkIsOpenOnlyWhileOneOwnerOrNobodyHoldsBothDams)
{
  struct Case {
    const char* name;
    int firstOwner;
    int secondOwner;
    bool open;
  };
  const Case cases[] = {
    {"both empty", -1, -1, true},
    {"two players", 1, 2, false},
    {"one player", 3, 3, true},
    {"one empty", 1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CBoard board = TestBoard::Make(
      {{Country{{{0, 1}}, {EMapFeature::FirstDam}}, Country{{{0, 0}}, {EMapFeature::SecondDam}}}});
    // Only the first side starts closed, so the open rows prove that the update reopens a link and
    // the closed rows that it also shuts the second side.
    board.GetCountry(0, 0).CloseLink({0, 1});  // left closed by an earlier turn
    if (c.firstOwner >= 0)
      board.AddTroopsAt({0, 0}, c.firstOwner, 2);
    if (c.secondOwner >= 0)
      board.AddTroopsAt({0, 1}, c.secondOwner, 2);
    board.UpdateDamLink();
    EXPECT_EQ(board.GetCountry(0, 0).IsLinkOpen({0, 1}), c.open);
    EXPECT_EQ(board.GetCountry(0, 1).IsLinkOpen({0, 0}), c.open);
  }
}

TEST(Board, BorderDistanceCountsStepsToAnotherContinent)
{
  CBoard board = MakeLine();
  EXPECT_EQ(board.GetCountry(0, 4).GetBorderDistance(), 1);
  // Four steps along the line to 0,4 and one more across the border make 5.
  EXPECT_EQ(board.GetCountry(0, 0).GetBorderDistance(), 5);
  EXPECT_EQ(board.GetCountry(1, 0).GetBorderDistance(), 1);

  // No link leaves either continent here, so a second continent on the board is not enough to give
  // a distance.
  CBoard island = TestBoard::Make({{Country{{{0, 1}}}, Country{{{0, 0}}}}, {Country{}}});
  EXPECT_EQ(island.GetCountry(0, 0).GetBorderDistance(), CCountry::kNoBorder);
  EXPECT_EQ(island.GetCountry(1, 0).GetBorderDistance(), CCountry::kNoBorder);
}

TEST(Board, MovesFollowLinksInClassicAndOwnChainsOtherwise)
{
  FakeOwner owner;
  CBoard board = MakeLine(&owner);
  // Player 1 holds 0,0 to 0,3 as one chain, and player 2 holds the end of the line.
  for (int i = 0; i < 4; ++i)
    board.AddTroopsAt({0, i}, 1, 3);
  board.AddTroopsAt({0, 4}, 2, 3);

  owner.classic = true;
  EXPECT_TRUE(board.IsMovePossible({0, 0}, {0, 1}, 1));
  EXPECT_FALSE(board.IsMovePossible({0, 0}, {0, 3}, 1));  // chained, not linked

  owner.classic = false;
  EXPECT_TRUE(board.IsMovePossible({0, 0}, {0, 3}, 1));
  EXPECT_FALSE(board.IsMovePossible({0, 0}, {0, 4}, 1));  // destination is another player's

  board.FreezeCountry({0, 2}, 2);  // the only chain passes through a frozen country
  EXPECT_FALSE(board.IsMovePossible({0, 0}, {0, 3}, 1));
  EXPECT_TRUE(board.IsMovePossible({0, 0}, {0, 1}, 1));

  owner.classic = true;  // Classic adjacency counts closed links too
  EXPECT_TRUE(board.IsMovePossible({0, 1}, {0, 2}, 1));
}

TEST(Board, FreezeClosesBothDirectionsUntilTheFreezerThaws)
{
  FakeOwner owner;
  CBoard board = MakeLine(&owner);
  board.FreezeCountry({0, 2}, 4);
  EXPECT_TRUE(board.GetCountry(0, 2).IsFrozen());
  // Freezing closes the country's own links and the neighbours' links back to it, but not the
  // neighbours' other links.
  EXPECT_EQ(board.GetCountry(0, 2).GetNumLinks(false), 0);
  EXPECT_FALSE(board.GetCountry(0, 1).IsLinkOpen({0, 2}));
  EXPECT_FALSE(board.GetCountry(0, 3).IsLinkOpen({0, 2}));
  EXPECT_TRUE(board.GetCountry(0, 1).IsLinkOpen({0, 0}));
  EXPECT_TRUE(board.IsInterior(&board.GetCountry(0, 2), 1));  // no open neighbour left

  // Only the player who froze the country can thaw it, so player 3's thaw must change nothing.
  board.ThawCountriesFrozenBy(3);
  EXPECT_TRUE(board.GetCountry(0, 2).IsFrozen());
  board.ThawCountriesFrozenBy(4);
  EXPECT_FALSE(board.GetCountry(0, 2).IsFrozen());
  EXPECT_EQ(board.GetCountry(0, 2).GetFrozenBy(), -1);
  EXPECT_EQ(board.GetCountry(0, 2).GetNumLinks(false), 2);
  EXPECT_TRUE(board.GetCountry(0, 1).IsLinkOpen({0, 2}));
  // The owner hears once, about the thawed country itself and not about the neighbours whose links
  // reopened.
  EXPECT_EQ(owner.thawed, std::vector<CCountryRef>{CCountryRef(0, 2)});
}

TEST(Board, NeighbourQueriesLookOnlyAcrossOpenLinks)
{
  CBoard board = MakeLine();
  board.AddTroopsAt({0, 1}, 1, 4);
  board.AddTroopsAt({0, 2}, 1, 2);
  board.AddTroopsAt({0, 3}, 2, 9);
  board.AddTroopsAt({0, 4}, 2, 1);
  board.GetCountry(0, 4).SetAirfield();
  const CCountry& middle = board.GetCountry(0, 2);
  EXPECT_EQ(board.GetStrongestEnemyNeighbour(&middle, 1), 9);
  EXPECT_EQ(board.CountFriendlyNeighbourTroops(&middle, 1), 4);
  EXPECT_FALSE(board.IsInterior(&middle, 1));
  // The airfield in 0,4 belongs to player 2 and supports the linked 0,3; 0,2 is two steps away and
  // gets nothing.
  EXPECT_TRUE(board.HasAirfieldSupport(2, {0, 3}));
  EXPECT_FALSE(board.HasAirfieldSupport(2, {0, 2}));

  // Closes one direction only. Queries follow the links of the country asked about, so 0,2 no
  // longer sees 0,3, while 0,3 still counts 0,2 as hostile below.
  board.GetCountry(0, 2).CloseLink({0, 3});
  EXPECT_EQ(board.GetStrongestEnemyNeighbour(&middle, 1), 0);
  EXPECT_TRUE(board.IsInterior(&middle, 1));
  EXPECT_EQ(board.GetStrongestEnemyNeighbour(nullptr, 1), 0);
  EXPECT_TRUE(board.IsInterior(nullptr, 1));

  board.UpdateHostileNeighbourCounts();
  EXPECT_EQ(board.GetCountry(0, 2).GetHostileNeighbourCount(), 0);
  EXPECT_EQ(board.GetCountry(0, 3).GetHostileNeighbourCount(), 1);  // 0,2 is player 1's
  EXPECT_EQ(board.GetCountry(0, 0).GetHostileNeighbourCount(), 1);  // empty 0,0 vs player 1's 0,1
}

TEST(Board, CopyKeepsTheCopysWorkValues)
{
  CBoard live = MakeLine();
  live.AddTroopsAt({0, 1}, 3, 12);
  live.FreezeCountry({0, 1}, 3);
  live.GetCountry(0, 1).AddOreTally(4);

  CBoard copy;
  copy.CopyFrom(live);
  // This reference is used again after the second CopyFrom, so copying onto a board of the same
  // shape must keep its country objects in place.
  CCountry& mine = copy.GetCountry(0, 1);
  mine.SetAIScore(2.5f);
  mine.SetPathCost(7);
  // Saves 12, the count before the live board gains a troop; the next copy brings 13 troops but
  // must leave this 12.
  mine.SaveTroopsAtTurnStart();
  mine.AddRepelCount(3);
  mine.SetMark(2, 9);

  live.AddTroopsAt({0, 1}, 3, 1);
  copy.CopyFrom(live);
  EXPECT_EQ(mine.GetTroops(), 13);
  EXPECT_EQ(mine.GetOwner(), 3);
  EXPECT_TRUE(mine.IsFrozen());
  EXPECT_EQ(mine.GetFrozenBy(), -1);  // frozen-by is a work value of the copy
  EXPECT_EQ(mine.GetNumLinks(false), 0);
  EXPECT_EQ(mine.GetOreTally(), 4);
  EXPECT_EQ(mine.GetBorderDistance(), live.GetCountry(0, 1).GetBorderDistance());
  EXPECT_FLOAT_EQ(mine.GetAIScore(), 2.5f);
  EXPECT_EQ(mine.GetPathCost(), 7);
  EXPECT_EQ(mine.GetTroopsAtTurnStart(), 12);
  EXPECT_EQ(mine.GetRepelCount(), 3);
  EXPECT_EQ(mine.GetMark(2), 9);

  // The copy is deep: changing it leaves the live board alone.
  copy.GetCountry(0, 1).OpenLink({0, 0});
  copy.AddTroopsAt({0, 0}, 1, 5);
  EXPECT_EQ(live.GetCountry(0, 1).GetNumLinks(false), 0);
  EXPECT_EQ(live.GetTroops(0, 0), 0);
}

TEST(Board, FloodingAndMiningFollowTheTroops)
{
  CBoard board = TestBoard::Make({{Country{{}, {EMapFeature::FloodPlain, EMapFeature::OreMine}},
                                   Country{{}, {EMapFeature::FloodPlain}}, Country{{}, {EMapFeature::OreMine}},
                                   Country{{}, {EMapFeature::OreMine}}}});
  board.AddTroopsAt({0, 0}, 1, 4);
  board.AddTroopsAt({0, 1}, 2, 1);
  board.AddTroopsAt({0, 2}, 1, 1);
  board.AddTroopsAt({0, 3}, 1, 0);
  // A mine yields one less than the troops on it: 4 give 3 and 1 gives 0. The owned country with
  // no troops gives 0 as well, not -1.
  EXPECT_EQ(board.HarvestOreMines(1), 3);
  EXPECT_EQ(board.GetCountry(0, 0).GetOreTally(), 3);
  EXPECT_EQ(board.GetCountry(0, 3).GetOreTally(), 0);
  // Flooding cuts a plain to one troop whoever owns it, so 4 become 1, a single troop survives,
  // and no country loses its owner.
  board.FloodPlains();
  EXPECT_EQ(board.GetTroops(0, 0), 1);
  EXPECT_EQ(board.GetTroops(0, 1), 1);
  EXPECT_EQ(board.HarvestOreMines(1), 0);
  // The second harvest yields nothing, and the 3 of the first moves to the previous tally.
  EXPECT_EQ(board.GetCountry(0, 0).GetPreviousOreTally(), 3);
}

TEST(Board, SetupIsIncompleteWhileAnyCountryIsEmptyOrTheGameSetsUp)
{
  FakeOwner owner;
  CBoard board = TestBoard::Make({{Country{}, Country{}}}, &owner);
  board.AddTroopsAt({0, 0}, 0, 1);
  EXPECT_TRUE(board.IsSetupIncomplete());
  board.AddTroopsAt({0, 1}, 1, 1);
  EXPECT_FALSE(board.IsSetupIncomplete());
  EXPECT_EQ(board.CountPlayersOnBoard(), 2);
  // No country is empty any more, so only the owner's flag can make the set-up incomplete again.
  owner.settingUp = true;
  EXPECT_TRUE(board.IsSetupIncomplete());
}

} // namespace
