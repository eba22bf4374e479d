/*
 * Runs shared online scenarios on simulated users, then checks how the simulation itself handles
 * timing, session acceptance, packet loss and lobby ownership. The scenario tests only pick a user
 * count and pass the users on. The others start calls through one user's interface, move virtual
 * time with Advance or Pump, and run that user's callbacks to receive results. Every test builds
 * its own world, so no state passes from one to the next.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/online/tests/online_scenarios.h"
#include "platform/online/tests/sim_users.h"

namespace XK {
namespace {

using OnlineScenario::SimUsers;

TEST(SimOnlineScenarios, LobbyListFilter) {
  SimUsers users(3);
  OnlineScenario::RunLobbyListFilterScenario(users);
}

TEST(SimOnlineScenarios, ClosedLobby) {
  SimUsers users(2);
  OnlineScenario::RunClosedLobbyScenario(users);
}

TEST(SimOnlineScenarios, PacketLimit) {
  SimUsers users(3);
  OnlineScenario::RunPacketLimitScenario(users);
}

TEST(SimOnlineScenarios, Invitation) {
  SimUsers users(3);
  OnlineScenario::RunInvitationScenario(users);
}

TEST(SimOnlineScenarios, LeaderboardUploads) {
  SimUsers users(5);
  OnlineScenario::RunLeaderboardUploadScenario(users);
}

TEST(SimOnline, ResultsWaitForThePumpAndTheVirtualClock) {
  SimUsers users(1);
  users.world->resultDelayMs = 50;
  bool created = false;
  // Declared after the flag, so it is destroyed first and its handler never outlives the variable
  // it captured by reference.
  OnlineCallResult holder;
  holder.Set(users.User(1).Matchmaking()->CreateLobby(OnlineLobbyType::Public, 2),
             [&](const OnlineResult&) { created = true; });
  // One millisecond short of the 50 ms delay: running the callbacks now must deliver nothing,
  // which shows that the pump alone is not enough.
  users.world->Advance(49);
  users.User(1).Callbacks().Run();
  EXPECT_FALSE(created);
  users.world->Advance(1);
  EXPECT_FALSE(created);  // due, but only the pump delivers
  users.User(1).Callbacks().Run();
  EXPECT_TRUE(created);
}

TEST(SimOnline, PacketsOfAStrangerWaitForAcceptance) {
  SimUsers users(2);
  const uint64_t one = users.User(1).User()->GetUserId(), two = users.User(2).User()->GetUserId();
  std::vector<uint64_t> requests;
  users.User(2).Callbacks().RegisterCallback(OnlineEventKind::P2PSessionRequest,
                                             [&](const OnlineEvent& e) { requests.push_back(e.userId); });
  const uint8_t bytes[2][3] = {{1, 2, 3}, {4, 5, 6}};
  IOnlineNetworking* a = users.User(1).Networking();
  IOnlineNetworking* b = users.User(2).Networking();
  ASSERT_TRUE(a->SendP2PPacket(two, bytes[0], 3, OnlineP2PSend::Unreliable, 0));
  ASSERT_TRUE(a->SendP2PPacket(two, bytes[1], 3, OnlineP2PSend::Unreliable, 0));
  // Gives both users a turn, so user 2's handler has run before the checks below; the packets
  // themselves must still be held back.
  users.Pump();
  uint32_t size = 0;
  EXPECT_FALSE(b->IsP2PPacketAvailable(&size, 0));
  EXPECT_EQ(requests, std::vector<uint64_t>{one});  // once, however many packets wait
  ASSERT_TRUE(b->AcceptP2PSessionWithUser(one));
  // Both packets sent before the acceptance must come out, in sending order: 1, 2, 3 and then 4,
  // 5, 6.
  for (const auto& expected : bytes) {
    // Larger than a packet, so a size of 3 is the packet's length and not the buffer's.
    uint8_t got[8] = {};
    uint64_t from = 0;
    ASSERT_TRUE(b->ReadP2PPacket(got, sizeof got, &size, &from, 0));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(got, expected, 3), 0);
  }
  // A reply needs no acceptance on the other side: user 1 sent to user 2 first.
  ASSERT_TRUE(b->SendP2PPacket(one, bytes[0], 3, OnlineP2PSend::Unreliable, 0));
  EXPECT_TRUE(a->IsP2PPacketAvailable(&size, 0));
  EXPECT_FALSE(a->SendP2PPacket(OnlineUserId(0), bytes[0], 3, OnlineP2PSend::Unreliable, 0));
}

TEST(SimOnline, SeededLossHitsItsRate) {
  SimUsers users(2, 99);
  users.world->packets.lossPercent = 20;
  const uint64_t two = users.User(2).User()->GetUserId();
  // Accepted before anything is sent; otherwise the packets would wait for acceptance and the read
  // loop would count none.
  users.Sim(2).Networking()->AcceptP2PSessionWithUser(users.User(1).User()->GetUserId());
  std::vector<uint8_t> packet(1200, 1);
  for (int i = 0; i < 10000; ++i)
    ASSERT_TRUE(users.User(1).Networking()->SendP2PPacket(two, packet.data(), 1200, OnlineP2PSend::Unreliable, 0));
  int arrived = 0;
  uint32_t size = 0;
  uint64_t from = 0;
  while (users.User(2).Networking()->ReadP2PPacket(packet.data(), 1200, &size, &from, 0)) ++arrived;
  // Exact for whatever number was lost: each packet sent is either counted as lost or read here.
  EXPECT_EQ(static_cast<uint64_t>(arrived), users.world->packetsSent - users.world->packetsLost);
  // 20 percent of 10000 is 2000. The standard deviation is about 40, so the margin of 200 is five
  // of them, and the fixed seed keeps the run repeatable.
  EXPECT_NEAR(10000 - arrived, 2000, 200);
}

TEST(SimOnline, LeavingHandsTheLobbyOnAndTheLastOneOutDeletesIt) {
  SimUsers users(2);
  // Two places: user 1 takes the first as creator and user 2's join fills the lobby.
  const uint64_t lobby = OnlineScenario::CreateLobbyWith(users, 1, 2, {{"GAME_TYPE", "Classic"}});
  ASSERT_NE(lobby, 0u);
  std::optional<OnlineResult> entered = OnlineScenario::AwaitResult(users, users.User(2).Matchmaking()->JoinLobby(lobby));
  ASSERT_TRUE(entered && entered->response == OnlineLobbyEnter::Success);
  // Full now: a list leaves it out.
  EXPECT_TRUE(OnlineScenario::ListClassicWithFreeSlots(users, 1).empty());
  users.User(1).Matchmaking()->LeaveLobby(lobby);
  // The lobby must outlive its creator while a member remains, with ownership passing to that
  // member.
  EXPECT_EQ(users.User(2).Matchmaking()->GetLobbyOwner(lobby), users.User(2).User()->GetUserId());
  users.User(2).Matchmaking()->LeaveLobby(lobby);
  EXPECT_TRUE(users.world->lobbies.empty());
}

} // namespace
} // namespace XK
