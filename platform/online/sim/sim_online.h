#pragma once
// The test backend: in-process, with every answer a public field the test sets, and
// every interface removable to show how a service object copes without it. Overlay
// requests are recorded rather than shown. The statistics model loads from and saves to
// `server` through hooks a test may replace (to fail a request, or to answer a store with
// kOnlineResultInvalidParam).
//
// Lobbies, peer packets and leaderboards live in a SimOnlineWorld (sim_world.h): several
// SimOnline objects made over one world are several users in one process. A SimOnline
// made alone gets a world of its own. The user joins the world at Init and leaves it at
// Shutdown.

#include <memory>
#include <string>
#include <vector>

#include "platform/online/online.h"
#include "platform/online/online_stats_model.h"
#include "platform/online/sim/sim_services.h"
#include "platform/online/sim/sim_storage.h"
#include "platform/online/sim/sim_world.h"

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
  bool hasMatchmaking = true;
  bool hasNetworking = true;
  bool hasLeaderboards = true;
  bool loggedOn = true;
  uint64_t userId;
  std::string persona = "Tester";
  std::string country;
  // Pages asked for, in order.
  std::vector<std::string> overlayPages;
  // The service's stored statistics and its files.
  OnlineStatsSnapshot server;
  OnlineStatsModel stats{m_callbacks};
  SimRemoteStorage storage;

  // User account `account` of its own world.
  explicit SimOnline(uint32_t account = 1);
  SimOnline(std::shared_ptr<SimOnlineWorld> world, uint32_t account);
  ~SimOnline() override;

  SimOnlineWorld& World() { return *m_world; }

  bool Init(uint32_t appId) override;
  void Shutdown() override;
  IOnlineUser* User() override { return m_started && hasUser ? this : nullptr; }
  IOnlineFriends* Friends() override { return m_started && hasFriends ? this : nullptr; }
  IOnlineUtils* Utils() override { return m_started && hasUtils ? this : nullptr; }
  IOnlineUserStats* UserStats() override { return m_started && hasUserStats ? &stats : nullptr; }
  IOnlineRemoteStorage* RemoteStorage() override { return m_started && hasRemoteStorage ? &storage : nullptr; }
  IOnlineMatchmaking* Matchmaking() override { return m_started && hasMatchmaking ? m_matchmaking.get() : nullptr; }
  IOnlineNetworking* Networking() override { return m_started && hasNetworking ? m_networking.get() : nullptr; }
  IOnlineLeaderboards* Leaderboards() override { return m_started && hasLeaderboards ? m_leaderboards.get() : nullptr; }
  // The leaderboards as the sim makes them (the request each download asked for).
  SimLeaderboards* SimBoards() { return m_leaderboards.get(); }
  OnlineCallbacks& Callbacks() override { return m_callbacks; }

private:
  bool LoggedOn() const override { return loggedOn; }
  uint64_t GetUserId() const override { return userId; }
  std::string GetPersonaName() const override { return persona; }
  void ActivateOverlay(std::string_view page) override { overlayPages.emplace_back(page); }
  std::string GetFriendPersonaName(uint64_t id) const override;
  std::string GetIpCountry() const override { return country; }
  uint32_t GetAppId() const override { return m_appId; }

  std::shared_ptr<SimOnlineWorld> m_world;
  std::unique_ptr<SimMatchmaking> m_matchmaking;  // while started
  std::unique_ptr<SimNetworking> m_networking;
  std::unique_ptr<SimLeaderboards> m_leaderboards;
  bool m_started = false;
  uint32_t m_appId = 0;
};

} // namespace XK
