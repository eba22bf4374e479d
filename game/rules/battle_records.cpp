// What battles, objective claims and trades add to a local human's war record, the achievements
// they award and the controller vibration after a battle. Every other seat records nothing.

#include "game/profiles/profile_data.h"
#include "game/rules/board.h"
#include "game/rules/decision.h"
#include "game/rules/dice_record.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/rules.h"
#include "game/rules/seat_profile.h"

namespace {

constexpr int32_t kAchievementFirstObjective = 2;
constexpr int32_t kAchievementFiveCapitals = 16;
constexpr int32_t kAchievementLastStand = 32;
constexpr int32_t kAchievementBigTrade = 128;
constexpr int kCapitalsPlayers = 5;
constexpr int kLastStandRepels = 5;
constexpr int kBigTradeValue = 30;

// Null comes back when the player, their session profile or its profile data is missing. Callers
// test the result before writing, so a seat without a record passes through without effect.
XK::CProfileData* DataOf(const CInGamePlayer* player) {
  ISeatProfile* profile = player ? player->GetSessionProfile() : nullptr;
  return profile ? profile->GetProfileData() : nullptr;
}

// Face n goes to counter n - 1, so a roll of 6, 2, 7 adds to counters 5 and 1 and skips the 7. The
// range test has to stay ahead of the indexing.
void AddDice(XK::CProfileData& data, const int32_t* dice, int count) {
  // Faces 1-6; a die the airfield raised to 7 has no counter of its own.
  for (int i = 0; i < count; ++i)
    if (dice[i] >= 1 && dice[i] <= XK::kDieFaces) XK::CProfileData::Saturate(&data.diceResults[dice[i] - 1]);
}

}  // namespace

// The two sides are looked up separately, so a defender without a record does not stop the
// attacker's dice from being counted. Without a dice record neither side gets anything.
void CGame_RulesRevised::RecordDiceStatistics(const CGame_DecisionAttack& attack) {
  const CDiceRecord* dice = attack.GetDiceRecord();
  if (dice == nullptr) return;
  if (XK::CProfileData* data = DataOf(attack.GetIssuingPlayer())) AddDice(*data, dice->attackerDice, dice->attackerDiceRolled);
  if (XK::CProfileData* data = DataOf(attack.GetDefender())) AddDice(*data, dice->defenderDice, dice->defenderDiceRolled);
}

void CGame_RulesRevised::CheckCapitalsAchievement(CGame& game, const CBoard& board, CInGamePlayer& attacker, int attackerIndex) {
  ISeatProfile* profile = attacker.GetSessionProfile();
  const int players = static_cast<int>(game.GetPlayers().size());
  // Below five players the award is out of reach, so the board is not walked at all.
  if (profile == nullptr || players < kCapitalsPlayers) return;
  int held = 0;
  for (const CContinent& continent : board.GetContinents()) {
    for (const CCountry& country : continent.GetCountries()) {
      if (!country.IsCapital()) continue;
      if (country.GetOwner() == attackerIndex) {
        ++held;
      } else if (players == kCapitalsPlayers) {
        // With exactly five players, one capital in other hands settles it. With six, the walk
        // goes on, since the attacker may hold five while a sixth belongs to someone else.
        return;
      }
    }
  }
  if (held >= kCapitalsPlayers) profile->AwardAchievement(kAchievementFiveCapitals);
}

// The loop does not skip the claiming player, so this has to run before the new claim enters that
// player's mask. Otherwise their own claim would block the award.
void CGame_RulesRevised::CheckFirstObjectiveAchievement(CGame& game, CInGamePlayer& player) {
  ISeatProfile* profile = player.GetSessionProfile();
  if (profile == nullptr) return;
  for (const CInGamePlayer* other : game.GetPlayers())
    if (other->GetClaimedObjectiveMask() != 0) return;
  profile->AwardAchievement(kAchievementFirstObjective);
}

void CGame_RulesRevised::RecordObjectiveClaimed(CInGamePlayer& player) {
  if (XK::CProfileData* data = DataOf(&player)) XK::CProfileData::Saturate(&data->objectivesCompleted);
}

void CGame_RulesRevised::RecordConquest(CInGamePlayer& player) {
  if (XK::CProfileData* data = DataOf(&player)) XK::CProfileData::Saturate(&data->countriesConquered);
}

void CGame_RulesRevised::RecordSpecialResult(CInGamePlayer& player) {
  // The local human test guards the player's own special result count as well as the profile
  // counter, and the former is added even when there is no profile data.
  if (!player.IsLocalHuman()) return;
  player.AddSpecialResult();
  if (XK::CProfileData* data = DataOf(&player)) XK::CProfileData::Saturate(&data->overkills);
}

// The country must be down to exactly 1 troop with five or more repels counted.
// CBoard::ClearCountryCounters resets that count, so repels from before a reset do not help.
void CGame_RulesRevised::CheckRepelAchievement(const CCountry& country, CInGamePlayer* defender) {
  ISeatProfile* profile = defender ? defender->GetSessionProfile() : nullptr;
  if (profile && country.GetTroops() == 1 && country.GetRepelCount() >= kLastStandRepels)
    profile->AwardAchievement(kAchievementLastStand);
}

// The threshold is inclusive: a trade worth 30 earns the award, one worth 29 does not.
void CGame_RulesRevised::CheckTradeAchievement(CInGamePlayer& player, int value) {
  ISeatProfile* profile = player.GetSessionProfile();
  if (profile && value >= kBigTradeValue) profile->AwardAchievement(kAchievementBigTrade);
}

void CGame_RulesRevised::PlayBattleRumbles(const CDiceRecord& dice, CInGamePlayer& attacker, CInGamePlayer* defender, bool conquered) {
  // A conquest gives the defender one short rumble in place of the loss rumbles, which otherwise
  // scale with each side's own losses.
  if (conquered) {
    if (defender) defender->PlayShortRumble();
  } else {
    if (dice.attackerLosses > 0) attacker.PlayRumble(dice.attackerLosses);
    if (defender && dice.defenderLosses > 0) defender->PlayRumble(dice.defenderLosses);
  }
  // This runs in addition to the rumbles above. The defender's double six takes precedence over
  // the other two flags, and the side that rolled the sixes gets the main rumble while its
  // opponent gets the alternative one.
  if (dice.defenderDoubleSix) {
    if (defender) defender->PlayBattleRumble();
    attacker.PlayBattleRumbleAlt();
  } else if (dice.doubleSix || dice.tripleSix) {
    attacker.PlayBattleRumble();
    if (defender) defender->PlayBattleRumbleAlt();
  }
}
