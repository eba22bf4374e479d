// Dice battles: scoring the dice (airfields, pairs, ties, the sixes rule), rolling from the
// attack's seed, and applying the result (conquest, elimination).

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/random/random.h"
#include "game/rules/card_deck.h"
#include "game/rules/decision.h"
#include "game/rules/tests/test_game.h"

namespace {

using TestBoard::Country;

// A reference is a group of the board followed by a country's index in it. These three follow the
// order in which MakeBattle lists its countries, so the two must change together.
const CCountryRef kFrom{0, 0};
const CCountryRef kTo{0, 1};
const CCountryRef kBehind{0, 2};

// From and To are neighbours; Behind touches To only.
TestGame::CFixture MakeBattle(int gameType = GAMETYPE_WORLD_CONQUEST, INetworkGame* network = nullptr)
{
  return TestGame::CFixture(2, {{Country{{kTo}}, Country{{kFrom, kBehind}}, Country{{kTo}}}}, gameType, network);
}

// Gives back the reference that Create returned; the attack is not deleted directly.
struct AttackRef {
  void operator()(CGame_DecisionAttack* a) const { a->Release(); }
};
using AttackPtr = std::unique_ptr<CGame_DecisionAttack, AttackRef>;

// Player 0 attacks kTo from kFrom and player 1 defends. The dice choices are decisions of their
// own, attached to the attack, and without them the attack has no chosen counts. The attack is
// built from the fixture's players and board, so callers declare the fixture first and the attack
// goes away before it.
AttackPtr MakeAttack(TestGame::CFixture& f, int attackerDice, int defenderDice)
{
  AttackPtr attack(static_cast<CGame_DecisionAttack*>(CGame_Decision::Create(DECISION_ATTACK, &f.Player(0), &f.Board())));
  attack->SetFirstCountry(kFrom);
  attack->SetSecondCountry(kTo);
  attack->SetDefender(&f.Player(1));
  CGame_Decision* attackers = CGame_Decision::Create(DECISION_ATTACK_SELECT_ATTACKERS, &f.Player(0), &f.Board());
  attackers->SetValue(attackerDice);
  attack->AttachAttackers(static_cast<CGame_DecisionAttackSelectAttackers*>(attackers));
  CGame_Decision* defenders = CGame_Decision::Create(DECISION_ATTACK_SELECT_DEFENDERS, &f.Player(1), &f.Board());
  defenders->SetValue(defenderDice);
  attack->AttachDefenders(static_cast<CGame_DecisionAttackSelectDefenders*>(defenders));
  return attack;
}

// The special results of a record as letters: o one six, d defender six, D double six,
// X defender double six, T triple six, a attacker airfield, f defender airfield.
std::string Flags(const CDiceRecord& dice)
{
  // Letters are added in a fixed order, so an expected string must follow it: a defender six with
  // the attacker's airfield is "da", never "ad".
  std::string flags;
  if (dice.oneSix) flags += 'o';
  if (dice.defenderSix) flags += 'd';
  if (dice.doubleSix) flags += 'D';
  if (dice.defenderDoubleSix) flags += 'X';
  if (dice.tripleSix) flags += 'T';
  if (dice.attackerAirfield) flags += 'a';
  if (dice.defenderAirfield) flags += 'f';
  return flags;
}

} // namespace

TEST(DiceBattle, ScoresTheDiceAsRolled)
{
  // The chosen counts stand apart from the dice because a side may roll one die more than it
  // chose. The number of pairs and the sixes rule go by the chosen count, while the losses are
  // limited by the troops on each side.
  struct Row {
    const char* name;
    int gameType;
    std::vector<int> attacker;  // as rolled: chosen dice first, an extra die last
    int attackerChosen;
    std::vector<int> defender;
    int defenderChosen;
    int fromTroops, toTroops;
    bool attackerAirfield, defenderAirfield;
    int attackerLosses, defenderLosses;
    const char* flags;
  };
  const int WC = GAMETYPE_WORLD_CONQUEST;
  // In the first row 6 meets 6 and the tie costs the attacker one troop, then 6 beats 1 and costs
  // the defender one. The defender's six cancels one attacking six, so no double six is left. In
  // the last row the airfield lifts the defender's 4 to 5, which ties the attacker's 5, and 4
  // still beats 3, so each side loses one.
  const Row rows[] = {
    {"a defender six cancels one of two attacking sixes", WC, {6, 6, 2}, 3, {6, 1}, 2, 10, 10, false, false, 1, 1, "d"},
    {"three kept sixes take every defending troop", WC, {6, 6, 6}, 3, {5, 4}, 2, 10, 7, false, false, 0, 7, "T"},
    {"two kept sixes double the defender's losses, up to its troops", WC, {6, 6, 3}, 3, {2, 1}, 2, 10, 3, false, false, 0, 3, "D"},
    {"two defending sixes double the attacker's losses; it keeps one troop", WC, {5, 5}, 2, {6, 6}, 2, 4, 5, false, false, 3, 0, "X"},
    {"Classic has no sixes rule", GAMETYPE_CLASSIC, {6, 6, 6}, 3, {5, 4}, 2, 10, 7, false, false, 0, 2, ""},
    {"a tie goes to the defender", WC, {4}, 1, {4}, 1, 5, 5, false, false, 1, 0, ""},
    {"ties go to the defender pair by pair", WC, {5, 3, 1}, 3, {5, 2}, 2, 5, 5, false, false, 1, 1, ""},
    {"one kept six", WC, {6, 2}, 2, {3}, 1, 5, 5, false, false, 0, 1, "o"},
    {"an extra die is a better die, not another pair", WC, {1, 2, 6}, 2, {5}, 1, 5, 5, false, false, 0, 1, "o"},
    {"an extra die counts toward no six beyond the chosen dice", WC, {6, 6}, 1, {2}, 1, 5, 5, false, false, 0, 1, "o"},
    {"a defender's extra die adds no pair either", WC, {4}, 1, {2, 5}, 1, 5, 5, false, false, 1, 0, ""},
    {"the airfield makes the attacker's 6 a 7 that beats a 6", WC, {6}, 1, {6}, 1, 5, 5, true, false, 0, 1, "da"},
    {"the airfield raises a chosen die, never the extra die", WC, {5, 6}, 1, {6}, 1, 5, 5, true, false, 1, 0, "da"},
    {"the defender's airfield raises its best die", WC, {5, 4}, 2, {4, 3}, 2, 5, 5, false, true, 1, 1, "f"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own board, so airfields and troops cannot carry over to the next.
    TestGame::CFixture f = MakeBattle(row.gameType);
    f.Own(kFrom, 0, row.fromTroops);
    f.Own(kTo, 1, row.toTroops);
    f.Own(kBehind, 1, 1);
    if (row.attackerAirfield) f.Board().GetCountryByRef(kFrom).SetAirfield();
    if (row.defenderAirfield) f.Board().GetCountryByRef(kTo).SetAirfield();
    AttackPtr attack = MakeAttack(f, row.attackerChosen, row.defenderChosen);
    // The dice are put straight into the record instead of being rolled, so the scoring runs on
    // known values. The rolled counts include an extra die; the chosen counts passed to
    // ResolveDice do not.
    CDiceRecord& dice = attack->EnsureDiceRecord();
    dice.attackerDiceRolled = static_cast<int>(row.attacker.size());
    std::copy(row.attacker.begin(), row.attacker.end(), dice.attackerDice);
    dice.defenderDiceRolled = static_cast<int>(row.defender.size());
    std::copy(row.defender.begin(), row.defender.end(), dice.defenderDice);

    f.Rules().ResolveDice(dice, row.attackerChosen, row.defenderChosen, f.Board(), *attack);
    EXPECT_TRUE(dice.rolled);
    EXPECT_EQ(dice.attackerLosses, row.attackerLosses);
    EXPECT_EQ(dice.defenderLosses, row.defenderLosses);
    EXPECT_EQ(Flags(dice), row.flags);
    // The rows list dice in rolled order, such as {1, 2, 6}, so this holds only if the scoring
    // sorts the record itself, highest first.
    EXPECT_TRUE(std::is_sorted(dice.attackerDice, dice.attackerDice + dice.attackerDiceRolled, std::greater<int>()));
  }
}

TEST(DiceBattle, SpecialResultsCountForALocalHumanOnly)
{
  // Dice are fixed and only the player types vary, so the counts show whose special result is
  // recorded.
  struct Row {
    const char* name;
    std::vector<int> attacker, defender;
    int attackerType, defenderType;
    int attackerCount, defenderCount;
  };
  const int HUMAN = PLAYERTYPE_LOCAL_HUMAN, AI = PLAYERTYPE_LOCAL_AI, REMOTE = PLAYERTYPE_REMOTE_HUMAN;
  const Row rows[] = {
    {"a local human's double six", {6, 6, 3}, {2, 1}, HUMAN, AI, 1, 0},
    {"a computer player's double six", {6, 6, 3}, {2, 1}, AI, HUMAN, 0, 0},
    {"a remote human's triple six", {6, 6, 6}, {2, 1}, REMOTE, HUMAN, 0, 0},
    {"a local human defender's double six", {5, 5}, {6, 6}, AI, HUMAN, 0, 1},
    {"a computer defender's double six", {5, 5}, {6, 6}, HUMAN, AI, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestGame::CFixture f = MakeBattle();
    // The types must be set before ResolveDice, which does the counting while it scores.
    f.Player(0).GetSessionPlayer()->type = row.attackerType;
    f.Player(1).GetSessionPlayer()->type = row.defenderType;
    f.Own(kFrom, 0, 10);
    f.Own(kTo, 1, 10);
    // No side has an extra die here, so the same number serves as the rolled and the chosen count.
    const int chosen[2] = {static_cast<int>(row.attacker.size()), static_cast<int>(row.defender.size())};
    AttackPtr attack = MakeAttack(f, chosen[0], chosen[1]);
    CDiceRecord& dice = attack->EnsureDiceRecord();
    dice.attackerDiceRolled = chosen[0];
    std::copy(row.attacker.begin(), row.attacker.end(), dice.attackerDice);
    dice.defenderDiceRolled = chosen[1];
    std::copy(row.defender.begin(), row.defender.end(), dice.defenderDice);
    f.Rules().ResolveDice(dice, chosen[0], chosen[1], f.Board(), *attack);
    // The count belongs to the side that rolled the sixes: when the computer attacks with a double
    // six, the human defender gains nothing either.
    EXPECT_EQ(f.Player(0).GetSpecialResults(), row.attackerCount);
    EXPECT_EQ(f.Player(1).GetSpecialResults(), row.defenderCount);
  }
}

namespace {
// Equality covers the seed left behind as well as both sides' dice, so two equal rolls would also
// go on to the same next round.
struct Rolled {
  std::vector<int> attacker, defender;
  int32_t seedAfter;
  bool operator==(const Rolled&) const = default;
};

// The seed belongs to the attack, while sharedState sets the global generator. Giving the two
// apart lets the caller show that the dice depend on the first and not on the second.
Rolled RollOnce(bool host, int32_t seed, uint32_t sharedState)
{
  TestGame::CNetworkStandIn network(host);
  TestGame::CFixture f = MakeBattle(GAMETYPE_WORLD_CONQUEST, &network);
  f.Own(kFrom, 0, 10);
  f.Own(kTo, 1, 10);
  AttackPtr attack = MakeAttack(f, 3, 2);
  attack->SetSeed(seed);
  xk_Random_SetSeed(sharedState);
  // The state is read back after seeding, so the check below does not rely on the generator
  // storing the seed unchanged.
  const uint32_t before = xk_Random_GetSeed();
  f.Rules().RollBattle(*attack, f.Board());
  // The battle leaves the shared random state as it found it.
  EXPECT_EQ(xk_Random_GetSeed(), before);
  const CDiceRecord* dice = attack->GetDiceRecord();
  // A fatal ASSERT cannot be used in a function that returns a value, so a null record is reported
  // here and then answered with an empty result.
  EXPECT_TRUE(dice && dice->rolled);
  if (!dice) return {};
  // The dice are copied out because the attack, which owns the record, is released on return.
  return {{dice->attackerDice, dice->attackerDice + dice->attackerDiceRolled},
          {dice->defenderDice, dice->defenderDice + dice->defenderDiceRolled}, attack->GetSeed()};
}
} // namespace

TEST(DiceBattle, TheAttacksSeedGivesTheSameDiceOnHostAndClient)
{
  // Host and client share the seed 123456 but start from different global states, 77 and 991, so
  // equal results can only come from the attack's seed.
  const Rolled host = RollOnce(true, 123456, 77);
  const Rolled client = RollOnce(false, 123456, 991);
  EXPECT_EQ(host, client);
  EXPECT_EQ(host.attacker.size(), 3u);
  EXPECT_EQ(host.defender.size(), 2u);
  EXPECT_NE(host.seedAfter, 123456);  // the attack carries the generator on to its next round
  bool differs = false;
  // One differing result among the five seeds is enough, since two seeds may well give the same
  // few dice.
  for (int32_t seed : {1, 2, 3, 4, 5}) differs |= !(RollOnce(true, seed, 77) == host);
  EXPECT_TRUE(differs);
}

TEST(DiceBattle, AnAttackFromOneTroopRollsNothing)
{
  TestGame::CFixture f = MakeBattle();
  f.Own(kFrom, 0, 1);
  f.Own(kTo, 1, 3);
  // The waiting state is set first so that the return to the plain attack state is visible as the
  // work of RollBattle.
  f.Player(0).SetTurnState(TURNSTATE_ATTACK_WAITING_FOR_DEFENDER);
  AttackPtr attack = MakeAttack(f, 1, 1);
  f.Rules().RollBattle(*attack, f.Board());
  EXPECT_EQ(f.Player(0).GetTurnState(), TURNSTATE_ATTACK);
  // Both outcomes are accepted: no record was made, or one exists but was not marked as rolled.
  EXPECT_TRUE(attack->GetDiceRecord() == nullptr || !attack->GetDiceRecord()->rolled);
  // With no rolled dice there is nothing to apply, so the call reports no conquest and the
  // defender keeps its three troops.
  EXPECT_FALSE(f.Rules().FinishBattle(f.Game(), *attack, f.Board()));
  EXPECT_EQ(f.Board().GetTroopsAtRef(kTo), 3);
}

namespace {
// Stands in for RollBattle when a test needs exact losses. The reset comes first so the losses
// land on a fresh record, and rolled must be set for FinishBattle to have a round to apply.
void SetLosses(CGame_DecisionAttack& attack, int attackerLosses, int defenderLosses)
{
  CDiceRecord& dice = attack.EnsureDiceRecord();
  dice.Reset();
  dice.attackerLosses = attackerLosses;
  dice.defenderLosses = defenderLosses;
  dice.rolled = true;
}
} // namespace

// Six troops less one lost leaves five. Of the three chosen dice two survived, so two troops move
// in and three stay behind.
TEST(DiceBattle, AConquestMovesInTheChosenDiceThatSurvived)
{
  TestGame::CFixture f = MakeBattle();
  f.Own(kFrom, 0, 6);
  f.Own(kTo, 1, 1);
  f.Own(kBehind, 1, 4);
  AttackPtr attack = MakeAttack(f, 3, 2);
  SetLosses(*attack, 1, 1);
  EXPECT_TRUE(f.Rules().FinishBattle(f.Game(), *attack, f.Board()));
  EXPECT_TRUE(attack->IsConquered());
  EXPECT_EQ(f.Board().GetOwnerAtRef(kTo), 0);
  EXPECT_EQ(f.Board().GetTroopsAtRef(kTo), 2);
  EXPECT_EQ(f.Board().GetTroopsAtRef(kFrom), 3);
  // Player 1 still holds kBehind, so losing kTo does not put it out of the game.
  EXPECT_TRUE(f.Player(1).IsAlive());

  // A round the defender holds: its repel count grows by the attacker's losses.
  f.Own(kTo, 1, 5);
  // This second attack starts from the three troops the conquest left in kFrom. Losing two leaves
  // one, and the repel count goes from 0 to 2.
  AttackPtr held = MakeAttack(f, 2, 2);
  SetLosses(*held, 2, 0);
  EXPECT_FALSE(f.Rules().FinishBattle(f.Game(), *held, f.Board()));
  EXPECT_EQ(f.Board().GetTroopsAtRef(kFrom), 1);
  EXPECT_EQ(f.Board().GetTroopsAtRef(kTo), 5);
  EXPECT_EQ(f.Board().GetCountryByRef(kTo).GetRepelCount(), 2);
}

// The attacker owns kBehind here, so kTo is the defender's last country and its fall eliminates
// player 1.
TEST(DiceBattle, TheLastCountryFallingPassesCardsAndObjectivesToTheAttacker)
{
  TestGame::CFixture f = MakeBattle();
  f.Own(kFrom, 0, 4);
  f.Own(kTo, 1, 1);
  f.Own(kBehind, 0, 1);
  CGameObjectives& objectives = f.Game().GetObjectiveList();
  auto objective = std::make_unique<CGame_ObjectiveCaptureANumberOfCountries>(7, false, 1);
  // The pick is registered before the objective moves into the pool, because the local pointer is
  // empty after the move.
  objectives.AddPick(objective.get());
  objectives.AddToPool(std::move(objective));
  objectives.SetCounts(1, 0);
  objectives.SelectActiveObjectives(2);
  ASSERT_EQ(objectives.GetActiveCount(), 1);
  // The claim is held in two places, on the objective and with the player, and both are set here.
  // The checks after the battle look at each of them.
  objectives.GetActive(0).SetAchievedBy(1);
  f.Player(1).ClaimObjective(0);

  // Hands hold pointers to cards, so the comparison below is by address and these objects must
  // stay put while the test runs.
  const CCard first(0, kTo, 1, 1), second(1, kFrom, 2, 2), mine(2, kBehind, 1, 3);
  f.Player(0).AddCard(&mine);
  f.Player(1).AddCard(&first);
  f.Player(1).AddCard(&second);

  AttackPtr attack = MakeAttack(f, 1, 1);
  SetLosses(*attack, 0, 1);
  EXPECT_TRUE(f.Rules().FinishBattle(f.Game(), *attack, f.Board()));
  EXPECT_FALSE(f.Player(1).IsAlive());
  EXPECT_EQ(objectives.GetActive(0).GetAchievedBy(), 0);
  EXPECT_EQ(objectives.CountPlayerObjectives(f.Player(0)), 1);
  std::vector<const CCard*> hand;
  f.Player(0).CopyHand(hand);
  // The attacker's own card stays in front and the loser's cards follow in the order they were
  // held.
  EXPECT_EQ(hand, (std::vector<const CCard*>{&mine, &first, &second}));
  // The same vector is used again, so it is empty only if CopyHand replaces the old contents and
  // player 1 has no cards left.
  f.Player(1).CopyHand(hand);
  EXPECT_TRUE(hand.empty());
  EXPECT_GT(f.Player(1).GetFinishingPlace(), 0);
}

namespace {

// The board view as a battle rolls: the barracks effects played (by player) and missiles fired.
class CBarracksView : public IBoardView {
public:
  void PlayBarracksEffect(int player) override { barracksEffects.push_back(player); }
  void FireMissile() override { ++missilesFired; }

  // One entry per call, so a comparison checks both which player the effect was for and how often
  // it played.
  std::vector<int> barracksEffects;
  int missilesFired = 0;
};

} // namespace

// The extra die the barracks give (three barracks, a target zone attacked) plays the barracks
// effect and launches the missile; the reward's extra die and a plain attack play neither.
TEST(DiceBattle, TheBarracksExtraDiePlaysTheBarracksEffectAndFiresTheMissile)
{
  // The barracks count, the target zone and the reward are set separately, so the cases show which
  // source wins when both could give the extra die and which one gives it alone.
  struct Case {
    const char* name;
    int barracks;
    bool targetZone;
    bool reward;
    int expectedKind;
    bool played;
  } const cases[] = {
      {"barracks", 3, true, false, CDiceRecord::EXTRA_BARRACKS, true},
      {"barracks and the reward", 3, true, true, CDiceRecord::EXTRA_BARRACKS, true},
      {"the reward alone", 2, true, true, CDiceRecord::EXTRA_ATTACK_REWARD, false},
      {"no target zone", 3, false, false, CDiceRecord::EXTRA_NONE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The view is declared before the fixture that is given its address, so it outlives it.
    CBarracksView view;
    TestGame::CFixture f(2, {{Country{{kTo}}, Country{{kFrom, kBehind}}, Country{{kTo}}}, {Country{}, Country{}, Country{}}},
                         GAMETYPE_WORLD_CONQUEST, nullptr, nullptr, {}, &view);
    f.Own(kFrom, 0, 6);
    f.Own(kTo, 1, 3);
    f.Own(kBehind, 1, 2);
    // Player 0 owns the whole second group in every case; only the number of barracks on it
    // changes. The group has no neighbours, so the battle does not touch it.
    for (int i = 0; i < 3; ++i) {
      f.Own({1, i}, 0, 1);
      if (i < c.barracks) f.Board().GetCountryByRef({1, i}).SetBarracks();
    }
    if (c.targetZone) f.Board().GetCountryByRef(kTo).SetTargetZone();
    if (c.reward) f.Player(0).GrantReward(5);
    AttackPtr attack = MakeAttack(f, 3, 2);
    // The dice are really rolled here, so the checks leave out losses and look only at the kind of
    // extra die and the calls on the view.
    f.Rules().RollBattle(*attack, f.Board());
    ASSERT_NE(attack->GetDiceRecord(), nullptr);
    EXPECT_EQ(attack->GetDiceRecord()->attackerExtraKind, c.expectedKind);
    // The effect is expected exactly once and for player 0, the attacker, not for the player being
    // attacked.
    EXPECT_EQ(view.barracksEffects, c.played ? std::vector<int>{0} : std::vector<int>{});
    EXPECT_EQ(view.missilesFired, c.played ? 1 : 0);
  }
}
