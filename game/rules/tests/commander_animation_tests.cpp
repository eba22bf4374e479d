// The commander animations of an attack: each HUD view runs anticipation, its "out", the
// reaction to the dice and its "out", on the game clock; the game answers each view from the
// current attack, the winner on the game-over screen, or the default.

#include <gtest/gtest.h>

#include "game/rules/decision.h"
#include "game/rules/dice_record.h"
#include "game/rules/tests/test_game.h"

namespace {

// A round rolled with both sides' dice (the record as the battle leaves it before the losses).
CDiceRecord& RollRound(CGame_DecisionAttack& attack) {
  CDiceRecord& dice = attack.EnsureDiceRecord();
  dice.Reset();
  dice.attackerDiceRolled = 3;
  dice.defenderDiceRolled = 2;
  dice.rolled = true;
  return dice;
}

TEST(CommanderAnimation, EachViewRunsAnticipationThenTheReactionOnTheClock) {
  CGame_DecisionAttack attack(nullptr);
  EXPECT_EQ(attack.GetAttackerAnimation(0, 0.0f), 0);  // no dice yet
  CDiceRecord& dice = RollRound(attack);
  dice.attackerLosses = 2;
  EXPECT_EQ(attack.GetAttackerAnimation(0, 10.0f), 65);
  EXPECT_EQ(attack.GetAttackerAnimation(0, 10.5f), 0);
  EXPECT_EQ(attack.GetAttackerAnimation(0, 11.1f), 66);
  EXPECT_EQ(attack.GetAttackerAnimation(0, 11.2f), 0);  // the round is not finished
  attack.SetFinished(true);
  EXPECT_EQ(attack.GetAttackerAnimation(0, 12.0f), 61);
  EXPECT_EQ(attack.GetAttackerAnimation(0, 13.0f), 0);
  EXPECT_EQ(attack.GetAttackerAnimation(0, 13.3f), 62);
  EXPECT_EQ(attack.GetAttackerAnimation(0, 20.0f), 0);
  // The other views keep their own sequences: the attack view starts its anticipation now and
  // the defence view, asked after the round, reacts once its anticipation has started.
  EXPECT_EQ(attack.GetAttackerAnimation(1, 20.0f), 65);
  EXPECT_EQ(attack.GetDefenderAnimation(2, 20.0f), 65);
  // The finished round's reaction cuts the defence view's anticipation short.
  const int reaction = attack.GetDefenderAnimation(2, 20.1f);
  EXPECT_TRUE(reaction == 71 || reaction == 73) << reaction;
  EXPECT_EQ(attack.GetAttackerAnimation(3, 20.0f), 0);
  EXPECT_EQ(attack.GetDefenderAnimation(-1, 20.0f), 0);

  // A new round starts every view again, but only once its dice are rolled.
  attack.ResetDice();
  dice.rolled = false;
  EXPECT_EQ(attack.GetAttackerAnimation(0, 21.0f), 0);
  RollRound(attack);
  EXPECT_EQ(attack.GetAttackerAnimation(0, 21.0f), 65);
}

TEST(CommanderAnimation, AnAttackRollingUntilDecidedSkipsTheAnticipation) {
  CGame_DecisionAttack attack(nullptr);
  attack.SetAttackAll(true);
  CDiceRecord& dice = RollRound(attack);
  EXPECT_EQ(attack.GetAttackerAnimation(1, 5.0f), 0);
  EXPECT_EQ(attack.GetAttackerAnimation(1, 7.0f), 0);  // no anticipation "out"
  dice.attackerLosses = dice.defenderLosses = 1;
  attack.SetFinished(true);
  EXPECT_EQ(attack.GetAttackerAnimation(1, 7.0f), 67);
  EXPECT_EQ(attack.GetAttackerAnimation(1, 8.3f), 68);
}

// The reaction of each side to the round's dice; 0 stands for glee or happy shock, drawn at random.
TEST(CommanderAnimation, EachSideReactsToTheSixesAndTheLosses) {
  const struct {
    bool doubleSix, tripleSix, defenderDoubleSix;
    int attackerLosses, defenderLosses;
    int attacker, defender;
  } cases[] = {
      {true, false, false, 0, 2, 69, 63},  {false, true, false, 0, 3, 69, 63}, {false, false, true, 2, 0, 63, 69},
      {true, false, true, 1, 1, 69, 69},   {false, false, false, 0, 2, 0, 61}, {false, false, false, 1, 1, 67, 67},
      {false, false, false, 2, 0, 61, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.attackerLosses << "-" << c.defenderLosses << " sixes " << c.doubleSix
                                    << c.tripleSix << c.defenderDoubleSix);
    CGame_DecisionAttack attack(nullptr);
    CDiceRecord& dice = RollRound(attack);
    dice.doubleSix = c.doubleSix;
    dice.tripleSix = c.tripleSix;
    dice.defenderDoubleSix = c.defenderDoubleSix;
    dice.attackerLosses = c.attackerLosses;
    dice.defenderLosses = c.defenderLosses;
    ASSERT_EQ(attack.GetAttackerAnimation(1, 0.0f), 65);
    ASSERT_EQ(attack.GetDefenderAnimation(2, 0.0f), 65);
    attack.SetFinished(true);
    const int attacker = attack.GetAttackerAnimation(1, 0.5f);
    const int defender = attack.GetDefenderAnimation(2, 0.5f);
    if (c.attacker == 0)
      EXPECT_TRUE(attacker == 71 || attacker == 73) << attacker;
    else
      EXPECT_EQ(attacker, c.attacker);
    if (c.defender == 0)
      EXPECT_TRUE(defender == 71 || defender == 73) << defender;
    else
      EXPECT_EQ(defender, c.defender);
  }
}

class ScreenApplication : public CLocalGameApplication {
public:
  int GetScreenMode() const override { return screen; }
  int screen = 0;
};

TEST(CommanderAnimation, TheGameAnswersEachViewFromTheWinnerTheAttackOrTheDefault) {
  ScreenApplication app;
  TestGame::CFixture f(2, {{TestBoard::Country{{CCountryRef{0, 1}}}, TestBoard::Country{{CCountryRef{0, 0}}}}}, GAMETYPE_WORLD_CONQUEST, nullptr, &app);
  CGameRevised& game = f.Game();
  f.Own({0, 0}, 0, 5);
  f.Own({0, 1}, 1, 2);
  game.SetCurrentPlayer(&f.Player(0));
  EXPECT_EQ(game.GetCommanderAnimation(0), 60);
  EXPECT_EQ(game.GetCommanderAnimation(2), 60);
  EXPECT_EQ(game.GetCommanderAnimation(7), 60);

  auto* attack = new CGame_DecisionAttack(&f.Player(0));
  attack->SetFirstCountry({0, 0});
  attack->SetSecondCountry({0, 1});
  game.SetCurrentAttack(attack);
  RollRound(*attack);
  game.AdvanceClock(3.0f);
  EXPECT_EQ(game.GetCommanderAnimation(0), 65);
  EXPECT_EQ(game.GetCommanderAnimation(2), 65);
  game.AdvanceClock(1.5f);
  EXPECT_EQ(game.GetCommanderAnimation(0), 66);  // the game's clock runs the sequence

  // On the game-over screen the current player's win shows in views 0 and 1; the defence view
  // and a winner other than the current player leave the default and the attack.
  app.screen = IGameApplication::kScreenGameOver;
  game.SetWinner(&f.Player(1));
  EXPECT_EQ(game.GetCommanderAnimation(1), 65);
  game.SetWinner(&f.Player(0));
  EXPECT_EQ(game.GetCommanderAnimation(0), 73);
  EXPECT_EQ(game.GetCommanderAnimation(1), 73);
  EXPECT_EQ(game.GetCommanderAnimation(2), 60);
  game.CancelCurrentAttack();
}

} // namespace
