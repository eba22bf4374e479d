// The HUD's queries of the battle being fought (the game's current attack, "A" below) and of
// card trades. Without a game or an attack each answers its default.
#include "game/hud/gfx_dialog.h"

#include "game/rules/decision.h"
#include "game/rules/dice_record.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

#include <algorithm>
#include <functional>

namespace {
// The victory chance the attack dialog shows is fixed.
constexpr float kVictoryChance = 0.7f;
constexpr const char kVictoryChanceText[] = "70";

const CCountry* FindCountry(const CGame& game, const CCountryRef& ref) { return game.GetBoard().FindCountry(ref); }

// The i-th highest (1-based) of a side's rolled dice; 0 outside the dice rolled.
int SortedDie(const int32_t* dice, int count, int i)
{
  int32_t sorted[CDiceRecord::ATTACKER_MAX_DICE] = {};
  std::copy(dice, dice + count, sorted);
  std::sort(sorted, sorted + count, std::greater<int32_t>());
  if (i < 1 || i > count || sorted[i - 1] < 0) return 0;
  return sorted[i - 1];
}
} // namespace

const CGame_DecisionAttack* CGFX_Dialog::CurrentAttack() const { return m_game ? m_game->GetCurrentAttack() : nullptr; }

const CDiceRecord* CGFX_Dialog::CurrentDice() const
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  return attack ? attack->GetDiceRecord() : nullptr;
}

// --- sides of the battle

int CGFX_Dialog::get_attacker_faction(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  const CInGamePlayer* attacker = attack ? attack->GetIssuingPlayer() : nullptr;
  stream.PushS32(attacker ? attacker->GetIndex() + 1 : -1);
  return 1;
}

int CGFX_Dialog::get_defender_faction(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  const CInGamePlayer* defender = attack ? attack->GetDefender() : nullptr;
  stream.PushS32(defender ? defender->GetIndex() + 1 : -1);
  return 1;
}

int CGFX_Dialog::get_attacker_num_stars(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  const CInGamePlayer* attacker = attack ? attack->GetIssuingPlayer() : nullptr;
  stream.PushS32(attacker ? attacker->CountStars() : 0);
  return 1;
}

int CGFX_Dialog::get_defender_num_stars(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  const CInGamePlayer* defender = attack ? attack->GetDefender() : nullptr;
  stream.PushS32(defender ? defender->CountStars() : 0);
  return 1;
}

// --- the two countries

int CGFX_Dialog::AttackCountryFlag(IStack& stream, bool from, bool capital) const
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  const CCountry* country = attack ? FindCountry(*m_game, from ? attack->GetFrom() : attack->GetTo()) : nullptr;
  stream.PushBool(country && (capital ? country->IsCapital() : country->IsCity()));
  return 1;
}

int CGFX_Dialog::get_attacking_country_city(IStack& s) { return AttackCountryFlag(s, true, false); }
int CGFX_Dialog::get_attacking_country_cap(IStack& s) { return AttackCountryFlag(s, true, true); }
int CGFX_Dialog::get_defending_country_city(IStack& s) { return AttackCountryFlag(s, false, false); }
int CGFX_Dialog::get_defending_country_cap(IStack& s) { return AttackCountryFlag(s, false, true); }

// The colour of the owner of a country of the attack; the HUD's grey without an attack or an
// owner.
int CGFX_Dialog::AttackCountryColour(IStack& stream, bool from) const
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  const CCountry* country = attack ? FindCountry(*m_game, from ? attack->GetFrom() : attack->GetTo()) : nullptr;
  PushColour(stream, country ? country->GetOwner() : -1);
  return 3;
}

int CGFX_Dialog::get_attacking_country_colour(IStack& s) { return AttackCountryColour(s, true); }
int CGFX_Dialog::get_defending_country_colour(IStack& s) { return AttackCountryColour(s, false); }

int CGFX_Dialog::get_num_attacking_troops(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  int troops = 1;
  if (attack) {
    const CBoard& board = m_game->GetBoard();
    const int from = board.GetTroopsAtRef(attack->GetFrom());
    troops = attack->IsConquered() ? from + board.GetTroopsAtRef(attack->GetTo()) - 1 : from - 1;
  }
  stream.PushS32(troops);
  return 1;
}

int CGFX_Dialog::get_num_defending_troops(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  int troops = 1;
  if (attack) troops = attack->IsConquered() ? 0 : m_game->GetBoard().GetTroopsAtRef(attack->GetTo());
  stream.PushS32(troops);
  return 1;
}

int CGFX_Dialog::get_attack_successful(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  bool taken = false;
  if (attack) {
    const CBoard& board = m_game->GetBoard();
    const int owner = board.GetOwnerAtRef(attack->GetFrom());
    taken = owner != -1 && owner == board.GetOwnerAtRef(attack->GetTo());
  }
  stream.PushBool(taken);
  return 1;
}

// --- dice

int CGFX_Dialog::have_we_dice_results(IStack& stream)
{
  const CDiceRecord* dice = CurrentDice();
  stream.PushBool(dice && dice->rolled);
  return 1;
}

int CGFX_Dialog::get_attacking_dice_sorted(IStack& stream)
{
  int32_t i = 0;
  stream.PopS32(i);
  const CDiceRecord* dice = CurrentDice();
  stream.PushS32(dice ? SortedDie(dice->attackerDice, CDiceRecord::ATTACKER_MAX_DICE, i) : 0);
  return 1;
}

int CGFX_Dialog::get_defending_dice_sorted(IStack& stream)
{
  int32_t i = 0;
  stream.PopS32(i);
  const CDiceRecord* dice = CurrentDice();
  stream.PushS32(dice ? SortedDie(dice->defenderDice, CDiceRecord::DEFENDER_MAX_DICE, i) : 0);
  return 1;
}

int CGFX_Dialog::get_chance_attack_victory(IStack& stream)
{
  stream.PushScalar(kVictoryChance);
  return 1;
}

int CGFX_Dialog::get_text_attack_victory(IStack& stream)
{
  stream.PushCString(kVictoryChanceText);
  return 1;
}

int CGFX_Dialog::get_rolling_all_the_time(IStack& stream)
{
  stream.PushBool(m_game && m_game->IsRollAll());
  return 1;
}

// --- cards

int CGFX_Dialog::get_set_bonus(IStack& stream)
{
  stream.PushS32(m_game ? m_game->GetCardSetValue(0) : 0);
  return 1;
}

int CGFX_Dialog::get_set_bonus_next_trade(IStack& stream)
{
  stream.PushS32(m_game ? m_game->GetCardSetValue(1) : 0);
  return 1;
}

int CGFX_Dialog::get_num_cards(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  if (stream.Size() > 0) {
    int32_t index = 0;
    stream.PopS32(index);
    player = m_game && index >= 1 ? m_game->GetPlayerByIndex(index - 1) : nullptr;
  }
  stream.PushS32(player ? player->GetHandSize() : 0);
  return 1;
}
