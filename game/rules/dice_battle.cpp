// Dice battles: rolling one round of an attack and applying its result to the board.

#include <algorithm>

#include "engine/foundation/random/random.h"
#include "game/rules/board.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/rules.h"

// Draws from the shared generator, so between RollBattle's seeding and its restore each call takes
// the next number of the attack's own sequence.
int CGame_RulesRevised::RollDie() { return xk_Random_Int(1, 6); }

namespace {
// Adds the airfield bonus to the first highest of the chosen dice.
bool ApplyAirfieldBonus(int32_t* dice, int chosen, bool supported) {
  if (!supported || chosen < 1) return false;
  int best = 0;
  for (int i = 1; i < chosen; ++i)
    if (dice[i] > dice[best]) best = i;
  // This can make a 7 out of a 6. ApplySpecialDice therefore tests for 6 or more, and a 5 raised
  // here counts there as a six.
  dice[best] += 1;
  return true;
}
}  // namespace

// Rolls one round into the attack's dice record and lets ResolveDice decide the losses. Troops on
// the board stay as they are until FinishBattle reads that record.
void CGame_RulesRevised::RollBattle(CGame_DecisionAttack& attack, CBoard& board) {
  CInGamePlayer* attacker = attack.GetIssuingPlayer();
  if (attacker == nullptr || ValidateAttack(attack, board) != RESULT_OK) {
    // A refused attack rolls nothing and leaves any earlier dice record alone; the attacker goes
    // back to choosing an attack with the selection cleared.
    if (attacker) {
      attacker->SetTurnState(TURNSTATE_ATTACK);
      attacker->ClearCountrySelection();
    }
    return;
  }
  CDiceRecord& dice = attack.EnsureDiceRecord();
  dice.Reset();

  // The dice counts are the players' choices, kept within what the record holds whatever a
  // script or the HUD asked for.
  const int attackerChosen = std::clamp(attack.GetAttackerDiceCount(), 1, 3);
  const int defenderChosen = std::clamp(attack.GetDefenderDiceCount(), 1, 2);
  bool barracks = false;
  const bool attackerExtra = attacker->HasAttackBonusDie(attack.GetTo(), &barracks);
  // At most 3 + 1 = 4 dice, which just fills attackerDice. Raising the clamp above needs a larger
  // ATTACKER_MAX_DICE.
  const int attackerRolled = attackerChosen + (attackerExtra ? 1 : 0);
  dice.attackerDiceRolled = attackerRolled;
  if (attackerExtra && barracks) {
    IBoardView& view = m_game.GetBoardViewService();
    view.PlayBarracksEffect(attacker->GetIndex());
    view.FireMissile();
  }

  INetworkGame* network = m_game.GetServices().network;
  const bool seeded = network && network->IsSessionAvailable();
  // In a session the dice come from the attack's seed. The number and order of draws from here to
  // the restore, attacker first and then defender, must be the same on every machine, so no other
  // random draw may be put in between.
  if (seeded) xk_Random_SetSeed(static_cast<uint32_t>(attack.GetSeed()));

  for (int i = 0; i < attackerRolled; ++i) dice.attackerDice[i] = RollDie();
  // The extra die is the last one rolled. Its face is copied now because ResolveDice sorts the
  // array and its place is then lost; -1 means there was none.
  dice.attackerExtraDie = attackerExtra ? dice.attackerDice[attackerRolled - 1] : -1;
  dice.attackerExtraKind = attackerExtra ? (barracks ? CDiceRecord::EXTRA_BARRACKS : CDiceRecord::EXTRA_ATTACK_REWARD) : CDiceRecord::EXTRA_NONE;

  CInGamePlayer* defender = attack.GetDefender();
  bool defenderBarracks = false;
  const bool defenderExtra = defender && defender->HasDefenceBonusDie(attack.GetTo(), &defenderBarracks);
  const int defenderRolled = defenderChosen + (defenderExtra ? 1 : 0);
  dice.defenderDiceRolled = defenderRolled;
  for (int i = 0; i < defenderRolled; ++i) dice.defenderDice[i] = RollDie();

  if (seeded) {
    // The advanced seed must be read before the restore. Kept on the attack, it lets a further
    // round carry on the sequence instead of repeating the same dice.
    attack.SetSeed(static_cast<int32_t>(xk_Random_GetSeed()));
    xk_Random_RestoreSeed();
  }
  dice.defenderExtraDie = defenderExtra ? dice.defenderDice[defenderRolled - 1] : -1;
  dice.defenderExtraKind = defenderExtra ? (defenderBarracks ? CDiceRecord::EXTRA_BARRACKS : CDiceRecord::EXTRA_DEFENCE_REWARD) : CDiceRecord::EXTRA_NONE;
  // The war record counts the faces as they came up, before an airfield raises one.
  RecordDiceStatistics(attack);
  ResolveDice(dice, attackerChosen, defenderChosen, board, attack);
}

// Raises, sorts and pairs the dice, then stores the losses in the record. The order matters: the
// airfield bonus goes to a chosen die, and those can be told from the extra die only while they
// still lead the array.
void CGame_RulesRevised::ResolveDice(CDiceRecord& dice, int attackerChosen, int defenderChosen, const CBoard& board,
                                     const CGame_DecisionAttack& attack) {
  // The dice are still in the order rolled: the chosen dice first, any extra die last.
  const int attackerOwner = board.GetOwnerAtRef(attack.GetFrom());
  const int defenderOwner = board.GetOwnerAtRef(attack.GetTo());
  dice.attackerAirfield = ApplyAirfieldBonus(dice.attackerDice, attackerChosen, board.HasAirfieldSupport(attackerOwner, attack.GetTo()));
  dice.defenderAirfield = ApplyAirfieldBonus(dice.defenderDice, defenderChosen, board.HasAirfieldSupport(defenderOwner, attack.GetTo()));
  std::sort(dice.attackerDice, dice.attackerDice + dice.attackerDiceRolled, CompareDiceDescending);
  std::sort(dice.defenderDice, dice.defenderDice + dice.defenderDiceRolled, CompareDiceDescending);
  dice.rolled = true;
  dice.attackerLosses = 0;
  dice.defenderLosses = 0;
  // Extra dice widen the choice of high dice, never the number of pairs.
  const int pairs = std::min(attackerChosen, defenderChosen);
  for (int i = 0; i < pairs; ++i) {
    // A tie goes to the defender. With 6, 4, 2 against 5, 4 there are two pairs: 6 beats 5 and
    // costs the defender one, 4 against 4 costs the attacker one.
    if (dice.attackerDice[i] > dice.defenderDice[i]) {
      ++dice.defenderLosses;
    } else {
      ++dice.attackerLosses;
    }
  }
  if (!m_game.IsClassic()) ApplySpecialDice(dice, attackerChosen, defenderChosen, board, attack);
}

// Works on the losses ResolveDice has just counted and may double or replace them, so it has to
// run after the pairs are compared. It sets at most one of the five result flags.
void CGame_RulesRevised::ApplySpecialDice(CDiceRecord& dice, int attackerChosen, int defenderChosen, const CBoard& board,
                                          const CGame_DecisionAttack& attack) {
  dice.oneSix = dice.defenderSix = dice.doubleSix = dice.defenderDoubleSix = dice.tripleSix = false;
  int a = 0;
  for (int i = 0; i < dice.attackerDiceRolled; ++i)
    if (dice.attackerDice[i] >= 6) ++a;
  // An extra die gives another chance of a six but can't lift the count above the dice chosen:
  // four sixes from three chosen dice count as three.
  a = std::min(a, attackerChosen);
  int d = 0;
  for (int i = 0; i < dice.defenderDiceRolled; ++i) {
    if (dice.defenderDice[i] >= 6) {
      ++d;
      // Each defending six cancels one attacking six. With 6, 6, 6 against 6, 2, a drops from 3 to
      // 2 and d is 1, so the double six applies: the defender's single loss becomes 2.
      if (a > 0) --a;
    }
  }
  d = std::min(d, defenderChosen);

  const int attackingTroops = board.GetTroopsAtRef(attack.GetFrom());
  const int defendingTroops = board.GetTroopsAtRef(attack.GetTo());
  if (d >= 2) {
    // Doubled losses stop one short of the attacking country's troops, so at least one stays
    // behind: with 4 troops, 2 losses become 3, not 4.
    dice.attackerLosses = std::min(2 * dice.attackerLosses, std::max(0, attackingTroops - 1));
    dice.defenderDoubleSix = true;
  } else if (a >= 3) {
    // Three sixes are left only when the defender rolled none, so the attacker won every pair and
    // has no losses here.
    dice.defenderLosses = defendingTroops;
    dice.tripleSix = true;
  } else if (a == 2) {
    dice.defenderLosses = std::min(2 * dice.defenderLosses, defendingTroops);
    dice.doubleSix = true;
  }

  CInGamePlayer* attacker = attack.GetIssuingPlayer();
  CInGamePlayer* defender = attack.GetDefender();
  // Special results are a local human's statistic; other seats keep no count.
  if (dice.defenderDoubleSix) {
    if (defender) RecordSpecialResult(*defender);
  } else if (dice.doubleSix || dice.tripleSix) {
    if (attacker) RecordSpecialResult(*attacker);
    if (attacker && dice.tripleSix) attacker->CheckBattleAchievement();
  } else if (a >= 1 && d >= 1) {
    dice.defenderSix = true;
  } else if (a >= 1) {
    dice.oneSix = true;
  } else if (d >= 1) {
    dice.defenderSix = true;
  }
}

// Applies the losses in the record to the board, moves troops in after a conquest and closes the
// attack. False means either that the country held or that there was nothing to apply; only in the
// first case is the attack marked finished.
bool CGame_RulesRevised::FinishBattle(CGame& game, CGame_DecisionAttack& attack, CBoard& board) {
  CDiceRecord* dice = attack.GetDiceRecord();
  CCountry* from = board.FindCountry(attack.GetFrom());
  CCountry* to = board.FindCountry(attack.GetTo());
  CInGamePlayer* attacker = attack.GetIssuingPlayer();
  CInGamePlayer* defender = attack.GetDefender();
  if (dice == nullptr || !dice->rolled || from == nullptr || to == nullptr || attacker == nullptr) return false;

  const int attackerOwner = from->GetOwner();
  const int defenderOwner = to->GetOwner();
  // The troops that attacked are the ones that move in, less those lost: three dice and one loss
  // leave two to advance.
  int moving = std::clamp(attack.GetAttackerDiceCount(), 1, 3);
  const int lostByAttacker = dice->attackerLosses;
  const int lostByDefender = dice->defenderLosses;
  IBoardView& view = game.GetBoardViewService();
  bool conquered = false;

  if (lostByAttacker > 0) {
    from->RemoveTroops(lostByAttacker);
    moving -= lostByAttacker;
    if (defender) defender->RecordLosses(lostByAttacker);
    attacker->RecordTroopsDestroyed(lostByAttacker);
    view.ShowTroopLoss(attack.GetFrom(), lostByAttacker);
  }
  if (lostByDefender > 0) {
    to->RemoveTroops(lostByDefender);
    if (to->GetTroops() == 0 && moving > 0) {
      conquered = true;
      to->AddTroops(moving, attackerOwner);
      from->RemoveTroops(moving);
      to->SetTemporaryTroops(-moving);
      from->SetTemporaryTroops(moving);
      CheckCapitalsAchievement(game, board, *attacker, attackerOwner);
      attacker->AddConquest();
      RecordConquest(*attacker);
      attacker->SetConqueredThisTurn(true);
    }
    attacker->RecordLosses(lostByDefender);
    if (defender) defender->RecordTroopsDestroyed(lostByDefender);
    view.ShowTroopLoss(attack.GetTo(), lostByDefender);
    to->ResetRepelCount();
  } else {
    // The count grows by the attackers lost in rounds that cost the defender nothing; a single
    // defending loss resets it.
    to->AddRepelCount(lostByAttacker);
    CheckRepelAchievement(*to, defender);
  }
  if (conquered) to->ClearAirfield();
  PlayBattleRumbles(*dice, *attacker, defender, conquered);

  // Must follow the transfer above, as the country just taken may have been the defender's last.
  // The IsAlive test keeps a player from being eliminated twice.
  if (defender && defender != attacker && board.CountPlayerCountries(defender->GetIndex()) == 0 && defender->IsAlive())
    EliminatePlayer(*defender, *attacker);

  attack.SetFinished(true);
  attack.SetConquered(conquered);
  return conquered;
}

// Hands the loser's achieved objectives and all cards to the winner, and only then reports the
// defeat. ApplyCaptureTerritory uses it too, so a player can fall without a battle.
void CGame_RulesRevised::EliminatePlayer(CInGamePlayer& loser, CInGamePlayer& winner) {
  CGameObjectives& objectives = m_game.GetObjectiveList();
  for (int i = 0; i < objectives.GetActiveCount(); ++i) {
    CGame_Objective& objective = objectives.GetActive(i);
    if (objective.GetAchievedBy() == loser.GetIndex()) {
      objective.SetAchievedBy(winner.GetIndex());
      winner.ClaimObjective(i);
      CheckFirstObjectiveAchievement(m_game, winner);
      RecordObjectiveClaimed(winner);
    }
  }
  while (const CCard* card = loser.TakeFirstCard()) winner.AddCard(card);
  m_game.PlayerDefeated(&loser);
}
