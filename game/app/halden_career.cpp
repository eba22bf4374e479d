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

} // namespace

void CHalden::RecordLocalPlayerEnd(bool winner, int endType)
{
  const int mission = m_gameSession.GetCareerMission();
  bool firstCompletion = false;
  XK::CPlayerProfile* profile = m_profiles.GetActiveProfile();
  if (mission >= 0 && profile && profile->data.GetMissionResult(mission, kCampaignDifficulty) != kMissionWon) {
    firstCompletion = winner && (endType == kExitGameWon || endType == kExitLastPlayer);
    profile->data.SetMissionResult(mission, kCampaignDifficulty, firstCompletion ? kMissionWon : 0);
  }
  m_frontEnd->SetChapterResult(winner, firstCompletion, mission);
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
