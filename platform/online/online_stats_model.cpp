/*
 * Keeps statistics and achievements in two copies: the working one that reads and writes touch,
 * and one holding what was last loaded or stored. A request fills both, setters change only the
 * working copy, and StoreStats brings the two together again according to the result of `save`.
 * Load and store results are posted to the callbacks as events.
 */
#include "platform/online/online_stats_model.h"

namespace XK {

void OnlineStatsModel::PostResult(OnlineEventKind kind, int result) {
  OnlineEvent event;
  event.kind = kind;
  event.gameId = m_gameId;
  event.result = result;
  m_callbacks.Post(event);
}

bool OnlineStatsModel::RequestCurrentStats() {
  OnlineStatsSnapshot loaded;
  if (!load(&loaded)) {
    // A failed load touches neither copy nor m_received, so values from an earlier successful
    // request stay usable.
    PostResult(OnlineEventKind::UserStatsReceived, kOnlineResultFail);
    return true;
  }
  // Copied first, moved second: the other way round m_stored would copy a moved-from snapshot.
  m_stored = loaded;
  m_working = std::move(loaded);
  m_received = true;
  PostResult(OnlineEventKind::UserStatsReceived, kOnlineResultOk);
  return true;
}

bool OnlineStatsModel::GetStat(const char* name, int32_t* out) {
  if (!m_received || !name || !*name) return false;
  const auto it = m_working.stats.find(name);
  *out = it == m_working.stats.end() ? 0 : it->second;
  return true;
}

bool OnlineStatsModel::SetStat(const char* name, int32_t value) {
  if (!m_received || !name || !*name) return false;
  m_working.stats[name] = value;
  return true;
}

bool OnlineStatsModel::GetAchievement(const char* name, bool* achieved) {
  if (!m_received || !name || !*name) return false;
  const auto it = m_working.achievements.find(name);
  *achieved = it != m_working.achievements.end() && it->second;
  return true;
}

bool OnlineStatsModel::SetAchievement(const char* name) {
  if (!m_received || !name || !*name) return false;
  m_working.achievements[name] = true;
  return true;
}

bool OnlineStatsModel::ClearAchievement(const char* name) {
  if (!m_received || !name || !*name) return false;
  m_working.achievements[name] = false;
  return true;
}

bool OnlineStatsModel::StoreStats() {
  if (!m_received) return false;
  const int result = save(m_working);
  if (result == kOnlineResultFail) return false;  // nothing was stored: the caller tries again
  if (result == kOnlineResultOk) m_stored = m_working;
  // With 5 stored and 9 set, a refusal makes GetStat answer 5 again.
  if (result == kOnlineResultInvalidParam) m_working = m_stored;
  PostResult(OnlineEventKind::UserStatsStored, result);
  if (result == kOnlineResultOk) PostResult(OnlineEventKind::UserAchievementStored, result);
  return true;
}

} // namespace XK
