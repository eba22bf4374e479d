// The dice objects without files: sets and slots built in code, the throws of a dice record, the
// faces the dice show, the markers, the results, the slides and the kills.
#include <gtest/gtest.h>

#include <memory>

#include "engine/foundation/random/random.h"
#include "engine/maths/matrix.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "game/board/dice_trail.h"
#include "game/board/gfx_dice.h"
#include "game/rules/decision.h"
#include "game/rules/dice_record.h"
#include "tools/model_pack/model_source.h"

namespace {

// A scene holding one model lump with a model of its own, so the tests can tell models apart.
XK::Lump* ModelScene(const char* name)
{
  auto* scene = new XK::Lump(XK::XK_LUMP_TYPE_NULL, name);
  auto* lump = new XK::Lump(XK::XK_LUMP_TYPE_MODEL, name);
  XK::Model* model = XK::xk_Model_Create(0, 0);
  XK::Lump_SetObject(lump, model);
  model->Release();
  XK::Lump_AttachToParent(lump, scene);
  return scene;
}

class DiceObjectsTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    for (int faction : {0, 3}) {
      auto set = std::make_unique<CGFX_DiceSet>();
      set->diceModel = ModelScene("dice");
      set->deadDiceModel = ModelScene("dead");
      sets[faction] = set.get();
      dice.diceSets[faction] = std::move(set);
    }
    dice.specialDie = ModelScene("special");
    dice.specialDeadDie = ModelScene("special dead");
    dice.plusOne = ModelScene("plus one");
    dice.plusOneDefender = ModelScene("plus one defender");
    for (int kind = 1; kind <= 3; ++kind) dice.bonusModels[kind] = ModelScene("bonus");
    for (int s = 0; s < CGFX_Dice::kSlots; ++s)
      dice.dieSlots[s] = std::make_unique<CGFX_Die>(s % kDiceRecordings, nullptr, nullptr, nullptr, nullptr);
    for (int side = 0; side < 2; ++side)
      for (int n = 0; n < 4; ++n)
        for (int k = 0; k < 4; ++k) {
          XK::xk_M34_SetIdentity(&dice.positions[side][n][k]);
          dice.positions[side][n][k].t = {side ? 1.0f : -1.0f, 0.0f, float(k)};
        }
    attack.EnsureDiceRecord().Reset();
  }
  void TearDown() override { CGFX_DiceTrail::DeleteAll(); }

  void SetDice(std::initializer_list<int> attacker, std::initializer_list<int> defender)
  {
    CDiceRecord& r = attack.EnsureDiceRecord();
    int i = 0;
    for (int v : attacker) r.attackerDice[i++] = v;
    r.attackerDiceRolled = i;
    i = 0;
    for (int v : defender) r.defenderDice[i++] = v;
    r.defenderDiceRolled = i;
  }
  CDiceRecord& Record() { return attack.EnsureDiceRecord(); }
  // The value a die's face lump turns up: the model's face that its rotation carries to +y.
  static int ShownValue(const CGFX_Die& die)
  {
    for (int v = 1; v <= 6; ++v) {
      const XK::ModelPack::DieFace& face = XK::ModelPack::kDieFaces[v - 1];
      XK::xkV3 normal = {0, 0, 0};
      (&normal.x)[face.axis] = face.sign;
      XK::xkV3 up;
      XK::xk_M34_RotateVector(&up, normal, die.rollFace->local);
      if (up.y > 0.99f) return v;
    }
    return 0;
  }
  const XK::LumpObject* ModelOf(const XK::Lump* scene) const { return xk_Dice_ModelOf(scene); }

  // Before the dice: their lumps hang under the root while on the table, and the dice take them
  // off as they go.
  XK::Lump root{XK::XK_LUMP_TYPE_NULL, "Dice root"};
  CGFX_Dice dice;
  CGFX_DiceSet* sets[4] = {};
  CGame_DecisionAttack attack{nullptr};
};

TEST_F(DiceObjectsTest, EveryValueTurnsItsModelFaceUp) {
  for (int v = 1; v <= 6; ++v) {
    SCOPED_TRACE(v);
    SetDice({v}, {1});
    dice.ThrowAttacker(&root, &attack);
    EXPECT_EQ(ShownValue(*dice.dieSlots[0]), v);
    EXPECT_NEAR(dice.dieSlots[0]->rollFace->local.t.y, 0.08f, 1e-6f);
  }
}

TEST_F(DiceObjectsTest, ThrowsStandInPairsWithExtraDieAndPlusOneMarkers) {
  SetDice({6, 4, 4}, {5, 3});
  Record().attackerExtraDie = 4;
  Record().attackerExtraKind = CDiceRecord::EXTRA_ATTACK_REWARD;
  Record().defenderAirfield = true;
  dice.ThrowAttacker(&root, &attack);
  dice.ThrowDefender(&root, &attack);
  // Both sides use the row of three dice; the defender's two stand beside the attacker's first two.
  for (int s : {0, 1, 2, 12, 13}) EXPECT_EQ(dice.dieSlots[s]->rollCopy->parent, &root) << s;
  for (int s : {3, 14}) EXPECT_EQ(dice.dieSlots[s]->rollCopy->parent, nullptr) << s;
  EXPECT_EQ(dice.dieSlots[12]->throwPosition.z, dice.dieSlots[0]->throwPosition.z);
  // The extra die is the first 4 in sorted order, and carries the reward marker.
  EXPECT_TRUE(dice.dieSlots[1]->special);
  EXPECT_FALSE(dice.dieSlots[2]->special);
  EXPECT_EQ(dice.dieSlots[1]->rollFace->object, ModelOf(dice.specialDie));
  EXPECT_EQ(dice.dieSlots[2]->rollFace->object, ModelOf(sets[0]->diceModel));
  EXPECT_EQ(dice.bonusModels[1]->parent, dice.dieSlots[1]->rollPivot);
  // The defender's top die shows its roll less the airfield's +1, with the marker on it.
  EXPECT_EQ(ShownValue(*dice.dieSlots[12]), 4);
  EXPECT_EQ(dice.plusOneDefender->parent, dice.dieSlots[12]->rollPivot);
  EXPECT_EQ(dice.plusOne->parent, nullptr);
}

TEST_F(DiceObjectsTest, ResultsSlidesAndHideFollowTheComparedPairs) {
  SetDice({6, 3, 2}, {5, 3});
  dice.ThrowAttacker(&root, &attack);
  dice.ThrowDefender(&root, &attack);
  dice.ShowResults(&attack, &root);
  EXPECT_EQ(dice.GetComparedPairs(), 2);
  EXPECT_EQ(dice.losers, (std::vector<int>{12, 1}));
  dice.SlideOffUncompared();
  EXPECT_EQ(dice.dieSlots[2]->rollCopy->parent, nullptr);
  EXPECT_EQ(dice.dieSlots[2]->slideCopy->parent, &root);
  EXPECT_EQ(dice.dieSlots[1]->rollCopy->parent, &root);
  dice.SlideOffCompared();
  for (int s : {0, 1, 12, 13}) EXPECT_EQ(dice.dieSlots[s]->slideCopy->parent, &root) << s;
  dice.HideAll();
  EXPECT_EQ(root.firstChild, nullptr);
}

// A loser is killed with its own side's dead dice: slots 5-11 are the attacker's too, and a
// faction without dice of its own takes the first set's.
TEST_F(DiceObjectsTest, KillLoserTakesTheDeadDiceOfTheDiesOwnSide) {
  const struct {
    const char* name;
    int slot;
    int attackerFaction, defenderFaction;
    int expectedSet;
  } kCases[] = {
      {"first attacker die", 0, 0, 3, 0},
      {"an attacker die beyond the fifth", 7, 0, 3, 0},
      {"a defender die", 13, 0, 3, 3},
      {"an unknown faction", 7, 42, 3, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    dice.losers = {c.slot};
    dice.attackerFaction = c.attackerFaction;
    dice.defenderFaction = c.defenderFaction;
    dice.KillLoser(0);
    EXPECT_EQ(dice.dieSlots[c.slot]->rollFace->object, ModelOf(sets[c.expectedSet]->deadDiceModel));
  }
  dice.KillLoser(1);  // no second loser: nothing happens
  EXPECT_EQ(dice.GetSet(42), sets[0]);
}

// The rules draw battles and cards from the engine's random state; showing a throw must leave it
// where it was, or a game would go differently with and without its dice shown.
TEST_F(DiceObjectsTest, ShowingAThrowLeavesTheRulesRandomStateAlone) {
  const uint32_t saved = xk_Random_GetSeed();
  xk_Random_SetSeed(4242);
  const uint32_t before = xk_Random_GetSeed();
  SetDice({6, 5, 4}, {3, 2});
  dice.ThrowAttacker(&root, &attack);
  dice.ThrowDefender(&root, &attack);
  int previous = 1;
  for (int i = 0; i < 20; ++i) {
    xk_Board_NextConquestSound(&previous);
    xk_Board_NextExplosionSound(&previous);
  }
  EXPECT_EQ(xk_Random_GetSeed(), before);
  xk_Random_Int(1, 6);
  EXPECT_NE(xk_Random_GetSeed(), before);  // a draw does move it
  xk_Random_SetSeed(saved);
}

} // namespace
