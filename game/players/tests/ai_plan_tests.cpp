// Plan selection, plan validity and the plans' attacks.

#include <gtest/gtest.h>

#include "game/players/ai_plans.h"
#include "game/players/tests/ai_fixture.h"
#include "game/rules/decision.h"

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
