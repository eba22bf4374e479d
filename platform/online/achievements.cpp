/*
 * Keeps a local table of achievements and statistics and exchanges it with the online statistics
 * service. Initialise fetches the service interfaces, Update makes the request and store calls
 * that are due, and handlers registered by the constructor refresh the local states when the
 * service answers. m_requested records an accepted request, m_received that states have been read,
 * and m_stored is false while an achievement change waits to be stored. Statistics are not cached:
 * their values go straight to and from the service.
 */
#include "platform/online/achievements.h"

#include <new>

#include "engine/foundation/core/error.h"
#include "platform/online/online.h"
#include "platform/online/online_backend.h"

namespace XK {

CSteamAchievements::CSteamAchievements() {
  m_online = xk_Online_Get();
  if (!m_online) return;
  // Only the low 24 bits are kept, so 0x01000010 would become 0x10. Both handlers ignore events
  // whose gameId differs from this value.
  if (IOnlineUtils* utils = m_online->Utils()) m_gameId = utils->GetAppId() & 0xFFFFFFu;
  OnlineCallbacks& callbacks = m_online->Callbacks();
  // The handlers capture `this`, so they must be unregistered before the object goes away.
  m_receivedCallback = callbacks.RegisterCallback(OnlineEventKind::UserStatsReceived,
                                                  [this](const OnlineEvent& e) { OnStatsReceived(e); });
  m_storedCallback =
      callbacks.RegisterCallback(OnlineEventKind::UserStatsStored, [this](const OnlineEvent& e) { OnStatsStored(e); });
  m_achievementStoredCallback = callbacks.RegisterCallback(OnlineEventKind::UserAchievementStored, [](const OnlineEvent&) {});
}

CSteamAchievements::~CSteamAchievements() {
  // Services shut down (or restarted) meanwhile took their handlers with them.
  if (!m_online || xk_Online_Get() != m_online) return;
  OnlineCallbacks& callbacks = m_online->Callbacks();
  callbacks.UnregisterCallback(m_achievementStoredCallback);
  callbacks.UnregisterCallback(m_storedCallback);
  callbacks.UnregisterCallback(m_receivedCallback);
}

int CSteamAchievements::Initialise(uint32_t) {
  IOnline* online = xk_Online_Get();
  m_stats = online ? online->UserStats() : nullptr;
  m_user = online ? online->User() : nullptr;
  // Both pointers are dropped if either is missing, so testing m_stats is enough in the methods
  // that use it.
  if (!m_stats || !m_user) {
    m_stats = nullptr;
    m_user = nullptr;
    return ERR_UNSUPPORTED;
  }
  // When the user is not logged on yet, or the request is refused, m_requested stays false and
  // Update tries again.
  if (m_user->LoggedOn()) m_requested = m_stats->RequestCurrentStats();
  m_initialised = true;
  return 0;
}

void CSteamAchievements::Update() {
  if (!m_initialised) return;
  // The request comes before the store, so a successful store leads to a new request on the next
  // update, not this one. While a request is due and the user is logged off, the store waits too.
  if (!m_requested) {
    if (!m_user->LoggedOn()) return;
    m_requested = m_stats->RequestCurrentStats();
  }
  if (!m_stored) {
    m_stored = m_stats->StoreStats();
    // The next update asks for the stats again, so the local states follow the service.
    if (m_stored) m_requested = false;
  }
}

void CSteamAchievements::AddAchievement(const char* name, int32_t id) {
  // Checked first because operator[] would otherwise hand back the existing entry to be renamed.
  if (m_achievements.count(id)) return;
  CSteamAchievementDetails& details = m_achievements[id];
  details.SetId(id);
  details.SetName(name ? name : "");
}

void CSteamAchievements::AddAchievementDetails(const IAchievementAndStatDetails& details) {
  AddAchievement(details.GetName().c_str(), details.GetId());
}

void CSteamAchievements::AddStat(const char* name, int32_t id) {
  if (m_statistics.count(id)) return;
  CSteamAchievementDetails& details = m_statistics[id];
  details.SetId(id);
  details.SetName(name ? name : "");
}

const CSteamAchievementDetails* CSteamAchievements::Find(int32_t id) const {
  const auto it = m_achievements.find(id);
  return it == m_achievements.end() ? nullptr : &it->second;
}

bool CSteamAchievements::SetAchievement(int32_t id) {
  const CSteamAchievementDetails* details = Find(id);
  // An accepted unlock leaves the local state locked until the next refresh, so a repeated call
  // before then reaches the service again.
  if (!m_received || !details || details->GetState() != kAchievementStateLocked) return false;
  const bool accepted = m_stats->SetAchievement(details->GetName().c_str());
  // Set whatever the service answered, so a store follows even after a refusal.
  m_stored = false;
  return accepted;
}

bool CSteamAchievements::ClearAchievement(int32_t id) {
  const auto it = m_achievements.find(id);
  if (!m_received || it == m_achievements.end() || it->second.GetState() == kAchievementStateLocked) return false;
  const bool accepted = m_stats->ClearAchievement(it->second.GetName().c_str());
  it->second.SetState(kAchievementStateLocked);
  m_stored = false;
  return accepted;
}

bool CSteamAchievements::IsAchievementSet(int32_t id) const {
  const CSteamAchievementDetails* details = Find(id);
  return m_received && details && details->GetState() != kAchievementStateLocked;
}

bool CSteamAchievements::IsAchievementUnlocked(int32_t id) const {
  const CSteamAchievementDetails* details = Find(id);
  return m_received && details && details->GetState() == kAchievementStateUnlocked;
}

bool CSteamAchievements::SetStat(int32_t id, int32_t value) {
  const auto it = m_statistics.find(id);
  // Needs the service but not m_received, so statistics can be set before the achievement states
  // have arrived.
  if (!m_stats || it == m_statistics.end()) return false;
  if (!m_stats->SetStat(it->second.GetName().c_str(), value)) return false;
  return m_stats->StoreStats();
}

int32_t CSteamAchievements::GetStat(int32_t id) {
  const auto it = m_statistics.find(id);
  if (!m_stats || it == m_statistics.end()) return 0;
  int32_t value = 0;
  return m_stats->GetStat(it->second.GetName().c_str(), &value) ? value : 0;
}

void CSteamAchievements::RefreshStates() {
  for (auto& [id, details] : m_achievements) {
    // The call's result is not used: an achievement the service cannot answer for keeps this false
    // and is recorded as locked. Callers make sure m_stats is not null.
    bool achieved = false;
    m_stats->GetAchievement(details.GetName().c_str(), &achieved);
    details.SetState(achieved ? kAchievementStateUnlocked : kAchievementStateLocked);
  }
}

void CSteamAchievements::OnStatsReceived(const OnlineEvent& event) {
  if (event.gameId != m_gameId || !m_stats) return;
  if (event.result != kOnlineResultOk) {
    // Lets Update ask again; the states and m_received stay as they were.
    m_requested = false;
    return;
  }
  RefreshStates();
  m_received = true;
}

void CSteamAchievements::OnStatsStored(const OnlineEvent& event) {
  if (event.gameId != m_gameId || !m_stats) return;
  // The service has put values back, so the local states are read again at once. After a
  // successful store nothing is needed here, since Update has already arranged a new request.
  if (event.result == kOnlineResultInvalidParam) {
    RefreshStates();
    m_received = true;
  }
}

} // namespace XK

XK::IAchievementsAndStats* xk_CreateAchievements() { return new (std::nothrow) XK::CSteamAchievements(); }

XK::IAchievementsAndStats* xk_CreateAchievementsAndStats() { return xk_CreateAchievements(); }
