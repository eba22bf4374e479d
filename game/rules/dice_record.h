#pragma once
// The dice of one battle round: what was rolled, the losses it decided and the special results.
// Made on the first roll of an attack, reset at every roll, freed with the attack; never sent
// over the network (every machine rolls the same dice from the attack's seed).

#include <cstdint>

struct CDiceRecord {
  enum { ATTACKER_MAX_DICE = 4, DEFENDER_MAX_DICE = 3 };
  enum EExtraDie : int32_t { EXTRA_NONE = 0, EXTRA_ATTACK_REWARD = 1, EXTRA_DEFENCE_REWARD = 2, EXTRA_BARRACKS = 3 };

  int32_t attackerDice[ATTACKER_MAX_DICE];
  int32_t attackerExtraDie;
  int32_t attackerDiceRolled;
  int32_t attackerExtraKind;
  int32_t defenderDice[DEFENDER_MAX_DICE];
  int32_t defenderExtraDie;
  int32_t defenderDiceRolled;
  int32_t defenderExtraKind;
  int32_t attackerLosses;
  int32_t defenderLosses;
  bool oneSix;
  bool defenderSix;
  bool doubleSix;
  bool defenderDoubleSix;
  bool tripleSix;
  bool attackerAirfield;
  bool defenderAirfield;
  bool rolled;

  // Every die -1, the attacker's extra-die value, count and kind 0, everything from the
  // defender's extra die on 0.
  void Reset() {
    for (int32_t& d : attackerDice) d = -1;
    for (int32_t& d : defenderDice) d = -1;
    attackerExtraDie = attackerDiceRolled = attackerExtraKind = 0;
    defenderExtraDie = defenderDiceRolled = defenderExtraKind = 0;
    attackerLosses = defenderLosses = 0;
    oneSix = defenderSix = doubleSix = defenderDoubleSix = tripleSix = false;
    attackerAirfield = defenderAirfield = rolled = false;
  }
};
