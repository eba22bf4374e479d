// Invitations of the network game over the online provider on a sim world: the invited lobby's
// data becomes a session record marked as an invitation's, a lobby whose data never comes is
// dropped after 5 s with its message, and the same lobby again inside a network game changes
// nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/data_dist.h"
#include "engine/net/online/steam_provider.h"
#include "engine/net/session.h"
#include "engine/net/tests/net_test_support.h"
#include "game/net/network_game.h"
#include "game/rules/game_session.h"
#include "platform/online/sim/sim_online.h"

using namespace XK;

namespace {

class InviteHost : public INetworkGameHost {
public:
  CGame* GetGame() override { return nullptr; }
  CGameSession& GetGameSession() override { return session; }
  std::vector<CSessionPlayer*> GetSessionPlayers() override { return {}; }
  void SetExitReason(int) override {}
  int GetLeaveReason() const override { return 0; }
  void SetNetworkSeed(uint32_t) override {}
  uint32_t GetNetworkSeed() const override { return 0; }
  int32_t GetMilliseconds() const override { return ms; }
  void ShowMessage(const char* textId, const char*) override { messages.emplace_back(textId); }

  CGameSession session;
  int32_t ms = 1000;
  std::vector<std::string> messages;
};

// User 2 of a sim world, with the online provider and its network game; user 1 owns lobbies
// put straight into the world.
class NetworkInvite : public ::testing::Test {
protected:
  NetworkInvite() : world(std::make_shared<SimOnlineWorld>(3)), owner(world, 1), user(world, 2) {
    owner.Init(0x5A5A);
    user.Init(0x5A5A);
    context = nettest::MakeContext(&clock);
    EXPECT_EQ(xk_Steam_InstallSessionProvider(context.get(), &user), 0);
    game = std::make_unique<CNetworkGame>(context.get(), &host);
    EXPECT_EQ(game->Initialise(), 0);
  }
  ~NetworkInvite() override {
    game.reset();
    xk_Steam_RemoveSessionProvider(context.get());
  }
  uint64_t Lobby(const std::map<std::string, std::string>& data) {
    SimOnlineWorld::Lobby lobby;
    lobby.id = world->NewLobbyId();
    lobby.memberLimit = 4;
    lobby.owner = owner.userId;
    lobby.members = {owner.userId};
    lobby.data = data;
    lobby.hasServer = true;
    lobby.server = owner.userId;
    world->lobbies[lobby.id] = lobby;
    return lobby.id;
  }
  // Frames of 100 ms: the services' callbacks, then the network game's update.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      host.ms += 100;
      clock.now += 100;
      world->Advance(100);
      user.Callbacks().Run();
      game->Update();
    }
  }

  nettest::ManualClock clock;
  std::shared_ptr<SimOnlineWorld> world;
  SimOnline owner, user;
  nettest::ContextPtr context;
  InviteHost host;
  std::unique_ptr<CNetworkGame> game;
};

TEST_F(NetworkInvite, TheInvitedLobbysDataBecomesASessionToJoin) {
  const uint64_t lobby = Lobby({{"NAME", "User 1's Game "}, {"GAME_TYPE", "Classic"}, {"MAX_MEMBER", "4"},
                                {"MAX_PLAYER", "4"}, {"GAME_VARIANT", "2,0,1,0,3,1"}, {"MATCH_TYPE", "MATCH_TYPE_PLAYER"},
                                {"PUBLIC_SLOTS", "3"}});
  game->OnLobbyInvite(lobby);
  EXPECT_TRUE(game->IsDoingInvite());
  EXPECT_FALSE(game->IsJoiningInvite()) << "the data is read in the update";
  Frames(2);
  ASSERT_TRUE(game->IsJoiningInvite());
  const NetworkSession* session = game->GetInviteSession();
  ASSERT_NE(session, nullptr);
  EXPECT_STREQ(session->name, "User 1's Game ");
  EXPECT_STREQ(session->gameVariant, "2,0,1,0,3,1");
  EXPECT_EQ(session->lobbyId, lobby);
  EXPECT_EQ(session->maxPlayers, 4u);
  EXPECT_EQ(session->invitation, 1);
  EXPECT_EQ(xk_Steam_UserIdOf(session->hostAddress), owner.userId);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(NetworkInvite, ALobbyWithoutDataIsDroppedAfterFiveSeconds) {
  const uint64_t lobby = Lobby({});  // its data never arrives
  game->OnLobbyInvite(lobby);
  Frames(50);
  EXPECT_TRUE(game->IsDoingInvite()) << "still waiting at 5 s";
  Frames(2);
  EXPECT_FALSE(game->IsDoingInvite());
  EXPECT_FALSE(game->IsJoiningInvite());
  EXPECT_EQ(game->GetInviteSession(), nullptr);
  EXPECT_EQ(host.messages, std::vector<std::string>{"MP_LOBBY_NOT_EXIST"});
  // Invited again, it waits again.
  game->OnLobbyInvite(lobby);
  EXPECT_TRUE(game->IsDoingInvite());
}

TEST_F(NetworkInvite, AnotherLobbyReplacesTheInvitationAndTheSameOneAgainKeepsIt) {
  const uint64_t first = Lobby({{"NAME", "First"}});
  const uint64_t second = Lobby({{"NAME", "Second"}});
  game->OnLobbyInvite(first);
  Frames(1);
  ASSERT_TRUE(game->IsJoiningInvite());
  game->OnLobbyInvite(first);
  EXPECT_TRUE(game->IsJoiningInvite()) << "the same lobby keeps its record";
  game->OnLobbyInvite(second);
  EXPECT_FALSE(game->IsJoiningInvite());
  EXPECT_EQ(game->GetInviteSession(), nullptr);
  Frames(1);
  ASSERT_NE(game->GetInviteSession(), nullptr);
  EXPECT_STREQ(game->GetInviteSession()->name, "Second");
}

}  // namespace
