#pragma once
// The test backend: in-process, with every answer a public field the test sets, and
// every interface removable to show how a service object copes without it. Overlay
// requests are recorded rather than shown. The statistics model loads from and saves to
// `server` through hooks a test may replace (to fail a request, or to answer a store with
// kOnlineResultInvalidParam).

#include <string>
#include <vector>

#include "platform/online/online.h"
#include "platform/online/online_stats_model.h"
#include "platform/online/sim/sim_storage.h"

namespace XK {

class SimOnline final : public IOnline,
                        private IOnlineUser,
                        private IOnlineFriends,
                        private IOnlineUtils {
  OnlineCallbacks m_callbacks;  // first: the statistics model below holds it

public:
  // What the test controls.
  bool initResult = true;
  bool hasUser = true;
  bool hasFriends = true;
  bool hasUtils = true;
  bool hasUserStats = true;
  bool hasRemoteStorage = true;
  bool loggedOn = true;
  uint64_t userId = 0x0100000000000001ull;
  std::string persona = "Tester";
  std::string country;
  // Pages asked for, in order.
  std::vector<std::string> overlayPages;
  // The service's stored statistics and its files.
  OnlineStatsSnapshot server;
  OnlineStatsModel stats{m_callbacks};
  SimRemoteStorage storage;

  SimOnline();

  bool Init(uint32_t appId) override;
  void Shutdown() override { m_started = false; }
  IOnlineUser* User() override { return m_started && hasUser ? this : nullptr; }
  IOnlineFriends* Friends() override { return m_started && hasFriends ? this : nullptr; }
  IOnlineUtils* Utils() override { return m_started && hasUtils ? this : nullptr; }
  IOnlineUserStats* UserStats() override { return m_started && hasUserStats ? &stats : nullptr; }
  IOnlineRemoteStorage* RemoteStorage() override { return m_started && hasRemoteStorage ? &storage : nullptr; }
  IOnlineMatchmaking* Matchmaking() override { return nullptr; }
  IOnlineNetworking* Networking() override { return nullptr; }
  IOnlineLeaderboards* Leaderboards() override { return nullptr; }
  OnlineCallbacks& Callbacks() override { return m_callbacks; }

private:
  bool LoggedOn() const override { return loggedOn; }
  uint64_t GetUserId() const override { return userId; }
  std::string GetPersonaName() const override { return persona; }
  void ActivateOverlay(std::string_view page) override { overlayPages.emplace_back(page); }
  std::string GetFriendPersonaName(uint64_t id) const override { return id == userId ? persona : std::string(); }
  std::string GetIpCountry() const override { return country; }
  uint32_t GetAppId() const override { return m_appId; }

  bool m_started = false;
  uint32_t m_appId = 0;
};

} // namespace XK
