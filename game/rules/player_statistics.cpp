// A local human's war record and controller vibration: what the battles, conquests and the end
// of a game add to the profile behind the seat. Every other seat records nothing.

#include <algorithm>

#include "game/profiles/profile_data.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/seat_profile.h"

namespace {

// Achievement bits the players award.
constexpr int32_t kAchievementDestroyer = 4;    // 100 enemy troops with each of the first five armies
constexpr int32_t kAchievementSuperOverkills = 64;
constexpr int kDestroyerOpponents = 5;
constexpr int kDestroyerTroops = 100;
constexpr int kSuperOverkillsForAchievement = 9;

struct CRumblePattern {
  int channel;
  float seconds;
  float strength;
};
constexpr CRumblePattern kShortRumble{ISeatProfile::RUMBLE_A, 1.5f, 0.5f};
constexpr CRumblePattern kBattleRumble{ISeatProfile::RUMBLE_A, 2.0f, 0.5f};
constexpr CRumblePattern kBattleRumbleAlt{ISeatProfile::RUMBLE_B, 2.0f, 0.5f};
constexpr float kTroopRumbleSeconds = 0.5f;
constexpr float kTroopRumbleStep = 0.25f;
constexpr int kTroopRumbleMost = 3;

// The profile data behind the seat, or null when the seat has no session profile. A non-null
// result also proves that GetSessionProfile() is not null, which the callers below rely on.
XK::CProfileData* DataOf(const CInGamePlayer& player) {
  ISeatProfile* profile = player.GetSessionProfile();
  return profile ? profile->GetProfileData() : nullptr;
}

}  // namespace

void CInGamePlayer::RecordTroopsDestroyed(int troops) {
  if (XK::CProfileData* data = DataOf(*this)) XK::CProfileData::AddBelowMax(&data->unitsLost, troops);
}

void CInGamePlayer::RecordLosses(int troops) {
  if (!IsLocalHuman()) return;
  // Counted before the profile checks, so a local human's battle counter also changes in classic
  // games and without profile data.
  m_battleCounters[2] = static_cast<uint16_t>(m_battleCounters[2] + troops);
  XK::CProfileData* data = DataOf(*this);
  if (data == nullptr || (m_game && m_game->IsClassic())) return;
  const int index = GetBoardId();
  // The board id picks the faction slot, and an id beyond the table is left out.
  if (index >= XK::kProfileFactions) return;
  XK::CProfileData::AddBelowMax(&data->factionUnitsDestroyed[index], troops);
  // Each of the first five slots must hold at least 100: with 100, 100, 100, 100 and 99 nothing is
  // awarded. Once all five are there, each later call that gets this far asks for the award again.
  for (int i = 0; i < kDestroyerOpponents; ++i)
    if (data->factionUnitsDestroyed[i] < kDestroyerTroops) return;
  GetSessionProfile()->AwardAchievement(kAchievementDestroyer);
}

void CInGamePlayer::CheckBattleAchievement() {
  XK::CProfileData* data = DataOf(*this);
  if (data == nullptr) return;
  XK::CProfileData::Saturate(&data->superOverkills);
  // The comparison is strict, so a count of 9 awards nothing and 10 does.
  if (data->superOverkills > kSuperOverkillsForAchievement) GetSessionProfile()->AwardAchievement(kAchievementSuperOverkills);
}

void CInGamePlayer::RecordMapPlayed(int map) {
  if (XK::CProfileData* data = DataOf(*this)) XK::CProfileData::SetMaskBit(&data->mapsPlayed, map, true);
}

void CInGamePlayer::RecordMapWon(int map) {
  XK::CProfileData* data = DataOf(*this);
  // Maps are numbered from 1 and winsPerMap from 0, so map 1 uses slot 0; the range is checked
  // before anything is written.
  if (data == nullptr || map < 1 || map > XK::kProfileMaps) return;
  XK::CProfileData::SetMaskBit(&data->mapsWon, map, true);
  XK::CProfileData::Saturate(&data->winsPerMap[map - 1]);
}

bool CInGamePlayer::MayRumble() const {
  const XK::CProfileData* data = DataOf(*this);
  return data && data->IsVibrationEnabled() && GetSessionProfile()->HasControllerDevice();
}

// The rumble calls below all come through here, so the profile's vibration setting and the need
// for a controller are tested in one place.
void CInGamePlayer::Rumble(int channel, float seconds, float strength) {
  if (MayRumble()) GetSessionProfile()->Rumble(static_cast<ISeatProfile::ERumbleChannel>(channel), seconds, strength);
}

// Strength grows with the count up to three: 1 gives 0.25, 2 gives 0.5, and 3 or more give 0.75.
void CInGamePlayer::PlayRumble(int count) {
  Rumble(ISeatProfile::RUMBLE_A, kTroopRumbleSeconds, static_cast<float>(std::min(count, kTroopRumbleMost)) * kTroopRumbleStep);
}

void CInGamePlayer::PlayShortRumble() { Rumble(kShortRumble.channel, kShortRumble.seconds, kShortRumble.strength); }
void CInGamePlayer::PlayBattleRumble() { Rumble(kBattleRumble.channel, kBattleRumble.seconds, kBattleRumble.strength); }
void CInGamePlayer::PlayBattleRumbleAlt() { Rumble(kBattleRumbleAlt.channel, kBattleRumbleAlt.seconds, kBattleRumbleAlt.strength); }
