// Conquest trees, their chances and the path search that roots them.

#include <gtest/gtest.h>

#include "game/players/ai_plans.h"
#include "game/players/tests/ai_fixture.h"

namespace {

using TestBoard::Country;

// One continent: countries 0 - 1 - 2 - 3 in a line.
CAIFixture Line() {
  return CAIFixture({{Country{{{0, 1}}}, Country{{{0, 0}, {0, 2}}}, Country{{{0, 1}, {0, 3}}}, Country{{{0, 2}}}}});
}

}  // namespace

TEST(AIPaths, SubtreeChanceMultipliesTheOddsOfEachConquest) {
  CAIFixture f = Line();
  f.Set(0, 0, 0, 4);
  f.Set(0, 1, 1, 1);
  f.Set(0, 2, 1, 1);
  CLocalAIPlayer_PathNode root(&f.Country(0, 0));
  auto* first = new CLocalAIPlayer_PathNode(&f.Country(0, 1));
  root.GetChildren().push_back(first);
  // 3 troops against 1: 3 / 4. One step further the survivors (2) face another 1: x 2 / 3.
  CLocalAIPlayer_PathNode alone(&f.Country(0, 0));
  alone.GetChildren().push_back(new CLocalAIPlayer_PathNode(&f.Country(0, 1)));
  EXPECT_FLOAT_EQ(alone.SubtreeChance(3, 0), 0.75f);
  first->GetChildren().push_back(new CLocalAIPlayer_PathNode(&f.Country(0, 2)));
  EXPECT_FLOAT_EQ(root.SubtreeChance(3, 0), 0.5f);
  // One troop cannot go on past its first conquest.
  EXPECT_FLOAT_EQ(root.SubtreeChance(1, 0), 0.0f);
  EXPECT_EQ(root.EnemyTroopsBeyond(0), 2);
}

TEST(AIPaths, ReinforcementsGoFirstToRootsThatCannotWinWithoutThem) {
  CAIFixture f = Line();
  f.Set(0, 0, 0, 4);
  f.Set(0, 1, 1, 1);
  f.Set(0, 2, 1, 1);
  f.Set(0, 3, 0, 1);
  CLocalAIPlayer_PlanKillPlayer plan(1);
  auto* strong = new CLocalAIPlayer_PathNode(&f.Country(0, 0));
  strong->GetChildren().push_back(new CLocalAIPlayer_PathNode(&f.Country(0, 1)));
  auto* weak = new CLocalAIPlayer_PathNode(&f.Country(0, 3));
  weak->GetChildren().push_back(new CLocalAIPlayer_PathNode(&f.Country(0, 2)));
  plan.AddRoot(strong);
  plan.AddRoot(weak);

  EXPECT_FLOAT_EQ(plan.ReinforcedChance(0), 1.0f);
  EXPECT_EQ(strong->GetAssignedTroops() + weak->GetAssignedTroops(), 0);
  EXPECT_FLOAT_EQ(plan.FoolhardyChance(), 0.0f);  // the weak root has no troop to spare

  const float chance = plan.ReinforcedChance(3);
  EXPECT_GT(chance, 0.0f);
  EXPECT_GE(weak->GetAssignedTroops(), 1);
  EXPECT_EQ(strong->GetAssignedTroops() + weak->GetAssignedTroops(), 3);

  strong->SetChance(0.8f);
  weak->SetChance(0.0f);
  EXPECT_FLOAT_EQ(plan.PartialChance(), 0.4f);
}

TEST(AIPaths, AppendGoesUnderALeafAndInsertSplitsALink) {
  CAIFixture f = Line();
  CLocalAIPlayer_PathNode root(&f.Country(0, 0));
  auto* far = new CLocalAIPlayer_PathNode(&f.Country(0, 2));
  EXPECT_FALSE(root.TryAppend(far, false));  // not a neighbour of the root
  auto* near = new CLocalAIPlayer_PathNode(&f.Country(0, 1));
  EXPECT_TRUE(root.TryAppend(near, false));
  EXPECT_TRUE(root.TryAppend(far, false));
  ASSERT_EQ(near->GetChildren().size(), 1u);
  EXPECT_EQ(near->GetChildren()[0], far);

  // A root whose child does not border it gets the country between them inserted.
  CLocalAIPlayer_PathNode split(&f.Country(0, 0));
  auto* beyond = new CLocalAIPlayer_PathNode(&f.Country(0, 2));
  split.GetChildren().push_back(beyond);
  auto* between = new CLocalAIPlayer_PathNode(&f.Country(0, 1));
  EXPECT_TRUE(split.TryInsert(between));
  ASSERT_EQ(split.GetChildren().size(), 1u);
  EXPECT_EQ(split.GetChildren()[0], between);
  EXPECT_EQ(between->GetChildren()[0], beyond);
  CLocalAIPlayer_PathNode lonely(&f.Country(0, 3));
  CLocalAIPlayer_PathNode stranger(&f.Country(0, 0));
  EXPECT_FALSE(lonely.TryInsert(&stranger));
}

TEST(AIPaths, TreesStartFromTheStrongestAdjacentOwnCountry) {
  // Own countries 0 (2 troops) and 1 (5 troops) each border the target 2; 3 lies beyond it, on
  // the way to a second continent.
  CAIFixture f({{Country{{{0, 2}}}, Country{{{0, 2}}}, Country{{{0, 0}, {0, 1}, {0, 3}}}, Country{{{0, 2}, {1, 0}}}},
                {Country{{{0, 3}}}}});
  f.Set(1, 0, 1, 1);
  f.Set(0, 0, 0, 2);
  f.Set(0, 1, 0, 5);
  f.Set(0, 2, 1, 3);
  f.Set(0, 3, 1, 1);
  CLocalAIPlayer_PlanObjectiveTakeContinent plan(0, nullptr, false);
  f.AI().RefreshOwnCountries(f.Board());
  plan.CalculateCountryLists(f.Board(), f.AI());
  ASSERT_EQ(plan.GetRoots().size(), 1u);
  const CLocalAIPlayer_PathNode* root = plan.GetRoots()[0];
  EXPECT_EQ(root->GetCountry(), &f.Country(0, 1));
  ASSERT_EQ(root->GetChildren().size(), 1u);
  EXPECT_EQ(root->GetChildren()[0]->GetCountry(), &f.Country(0, 2));
  ASSERT_EQ(root->GetChildren()[0]->GetChildren().size(), 1u);
  EXPECT_EQ(root->GetChildren()[0]->GetChildren()[0]->GetCountry(), &f.Country(0, 3));

  // Targets no own country reaches give no tree.
  CAIFixture cut({{Country{{}}, Country{{}}}});
  cut.Set(0, 0, 0, 3);
  cut.Set(0, 1, 1, 1);
  CLocalAIPlayer_PlanObjectiveTakeContinent unreachable(0, nullptr, false);
  cut.AI().RefreshOwnCountries(cut.Board());
  unreachable.CalculateCountryLists(cut.Board(), cut.AI());
  EXPECT_TRUE(unreachable.GetRoots().empty());
}
