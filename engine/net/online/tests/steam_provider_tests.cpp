#include "engine/net/online/steam_provider.h"

#include "engine/net/data_dist.h"
#include "engine/net/migration.h"
#include "engine/net/net_local.h"
#include "engine/net/tests/fake_socket.h"
#include "engine/net/tests/guarantee_support.h"
#include "platform/online/online_startup.h"
#include "platform/online/sim/sim_online.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

using namespace XK;
using namespace XK::nettest;

namespace {

// Machines in one process, each a user of one sim world with the online provider installed and
// its connection started. Traffic recorders hang on the contexts' user pointers.
class OnlineMachines {
 public:
  explicit OnlineMachines(int n, uint32_t seed = 5) : world(std::make_shared<SimOnlineWorld>(seed)) {
    traffic.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      auto user = std::make_unique<SimOnline>(world, static_cast<uint32_t>(i + 1));
      user->persona = "User " + std::to_string(i + 1);
      user->Init(0x5A5A);
      users.push_back(std::move(user));
      machines.push_back(MakeContext(&clock, 40 + static_cast<uint32_t>(i), &sockets));
      NetContext* ctx = machines.back().get();
      EXPECT_EQ(xk_Steam_InstallSessionProvider(ctx, users.back().get()), 0);
      NetConnection* list = nullptr;
      EXPECT_EQ(xk_DD_EnumConnections(ctx, NET_CONNECT_UDP, &list, 0), 0);
      EXPECT_NE(list, nullptr);
      if (list) {
        EXPECT_EQ(std::strncmp(list->name, "Steam", 5), 0);
        EXPECT_EQ(xk_DD_StartConnection(ctx, list, nullptr), 0);
        ctx->ops.freeConnections(ctx, list);
      }
      traffic[static_cast<size_t>(i)].clock = &clock;
      ctx->user = &traffic[static_cast<size_t>(i)];
      cls = RegisterTrafficClass(ctx, true);
    }
  }
  ~OnlineMachines() {
    for (auto& m : machines) xk_Steam_RemoveSessionProvider(m.get());
    machines.clear();
  }
  NetContext* operator[](size_t i) { return machines[i].get(); }
  uint64_t Id(size_t i) { return users[i]->userId; }

  // Time passes; every machine runs its services' callbacks, flushes and updates.
  void Step(uint32_t ms = 5) {
    clock.now += ms;
    world->Advance(ms);
    for (size_t i = 0; i < machines.size(); ++i) {
      users[i]->Callbacks().Run();
      xk_DD_Flush(machines[i].get(), NET_FLUSH_EVERYTHING);
      xk_DD_Update(machines[i].get(), nullptr);
    }
  }
  template <class Poll>
  int PollWhile(int pending, Poll poll, int steps = 4000) {
    int e = poll();
    for (int i = 0; e == pending && i < steps; ++i) {
      Step();
      e = poll();
    }
    return e;
  }

  int Host(size_t i, NetworkSession* session, const char* gameType = "Classic") {
    xk_Nal_SetGameType(session, gameType);
    std::strcpy(session->gameVariant, "1,0,0,2,0,1");
    session->maxPlayers = session->currentMaxPlayers = session->maxMembers = 4;
    session->reservedSlots = 1;
    NetContext* ctx = machines[i].get();
    int e = xk_DD_CreateSession(ctx, session);
    return PollWhile(NET_ERR_CREATE_PENDING, [&] { return e == NET_ERR_CREATE_PENDING ? (e = xk_DD_PollCreateSession(ctx)) : e; });
  }
  // A whole search of machine i with a "GAME_TYPE" filter; the records found.
  std::vector<NetworkSession> Search(size_t i, const char* gameType = "Classic") {
    const SteamLobbyFilter filters[] = {{kSteamFilterText, "GAME_TYPE", gameType, 0, 0}, {9, "SKIPPED", nullptr, 0, 0}};
    SteamLobbyFilterList list{filters, 2};
    NetworkSession* found = nullptr;
    NetContext* ctx = machines[i].get();
    const int e = PollWhile(NET_ERR_ENUM_PENDING, [&] { return xk_DD_EnumSessions(ctx, &found, 0, &list); });
    EXPECT_EQ(e, 0);
    std::vector<NetworkSession> records;
    for (; found; found = found->next) records.push_back(*found);
    return records;
  }
  int Join(size_t i, NetworkSession* session) {
    NetContext* ctx = machines[i].get();
    int e = xk_DD_JoinSession(ctx, session);
    e = PollWhile(NET_ERR_JOIN_PENDING, [&] { return e == NET_ERR_JOIN_PENDING ? (e = xk_DD_PollJoinSession(ctx)) : e; });
    for (int k = 0; k < 10; ++k) Step();
    return e;
  }

  ManualClock clock;
  QueueSockets sockets;  // the provider's socket carries no traffic: no real one is needed
  std::shared_ptr<SimOnlineWorld> world;
  std::vector<std::unique_ptr<SimOnline>> users;  // before the machines: they outlive them
  std::vector<Traffic> traffic;
  std::vector<ContextPtr> machines;
  uint16_t cls = 0;
};

std::vector<uint32_t> Iota(uint32_t n) {
  std::vector<uint32_t> v(n);
  std::iota(v.begin(), v.end(), 0u);
  return v;
}

// A datagram as another machine would send it: header, then one message of the class.
std::vector<uint8_t> Datagram(uint32_t gameId, uint16_t cls, uint32_t payload) {
  std::vector<uint8_t> d(NET_DATAGRAM_HEADER + 8, 0);
  NetWrite16(d.data(), static_cast<uint32_t>(d.size()));
  NetWrite32(d.data() + NET_OFFSET_GAME_ID, gameId);
  NetWrite16(d.data() + NET_DATAGRAM_HEADER, cls);
  NetWrite32(d.data() + NET_DATAGRAM_HEADER + 4, payload);
  return d;
}

TEST(OnlineProvider, HostedLobbyIsFoundAndJoined) {
  OnlineMachines net(3);
  NetworkSession hosted{};
  ASSERT_EQ(net.Host(0, &hosted), 0);
  NetworkSession other{};
  ASSERT_EQ(net.Host(2, &other, "World Conquest"), 0);
  const uint64_t lobby = xk_Steam_CurrentLobby(net[0]);
  ASSERT_NE(lobby, 0u);
  EXPECT_TRUE(xk_Steam_InLobby(net[0]));
  IOnlineMatchmaking* mm = net.users[1]->Matchmaking();
  EXPECT_EQ(mm->GetLobbyData(lobby, "NAME"), "User 1's Game ");
  EXPECT_EQ(mm->GetLobbyData(lobby, "PUBLIC_SLOTS"), "3");
  EXPECT_EQ(mm->GetLobbyData(lobby, "MATCH_TYPE"), "MATCH_TYPE_PLAYER");
  EXPECT_EQ(mm->GetLobbyData(lobby, "CURRENT_AIPLAYERS"), "0");

  std::vector<NetworkSession> found = net.Search(1);
  ASSERT_EQ(found.size(), 1u);  // the other game type is filtered out
  EXPECT_STREQ(found[0].name, "User 1's Game ");
  EXPECT_EQ(found[0].lobbyId, lobby);
  EXPECT_EQ(found[0].maxPlayers, 4u);
  EXPECT_EQ(found[0].players, 1u);
  EXPECT_EQ(found[0].reservedSlots, 0u);  // 4 members - 3 public - 1
  EXPECT_EQ(xk_Steam_UserIdOf(found[0].hostAddress), net.Id(0));

  NetworkSession joining = found[0];
  joining.next = nullptr;
  ASSERT_EQ(net.Join(1, &joining), 0);
  EXPECT_EQ(xk_DD_GetState(net[1]), 3);
  EXPECT_EQ(net[0]->memberCount, 2u);
  EXPECT_EQ(net[1]->memberCount, 2u);
  EXPECT_EQ(xk_Steam_CurrentLobby(net[1]), lobby);
  EXPECT_EQ(mm->GetNumLobbyMembers(lobby), 2);

  // Leaving leaves the lobby too.
  ASSERT_EQ(xk_DD_LeaveSession(net[1]), 0);
  EXPECT_FALSE(xk_Steam_InLobby(net[1]));
  EXPECT_EQ(mm->GetNumLobbyMembers(lobby), 1);
}

TEST(OnlineProvider, IncompleteLobbiesAreNotListed) {
  OnlineMachines net(2);
  // A lobby without "MATCH_TYPE" (and one without a game server) made straight through the services.
  IOnlineMatchmaking* mm = net.users[0]->Matchmaking();
  OnlineCallResult created;
  uint64_t lobby = 0;
  created.Set(mm->CreateLobby(OnlineLobbyType::Public, 4), [&](const OnlineResult& r) { lobby = r.lobbyId; });
  net.Step();
  ASSERT_NE(lobby, 0u);
  for (const char* key : {"NAME", "GAME_TYPE", "MAX_MEMBER", "MAX_PLAYER", "GAME_VARIANT"}) mm->SetLobbyData(lobby, key, "Classic");
  mm->SetLobbyData(lobby, "PUBLIC_SLOTS", "2");
  mm->SetLobbyGameServer(lobby, 0, 0, net.Id(0));
  EXPECT_TRUE(net.Search(1).empty());
  mm->SetLobbyData(lobby, "MATCH_TYPE", "MATCH_TYPE_RANKED");
  std::vector<NetworkSession> found = net.Search(1);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].ranked, 1);
}

TEST(OnlineProvider, ClosedLobbyIsNotListedAndRefusesAJoin) {
  OnlineMachines net(2);
  NetworkSession hosted{};
  ASSERT_EQ(net.Host(0, &hosted), 0);
  std::vector<NetworkSession> found = net.Search(1);
  ASSERT_EQ(found.size(), 1u);
  // The game period starts: the lobby closes to joiners.
  ASSERT_EQ(net[0]->ops.startGamePeriod(net[0], nullptr), 0);
  EXPECT_TRUE(net.Search(1).empty());
  NetworkSession late = found[0];
  late.next = nullptr;
  EXPECT_EQ(net.Join(1, &late), NET_ERR_LOBBY_LOCKED);
  EXPECT_FALSE(xk_Steam_InLobby(net[1]));
  EXPECT_EQ(xk_Steam_CurrentLobby(net[1]), 0u);
  EXPECT_EQ(net.users[0]->Matchmaking()->GetNumLobbyMembers(found[0].lobbyId), 1);
  EXPECT_EQ(xk_DD_GetState(net[1]), 2);
}

TEST(OnlineProvider, TwoThousandOrderedEachWayThroughTwentyPercentLoss) {
  constexpr uint32_t kMessages = 2000;
  OnlineMachines net(2, 17);
  net.world->packets.lossPercent = 20;
  net.world->packets.delayMs = 25;
  NetworkSession hosted{};
  ASSERT_EQ(net.Host(0, &hosted), 0);
  std::vector<NetworkSession> found = net.Search(1);
  ASSERT_EQ(found.size(), 1u);
  NetworkSession joining = found[0];
  joining.next = nullptr;
  ASSERT_EQ(net.Join(1, &joining), 0);
  // Under loss the host's introduction may still be on its way.
  for (int i = 0; i < 2000 && !(net[1]->hostMember && net[0]->memberCount == 2); ++i) net.Step();
  ASSERT_NE(net[1]->hostMember, nullptr);
  const uint8_t destinations[2] = {NET_TO_ALL, NET_TO_HOST};
  uint32_t queued[2] = {0, 0};
  const uint32_t entry = xk_DD_GuaranteeEntrySize(8);
  const uint32_t start = net.clock.now;
  auto done = [&] {
    return net.traffic[0].received.size() == kMessages && net.traffic[1].received.size() == kMessages &&
           xk_DD_CountQueuedEntries(net[0]) == 0 && xk_DD_CountQueuedEntries(net[1]) == 0;
  };
  while (!done() && net.clock.now - start <= 120000) {
    for (size_t i = 0; i < 2; ++i)
      while (queued[i] < kMessages && xk_DD_GuaranteeQueueFree(net[i]) >= entry)
        ASSERT_EQ(SendSequence(net[i], net.cls, destinations[i], nullptr, queued[i]++), 0);
    net.Step();
  }
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(net.traffic[i].received, Iota(kMessages));  // nothing lost, nothing twice, in order
    EXPECT_TRUE(net.traffic[i].failed.empty());
  }
  EXPECT_GT(net.world->packetsLost, net.world->packetsSent / 10);  // the loss really happened
}

TEST(OnlineProvider, OtherGamesAndVoiceNeverReachTheLayer) {
  OnlineMachines net(2);
  static std::vector<uint32_t> voiceSizes;
  voiceSizes.clear();
  xk_Steam_SetVoiceReceiver(net[1], [](const uint8_t*, uint32_t size, uint64_t) { voiceSizes.push_back(size); });
  const uint32_t gameId = xk_DD_GetGameId(net[1]);
  const uint64_t to = net.Id(1);
  std::vector<uint8_t> foreign = Datagram(gameId + 1, net.cls, 7);
  std::vector<uint8_t> voice(40, 0);  // length word 0, byte 8 0: voice
  NetWrite32(voice.data() + NET_OFFSET_GAME_ID, gameId);
  std::vector<uint8_t> notVoice = voice;
  notVoice[NET_OFFSET_SENT_TIME] = 1;  // length word 0 but not voice: consumed, handed to no one
  std::vector<uint8_t> ours = Datagram(gameId, net.cls, 9);
  for (const auto* d : {&foreign, &voice, &notVoice, &ours})
    ASSERT_EQ(xk_Steam_SendRawPacket(net[0], to, d->data(), static_cast<uint32_t>(d->size())), 0);
  net.users[1]->Networking()->AcceptP2PSessionWithUser(net.Id(0));
  // One receive call passes over the three and hands the game's datagram on.
  NetPacket p{};
  ASSERT_EQ(net[1]->ops.receive(net[1], &p), 0);
  ASSERT_NE(p.data, nullptr);
  EXPECT_EQ(p.size, ours.size());
  EXPECT_EQ(xk_Steam_UserIdOf(p.source), net.Id(0));
  EXPECT_EQ(voiceSizes, std::vector<uint32_t>{40});
  ASSERT_EQ(net[1]->ops.receive(net[1], &p), 0);
  EXPECT_EQ(p.data, nullptr);
}

// A host takes packets only from the members of its lobby: a user outside it who sends the
// game's datagrams is never accepted, however often it asks, while a member's arrive.
TEST(OnlineProvider, OnlyMembersOfTheLobbyAreAccepted) {
  OnlineMachines net(3);
  NetworkSession hosted{};
  ASSERT_EQ(net.Host(0, &hosted), 0);
  std::vector<NetworkSession> found = net.Search(1);
  ASSERT_EQ(found.size(), 1u);
  found[0].next = nullptr;
  ASSERT_EQ(net.Join(1, &found[0]), 0);
  const uint32_t gameId = xk_DD_GetGameId(net[0]);
  const std::vector<uint8_t> datagram = Datagram(gameId, net.cls, 5);
  const auto sendsArrive = [&](size_t from) {
    int arrived = 0;
    for (int round = 0; round < 3; ++round) {
      EXPECT_EQ(xk_Steam_SendRawPacket(net[from], net.Id(0), datagram.data(), static_cast<uint32_t>(datagram.size())), 0);
      // The host's services deliver and answer the session request in their pump.
      for (int k = 0; k < 4; ++k) {
        net.clock.now += 5;
        net.world->Advance(5);
        net.users[0]->Callbacks().Run();
      }
      for (NetPacket p{}; net[0]->ops.receive(net[0], &p) == 0 && p.data;) arrived += xk_Steam_UserIdOf(p.source) == net.Id(from);
    }
    return arrived;
  };
  EXPECT_EQ(sendsArrive(2), 0) << "a user outside the lobby";
  EXPECT_GT(sendsArrive(1), 0) << "a member";
}

TEST(OnlineProvider, RawSendsAreBoundedAndAddressed) {
  OnlineMachines net(2);
  std::vector<uint8_t> bytes(kOnlineMaxPacket + 1, 1);
  const uint64_t to = net.Id(1);
  EXPECT_EQ(xk_Steam_SendRawPacket(net[0], to, bytes.data(), kOnlineMaxPacket + 1), ERR_PARAMETER_RANGE);
  EXPECT_EQ(xk_Steam_SendRawPacket(net[0], to, bytes.data(), 0), ERR_PARAMETER_RANGE);
  EXPECT_EQ(xk_Steam_SendRawPacket(net[0], OnlineUserId(0), bytes.data(), 10), ERR_NAL_ADDRESS);
  EXPECT_EQ(xk_Steam_SendRawPacket(net[0], to, bytes.data(), kOnlineMaxPacket), 0);
  EXPECT_EQ(xk_Steam_SendRawTo(net[0], xk_Steam_AddressOf(to), bytes.data(), 9), 0);
  EXPECT_EQ(net.world->packetsSent, 2u);
  // The layer builds datagrams of at most one packet.
  EXPECT_EQ(net[0]->receiveLimit, kOnlineMaxPacket);
}

TEST(OnlineProvider, InstallingTwiceIsRefused) {
  OnlineMachines net(1);
  EXPECT_EQ(xk_Steam_InstallSessionProvider(net[0], net.users[0].get()), ERR_NAL_GENERIC);
  EXPECT_EQ(xk_Steam_LocalUserId(net[0]), net.Id(0));
}

uint64_t g_invitedTo = 0;
int g_invitations = 0;

TEST(OnlineProvider, InvitationsReachTheHookUnlessForTheLobbyThisMachineIsIn) {
  OnlineMachines net(2);
  g_invitedTo = 0;
  g_invitations = 0;
  NetworkSession hosted{};
  ASSERT_EQ(net.Host(0, &hosted), 0);
  const uint64_t lobby = xk_Steam_CurrentLobby(net[0]);
  auto hook = [](uint64_t id) {
    g_invitedTo = id;
    ++g_invitations;
  };
  g_CommandLineLobby = 0;
  xk_Steam_InstallLobbyInviteHook(net[1], hook);
  xk_Steam_InstallLobbyInviteHook(net[0], hook);
  EXPECT_EQ(g_invitations, 0);
  ASSERT_TRUE(net.users[0]->Matchmaking()->InviteUserToLobby(lobby, net.Id(1)));
  ASSERT_TRUE(net.users[0]->Matchmaking()->InviteUserToLobby(lobby, net.Id(0)));  // its own lobby: ignored
  net.Step();
  EXPECT_EQ(g_invitations, 1);
  EXPECT_EQ(g_invitedTo, lobby);
  // The invited machine joins knowing only the lobby: the host comes from its game server.
  NetworkSession invited{};
  invited.lobbyId = g_invitedTo;
  invited.invitation = 1;
  ASSERT_EQ(net.Join(1, &invited), 0);
  EXPECT_EQ(xk_Steam_UserIdOf(invited.hostAddress), net.Id(0));
  EXPECT_EQ(net[0]->memberCount, 2u);
  // A lobby named on the command line is handed over at once.
  g_CommandLineLobby = lobby;
  xk_Steam_InstallLobbyInviteHook(net[1], hook);
  g_CommandLineLobby = 0;
  EXPECT_EQ(g_invitations, 2);
}

TEST(OnlineProvider, LobbyValuesNeverGoBelowZero) {
  OnlineMachines net(1);
  NetworkSession hosted{};
  ASSERT_EQ(net.Host(0, &hosted), 0);
  const uint64_t lobby = xk_Steam_CurrentLobby(net[0]);
  IOnlineMatchmaking* mm = net.users[0]->Matchmaking();
  xk_Steam_AddToLobbyDataInt(net[0], "CURRENT_AIPLAYERS", -1);
  EXPECT_EQ(mm->GetLobbyData(lobby, "CURRENT_AIPLAYERS"), "0");
  xk_Steam_AddToLobbyDataInt(net[0], "CURRENT_AIPLAYERS", 2);
  xk_Steam_AddToLobbyDataInt(net[0], "CURRENT_AIPLAYERS", -1);
  EXPECT_EQ(mm->GetLobbyData(lobby, "CURRENT_AIPLAYERS"), "1");
  xk_Steam_SetLobbyDataInt(net[0], "MAX_PLAYER", 6);
  EXPECT_EQ(mm->GetLobbyData(lobby, "MAX_PLAYER"), "6");
  // Option 23 rewrites the public slots: 4 players - 1 reserved - 1.
  ASSERT_EQ(xk_DD_SetOption(net[0], 0, 23), 0);
  EXPECT_EQ(mm->GetLobbyData(lobby, "PUBLIC_SLOTS"), "2");
}

// Installing the provider gives host migration its lobby hook: a machine that becomes host
// names itself the lobby's game server through it.
TEST(OnlineProvider, MigrationMakesTheNewHostTheLobbysGameServer) {
  OnlineMachines net(2);
  NetworkSession hosted{};
  ASSERT_EQ(net.Host(0, &hosted), 0);
  EXPECT_FALSE(xk_Mig_CallLobbyHook(net[1], net[1]->localMember, 0)) << "no lobby yet";
  NetworkSession joining = net.Search(1).at(0);
  joining.next = nullptr;
  ASSERT_EQ(net.Join(1, &joining), 0);
  const uint64_t lobby = xk_Steam_CurrentLobby(net[1]);
  IOnlineMatchmaking* mm = net.users[1]->Matchmaking();
  uint32_t ip = 0;
  uint16_t port = 0;
  uint64_t server = 0;
  ASSERT_TRUE(mm->GetLobbyGameServer(lobby, &ip, &port, &server));
  EXPECT_EQ(server, net.Id(0));
  // The host is gone; the lobby passes to the member left, which takes over as host.
  net.users[0]->Matchmaking()->LeaveLobby(lobby);
  net.Step();
  EXPECT_TRUE(xk_Mig_CallLobbyHook(net[1], net[1]->localMember, 1)) << "any other flag agrees and changes nothing";
  ASSERT_TRUE(mm->GetLobbyGameServer(lobby, &ip, &port, &server));
  EXPECT_EQ(server, net.Id(0));
  EXPECT_TRUE(xk_Mig_CallLobbyHook(net[1], net[1]->localMember, 0));
  net.Step();
  ASSERT_TRUE(mm->GetLobbyGameServer(lobby, &ip, &port, &server));
  EXPECT_EQ(server, net.Id(1));
  // Without the provider there is no hook, and migration goes on without one.
  xk_Steam_RemoveSessionProvider(net[1]);
  EXPECT_EQ(net[1]->migrationLobbyHook, nullptr);
  EXPECT_TRUE(xk_Mig_CallLobbyHook(net[1], nullptr, 0));
}

}  // namespace
