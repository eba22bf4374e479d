// Plan selection, plan validity and the plans' attacks.

#include <gtest/gtest.h>

#include <memory>

#include "game/players/ai_plans.h"
#include "game/players/tests/ai_fixture.h"
#include "game/rules/decision.h"
#include "game/rules/objective.h"

namespace {

using TestBoard::Country;

// Two continents of two countries: own 0:0 (2 troops) borders enemy 0:1 (1 troop), own 1:0
// (2 troops) borders enemy 1:1 (1 troop). Each continent plan has a foolhardy chance of 1 / 2.
CAIFixture TwoEvenContinents() {
  CAIFixture f({{Country{{{0, 1}}}, Country{{{0, 0}}}}, {Country{{{1, 1}}}, Country{{{1, 0}}}}});
  f.Set(0, 0, 0, 2);
  f.Set(0, 1, 1, 1);
  f.Set(1, 0, 0, 2);
  f.Set(1, 1, 1, 1);
  return f;
}

}  // namespace

TEST(AIPlans, AChanceOfExactlyTheThresholdIsSelectedAndTheFirstBecomesPlanB) {
  CAIFixture f = TwoEvenContinents();
  CLocalAIPlayer_PlanList list;
  CLocalAIPlayer_Plan* first = list.Add(new CLocalAIPlayer_PlanObjectiveTakeContinent(0, nullptr, false), 1.0f);
  CLocalAIPlayer_Plan* second = list.Add(new CLocalAIPlayer_PlanObjectiveTakeContinent(1, nullptr, false), 1.0f);
  list.SelectPlan(f.AI(), f.Board(), 0);
  EXPECT_EQ(list.GetPlanB(), first);
  EXPECT_EQ(list.GetCurrentPlan(), second);

  // Alone, the plan that became plan B is not current in its pass; the selection falls back to it.
  CLocalAIPlayer_PlanList single;
  CLocalAIPlayer_Plan* only = single.Add(new CLocalAIPlayer_PlanObjectiveTakeContinent(0, nullptr, false), 1.0f);
  single.SelectPlan(f.AI(), f.Board(), 0);
  EXPECT_EQ(single.GetCurrentPlan(), only);
  EXPECT_EQ(single.GetPlanB(), nullptr);
}

TEST(AIPlans, PlansBelowTheThresholdOrNoLongerValidAreNotSelected) {
  CAIFixture f = TwoEvenContinents();
  CLocalAIPlayer_PlanList list;
  // The victim holds no cards: the kill plan's chance is 0.
  list.Add(new CLocalAIPlayer_PlanKillPlayer(1), 2.5f);
  list.Add(new CLocalAIPlayer_PlanObjectiveTakeContinent(0, nullptr, false), 0.9f);
  list.SelectPlan(f.AI(), f.Board(), 0);
  EXPECT_EQ(list.GetCurrentPlan(), nullptr);

  const CLocalAIPlayer_PlanCaptureGenericMapFeature own(f.Country(0, 0));
  const CLocalAIPlayer_PlanCaptureGenericMapFeature foreign(f.Country(0, 1));
  EXPECT_FALSE(own.IsStillValid(f.AI(), f.Board()));
  EXPECT_TRUE(foreign.IsStillValid(f.AI(), f.Board()));
}

TEST(AIPlans, APlanWithNothingLeftToTakeHasNoTreesAndIsNotSelected) {
  CAIFixture f = TwoEvenContinents();
  CLocalAIPlayer_PlanList list;
  // The player already holds more countries than the plan asks for: no target is added to its
  // trees, so it must not pass for a certain success and push out a plan that can act.
  CLocalAIPlayer_Plan* continent = list.Add(new CLocalAIPlayer_PlanObjectiveTakeContinent(0, nullptr, false), 1.0f);
  CLocalAIPlayer_Plan* met = list.Add(new CLocalAIPlayer_PlanObjectiveTakeCountries(1, nullptr, false), 1.5f);
  list.SelectPlan(f.AI(), f.Board(), 0);
  EXPECT_TRUE(met->GetRoots().empty());
  EXPECT_EQ(list.GetCurrentPlan(), continent);
}

TEST(AIPlans, PlanAttackSkipsRootsThatCannotSpareEnoughTroops) {
  // Own 0:0 has 3 troops, own 0:2 has 5; both border enemy 0:1, which holds 2.
  CAIFixture f({{Country{{{0, 1}}}, Country{{{0, 0}, {0, 2}}}, Country{{{0, 1}}}}});
  f.Set(0, 0, 0, 3);
  f.Set(0, 1, 1, 2);
  f.Set(0, 2, 0, 5);
  CLocalAIPlayer_PlanKillPlayer plan(1);
  auto* weak = new CLocalAIPlayer_PathNode(&f.Country(0, 0));
  weak->GetChildren().push_back(new CLocalAIPlayer_PathNode(&f.Country(0, 1)));
  plan.AddRoot(weak);
  auto* strong = new CLocalAIPlayer_PathNode(&f.Country(0, 2));
  strong->GetChildren().push_back(new CLocalAIPlayer_PathNode(&f.Country(0, 1)));
  plan.AddRoot(strong);
  ASSERT_TRUE(plan.PlanAttack(f.Board(), f.AI()));
  const auto* attack = static_cast<const CGame_DecisionAttack*>(f.AI().GetCurrentDecision());
  ASSERT_NE(attack, nullptr);
  ASSERT_EQ(attack->GetKind(), DECISION_ATTACK);
  // 3 troops spare 2, which is not more than the defender's 2: only the strong root attacks.
  EXPECT_EQ(attack->GetFrom(), CCountryRef(0, 2));
  EXPECT_EQ(attack->GetTo(), CCountryRef(0, 1));
  f.AI().ReleasePendingDecision();

  // Between two dams no attack is made, whatever the odds.
  CAIFixture dams({{Country{{{0, 1}}, {EMapFeature::FirstDam}}, Country{{{0, 0}}, {EMapFeature::SecondDam}}}});
  dams.Set(0, 0, 0, 9);
  dams.Set(0, 1, 1, 1);
  CLocalAIPlayer_PlanKillPlayer damPlan(1);
  auto* root = new CLocalAIPlayer_PathNode(&dams.Country(0, 0));
  root->GetChildren().push_back(new CLocalAIPlayer_PathNode(&dams.Country(0, 1)));
  damPlan.AddRoot(root);
  EXPECT_FALSE(damPlan.PlanAttack(dams.Board(), dams.AI()));
  EXPECT_EQ(dams.AI().GetCurrentDecision(), nullptr);
}

TEST(AIPlans, ACapitalPlanIsValidOnceItsOwnerHasLostThatCapital) {
  // Three countries; 0:1 is player 1's capital. The computer player is player 0.
  struct Case {
    const char* name;
    int plannedFor;   // the capital owner the plan names
    int holder;       // who holds 0:1 now
    bool valid;
  };
  const Case cases[] = {
      {"an enemy still holds its capital", 1, 1, false},
      {"a third player took it", 1, 2, true},
      {"the computer player took it", 1, 0, true},
      {"own capital held by an enemy", 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAIFixture f({{Country{{{0, 1}}}, Country{{{0, 0}, {0, 2}}}, Country{{{0, 1}}}}}, 3);
    f.Set(0, 0, 0, 3);
    f.Set(0, 2, 2, 3);
    f.Set(0, 1, c.holder, 2);
    f.Country(0, 1).PlaceCapital(c.plannedFor);
    const CLocalAIPlayer_PlanCaptureSpecificCapital plan(c.plannedFor);
    EXPECT_EQ(plan.IsStillValid(f.AI(), f.Board()), c.valid);
  }
  // A player without a capital on the board gives no valid plan.
  CAIFixture f = TwoEvenContinents();
  EXPECT_FALSE(CLocalAIPlayer_PlanCaptureSpecificCapital(1).IsStillValid(f.AI(), f.Board()));
}

TEST(AIPlans, PlanReinforceServesTheFrontRootOnceAndSkipsRootsWithNothingToTake) {
  // Own 0:0 (3 troops) borders enemy 0:1 (2); own 0:2 borders only own 0:3.
  CAIFixture f({{Country{{{0, 1}}}, Country{{{0, 0}}}, Country{{{0, 3}}}, Country{{{0, 2}}}}});
  f.Set(0, 0, 0, 3);
  f.Set(0, 1, 1, 2);
  f.Set(0, 2, 0, 9);
  f.Set(0, 3, 0, 1);
  CLocalAIPlayer_PlanKillPlayer plan(1);
  auto* inland = new CLocalAIPlayer_PathNode(&f.Country(0, 2));
  inland->GetChildren().push_back(new CLocalAIPlayer_PathNode(&f.Country(0, 3)));
  inland->SetAssignedTroops(5);
  plan.AddRoot(inland);
  auto* front = new CLocalAIPlayer_PathNode(&f.Country(0, 0));
  front->GetChildren().push_back(new CLocalAIPlayer_PathNode(&f.Country(0, 1)));
  front->SetAssignedTroops(4);
  plan.AddRoot(front);

  struct Step {
    bool made;
    CCountryRef country;
    int troops;
  };
  // The front root reinforces once; then every root runs out (the inland one has no enemy child).
  for (const Step& step : {Step{true, {0, 0}, 4}, Step{false, {}, 0}}) {
    SCOPED_TRACE(step.made);
    EXPECT_EQ(plan.PlanReinforce(f.Board(), f.AI()), step.made);
    const CGame_Decision* pending = f.AI().GetCurrentDecision();
    if (step.made) {
      ASSERT_NE(pending, nullptr);
      ASSERT_EQ(pending->GetKind(), DECISION_REINFORCE);
      const auto* reinforce = static_cast<const CGame_DecisionReinforce*>(pending);
      EXPECT_EQ(reinforce->GetCountry(), step.country);
      EXPECT_EQ(reinforce->GetTroops(), step.troops);
    }
    f.AI().ReleasePendingDecision();
  }
  EXPECT_TRUE(plan.GetRoots().empty());
}

TEST(AIPlans, PlanMoveAfterAConquest) {
  struct Case {
    const char* name;
    bool targetBordersEnemy, sourceBordersEnemy;
    int troops;
  };
  // 0:0 (6 troops) conquered 0:1; 0:2 and 0:3 are enemies that may border them.
  const Case cases[] = {
      {"into an interior country from the front: the least", false, true, 0},
      {"onto the front, without a current node: all but one", true, true, 5},
      {"from an interior country: all but one", true, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CCountryRef> fromLinks{{0, 1}}, toLinks{{0, 0}};
    if (c.sourceBordersEnemy) fromLinks.push_back({0, 2});
    if (c.targetBordersEnemy) toLinks.push_back({0, 3});
    CAIFixture f({{Country{fromLinks}, Country{toLinks}, Country{{{0, 0}}}, Country{{{0, 1}}}}});
    f.Set(0, 0, 0, 6);
    f.Set(0, 1, 0, 1);
    f.Set(0, 2, 1, 2);
    f.Set(0, 3, 1, 2);
    f.AI().SetLastMove({0, 0}, {0, 1});
    CLocalAIPlayer_PlanKillPlayer plan(1);
    ASSERT_TRUE(plan.PlanMove(f.Board(), f.AI()));
    const auto* move = f.AI().GetPendingMove();
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->GetTroops(), c.troops);
    f.AI().ReleasePendingDecision();
  }
}

TEST(AIPlans, InCommandRoomThreeObjectivesAndALostCapitalSelectTheOwnCapitalPlan) {
  // Player 0's capital 0:0 is held by player 1; continent 1 is an easy conquest.
  for (const int achieved : {2, 3}) {
    SCOPED_TRACE(achieved);
    CAIFixture f({{Country{{{0, 1}}}, Country{{{0, 0}}}}, {Country{{{1, 1}}}, Country{{{1, 0}}}}}, 2, GAMETYPE_COMMAND_ROOM);
    f.Set(0, 0, 1, 6);
    f.Set(0, 1, 0, 2);
    f.Set(1, 0, 0, 9);
    f.Set(1, 1, 1, 1);
    f.Country(0, 0).PlaceCapital(0);
    CGameObjectives& objectives = f.Game().GetObjectiveList();
    for (int id = 1; id <= 3; ++id) {
      auto objective = std::make_unique<CGame_ObjectiveCaptureANumberOfCountries>(id, false, 1);
      objectives.AddPick(objective.get());
      objectives.AddToPool(std::move(objective));
    }
    objectives.SetCounts(3, 0);
    objectives.SelectActiveObjectives(2);
    ASSERT_EQ(objectives.GetActiveCount(), 3);
    for (int i = 0; i < achieved; ++i) objectives.GetActive(i).SetAchievedBy(0);

    CLocalAIPlayer_PlanList list;
    CLocalAIPlayer_Plan* capital = list.Add(new CLocalAIPlayer_PlanCaptureSpecificCapital(0), 0.01f);
    CLocalAIPlayer_Plan* continent = list.Add(new CLocalAIPlayer_PlanObjectiveTakeContinent(1, nullptr, false), 1.0f);
    list.SelectPlan(f.AI(), f.Board(), 3);
    EXPECT_EQ(list.GetCurrentPlan(), achieved >= 3 ? capital : continent);
  }
}
