// The record a game's end leaves in each local human's profile: the maps played and won, games
// played, won and lost, the online counters, the achievements of a game's end and the scores for
// the leaderboards. Computer seats and remote humans record nothing here, and nor does the
// tutorial: a lesson, whose battles count as any but whose end is no game played, won or lost.

#include <numeric>

#include "game/profiles/profile_data.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/seat_profile.h"

namespace {

constexpr int32_t kAchievementBeatTheBearer = 1;
constexpr int32_t kAchievementCampaign = 8;
constexpr int32_t kAchievementAllMaps = 256;
constexpr int32_t kAchievementNetworkGames = 512;
constexpr int32_t kAchievementRankedCommandRoom = 1024;
constexpr int32_t kAchievementRankedWins = 2048;
constexpr uint32_t kAllMapsMask = 4095;
constexpr int kNetworkGamesForAchievement = 5;
constexpr int kRankedWinsForAchievement = 9;
constexpr int kRankedCommandRoomPlayers = 5;
// The mission (0-based) whose win, with the four before it, earns the achievement of the
// campaign's first five missions (not the campaign's last), and the difficulty its results
// are kept at.
constexpr int kAchievementMission = 4;
constexpr int kCampaignDifficulty = 1;
constexpr int kMissionWon = 1;
constexpr float kSecondsPerHour = 3600.0f;

// Leaderboard ids of the end-of-game scores.
enum { BOARD_TROOPS_KILLED = 3, BOARD_COUNTRIES_CONQUERED = 4, BOARD_OVERKILL = 5, BOARD_GAMES_WON = 6 };

// Exit reasons that count a network game as lost (a leave by the menu, by the quit control or
// by the window closed, a forced leave), and those that count nothing.
bool IsNetworkLossReason(int reason) {
  return reason == kExitInvite || reason == kExitQuit || reason == kExitForcedLeave || reason == kExitMigrationCancelled;
}
bool IsNetworkVoidReason(int reason) { return reason == kExitConnectionLost || reason == kExitMigrationEnded; }

// The profile of a local human whose end of game is recorded (not a guest).
ISeatProfile* RecordedProfile(const CInGamePlayer& player) {
  ISeatProfile* profile = player.GetSessionProfile();
  return profile && profile->GetProfileData() && !profile->IsGuest() ? profile : nullptr;
}

}  // namespace

bool CGame::LeaveCountsAsLost() const {
  if (IsTutorial() || !HasStarted() || IsFinished()) return false;
  // A network game the services do not count (RecordGameResults) records no loss either.
  const bool online = m_networkGame && m_services.network && m_services.network->IsWaitingForPlayers();
  if (m_networkGame && !online) return false;
  for (const CInGamePlayer* player : m_players)
    if (player->IsLocalHuman() && RecordedProfile(*player)) return true;
  return false;
}

void CGame::RecordLocalPlayerEnd(CInGamePlayer& player, int endType) {
  ISeatProfile* profile = player.GetSessionProfile();
  XK::CProfileData* data = profile ? profile->GetProfileData() : nullptr;
  if (data && profile->IsGuest()) return;
  // A game saved and quit goes on later: its map result waits for that game's end.
  const bool continues = endType == kExitSaveAndQuit;
  if (data && !IsTutorial()) {
    const float hours = GetElapsedTime() / kSecondsPerHour;
    data->timePlayed += hours;
    if (player.GetBoardId() < XK::kProfileFactions) data->factionTime[player.GetBoardId()] += hours;
  }
  App().RecordLocalPlayerEnd(player, &player == m_winner, endType);
  if (continues || IsTutorial()) return;
  CheckCampaignAchievement();
  RecordPlayerResult(player);
}

ISeatProfile* CGame::GetViewingProfile() const { return App().GetViewingProfile(); }

void CGame::CheckCampaignAchievement() {
  if (m_session->careerMission != kAchievementMission) return;
  ISeatProfile* profile = GetViewingProfile();
  const XK::CProfileData* data = profile ? profile->GetProfileData() : nullptr;
  if (data == nullptr) return;
  for (int mission = 0; mission <= kAchievementMission; ++mission)
    if (data->GetMissionResult(mission, kCampaignDifficulty) != kMissionWon) return;
  profile->AwardAchievement(kAchievementCampaign);
}

void CGame::RecordPlayerResult(CInGamePlayer& player) {
  ISeatProfile* profile = player.GetSessionProfile();
  XK::CProfileData* data = profile ? profile->GetProfileData() : nullptr;
  if (data == nullptr) return;
  const int map = m_session->mapIndex;
  const bool online = m_networkGame && m_services.network && m_services.network->IsWaitingForPlayers();
  const bool ranked = online && m_services.network->IsRanked();
  player.RecordMapPlayed(map);
  if (&player != m_winner) {
    if (map >= 1 && map <= XK::kProfileMaps) XK::CProfileData::Saturate(&data->lossesPerMap[map - 1]);
  } else if (!IsCareerMission()) {
    player.RecordMapWon(map);
    if ((!m_networkGame || online) && (data->mapsWon & kAllMapsMask) == kAllMapsMask) profile->AwardAchievement(kAchievementAllMaps);
    if (ranked) {
      XK::CProfileData::Saturate(&data->rankedNetworkWins);
      if (data->rankedNetworkWins > kRankedWinsForAchievement) profile->AwardAchievement(kAchievementRankedWins);
      if (m_players.size() == kRankedCommandRoomPlayers && m_session->gameType == GAMETYPE_COMMAND_ROOM)
        profile->AwardAchievement(kAchievementRankedCommandRoom);
    }
    if (online)
      for (const CInGamePlayer* other : m_players)
        if (other != &player && other->HasProfileFlag()) {
          profile->AwardAchievement(kAchievementBeatTheBearer);
          break;
        }
  }
  if (online) {
    XK::CProfileData::Saturate(&data->networkGamesFinished);
    if (data->networkGamesFinished >= kNetworkGamesForAchievement) profile->AwardAchievement(kAchievementNetworkGames);
  }
}

void CGame::RecordEndOfGameStatistics() {
  if (m_statisticsRecorded) return;
  m_statisticsRecorded = true;
  for (const CInGamePlayer* player : m_players) {
    ISeatProfile* profile = RecordedProfile(*player);
    if (profile == nullptr) continue;
    const XK::CProfileData& data = *profile->GetProfileData();
    const int destroyed = std::accumulate(data.factionUnitsDestroyed.begin(), data.factionUnitsDestroyed.end(), 0);
    App().QueueLeaderboardScore(BOARD_OVERKILL, data.overkills);
    App().QueueLeaderboardScore(BOARD_TROOPS_KILLED, destroyed);
    App().QueueLeaderboardScore(BOARD_COUNTRIES_CONQUERED, data.countriesConquered);
    App().QueueLeaderboardScore(BOARD_GAMES_WON, data.gamesWon);
  }
}

void CGame::RecordGameResults(int exitReason) {
  if (IsTutorial()) return;
  const bool online = m_networkGame && m_services.network && m_services.network->IsWaitingForPlayers();
  for (CInGamePlayer* player : m_players) {
    ISeatProfile* profile = player->GetSessionProfile();
    XK::CProfileData* data = profile ? profile->GetProfileData() : nullptr;
    if (data == nullptr) continue;
    XK::CProfileData::Saturate(&data->gamesPlayed);
    if (m_winner) {
      XK::CProfileData::Saturate(player == m_winner ? &data->gamesWon : &data->gamesLost);
    } else if (online) {
      if (IsNetworkVoidReason(exitReason)) continue;
      bool won = !IsNetworkLossReason(exitReason);
      for (const CInGamePlayer* other : m_players)
        if (other != player && player->RanksBelow(*other)) won = false;
      XK::CProfileData::Saturate(won ? &data->gamesWon : &data->gamesLost);
    } else if (!m_networkGame) {
      XK::CProfileData::Saturate(&data->gamesLost);
    }
  }
}
