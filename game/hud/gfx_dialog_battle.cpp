// The HUD's queries of the battle being fought (the game's current attack, "A" below): its two
// sides and countries, the dice and their special results, the attack dialog's state. Without a
// game or an attack each answers its default.
#include "game/hud/gfx_dialog.h"

#include "game/hud/gfx_dialog_local.h"
#include "game/hud/hud_mappings.h"
#include "game/players/local_human_player.h"

#include "game/rules/decision.h"
#include "game/rules/dice_record.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/objective.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace {
// The victory chance the attack dialog shows is fixed.
constexpr float kVictoryChance = 0.7f;
// The same chance as kVictoryChance in percent, 0.7 as "70". Nothing ties the two together, so
// change both at once.
constexpr const char kVictoryChanceText[] = "70";

// Gives a null pointer when the board has no such country; the callers below turn that into false,
// grey or an empty name.
const CCountry* FindCountry(const CGame& game, const CCountryRef& ref) { return game.GetBoard().FindCountry(ref); }

// The i-th highest (1-based) of a side's rolled dice; 0 outside the dice rolled.
int SortedDie(const int32_t* dice, int count, int i)
{
  // Sorting works on a copy, so the record keeps its own order. The buffer holds ATTACKER_MAX_DICE
  // values and the copy is unchecked, so count must never be larger than that.
  int32_t sorted[CDiceRecord::ATTACKER_MAX_DICE] = {};
  std::copy(dice, dice + count, sorted);
  // Descending order also moves negative entries, which count as no die, behind the real ones.
  // With {2, 6, -1} the copy becomes {6, 2, -1}: i = 1 gives 6, i = 2 gives 2 and i = 3 gives 0.
  std::sort(sorted, sorted + count, std::greater<int32_t>());
  // The range of i has to be tested before sorted[i - 1] is read, as i comes straight from the
  // HUD.
  if (i < 1 || i > count || sorted[i - 1] < 0) return 0;
  return sorted[i - 1];
}
} // namespace

// A non-null result also proves that m_game is set. The queries below rely on this when they test
// only the attack and then use m_game.
const CGame_DecisionAttack* CGFX_Dialog::CurrentAttack() const { return m_game ? m_game->GetCurrentAttack() : nullptr; }

const CDiceRecord* CGFX_Dialog::CurrentDice() const
{
  // The result is null without an attack and also when the attack has no dice record, so one null
  // test covers both cases for the dice queries.
  const CGame_DecisionAttack* attack = CurrentAttack();
  return attack ? attack->GetDiceRecord() : nullptr;
}

// --- sides of the battle

int CGFX_Dialog::get_attacker_faction(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  const CInGamePlayer* attacker = attack ? attack->GetIssuingPlayer() : nullptr;
  // The HUD counts factions from 1, so player index 0 is pushed as 1; -1 stands for no attacker.
  stream.PushS32(attacker ? attacker->GetIndex() + 1 : -1);
  return 1;
}

int CGFX_Dialog::get_defender_faction(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  const CInGamePlayer* defender = attack ? attack->GetDefender() : nullptr;
  // Numbered as in get_attacker_faction: the index plus one, or -1 without a defender.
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
  // m_game is dereferenced only on the branch where attack is non-null, which implies a game.
  const CCountry* country = attack ? FindCountry(*m_game, from ? attack->GetFrom() : attack->GetTo()) : nullptr;
  stream.PushBool(country && (capital ? country->IsCapital() : country->IsCity()));
  return 1;
}

// The two arguments of these four wrappers are from (true for the attacking country) and capital
// (true for the capital flag, false for the city flag).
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
  // An owner of -1 selects the grey, so a country that was not found and one without an owner look
  // the same.
  PushColour(stream, country ? country->GetOwner() : -1);
  // The return value is the number of values left on the stream: a colour takes three, where the
  // single-value queries return 1.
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
    // One troop always stays behind. Before the conquest, 5 troops in the attacking country give
    // 4. Afterwards the attacker's troops may be spread over both countries, so both are summed
    // first: 2 left behind and 3 moved in again give 4.
    troops = attack->IsConquered() ? from + board.GetTroopsAtRef(attack->GetTo()) - 1 : from - 1;
  }
  stream.PushS32(troops);
  return 1;
}

int CGFX_Dialog::get_num_defending_troops(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  int troops = 1;
  // Once the country is conquered, the troops standing in it belong to the attacker, so the
  // defender's number is 0 whatever the board holds there.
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
    // Success is read from the board: both countries have the same owner. The test against -1
    // keeps two countries without an owner from counting as a conquest.
    taken = owner != -1 && owner == board.GetOwnerAtRef(attack->GetTo());
  }
  stream.PushBool(taken);
  return 1;
}

// --- dice

int CGFX_Dialog::have_we_dice_results(IStack& stream)
{
  const CDiceRecord* dice = CurrentDice();
  // A record can exist before its dice are thrown, so its presence alone is not enough.
  stream.PushBool(dice && dice->rolled);
  return 1;
}

int CGFX_Dialog::get_attacking_dice_sorted(IStack& stream)
{
  // Starts at 0, which SortedDie answers with 0, so an index that was never filled in yields no
  // die.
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
  // The count passed here must also fit SortedDie's buffer, which is sized by ATTACKER_MAX_DICE.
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

// --- the players of the battle

namespace {
// Both helpers accept a null attack, so CurrentAttack() can be passed in directly. A non-null
// result implies that the attack exists.
const CInGamePlayer* Attacker(const CGame_DecisionAttack* attack) { return attack ? attack->GetIssuingPlayer() : nullptr; }
const CInGamePlayer* Defender(const CGame_DecisionAttack* attack) { return attack ? attack->GetDefender() : nullptr; }

// A player's session type is one of the types, while the attack's battle is not yet finished.
bool InBattleOfType(const CGame_DecisionAttack* attack, const CInGamePlayer* player, std::initializer_list<int> types)
{
  // Once the round is finished the answer is false for every type, so the flags built on this drop
  // together at the end of a battle.
  if (!attack || attack->IsRoundFinished() || !player) return false;
  const int type = player->GetPlayerType();
  return std::find(types.begin(), types.end(), type) != types.end();
}

// A computer side's dice choice as the dialog shows it: at most the dialog's limit, at least 1;
// 0 before the side has chosen.
int ChosenDice(const CGame_Decision* choice, int limit)
{
  // The lower bound is applied last and therefore wins. With a limit of 2, a choice of 3 gives 2
  // and a choice of 0 gives 1; even a limit of 0 gives 1. A result of 0 can thus only mean that
  // there is no choice yet.
  return choice ? std::max(std::min(choice->GetValue(), limit), 1) : 0;
}
} // namespace

int CGFX_Dialog::get_attacker_name(IStack& stream)
{
  const CInGamePlayer* attacker = Attacker(CurrentAttack());
  // Keep c_str() inside the push: if GetName returned a string by value, the pointer would last
  // only until the end of this statement.
  stream.PushCString(attacker ? attacker->GetName().c_str() : "");
  return 1;
}

int CGFX_Dialog::get_defender_name(IStack& stream)
{
  const CInGamePlayer* defender = Defender(CurrentAttack());
  stream.PushCString(defender ? defender->GetName().c_str() : "");
  return 1;
}

int CGFX_Dialog::is_attacker_ai(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  return HudRow::PushFlag(stream, InBattleOfType(attack, Attacker(attack), {PLAYERTYPE_LOCAL_AI, PLAYERTYPE_REMOTE_AI}));
}

int CGFX_Dialog::is_attacker_not_local_human(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  // Differs from is_attacker_ai by one type: a remote human counts here as well.
  return HudRow::PushFlag(
      stream, InBattleOfType(attack, Attacker(attack), {PLAYERTYPE_REMOTE_HUMAN, PLAYERTYPE_LOCAL_AI, PLAYERTYPE_REMOTE_AI}));
}

// A remote human also counts, so this is the counterpart of is_attacker_not_local_human and not of
// is_attacker_ai.
int CGFX_Dialog::is_defender_ai(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  return HudRow::PushFlag(
      stream, InBattleOfType(attack, Defender(attack), {PLAYERTYPE_REMOTE_HUMAN, PLAYERTYPE_LOCAL_AI, PLAYERTYPE_REMOTE_AI}));
}

int CGFX_Dialog::get_num_ai_attackers(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  // The side's player type is not checked here; a choice is reported for whoever made it. 0 means
  // no attack or no choice yet.
  return HudRow::PushInt(stream, attack ? ChosenDice(attack->GetAttackerChoice(), m_maxAttackers) : 0);
}

int CGFX_Dialog::get_num_ai_defenders(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  return HudRow::PushInt(stream, attack ? ChosenDice(attack->GetDefenderChoice(), m_maxDefenders) : 0);
}

int CGFX_Dialog::get_attacker_has_extra_dice(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  const CInGamePlayer* attacker = Attacker(attack);
  // Testing the attacker is enough to make attack->GetTo() valid, since Attacker() gives null for
  // a null attack. The bonus is asked for the country under attack, not the one attacked from.
  return HudRow::PushFlag(stream, attacker && attacker->HasAttackBonusDie(attack->GetTo(), nullptr));
}

int CGFX_Dialog::get_defender_has_extra_dice(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  const CInGamePlayer* defender = Defender(attack);
  return HudRow::PushFlag(stream, defender && defender->HasDefenceBonusDie(attack->GetTo(), nullptr));
}

int CGFX_Dialog::attacked_this_turn(IStack& stream)
{
  // Asks the current player and not the battle's attacker, so it can also answer while no attack
  // is running.
  const CInGamePlayer* player = CurrentPlayer();
  return HudRow::PushFlag(stream, player && player->GetAttacksThisTurn() != 0);
}

// The objectives a side of the battle has won: the k-th (1 to 3) of the first eight active
// objectives whose winner is that side's player.
int CGFX_Dialog::SideObjective(IStack& stream, bool attacker) const
{
  // The argument is popped before anything else, so it leaves the stream even when there is no
  // attack to report on.
  const int k = HudRow::PopInt(stream);
  const CGame_DecisionAttack* attack = CurrentAttack();
  const CInGamePlayer* side = attacker ? Attacker(attack) : Defender(attack);
  const CGame_Objective* found = nullptr;
  if (side && k >= 1 && k <= 3) {
    const CGameObjectives& list = m_game->GetObjectiveList();
    const int scanned = std::min(list.GetActiveCount(), HudMap::kObjectiveSlots);
    // The && order matters: seen grows only for objectives this side has won. If the winners are
    // players 0, 1, 0, then for player 0 and k = 2 the search stops at i = 2.
    for (int i = 0, seen = 0; i < scanned && !found; ++i)
      if (list.GetActive(i).GetAchievedBy() == side->GetIndex() && ++seen == k) found = &list.GetActive(i);
  }
  if (!found) {
    // Three values are pushed here as well, so the HUD reads the same layout whether or not an
    // objective was found.
    stream.PushS32(-1).PushS32(-1).PushBool(false);
    return 3;
  }
  const int reward = HudRow::RewardId(*found);
  const bool major = found->IsMajor();
  // Minor and major objectives are numbered separately, each with its own offset: a minor id of 2
  // is pushed as 3, and so is a major id of 8. The flag pushed last is needed to tell them apart.
  stream.PushS32(major ? found->GetId() - 5 : found->GetId() + 1);
  stream.PushS32(major ? reward - 3 : reward + 1);
  stream.PushBool(major);
  return 3;
}

int CGFX_Dialog::get_attackers_objective(IStack& s) { return SideObjective(s, true); }
int CGFX_Dialog::get_defenders_objective(IStack& s) { return SideObjective(s, false); }

// --- the countries by name

int CGFX_Dialog::get_attacking_country_name(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  const CCountry* country = attack ? FindCountry(*m_game, attack->GetFrom()) : nullptr;
  // Without an attack the current player's selected country stands in, so a name can appear before
  // the battle starts. An attack whose country is not found gets no such substitute and pushes "".
  if (!attack)
    if (const CInGamePlayer* player = CurrentPlayer(); player && player->HasSelectedCountry())
      country = FindCountry(*m_game, player->GetSelectedCountry());
  if (!country) {
    stream.PushCString("");
    return 1;
  }
  return HudRow::PushUpperName(stream, country->GetNameId());
}

int CGFX_Dialog::get_defending_country_name(IStack& stream)
{
  // There is no fallback here: without an attack the defending country has no name.
  const CGame_DecisionAttack* attack = CurrentAttack();
  const CCountry* country = attack ? FindCountry(*m_game, attack->GetTo()) : nullptr;
  if (!country) {
    stream.PushCString("");
    return 1;
  }
  return HudRow::PushUpperName(stream, country->GetNameId());
}

// The local human's pending move's countries, for the move dialog ("" without a move).
int CGFX_Dialog::get_move_source_country_name(IStack& stream) { return MoveCountryName(stream, false); }
int CGFX_Dialog::get_move_target_country_name(IStack& stream) { return MoveCountryName(stream, true); }

int CGFX_Dialog::MoveCountryName(IStack& stream, bool target) const
{
  const CLocalHumanPlayer* human = m_game ? CurrentLocalHuman() : nullptr;
  // The pending move is read only once IsLocalHuman has accepted the player. Each step passes null
  // on to the next, so the single test of country below covers a missing game, player, move or
  // country.
  const CGame_DecisionMove* move = HudRow::IsLocalHuman(human) ? human->GetPendingMove() : nullptr;
  const CCountry* country = move ? FindCountry(*m_game, target ? move->GetTo() : move->GetFrom()) : nullptr;
  if (!country) {
    stream.PushCString("");
    return 1;
  }
  return HudRow::PushUpperName(stream, country->GetNameId());
}

int CGFX_Dialog::get_battle_scene(IStack& stream)
{
  const CGame_DecisionAttack* attack = CurrentAttack();
  const CBoard* board = attack ? &m_game->GetBoard() : nullptr;
  // The scene follows the continent of the country under attack, also when the attack comes from
  // another continent.
  const int continent = attack ? attack->GetTo().continent : -1;
  // The range is checked before GetContinent is called. An empty model path counts as no scene, so
  // the HUD receives nil and never an empty string.
  if (board && continent >= 0 && continent < board->GetNumContinents() && !board->GetContinent(continent).GetModelPath().empty())
    stream.PushCString(board->GetContinent(continent).GetModelPath().c_str());
  else
    stream.PushNil();
  return 1;
}

// --- special results of the dice

int CGFX_Dialog::DiceFlag(IStack& stream, bool CDiceRecord::*flag) const
{
  const CDiceRecord* dice = CurrentDice();
  // The member pointer picks which flag to read, so the five queries below share one null test.
  return HudRow::PushFlag(stream, dice && dice->*flag);
}

// The record's names: one six kept by the attacker is its "big kill", two its "overkill", three
// its "super overkill"; a counting defender six is the defender's "big kill", two its "overkill".
int CGFX_Dialog::get_attacker_bigkilled(IStack& s) { return DiceFlag(s, &CDiceRecord::oneSix); }
int CGFX_Dialog::get_attacker_overkilled(IStack& s) { return DiceFlag(s, &CDiceRecord::doubleSix); }
int CGFX_Dialog::get_attacker_superoverkilled(IStack& s) { return DiceFlag(s, &CDiceRecord::tripleSix); }
int CGFX_Dialog::get_defender_bigkilled(IStack& s) { return DiceFlag(s, &CDiceRecord::defenderSix); }
int CGFX_Dialog::get_defender_overkilled(IStack& s) { return DiceFlag(s, &CDiceRecord::defenderDoubleSix); }

// --- the board's battle presentation

int CGFX_Dialog::is_fast_attack(IStack& stream) { return HudRow::PushFlag(stream, m_game && Board().GetFastAttackMode() == 2); }

int CGFX_Dialog::is_fast_attack_with_bar(IStack& stream)
{
  // Compares the same mode as is_fast_attack with another value, so at most one of the two is
  // true. m_game is tested before Board() is used.
  return HudRow::PushFlag(stream, m_game && Board().GetFastAttackMode() == 1);
}

int CGFX_Dialog::is_dice_animation_playing(IStack& stream)
{
  return HudRow::PushFlag(stream, m_game && Board().IsDiceAnimationPlaying());
}

// In ATTACK_SELECT_ATTACKERS always; in ATTACK when the selected country holds more than one
// troop and borders another owner's country over an open link.
int CGFX_Dialog::can_current_player_attack(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  bool can = false;
  if (player && player->GetTurnState() == TURNSTATE_ATTACK_SELECT_ATTACKERS) {
    // In this state the selected country is not examined at all.
    can = true;
  } else if (player && player->GetTurnState() == TURNSTATE_ATTACK) {
    // The selection comes from Board(), while the country's data comes from the game's own board.
    const CCountry* selected = m_game->GetBoard().FindCountry(Board().GetSelectedCountry());
    // More than one troop is needed because one has to stay behind; with a single troop
    // get_num_attacking_troops would count 0.
    can = selected && selected->GetTroops() > 1 && HudRow::HostileNeighbour(m_game->GetBoard(), *selected, 1);
  }
  return HudRow::PushFlag(stream, can);
}
