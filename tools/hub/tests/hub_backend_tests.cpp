// The `hub` online backend against a real hub on a thread of the test: results and events come
// only from the pump, unaccepted peers wait, and start-up fails cleanly without a hub.
#include "platform/online/tests/online_scenarios.h"
#include "testsupport/temp_dir.h"
#include "tools/hub/tests/hub_loopback.h"
#include "tools/hub/tests/hub_waits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace XK {
namespace {

using HubTest::PumpUntil;
using HubTest::SettleWithHub;

class HubBackend : public ::testing::Test {
public:
  void SetUp() override {
    ASSERT_EQ(hub.Error(), "");
    hub.Run();
  }
  std::unique_ptr<HubOnline> Start(int user) { return hub.LogOn(user); }

  // A lobby of four `owner` opened; 0 when the hub opened none.
  uint64_t OpenLobby(HubOnline& owner, OnlineLobbyType type) {
    OnlineCallResult binding;
    uint64_t lobby = 0;
    binding.Set(owner.Matchmaking()->CreateLobby(type, 4), [&](const OnlineResult& r) { lobby = r.lobbyId; });
    PumpUntil(owner, [&] { return lobby != 0; });
    return lobby;
  }

  XK::Test::TempDir dir;
  HubTest::LoopbackHub hub{dir.Path()};
};

TEST_F(HubBackend, ResultsArriveOnlyInsideThePumpAndNeverAfterUnbinding) {
  auto ann = Start(1);
  OnlineResult created;
  bool done = false;
  OnlineCallResult binding;
  const OnlineCall call = ann->Matchmaking()->CreateLobby(OnlineLobbyType::Public, 4);
  ASSERT_NE(call, 0u);
  binding.Set(call, [&](const OnlineResult& r) {
    created = r;
    done = true;
  });
  bool arrived = false;  // the hub's answer waits at the socket, unread
  ASSERT_TRUE(HubTest::WaitFor([&] { return arrived; }, [] {}, [&](double seconds) { arrived = ann->WaitForHub(seconds); }));
  EXPECT_FALSE(done) << "nothing arrives outside the pump";
  ASSERT_TRUE(PumpUntil(*ann, [&] { return done; }));
  EXPECT_EQ(created.result, kOnlineResultOk);
  EXPECT_TRUE(OnlineIsLobbyId(created.lobbyId));
  EXPECT_EQ(ann->Matchmaking()->GetLobbyOwner(created.lobbyId), OnlineUserId(1));

  bool late = false;
  {
    OnlineCallResult dropped;
    dropped.Set(ann->Matchmaking()->RequestLobbyList(), [&](const OnlineResult&) { late = true; });
  }
  ASSERT_TRUE(SettleWithHub(*ann));  // the list's answer has been handled
  EXPECT_FALSE(late) << "a result bound to a destroyed receiver never fires";
}

TEST_F(HubBackend, MembersAndDataChangesBecomeEvents) {
  auto ann = Start(1), bob = Start(2);
  std::vector<OnlineEvent> events;
  ann->Callbacks().RegisterCallback(OnlineEventKind::LobbyChatUpdate, [&](const OnlineEvent& e) { events.push_back(e); });
  const uint64_t lobby = OpenLobby(*ann, OnlineLobbyType::Public);
  ASSERT_NE(lobby, 0u);
  EXPECT_TRUE(ann->Matchmaking()->SetLobbyData(lobby, "GAME_TYPE", "Classic"));
  EXPECT_EQ(ann->Matchmaking()->GetLobbyData(lobby, "GAME_TYPE"), "Classic") << "the owner's change shows at once";
  EXPECT_FALSE(bob->Matchmaking()->SetLobbyData(lobby, "GAME_TYPE", "mine")) << "only the owner";
  EXPECT_FALSE(ann->Matchmaking()->SetLobbyData(lobby, "K", std::string(256, 'v').c_str()));

  OnlineResult entered;
  OnlineCallResult binding;
  binding.Set(bob->Matchmaking()->JoinLobby(lobby), [&](const OnlineResult& r) { entered = r; });
  ASSERT_TRUE(PumpUntil(*bob, [&] { return entered.call != 0; }));
  ASSERT_TRUE(PumpUntil(*ann, [&] { return !events.empty(); }));
  EXPECT_EQ(entered.response, OnlineLobbyEnter::Success);
  EXPECT_EQ(bob->Matchmaking()->GetLobbyData(lobby, "GAME_TYPE"), "Classic");
  EXPECT_EQ(events[0].userId, OnlineUserId(2));
  EXPECT_EQ(events[0].changeFlags, kLobbyMemberEntered);
  EXPECT_TRUE(PumpUntil(*bob, [&] { return bob->Friends()->GetFriendPersonaName(OnlineUserId(1)) == "Player 1"; }));

  bob->Matchmaking()->LeaveLobby(lobby);
  ASSERT_TRUE(PumpUntil(*ann, [&] { return events.size() == 2; }));
  EXPECT_EQ(events[1].changeFlags, kLobbyMemberLeft);
  EXPECT_EQ(ann->Matchmaking()->GetNumLobbyMembers(lobby), 1);
}

// An invitation names a lobby no list showed (here a private one): its data is asked for by id
// and arrives as a data update; a lobby id that names no lobby gets none, nor does a private
// lobby's before its invitation.
TEST_F(HubBackend, AnInvitedLobbysDataIsLookedUpById) {
  auto ann = Start(1), bob = Start(2);
  const uint64_t lobby = OpenLobby(*ann, OnlineLobbyType::Private);
  ASSERT_NE(lobby, 0u);
  ASSERT_TRUE(ann->Matchmaking()->SetLobbyData(lobby, "NAME", "Player 1's Game "));
  std::vector<uint64_t> updates;
  bob->Callbacks().RegisterCallback(OnlineEventKind::LobbyDataUpdate, [&](const OnlineEvent& e) { updates.push_back(e.lobbyId); });
  EXPECT_EQ(bob->Matchmaking()->GetLobbyData(lobby, "NAME"), "") << "not known before it is asked for";
  const uint64_t none = OnlineLobbyId(uint32_t(lobby) + 1000);
  EXPECT_TRUE(bob->Matchmaking()->RequestLobbyData(none));
  EXPECT_TRUE(bob->Matchmaking()->RequestLobbyData(lobby));
  EXPECT_FALSE(bob->Matchmaking()->RequestLobbyData(OnlineUserId(1))) << "a user's id is no lobby's";
  ASSERT_TRUE(SettleWithHub(*bob));  // both answers have been handled
  EXPECT_TRUE(updates.empty()) << "a private lobby's data before the invitation";
  bool invited = false;
  bob->Callbacks().RegisterCallback(OnlineEventKind::LobbyInviteReceived, [&](const OnlineEvent&) { invited = true; });
  EXPECT_TRUE(ann->Matchmaking()->InviteUserToLobby(lobby, OnlineUserId(2)));
  ASSERT_TRUE(PumpUntil(*bob, [&] { return invited; }));
  EXPECT_TRUE(bob->Matchmaking()->RequestLobbyData(lobby));
  ASSERT_TRUE(PumpUntil(*bob, [&] { return !updates.empty(); }));
  ASSERT_TRUE(SettleWithHub(*bob));  // and any late answer about `none`
  EXPECT_EQ(updates, std::vector<uint64_t>{lobby});
  EXPECT_EQ(bob->Matchmaking()->GetLobbyData(lobby, "NAME"), "Player 1's Game ");
  EXPECT_EQ(bob->Matchmaking()->GetNumLobbyMembers(lobby), 1);
}

// A looked-up record is what the hub held at the time: asked for again, the lobby is looked up
// afresh, so a record that came before the owner named the lobby does not hide its name.
TEST_F(HubBackend, ALobbyAskedForAgainIsLookedUpAfresh) {
  auto ann = Start(1), bob = Start(2);
  const uint64_t lobby = OpenLobby(*ann, OnlineLobbyType::Public);
  ASSERT_NE(lobby, 0u);
  int updates = 0;
  bob->Callbacks().RegisterCallback(OnlineEventKind::LobbyDataUpdate, [&](const OnlineEvent&) { ++updates; });
  ASSERT_TRUE(bob->Matchmaking()->RequestLobbyData(lobby));
  ASSERT_TRUE(PumpUntil(*bob, [&] { return updates == 1; }));
  EXPECT_EQ(bob->Matchmaking()->GetLobbyData(lobby, "NAME"), "");
  ASSERT_TRUE(ann->Matchmaking()->SetLobbyData(lobby, "NAME", "Player 1's Game "));
  ASSERT_TRUE(bob->Matchmaking()->RequestLobbyData(lobby));
  EXPECT_TRUE(PumpUntil(*bob, [&] { return bob->Matchmaking()->GetLobbyData(lobby, "NAME") == "Player 1's Game "; }));
  EXPECT_EQ(updates, 2);
}

// The hub forgot bob's session (here by a restart; in play, a program that did not poll for
// longer than the hub's timeout): what bob asked meanwhile goes out again once bob has logged on
// again, and is answered. When logging on again is refused, it is answered as failed.
TEST_F(HubBackend, WhatWasAskedWhenTheHubForgotTheSessionGoesOutAgainAfterLoggingOn) {
  auto bob = Start(2);
  ASSERT_TRUE(hub.Restart()) << hub.Error();
  auto ann = Start(1);
  const uint64_t lobby = OpenLobby(*ann, OnlineLobbyType::Public);
  ASSERT_NE(lobby, 0u);
  OnlineResult entered;
  OnlineCallResult binding;
  binding.Set(bob->Matchmaking()->JoinLobby(lobby), [&](const OnlineResult& r) { entered = r; });
  ASSERT_TRUE(PumpUntil(*bob, [&] { return entered.call != 0; }));
  EXPECT_FALSE(entered.ioFailure);
  EXPECT_EQ(entered.response, OnlineLobbyEnter::Success);

  ASSERT_TRUE(hub.Restart()) << hub.Error();
  auto other = Start(2);  // holds bob's account on the restarted hub
  OnlineResult listed;
  binding.Set(bob->Matchmaking()->RequestLobbyList(), [&](const OnlineResult& r) { listed = r; });
  ASSERT_TRUE(PumpUntil(*bob, [&] { return listed.call != 0; }));
  EXPECT_TRUE(listed.ioFailure);
}

TEST_F(HubBackend, PacketsOfAnUnacceptedUserWaitForAcceptance) {
  auto ann = Start(1), bob = Start(2);
  const uint64_t lobby = OpenLobby(*ann, OnlineLobbyType::Public);
  OnlineResult entered;
  OnlineCallResult binding;
  binding.Set(bob->Matchmaking()->JoinLobby(lobby), [&](const OnlineResult& r) { entered = r; });
  ASSERT_TRUE(PumpUntil(*bob, [&] { return entered.call != 0; }));
  ASSERT_EQ(entered.response, OnlineLobbyEnter::Success);
  EXPECT_FALSE(bob->Networking()->IsP2PPacketAvailable(nullptr, 0)) << "bob reads channel 0 from now on";
  int requests = 0;
  bob->Callbacks().RegisterCallback(OnlineEventKind::P2PSessionRequest, [&](const OnlineEvent& e) {
    EXPECT_EQ(e.userId, OnlineUserId(1));
    ++requests;
  });
  IOnlineNetworking* net = ann->Networking();
  EXPECT_FALSE(net->SendP2PPacket(OnlineUserId(2), "x", 0, OnlineP2PSend::Unreliable, 0));
  std::string big(kOnlineMaxPacket + 1, 'b');
  EXPECT_FALSE(net->SendP2PPacket(OnlineUserId(2), big.data(), uint32_t(big.size()), OnlineP2PSend::Unreliable, 0));
  EXPECT_FALSE(net->SendP2PPacket(OnlineLobbyId(1), "x", 1, OnlineP2PSend::Unreliable, 0));
  EXPECT_TRUE(net->SendP2PPacket(OnlineUserId(2), "one", 3, OnlineP2PSend::Unreliable, 0));
  EXPECT_TRUE(net->SendP2PPacket(OnlineUserId(2), "two", 3, OnlineP2PSend::Unreliable, 0));
  ASSERT_TRUE(PumpUntil(*bob, [&] { return requests > 0; }));
  ASSERT_TRUE(SettleWithHub(*bob));  // the second packet has come too
  uint32_t size = 0;
  EXPECT_FALSE(bob->Networking()->IsP2PPacketAvailable(&size, 0));
  ASSERT_TRUE(bob->Networking()->AcceptP2PSessionWithUser(OnlineUserId(1)));
  char buffer[8] = {};
  uint64_t from = 0;
  ASSERT_TRUE(bob->Networking()->ReadP2PPacket(buffer, sizeof buffer, &size, &from, 0));
  EXPECT_EQ(std::string(buffer, size), "one");
  EXPECT_EQ(from, OnlineUserId(1));
  ASSERT_TRUE(bob->Networking()->ReadP2PPacket(buffer, 2, &size, &from, 0));
  EXPECT_EQ(std::string(buffer, size), "tw") << "a short buffer takes what fits";
  EXPECT_EQ(requests, 1) << "asked once per user";
}

TEST_F(HubBackend, StartUpFailsWithoutAHubOrWhenTheUserIsTaken) {
  auto ann = Start(1);
  HubOnline second;
  EXPECT_FALSE(second.Init(480)) << "another live session holds user 1";
  EXPECT_EQ(second.Matchmaking(), nullptr);

  hub.Address().Set("127.0.0.1:9");  // the discard port: nothing answers there
  HubOnline lonely;
  EXPECT_FALSE(lonely.Init(480));
  hub.Address().Set("not an address");
  EXPECT_FALSE(lonely.Init(480));
}

// The scenarios every backend serving several users runs, here with users of the hub.
class HubUsers : public OnlineScenario::OnlineTestUsers {
public:
  HubUsers(HubBackend& fixture, int count) {
    for (int n = 1; n <= count; ++n) m_users.push_back(fixture.Start(n));
  }
  int Count() const override { return int(m_users.size()); }
  IOnline& User(int n) override { return *m_users[size_t(n - 1)]; }
  void Pump() override {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (auto& user : m_users) user->Callbacks().Run();
  }

private:
  std::vector<std::unique_ptr<HubOnline>> m_users;
};

TEST_F(HubBackend, SharedScenarios) {
  struct Scenario {
    const char* name;
    int users;
    void (*run)(OnlineScenario::OnlineTestUsers&);
  };
  const Scenario scenarios[] = {
      {"lobby list filter", 3, OnlineScenario::RunLobbyListFilterScenario},
      {"closed lobby", 2, OnlineScenario::RunClosedLobbyScenario},
      {"packet limit", 3, OnlineScenario::RunPacketLimitScenario},
      {"invitation", 3, OnlineScenario::RunInvitationScenario},
      {"leaderboard uploads", 5, OnlineScenario::RunLeaderboardUploadScenario},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    HubUsers users(*this, scenario.users);
    scenario.run(users);
  }
}

TEST(HubAddress, OnlyDottedQuadsWithAPort) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1:27100", true}, {"192.168.1.10:1", true}, {"127.0.0.1", false}, {"127.0.0.1:0", false},
      {"127.0.0.1:70000", false}, {"256.0.0.1:80", false}, {"127.0.0.1:80x", false}, {"host:80", false}, {"", false},
  };
  for (const auto& [text, valid] : cases) {
    SocketEndpoint endpoint{};
    EXPECT_EQ(xk_Online_ParseHubAddress(text, &endpoint), valid) << text;
  }
}

} // namespace
} // namespace XK
