#pragma once
// The local backend: one player on this machine, always logged on.
//
// The user is the operating-system user: the account id is the user id plus one (never
// 0), the persona name the account's full name or else its login name, but none for a
// system account (root, services: no person's name; the game then names the player in the
// player's own language). Two environment settings override what
// the machine cannot tell: TOLMARAN_PERSONA (the persona name, UTF-8) and TOLMARAN_COUNTRY
// (a two-letter country; unset means unknown). There is no overlay: a page asked for is
// shown by the presenter the game gives (xk_Online_SetLocalPagePresenter), else logged.
//
// Cloud files are kept in "<user data>/online/cloud/" (local_storage.h); statistics and
// achievements in "<user data>/online/stats.txt" (local_stats_file.h), read when the game
// requests them and replaced whole when it stores them, so they last across runs; the
// leaderboards in "<user data>/online/leaderboards.txt" (local_leaderboards.h).

#include <functional>
#include <memory>
#include <string>

#include "platform/online/local/local_leaderboards.h"
#include "platform/online/local/local_storage.h"
#include "platform/online/online.h"
#include "platform/online/online_stats_model.h"

namespace XK {

// The persona name for the account `uid` with its login and full name (the first comma-separated
// field of the account's comment; either may be null): `setting` when not empty, else as above.
std::string xk_Online_LocalPersonaName(const char* setting, unsigned uid, const char* login, const char* fullName);

// Shows a page the local service has no overlay for ("Achievements", ...); true when shown.
using LocalPagePresenter = std::function<bool(std::string_view page)>;
// Main thread; an empty presenter removes it.
void xk_Online_SetLocalPagePresenter(LocalPagePresenter presenter);

class LocalOnline final : public IOnline,
                          private IOnlineUser,
                          private IOnlineFriends,
                          private IOnlineUtils {
public:
  bool Init(uint32_t appId) override;
  void Shutdown() override;
  IOnlineUser* User() override { return m_started ? this : nullptr; }
  IOnlineFriends* Friends() override { return m_started ? this : nullptr; }
  IOnlineUtils* Utils() override { return m_started ? this : nullptr; }
  IOnlineUserStats* UserStats() override { return m_started ? &m_stats : nullptr; }
  IOnlineRemoteStorage* RemoteStorage() override { return m_storage.get(); }
  // One player alone: no lobbies, no peers; the boards hold this player's own scores.
  IOnlineMatchmaking* Matchmaking() override { return nullptr; }
  IOnlineNetworking* Networking() override { return nullptr; }
  IOnlineLeaderboards* Leaderboards() override { return m_leaderboards.get(); }
  OnlineCallbacks& Callbacks() override { return m_callbacks; }

private:
  bool LoggedOn() const override { return true; }
  uint64_t GetUserId() const override { return m_userId; }
  std::string GetPersonaName() const override { return m_persona; }
  void ActivateOverlay(std::string_view page) override;
  std::string GetFriendPersonaName(uint64_t userId) const override { return userId == m_userId ? m_persona : std::string(); }
  std::string GetIpCountry() const override { return m_country; }
  uint32_t GetAppId() const override { return m_appId; }

  OnlineCallbacks m_callbacks;
  OnlineStatsModel m_stats{m_callbacks};
  std::unique_ptr<LocalRemoteStorage> m_storage;  // while started
  std::unique_ptr<LocalLeaderboards> m_leaderboards;  // while started
  bool m_started = false;
  uint32_t m_appId = 0;
  uint64_t m_userId = 0;
  std::string m_persona;
  std::string m_country;
};

} // namespace XK
