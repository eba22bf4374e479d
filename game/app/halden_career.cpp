// A game's end as the campaign sees it: the career mission's result kept in the active
// profile and the chapter result the front end shows on the return to the campaign.
#include "game/app/halden.h"

#include "game/state/front_end.h"
#include "game/rules/career_mission.h"
#include "game/rules/game.h"

namespace {

// The campaign is played at one difficulty: the one whose results open missions and maps.
constexpr int kCampaignDifficulty = 1;
constexpr int kMissionWon = 1;
constexpr int kMissionPlayed = 2;

} // namespace

void CHalden::RecordLocalPlayerEnd(bool winner, int endType)
{
  const int mission = m_gameSession.GetCareerMission();
  bool firstCompletion = false;
  XK::CPlayerProfile* profile = m_profiles.GetActiveProfile();
  if (mission >= 0 && profile && profile->data.GetMissionResult(mission, kCampaignDifficulty) != kMissionWon) {
    firstCompletion = winner && (endType == kExitGameWon || endType == kExitLastPlayer);
    profile->data.SetMissionResult(mission, kCampaignDifficulty, firstCompletion ? kMissionWon : kMissionPlayed);
  }
  m_frontEnd->SetChapterResult(winner, firstCompletion, mission);
  DeleteResumedSave(endType);
}

void CHalden::DeleteResumedSave(int endType)
{
  // A game saved and quit goes on later from the save it has just written. Any other end is
  // the game's last: the save it was resumed from goes, so it can neither be played nor
  // counted a second time.
  if (m_resumedSlot < 0 || endType == kExitSaveAndQuit)
    return;
  DeleteSaveSlot(m_resumedSlot);
  m_resumedSlot = -1;
}

int CHalden::CareerMissions() const
{
  return CountCareerMissions([this](const std::string& name) { return ResolveDataFile(name); });
}

bool CHalden::IsCampaignComplete() const
{
  const XK::CPlayerProfile* profile = m_profiles.GetActiveProfile();
  const int last = CareerMissions() - 1;
  return profile && last >= 0 && profile->data.GetMissionResult(last, kCampaignDifficulty) == kMissionWon;
}
