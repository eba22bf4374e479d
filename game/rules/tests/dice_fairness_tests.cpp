// The dice a battle throws are fair: rounds of three dice against two, rolled offline from the
// engine's generator as a game rolls them, lose each side the troops the rules give on average
// (every throw of the five dice scored by the rules, the sixes rule included).
// What this shows is the generator and the way a battle's throw reaches the scoring: the throws
// come out even and are scored as thrown, with no die added for the defender. It scores with the
// rules' own ResolveDice, so it cannot show the scoring itself fair, nor that what a game or a
// mission sets up before a battle (its countries' features, its defenders' troops) gives no side
// an edge: those have their own rules' tests.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/foundation/random/random.h"
#include "game/rules/decision.h"
#include "game/rules/tests/test_game.h"

namespace DiceFairnessTests {

using TestBoard::Country;

const CCountryRef kFrom{0, 0};
const CCountryRef kTo{0, 1};
// Enough troops on both sides that no loss is cut to what a country holds.
constexpr int kTroops = 1000;

struct AttackRelease {
  void operator()(CGame_DecisionAttack* a) const { a->Release(); }
};
using AttackPtr = std::unique_ptr<CGame_DecisionAttack, AttackRelease>;

AttackPtr ThreeAgainstTwo(TestGame::CFixture& f)
{
  AttackPtr attack(static_cast<CGame_DecisionAttack*>(CGame_Decision::Create(DECISION_ATTACK, &f.Player(0), &f.Board())));
  attack->SetFirstCountry(kFrom);
  attack->SetSecondCountry(kTo);
  attack->SetDefender(&f.Player(1));
  CGame_Decision* attackers = CGame_Decision::Create(DECISION_ATTACK_SELECT_ATTACKERS, &f.Player(0), &f.Board());
  attackers->SetValue(3);
  attack->AttachAttackers(static_cast<CGame_DecisionAttackSelectAttackers*>(attackers));
  CGame_Decision* defenders = CGame_Decision::Create(DECISION_ATTACK_SELECT_DEFENDERS, &f.Player(1), &f.Board());
  defenders->SetValue(2);
  attack->AttachDefenders(static_cast<CGame_DecisionAttackSelectDefenders*>(defenders));
  return attack;
}

TEST(DiceFairness, ThrownFromTheGeneratorThreeAgainstTwoLoseWhatTheRulesScoreOnAverage)
{
  TestGame::CFixture f(2, {{Country{{kTo}}, Country{{kFrom}}}});
  f.Own(kFrom, 0, kTroops);
  f.Own(kTo, 1, kTroops);
  AttackPtr attack = ThreeAgainstTwo(f);

  // The rules' mean losses a round, over the 6^5 equally likely throws.
  double expectedAttacker = 0.0, expectedDefender = 0.0, attackerSquares = 0.0, defenderSquares = 0.0;
  constexpr int kThrows = 6 * 6 * 6 * 6 * 6;
  for (int code = 0; code < kThrows; ++code) {
    CDiceRecord& dice = attack->EnsureDiceRecord();
    dice.Reset();
    dice.attackerDiceRolled = 3;
    dice.defenderDiceRolled = 2;
    for (int i = 0, rest = code; i < 5; ++i, rest /= 6)
      (i < 3 ? dice.attackerDice[i] : dice.defenderDice[i - 3]) = 1 + rest % 6;
    f.Rules().ResolveDice(dice, 3, 2, f.Board(), *attack);
    expectedAttacker += dice.attackerLosses;
    expectedDefender += dice.defenderLosses;
    attackerSquares += double(dice.attackerLosses) * dice.attackerLosses;
    defenderSquares += double(dice.defenderLosses) * dice.defenderLosses;
  }
  expectedAttacker /= kThrows;
  expectedDefender /= kThrows;
  // A triple six takes the whole defending country: the defender's losses spread far wider.
  const double attackerSpread = std::sqrt(attackerSquares / kThrows - expectedAttacker * expectedAttacker);
  const double defenderSpread = std::sqrt(defenderSquares / kThrows - expectedDefender * expectedDefender);

  // Rolled as a game rolls them: each round from the generator where the last one left it.
  constexpr int kRounds = 20000;
  xk_Random_SetSeed(20261217);
  double attackerLost = 0.0, defenderLost = 0.0;
  for (int round = 0; round < kRounds; ++round) {
    f.Rules().RollBattle(*attack, f.Board());
    const CDiceRecord* dice = attack->GetDiceRecord();
    ASSERT_TRUE(dice && dice->rolled);
    ASSERT_EQ(dice->defenderDiceRolled, 2) << "no extra die for the defender";
    attackerLost += dice->attackerLosses;
    defenderLost += dice->defenderLosses;
  }
  // Four standard errors of the mean either way.
  EXPECT_NEAR(attackerLost / kRounds, expectedAttacker, 4.0 * attackerSpread / std::sqrt(double(kRounds)));
  EXPECT_NEAR(defenderLost / kRounds, expectedDefender, 4.0 * defenderSpread / std::sqrt(double(kRounds)));
}

} // namespace DiceFairnessTests
